#pragma once

#include "api/models/douyin.h"
#include "pages/tool_page.h"

// The transcription page: a share text in, the work's recognised speech out, selectable and
// copyable. Its price tag is fixed.
class TranscribePage : public ToolPage {
    Q_OBJECT
public:
    explicit TranscribePage(ProviderScope &scope, QWidget *parent = nullptr);

protected:
    void onAction() override { _extract(); }
    QWidget *buildResult() override;

private:
    QCoro::Task<> _extract();

    ToolPageState<TranscribeResult> m_state;
};
