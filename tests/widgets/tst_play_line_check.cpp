#include "sim_fixture.h"
#include "task_wait.h"
#include "widgets/play_line_check.h"

#include <QSignalSpy>
#include <QTest>

// The check-then-save sequence of one play line against the local service's media host: which
// answers make a line usable and hand it to the save, and what a failed line says.
class TestPlayLineCheck : public QObject {
    Q_OBJECT
private slots:
    void answerDecidesTheOutcome_data();
    void answerDecidesTheOutcome();
    void busyOnlyWhileItChecks();

private:
    SimFixture m_sim;
};

namespace {

using Outcome = PlayLineCheck::Outcome;

// A check of line 2 whose save records the addresses it is given.
struct Recorded {
    QStringList saved;
    PlayLineCheck check;
    explicit Recorded(const QString &url)
        : check(2, url, [this](QString line) -> QCoro::Task<> {
            saved.append(line);
            co_return;
        }) {}
};

} // namespace

void TestPlayLineCheck::answerDecidesTheOutcome_data() {
    QTest::addColumn<QString>("line"); // media path, or a whole address
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("206") << "video/a.webm" << Outcome::Usable << "";
    QTest::newRow("redirected to 206") << "redirect/2" << Outcome::Usable << "";
    QTest::newRow("200 with a web page: the save's file check refuses it")
        << "fail/html" << Outcome::Usable << "";
    QTest::newRow("1 GiB that ignores the range: checked, not downloaded")
        << "norange/big.mp4?size=1073741824" << Outcome::Usable << "";
    QTest::newRow("403") << "fail/403" << Outcome::Failed
                         << "线路 2 不可用（HTTP 403），请换下一条";
    QTest::newRow("500") << "fail/500" << Outcome::Failed
                         << "线路 2 不可用（HTTP 500），请换下一条";
    QTest::newRow("host that does not resolve")
        << "http://no-such-host.invalid/a.mp4" << Outcome::Failed << "线路 2 连接失败，请换下一条";
    QTest::newRow("too many redirects")
        << "redirect/6" << Outcome::Failed << "线路 2 连接失败，请换下一条";
    QTest::newRow("no address") << "" << Outcome::Failed << "线路 2 连接失败，请换下一条";
}

void TestPlayLineCheck::answerDecidesTheOutcome() {
    QFETCH(QString, line);
    QFETCH(Outcome, outcome);
    QFETCH(QString, message);
    const QString url =
        line.isEmpty() || line.contains(QStringLiteral("://")) ? line : m_sim.mediaUrl(line);
    m_sim.service().clearRequests();
    Recorded recorded(url);
    QSignalSpy failed(&recorded.check, &PlayLineCheck::failed);
    waitTask(recorded.check.run());

    QCOMPARE(recorded.check.outcome(), outcome);
    QVERIFY(!recorded.check.checking());
    QCOMPARE(recorded.saved, outcome == Outcome::Usable ? QStringList{url} : QStringList());
    QCOMPARE(failed.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(failed[0][0].toString(), message);
    // One request per check, however large the answer; redirects are followed.
    if (url.startsWith(m_sim.origin()))
        QCOMPARE(m_sim.service().requestCount(QUrl(url).path()), 1);
}

void TestPlayLineCheck::busyOnlyWhileItChecks() {
    m_sim.service().setFault(QStringLiteral("/media/video/slow.mp4"), sim::Fault::delayed(800));
    m_sim.service().clearRequests();
    Recorded refused(m_sim.mediaUrl(QStringLiteral("fail/403")));
    waitTask(refused.check.run());
    QCOMPARE(refused.check.outcome(), Outcome::Failed);

    Recorded slow(m_sim.mediaUrl(QStringLiteral("video/slow.mp4")));
    QSignalSpy changed(&slow.check, &PlayLineCheck::changed);
    QCoro::Task<> running = slow.check.run();
    QVERIFY(slow.check.checking());
    QCOMPARE(slow.check.outcome(), Outcome::None);
    // Pressed again while it checks: nothing more happens.
    waitTask(slow.check.run());
    QVERIFY(slow.check.checking());

    // The other line keeps its own state, and a new check removes its last outcome.
    QCoro::Task<> again = refused.check.run();
    QCOMPARE(refused.check.outcome(), Outcome::None);
    waitTask(std::move(again));
    QCOMPARE(refused.check.outcome(), Outcome::Failed);

    waitTask(std::move(running));
    QVERIFY(!slow.check.checking());
    QCOMPARE(slow.check.outcome(), Outcome::Usable);
    QCOMPARE(slow.saved.size(), 1);
    QCOMPARE(changed.size(), 2); // checking, then its outcome
    QCOMPARE(m_sim.service().requestCount(QStringLiteral("/media/video/slow.mp4")), 1);
}

QTEST_GUILESS_MAIN(TestPlayLineCheck)
#include "tst_play_line_check.moc"
