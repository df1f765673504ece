/*
 * Runs BatchParse to its end against a local service and checks it from both sides: the requests
 * the service received, and the entries, summary and balance left behind. Each case logs the
 * device in, sets its balance and prepares any refusal or fault before run(). Entry states are
 * also sampled from requestReceived, while a request is still open, since the final states alone
 * could not show the order of work.
 */
#include "api/auth_api.h"
#include "client_fixture.h"
#include "store/batch_parse.h"

#include <QSignalSpy>
#include <QTest>

// A batch of share texts against the local service: one request at a time, in order; a
// failure marks its entry and the batch goes on; a refusal for points stops it there.
class TestBatchParse : public QObject {
    Q_OBJECT
private slots:
    void oneAtATimeInOrder();
    void failuresAreMarkedAndTheBatchGoesOn();
    void refusalForPointsStopsTheBatch();
};

namespace {

const QString parsePath = QStringLiteral("/mp.douyin/parse");
const QString device = QStringLiteral("dev-batch");

// Every %1 is replaced by the same number, so text 2 has its own title and the link code batch2,
// and a request can be traced to its entry.
QString shareText(int i) {
    return QStringLiteral(
               "%1.2 复制打开抖音，看看【作品%1】 https://v.douyin.com/batch%1/ 复制此链接")
        .arg(i);
}

// Numbering starts at 1 while entries count from 0: shareText(2) is entries()[1].
QStringList shareTexts(int count) {
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts.append(shareText(i));
    return texts;
}

using Status = BatchEntry::Status;

QList<Status> statuses(const BatchParse &batch) {
    QList<Status> list;
    for (const BatchEntry &entry : batch.entries())
        list.append(entry.status);
    return list;
}

QStringList sentTexts(SimFixture &sim) {
    QStringList texts;
    for (const auto &request : sim.service().requests(parsePath))
        texts.append(request.formValue(QStringLiteral("share_content")));
    return texts;
}

} // namespace

void TestBatchParse::oneAtATimeInOrder() {
    ClientFixture f;
    waitTask(AuthApi::login(device));
    f.sim.service().setBalance(device, 20);
    // Slow answers: a batch that sent in parallel would have several requests out at once.
    f.sim.service().setFault(parsePath, sim::Fault::delayed(150));
    BatchParse batch(shareTexts(4));
    QList<QList<Status>> seen; // the entries as each request arrives
    // The snapshot is taken before the answer goes out, so the entry being sent must already be
    // Parsing and those before it settled.
    connect(&f.sim.service(), &sim::SimService::requestReceived, this,
            [&](const sim::RecordedRequest &request) {
                if (request.path.endsWith(parsePath))
                    seen.append(statuses(batch));
            });
    QSignalSpy parsed(&batch, &BatchParse::parsed);
    waitTask(batch.run());

    QCOMPARE(sentTexts(f.sim), shareTexts(4));
    const QList<QList<Status>> expected{
        {Status::Parsing, Status::Waiting, Status::Waiting, Status::Waiting},
        {Status::Parsed, Status::Parsing, Status::Waiting, Status::Waiting},
        {Status::Parsed, Status::Parsed, Status::Parsing, Status::Waiting},
        {Status::Parsed, Status::Parsed, Status::Parsed, Status::Parsing},
    };
    QCOMPARE(seen, expected);
    QCOMPARE(parsed.size(), 4);
    QVERIFY(batch.isFinished());
    QVERIFY(!batch.refusal());
    QCOMPARE(batch.parsedWorks().size(), 4);
    QVERIFY(!batch.parsedWorks()[0].playUrlList.isEmpty());
    QCOMPARE(batch.summary(), QStringLiteral("成功 4 条"));
    // Four parses at 1 point each: 20 - 4 = 16.
    QCOMPARE(f.sim.service().balance(device), 16);
}

void TestBatchParse::failuresAreMarkedAndTheBatchGoesOn() {
    ClientFixture f;
    waitTask(AuthApi::login(device));
    f.sim.service().setBalance(device, 20);
    // A refusal with code 0 fails this one entry; it is code 2, for points, that ends a batch.
    f.sim.service().refuseWork(shareText(2), 0, QStringLiteral("作品已删除"));
    // The third request's connection drops (twice: the network layer repeats a request once
    // by itself when its connection closes without an answer).
    int parses = 0;
    connect(&f.sim.service(), &sim::SimService::requestReceived, this,
            [&](const sim::RecordedRequest &request) {
                // Comparing with exactly 3 sets the fault once, although a repeated request may
                // raise the count again. Its two drops are spent on the third text, so the fourth
                // is answered normally.
                if (request.path.endsWith(parsePath) && ++parses == 3)
                    f.sim.service().setFault(parsePath, sim::Fault::dropped(0, 2));
            });
    BatchParse batch(shareTexts(4));
    waitTask(batch.run());

    QCOMPARE(statuses(batch),
             (QList<Status>{Status::Parsed, Status::Failed, Status::Failed, Status::Parsed}));
    // The service's own message is kept for a refused work, while a dropped connection gets a
    // general network message.
    QCOMPARE(batch.entries()[1].failure, QStringLiteral("作品已删除"));
    QCOMPARE(batch.entries()[2].failure, QStringLiteral("网络连接失败，请检查网络"));
    QVERIFY(!batch.refusal());
    QCOMPARE(batch.parsedWorks().size(), 2);
    QCOMPARE(batch.summary(), QStringLiteral("成功 2 条 · 失败 2 条"));
    // Only the works parsed were charged.
    QCOMPARE(f.sim.service().balance(device), 18);
}

void TestBatchParse::refusalForPointsStopsTheBatch() {
    ClientFixture f;
    waitTask(AuthApi::login(device));
    // Two points pay for two parses, so the third request is the one refused.
    f.sim.service().setBalance(device, 2);
    BatchParse batch(shareTexts(5));
    waitTask(batch.run());

    // The last two texts are not sent at all, which is why they end as Skipped and not as Failed.
    QCOMPARE(f.sim.service().requestCount(parsePath), 3);
    QCOMPARE(statuses(batch), (QList<Status>{Status::Parsed, Status::Parsed, Status::Refused,
                                             Status::Skipped, Status::Skipped}));
    QVERIFY(batch.refusal());
    QCOMPARE(batch.refusal()->code, 2);
    QCOMPARE(batch.refusal()->message, QStringLiteral("积分不足，请先充值"));
    QCOMPARE(batch.entries()[2].failure, QStringLiteral("积分不足，请先充值"));
    QCOMPARE(batch.parsedWorks().size(), 2);
    // The summary counts the refused entry as a failure and the skipped ones apart: 2 + 1 + 2 = 5
    // texts.
    QCOMPARE(batch.summary(), QStringLiteral("成功 2 条 · 失败 1 条 · 未解析 2 条"));
    QCOMPARE(f.sim.service().balance(device), 0);
}

QTEST_GUILESS_MAIN(TestBatchParse)
#include "tst_batch_parse.moc"
