#pragma once

#include "api/models/douyin.h"
#include "pages/tool_page.h"

// The transcription page: a share text in, the work's recognised speech out, selectable and
// copyable. Its price tag is fixed.
class TranscribePage : public ToolPage {
    Q_OBJECT
public:
    explicit TranscribePage(ProviderScope &scope, QWidget *parent = nullptr);

    // The card's information line: "时长 <duration>", then " · 耗时 <processingTime>" when
    // there is one; empty when neither is known. Both are shown as the service sent them.
    static QString informationLine(const TranscribeResult &result);

protected:
    void onAction() override { _extract(); }
    QWidget *buildResult() override;

private:
    QCoro::Task<> _extract();

    ToolPageState<TranscribeResult> m_state;
};
