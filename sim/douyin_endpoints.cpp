/*
 * Answers three POST calls that take a share text and return a work's media links, its audio link
 * or its transcript. All three run through runTool, which checks the account, the balance, the
 * link and any refusal set for the work, in that order, and charges only after all of them pass.
 * The work itself is computed from the link, and the reply is built from it together with the
 * service's origin and the balance left. Parsing also adds an entry to the account's history.
 */
#include "accounts.h"
#include "api_endpoints.h"
#include "douyin_works.h"
#include "sim_service.h"

#include <QDateTime>
#include <QUrl>

namespace sim {

namespace {

using nlohmann::json;

enum class Tool { Parse, Audio, Transcribe };

qint64 priceOf(SimService &service, Tool tool) {
    const Prices &prices = service.prices();
    switch (tool) {
    case Tool::Parse:
        return prices.douyinDetail;
    case Tool::Audio:
        return prices.douyinAudio;
    case Tool::Transcribe:
        return prices.douyinTranscribe;
    }
    return 0;
}

// Both kinds of work fill the same set of keys, with empty strings or arrays where a key does not
// apply, so a reader can rely on each key being there. The balance is read here, so the charge has
// to be made before the call.
json parseData(const DouyinWork &work, const Account &account, const QString &origin,
               const QString &leadingLine) {
    const QString cover = origin + QStringLiteral("/media/cover/") + work.videoId + u".png";
    json data{{"title", toStd(work.title)},      {"type", work.type},
              {"cover_url", toStd(cover)},       {"nickname", toStd(work.nickname)},
              {"video_id", toStd(work.videoId)}, {"remain_count", account.balance}};
    if (work.type == 1) {
        const QString file = QStringLiteral("/media/video/") + work.videoId + u".mp4";
        // Only the host changes: scheme and port stay, so the third line asks for the same path on
        // the same port under another host name.
        QUrl other(origin);
        other.setHost(QStringLiteral("localhost"));
        const QString first = origin + file;
        const QString second = origin + QStringLiteral("/media/fail/403");
        const QString third = other.toString() + file;
        data["play_url"] = toStd(first);
        json lines = json::array({toStd(first), toStd(second), toStd(third)});
        // An extra line goes in front of the other three, while play_url and download_url keep
        // pointing at the plain video file.
        if (!leadingLine.isEmpty())
            lines.insert(lines.begin(), toStd(origin + leadingLine));
        data["play_url_list"] = lines;
        data["download_url"] = toStd(first);
        data["images"] = json::array();
    } else {
        json images = json::array();
        // Numbered from 1, so work 7123 gets 7123-1.png, 7123-2.png and 7123-3.png.
        for (int i = 1; i <= 3; ++i)
            images.push_back(
                toStd(origin + QStringLiteral("/media/cover/%1-%2.png").arg(work.videoId).arg(i)));
        data["play_url"] = "";
        data["play_url_list"] = json::array();
        data["download_url"] = "";
        data["images"] = images;
    }
    return data;
}

// The newest entry comes first, and ids are taken from a counter on the account, so they keep
// rising within it. The title is stored as passed in, including one set by the service for every
// work.
void remember(Account &account, const DouyinWork &work, const QString &origin) {
    HistoryEntry entry;
    entry.id = account.nextHistoryId++;
    entry.title = work.title;
    entry.coverUrl = origin + QStringLiteral("/media/cover/") + work.videoId + u".png";
    entry.type = work.type;
    entry.createTime = QDateTime::currentSecsSinceEpoch();
    account.history.prepend(entry);
}

json runTool(SimService &service, const RecordedRequest &request, Tool tool) {
    json failure;
    Account *account = authorize(service, request, &failure);
    if (!account)
        return failure;
    const qint64 price = priceOf(service, tool);
    // A negative balance marks an account without a limit: it skips both the balance check and the
    // charge.
    const bool unlimited = account->balance < 0;
    if (!unlimited && account->balance < price)
        return envelope(2, QStringLiteral("积分不足，请先充值"));
    auto work = findDouyinWork(request.formValue(QStringLiteral("share_content")));
    if (!work)
        return envelope(0, QStringLiteral("未识别到抖音分享链接，请检查分享文案"));
    // Refusals are looked up by the key from the link, and returning here leaves the balance
    // untouched.
    if (const auto refusal = service.workRefusal(work->key))
        return envelope(refusal->first, refusal->second);
    if (!service.workTitle().isEmpty())
        work->title = service.workTitle();
    // The check above guarantees balance >= price, so a charge can bring a limited account down to
    // 0 but not below, where it would count as unlimited.
    if (!unlimited)
        account->balance -= price;

    const QString origin = service.origin();
    const QString cover = origin + QStringLiteral("/media/cover/") + work->videoId + u".png";
    switch (tool) {
    case Tool::Parse:
        remember(*account, *work, origin);
        return envelope(1, QStringLiteral("解析成功"),
                        parseData(*work, *account, origin, service.leadingLine(work->key)));
    case Tool::Audio:
        return envelope(1, QStringLiteral("提取成功"),
                        json{{"title", toStd(work->title)},
                             {"cover_url", toStd(cover)},
                             {"download_url", toStd(origin + QStringLiteral("/media/audio/") +
                                                    work->videoId + u".mp3")},
                             {"remain_count", account->balance}});
    case Tool::Transcribe:
        // The processing time is made up from the duration: 83 seconds gives 83 % 40 = 3, then 1.0
        // + 0.3, shown as "1.3s". It stays between 1.0 and 4.9.
        return envelope(
            1, QStringLiteral("提取成功"),
            json{{"title", toStd(work->title)},
                 {"duration", toStd(formatDuration(work->durationSeconds))},
                 {"text", toStd(work->sentences.join(QString()))},
                 {"processing_time", toStd(QStringLiteral("%1s").arg(
                                         1.0 + work->durationSeconds % 40 / 10.0, 0, 'f', 1))},
                 {"remain_count", account->balance}});
    }
    return envelope(0, QStringLiteral("请求失败"));
}

} // namespace

void addDouyinEndpoints(Router &router, SimService &service) {
    // The handlers keep this pointer, so the service must outlive the router's use of them.
    SimService *s = &service;
    router.addApi("POST", QStringLiteral("/mp.douyin/parse"),
                  [s](const RecordedRequest &r) { return runTool(*s, r, Tool::Parse); });
    router.addApi("POST", QStringLiteral("/mp.douyin/audio"),
                  [s](const RecordedRequest &r) { return runTool(*s, r, Tool::Audio); });
    router.addApi("POST", QStringLiteral("/mp.douyin/transcribe"),
                  [s](const RecordedRequest &r) { return runTool(*s, r, Tool::Transcribe); });
}

} // namespace sim
