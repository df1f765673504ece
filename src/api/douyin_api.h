#pragma once

#include "api/models/douyin.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The service's three tools; each sends the share text unchanged, with the session token.
class DouyinApi {
public:
    static QCoro::Task<DouyinDetail> parse(QString shareContent);
    static QCoro::Task<AudioResult> audio(QString shareContent);
    static QCoro::Task<TranscribeResult> transcribe(QString shareContent);
};
