/*
 * Answers the GET requests for a user's data, history and points configuration. addUserEndpoints()
 * ties each path to a handler, and each handler first asks authorize() for the account and returns
 * `failure` when there is none. The answers are built from the service's state at the time of the
 * request, so a balance or price changed by a test shows in the next one. The registered lambdas
 * keep a plain pointer to the service, which must therefore outlive them.
 */
#include "accounts.h"
#include "api_endpoints.h"
#include "sim_service.h"

namespace sim {

namespace {

using nlohmann::json;

constexpr int kDefaultLimit = 20;
constexpr int kMaxLimit = 100;

json info(SimService &service, const RecordedRequest &request) {
    json failure;
    const Account *account = authorize(service, request, &failure);
    if (!account)
        return failure;
    // Used twice: as the top level of the data and, without the added "remain_count", under
    // "user_info".
    const json user = userInfo(*account, service.origin());
    json data = user;
    data["remain_count"] = account->balance;
    data["user_info"] = user;
    return envelope(1, QStringLiteral("获取成功"), data);
}

// Missing, non-numeric, zero, negative or int-overflowing text gives `fallback`, and larger values
// are cut to `max`. With 20 and 100, "250" gives 100 while "0" and "abc" give 20.
int positive(const QString &text, int fallback, int max) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? qMin(value, max) : fallback;
}

json history(SimService &service, const RecordedRequest &request) {
    json failure;
    const Account *account = authorize(service, request, &failure);
    if (!account)
        return failure;
    const int page = positive(request.queryValue(QStringLiteral("page")), 1, 1000000);
    const int limit =
        positive(request.queryValue(QStringLiteral("limit")), kDefaultLimit, kMaxLimit);
    // Made an array explicitly, so that a page without entries is sent as [] and not as null.
    json list = json::array();
    // Pages count from 1: page 3 with limit 20 starts at index 40 and ends at 59. A page past the
    // end gives an empty list, still with the full total.
    const qsizetype first = static_cast<qsizetype>(page - 1) * limit;
    for (qsizetype i = first; i < account->history.size() && i < first + limit; ++i) {
        const HistoryEntry &entry = account->history.at(i);
        list.push_back(json{{"id", entry.id},
                            {"title", toStd(entry.title)},
                            {"cover_url", toStd(entry.coverUrl)},
                            {"type", entry.type},
                            {"create_time", entry.createTime}});
    }
    // "page" and "limit" are the values applied, after defaults and caps, not the ones asked for.
    return envelope(
        1, QStringLiteral("获取成功"),
        json{{"list", list}, {"total", account->history.size()}, {"page", page}, {"limit", limit}});
}

json package(int id, const QString &name, int amount, int points, const QString &text) {
    return json{{"id", id},
                {"name", toStd(name)},
                {"amount", amount},
                {"points", points},
                {"text", toStd(text)}};
}

json pointsConfig(SimService &service, const RecordedRequest &request) {
    json failure;
    // Only the success of the check matters here; the account itself plays no part in the answer.
    if (!authorize(service, request, &failure))
        return failure;
    const Prices &prices = service.prices();
    // Points are amount times the "rate" below plus the bonus named in the text: 30 * 10 + 30 =
    // 330, 68 * 10 + 100 = 780. They are written out, so a new rate or bonus means new points here
    // too.
    json packages = json::array({
        package(1, QStringLiteral("体验包"), 6, 60, QString()),
        package(2, QStringLiteral("标准包"), 30, 330, QStringLiteral("赠送 30 积分")),
        package(3, QStringLiteral("超值包"), 68, 780, QStringLiteral("赠送 100 积分")),
        package(4, QStringLiteral("尊享包"), 128, 1500, QStringLiteral("赠送 220 积分")),
    });
    return envelope(1, QStringLiteral("获取成功"),
                    json{{"rate", 10},
                         {"login_gift", 5},
                         {"prices",
                          {{"douyin_detail", prices.douyinDetail},
                           {"douyin_audio", prices.douyinAudio},
                           {"douyin_transcribe", prices.douyinTranscribe}}},
                         {"packages", packages}});
}

} // namespace

void addUserEndpoints(Router &router, SimService &service) {
    SimService *s = &service;
    router.addApi("GET", QStringLiteral("/mp.user/info"),
                  [s](const RecordedRequest &r) { return info(*s, r); });
    router.addApi("GET", QStringLiteral("/mp.user/history"),
                  [s](const RecordedRequest &r) { return history(*s, r); });
    router.addApi("GET", QStringLiteral("/mp.user/points_config"),
                  [s](const RecordedRequest &r) { return pointsConfig(*s, r); });
}

} // namespace sim
