#pragma once

#include "api/models/douyin.h"
#include "widgets/app_card.h"

// A parsed work: its cover, title and author and, for a video, one row per play line. Each
// row shows the line's host and can copy its address, or check the line with a two-byte
// request and, when it answers, save the video through the download-and-save flow.
class ResultCard : public AppCard {
    Q_OBJECT
public:
    explicit ResultCard(const DouyinDetail &detail, QWidget *parent = nullptr);

    const DouyinDetail &detail() const { return m_detail; }

    static constexpr int coverHeight = 210;
    // The box shown in place of a missing cover: pale pink with a pink image icon.
    static QWidget *_placeholder();

private:
    DouyinDetail m_detail;
};
