/*
 * Fetches the profile, the history and the points settings as coroutines; two of them hand the
 * shared client's `call` a converter for the returned data, while the history uses `request` for
 * its query fields and so has to check the response itself.
 */
#include "api/user_api.h"

#include "api/api_client.h"

QCoro::Task<UserProfile> UserApi::info() {
    return ApiClient::instance().call(QStringLiteral("/mp.user/info"), [](const JsonValue &data) {
        return UserProfile::fromJson(asMap(data));
    });
}

QCoro::Task<QList<HistoryItem>> UserApi::history() {
    FormFields query;
    query.append({QStringLiteral("page"), QStringLiteral("1")});
    query.append({QStringLiteral("limit"), QStringLiteral("50")});
    const ApiResponse response = co_await ApiClient::instance().request(
        QStringLiteral("/mp.user/history"), QByteArray("GET"), std::nullopt, query);
    if (!response.isSuccess())
        throw ApiException::fromResponse(response, QStringLiteral("获取记录失败"));
    const JsonMap data = asMap(response.data);
    const JsonValue &list = valueAt(data, "list");
    QList<HistoryItem> items;
    // A `list` that is not an array gives an empty history, not an error; only an unsuccessful
    // response throws.
    if (list.is_array()) {
        items.reserve(qsizetype(list.size()));
        for (const JsonValue &element : list)
            items.append(HistoryItem::fromJson(asMap(element)));
    }
    co_return items;
}

QCoro::Task<PointsConfig> UserApi::pointsConfig() {
    return ApiClient::instance().call(
        QStringLiteral("/mp.user/points_config"),
        [](const JsonValue &data) { return PointsConfig::fromJson(asMap(data)); });
}
