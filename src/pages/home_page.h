#pragma once

#include "api/models/douyin.h"
#include "pages/tool_page.h"

#include <QPointer>

class BatchParse;
class BatchView;

// The parse page, first of the shell: a share text in, the parsed work out in a ResultCard.
// The header shows the points balance; a guest is invited to sign in. Reading the session
// holders here is what starts the start-up sign-in.
//
// A field that holds several Douyin links turns the primary button into "批量解析（N 条）", with
// the cost of the N parses beside the balance: the texts are parsed one after another into a
// list of compact entries (BatchView), from which "全部保存" saves every work into one folder.
class HomePage : public ToolPage {
    Q_OBJECT
public:
    explicit HomePage(ProviderScope &scope, QWidget *parent = nullptr);

protected:
    void onAction() override;
    QWidget *buildResult() override;
    void onEmptyClipboard() override { _toast(); }

private:
    // The page's state; a batch runs through it too: busy while it runs, then the refusal
    // that stopped it, or settled without a result of its own.
    class ParseState : public ToolPageState<DouyinDetail> {
    public:
        void settle() { _succeed(); }
    };

    QCoro::Task<> _parse();
    QCoro::Task<> _parseBatch(QStringList shareTexts);
    QCoro::Task<> _saveAll();
    void _toast();
    QWidget *_guestTip();
    // The balance tag and the guest notice, from the two session holders.
    void _showSession();
    // The header's tags: the cost of a batch and the balance.
    void _showTags();
    // The primary button's label and the cost tag, from the links in the field.
    void _showMode();
    void _openLoginPage();

    ParseState m_state;
    QPointer<BatchParse> m_batch;
    QPointer<BatchView> m_batchView;
    int m_batchSize = 0; // distinct links in the field when more than one, else 0
    bool m_watchingPrices = false;
    bool m_saving = false;
    QString m_shownTags; // what the header's tags show, to build them only when it changes
};
