#pragma once

#include "api/models/douyin.h"
#include "pages/tool_page.h"

// The parse page, first of the shell: a share text in, the parsed work out in a ResultCard.
// The header shows the points balance; a guest is invited to sign in. Reading the session
// holders here is what starts the start-up sign-in.
class HomePage : public ToolPage {
    Q_OBJECT
public:
    explicit HomePage(ProviderScope &scope, QWidget *parent = nullptr);

protected:
    void onAction() override { _parse(); }
    QWidget *buildResult() override;
    void onEmptyClipboard() override { _toast(); }

private:
    QCoro::Task<> _parse();
    void _toast();
    QWidget *_guestTip();
    // The balance tag and the guest notice, from the two session holders.
    void _showSession();
    void _openLoginPage();

    ToolPageState<DouyinDetail> m_state;
};
