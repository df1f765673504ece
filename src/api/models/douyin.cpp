/*
 * Builds the tool results from the service's snake_case keys, reading each field on its own
 * through the json_ext helpers.
 */
#include "api/models/douyin.h"

DouyinDetail DouyinDetail::fromJson(const JsonMap &map) {
    DouyinDetail detail;
    detail.title = asString(valueAt(map, "title"));
    // The fallback is 1, so a work without a usable type counts as a video.
    detail.type = asInt(valueAt(map, "type"), 1);
    detail.coverUrl = asString(valueAt(map, "cover_url"));
    detail.playUrlList = asStringList(valueAt(map, "play_url_list"));
    detail.nickname = asString(valueAt(map, "nickname"));
    return detail;
}

AudioResult AudioResult::fromJson(const JsonMap &map) {
    // Filled by position: the values must follow the member order of the struct. All are QString,
    // so a swapped pair would compile and show the wrong text.
    return AudioResult{asString(valueAt(map, "title")), asString(valueAt(map, "cover_url")),
                       asString(valueAt(map, "download_url"))};
}

TranscribeResult TranscribeResult::fromJson(const JsonMap &map) {
    return TranscribeResult{asString(valueAt(map, "title")), asString(valueAt(map, "duration")),
                            asString(valueAt(map, "text")),
                            asString(valueAt(map, "processing_time"))};
}
