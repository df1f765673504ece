#pragma once

#include "api/models/douyin.h"
#include "pages/tool_page.h"

// The audio extraction page: a share text in, the work's audio out, saved through the
// download-and-save flow. Its price tag is fixed.
class AudioPage : public ToolPage {
    Q_OBJECT
public:
    explicit AudioPage(ProviderScope &scope, QWidget *parent = nullptr);

    // The file name the save offers for `result`: its title made safe, with the address's own
    // extension (lower-cased) or ".mp3" when it has none.
    static QString fileNameFor(const AudioResult &result);

protected:
    void onAction() override { _extract(); }
    QWidget *buildResult() override;

private:
    QCoro::Task<> _extract();
    QWidget *_priceTag();
    QCoro::Task<> _download();

    ToolPageState<AudioResult> m_state;
};
