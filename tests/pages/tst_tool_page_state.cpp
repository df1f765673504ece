/*
 * Sequences of starts and outcomes are played into the state object behind the tool pages, without
 * a window, a service or an event loop. Each row lists events and the four readings expected after
 * the last one; transitions() builds a fresh state, feeds it the events through apply() and
 * compares. Rows with several events show what a later step keeps and what it clears.
 */
#include "api/api_client.h"
#include "pages/tool_page_state.h"

#include <stdexcept>

#include <QTest>

// The transitions the three tool pages share.
class TestToolPageState : public QObject {
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
};

namespace {

// The three failures differ in what is thrown: an ApiException with code 0, one with code 2, and
// an exception of another type.
enum class Event { EmptyAction, Start, Success, Refusal, Recharge, OtherFailure };

struct Snapshot {
    bool busy;
    QString error; // empty: none
    bool recharge;
    QString result; // empty: none
};

// Checks what start() returns at once; the effect of finish() is judged later, from the state the
// whole sequence leaves.
void apply(ToolPageState<QString> &state, Event event) {
    switch (event) {
    case Event::EmptyAction:
        QVERIFY(!state.start(QString()));
        break;
    case Event::Start:
        QVERIFY(state.start(QStringLiteral("text")));
        break;
    case Event::Success:
        // The number depends on whether a result is already held: the first success gives "R1",
        // and a second one, after a start that kept it, gives "R2".
        state.finish(Outcome<QString>{QStringLiteral("R%1").arg(state.result() ? 2 : 1), {}},
                     QStringLiteral("generic"));
        break;
    case Event::Refusal:
        // Code 0 shows the exception's own message, so "m0" is expected and "generic" goes unused.
        state.finish(Outcome<QString>{std::nullopt, std::make_exception_ptr(
                                                        ApiException{0, QStringLiteral("m0")})},
                     QStringLiteral("generic"));
        break;
    case Event::Recharge:
        // Code 2 also shows its own message, and in addition raises the recharge offer.
        state.finish(Outcome<QString>{std::nullopt, std::make_exception_ptr(
                                                        ApiException{2, QStringLiteral("m2")})},
                     QStringLiteral("generic"));
        break;
    case Event::OtherFailure:
        // The exception's text "x" must not appear; the fallback passed to finish() does.
        state.finish(
            Outcome<QString>{std::nullopt, std::make_exception_ptr(std::runtime_error("x"))},
            QStringLiteral("generic"));
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Event)

void TestToolPageState::transitions_data() {
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("recharge");
    QTest::addColumn<QString>("result");
    using E = Event;
    // Taken from the class, so a change of wording there does not break the rows.
    const QString empty = ToolPageStatus::emptyInputText;
    QTest::newRow("created") << QList<E>{} << false << "" << false << "";
    QTest::newRow("empty text") << QList<E>{E::EmptyAction} << false << empty << false << "";
    QTest::newRow("started") << QList<E>{E::Start} << true << "" << false << "";
    QTest::newRow("succeeded") << QList<E>{E::Start, E::Success} << false << "" << false << "R1";
    QTest::newRow("refused") << QList<E>{E::Start, E::Refusal} << false << "m0" << false << "";
    QTest::newRow("refused for points")
        << QList<E>{E::Start, E::Recharge} << false << "m2" << true << "";
    QTest::newRow("other failure")
        << QList<E>{E::Start, E::OtherFailure} << false << "generic" << false << "";
    QTest::newRow("failure keeps the result")
        << QList<E>{E::Start, E::Success, E::Start, E::Recharge} << false << "m2" << true << "R1";
    // The second failure arrives without a start between, and the offer raised by the first stays:
    // an outcome of another kind does not withdraw it.
    QTest::newRow("other failure keeps the recharge offer")
        << QList<E>{E::Start, E::Recharge, E::OtherFailure} << false << "generic" << true << "";
    QTest::newRow("empty text keeps the recharge offer")
        << QList<E>{E::Start, E::Recharge, E::EmptyAction} << false << empty << true << "";
    // A start that is accepted drops the old error and offer at once, before any outcome is known.
    QTest::newRow("a new call clears error and offer")
        << QList<E>{E::Start, E::Recharge, E::Start} << true << "" << false << "";
    QTest::newRow("second success replaces the result")
        << QList<E>{E::Start, E::Success, E::Start, E::Success} << false << "" << false << "R2";
}

void TestToolPageState::transitions() {
    QFETCH(QList<Event>, events);
    QFETCH(bool, busy);
    QFETCH(QString, error);
    QFETCH(bool, recharge);
    QFETCH(QString, result);
    ToolPageState<QString> state;
    for (Event event : events)
        apply(state, event);
    QCOMPARE(state.busy(), busy);
    QCOMPARE(state.error().value_or(QString()), error);
    // value_or gives an empty string both for no error and for an empty one; this tells them
    // apart.
    QCOMPARE(state.error().has_value(), !error.isEmpty());
    QCOMPARE(state.needsRecharge(), recharge);
    QCOMPARE(state.result().value_or(QString()), result);
}

// No application object is created, as nothing here needs widgets or events.
QTEST_APPLESS_MAIN(TestToolPageState)
#include "tst_tool_page_state.moc"
