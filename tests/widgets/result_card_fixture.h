#pragma once

#include "desktop_hooks.h"
#include "sim_fixture.h"
#include "widgets/result_card.h"

#include <memory>

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

// A window that shows result cards, the local service for their media and the desktop as the
// test answers it; with the rows of the cards, their marks and buttons, and the messages.
struct ResultCardFixture {
    static constexpr int waitMs = 20000;

    SimFixture sim;
    DesktopHooks desktop;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    ResultCardFixture() {
        window->resize(520, 900);
        new QVBoxLayout(window.get());
    }
    ~ResultCardFixture() { window.reset(); }
    ResultCardFixture(const ResultCardFixture &) = delete;
    ResultCardFixture &operator=(const ResultCardFixture &) = delete;

    // A video whose play lines are `lines`.
    static DouyinDetail video(const QStringList &lines,
                              const QString &title = QStringLiteral("作品")) {
        DouyinDetail detail;
        detail.title = title;
        detail.type = 1;
        detail.playUrlList = lines;
        detail.nickname = QStringLiteral("作者");
        return detail;
    }

    ResultCard *show(const DouyinDetail &detail) {
        auto *card = new ResultCard(detail);
        window->layout()->addWidget(card);
        static_cast<QVBoxLayout *>(window->layout())->addStretch(1);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return card;
    }

    QList<QWidget *> rows() const {
        return window->findChildren<QWidget *>(QStringLiteral("playUrlRow"));
    }
    // "none", "ok" or "failed"
    static QString mark(QWidget *row) {
        return row->findChild<QWidget *>(QStringLiteral("playUrlMark"))
            ->property("mark")
            .toString();
    }
    static QAbstractButton *button(QWidget *row, const char *name) {
        return row->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    QStringList messages() const { return DesktopHooks::messagesIn(window.get()); }
};
