#pragma once

#include "widgets/network_image.h"

#include <algorithm>

#include <QWidget>

namespace bench {

// True when the history page shows `count` covers and every one of them has loaded.
inline bool historyCoversLoaded(QWidget *history, qsizetype count) {
    const auto covers = history->findChildren<NetworkImage *>(QStringLiteral("historyCover"));
    return covers.size() == count && std::all_of(covers.begin(), covers.end(), [](auto *cover) {
               return cover->state() == NetworkImage::State::Loaded;
           });
}

} // namespace bench
