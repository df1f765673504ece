/*
 * Reads the user, the sign-in answer and history entries. A LoginResult takes its token and its
 * profile from the same map, so profile fields may lie beside the token or inside user_info.
 */
#include "api/models/user.h"

UserProfile UserProfile::fromJson(const JsonMap &map) {
    const JsonValue &userInfo = valueAt(map, "user_info");
    const JsonMap inner = userInfo.is_object() ? asMap(userInfo) : map;
    // With user_info {"nickname":"A","avatar":null} and an outer avatar "u", this yields "A" and
    // "u". Only null falls back: an empty inner text is kept. The returned references point into
    // inner and map, which both outlive the calls.
    auto lookUp = [&](std::string_view key) -> const JsonValue & {
        const JsonValue &value = valueAt(inner, key);
        return value.is_null() ? valueAt(map, key) : value;
    };
    UserProfile profile;
    profile.nickname = asString(lookUp("nickname"));
    profile.avatar = asString(lookUp("avatar"));
    profile.remainCount = asInt(valueAt(map, "remain_count"));
    return profile;
}

LoginResult LoginResult::fromJson(const JsonMap &map) {
    return LoginResult{asString(valueAt(map, "token")), UserProfile::fromJson(map)};
}

HistoryItem HistoryItem::fromJson(const JsonMap &map) {
    HistoryItem item;
    item.title = asString(valueAt(map, "title"));
    item.coverUrl = asString(valueAt(map, "cover_url"));
    item.type = asInt(valueAt(map, "type"), 1);
    item.createTime = asDateTime(valueAt(map, "create_time"));
    return item;
}
