/*
 * Runs the Linux and Windows adapters in one Linux test process and compares what reaches the
 * clipboard, the session bus, the file URL handler, a child process or the disk. Adapter calls
 * that return coroutines are driven to their end by QCoro::waitFor, waitTask or saveOutcome before
 * anything is compared. Some tests replace process-wide state (the URL handler, PATH, the
 * directory chooser hook) and restore it themselves, because the tests after them share the
 * process.
 */
#include "fake_file_manager.h"
#include "platform/directory_chooser.h"
#include "platform/linux_adapter.h"
#include "platform/platform_factory.h"
#include "platform/windows_adapter.h"
#include "save_outcome.h"
#include "sim_fixture.h"
#include "task_wait.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

// Records the addresses QDesktopServices is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by name through the meta-object, so it has to stay a slot taking
    // one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// The desktop adapter: clipboard, path rules, revealing a file, the shared instance.
class TestPlatformAdapter : public QObject {
    Q_OBJECT
private slots:
    void clipboardText_data();
    void clipboardText();
    void setClipboard();
    void windowsRules_data();
    void windowsRules();
    void linuxTargetPath();
    void sharedInstance();
    void linuxRevealAsksFileManager();
    void linuxRevealFallsBackToFolder();
    void windowsReveal_data();
    void windowsReveal();
    void saveFileAsksForTheFolder_data();
    void saveFileAsksForTheFolder();
};

void TestPlatformAdapter::clipboardText_data() {
    QTest::addColumn<QString>("content"); // null: an image only
    QTest::addColumn<QString>("expected");

    // Both ends are trimmed, the trailing CR LF included, while the spaces inside the text stay.
    QTest::newRow("spaces and line breaks around")
        << QStringLiteral("  \n7.43 复制打开抖音 https://v.douyin.com/x/ \r\n")
        << QStringLiteral("7.43 复制打开抖音 https://v.douyin.com/x/");
    // An empty literal is not null, so this row puts an empty text on the clipboard instead of the
    // image.
    QTest::newRow("empty") << QStringLiteral("") << QString();
    QTest::newRow("image only") << QString() << QString();
}

void TestPlatformAdapter::clipboardText() {
    QFETCH(QString, content);
    QFETCH(QString, expected);

    QClipboard *clipboard = QGuiApplication::clipboard();
    // isNull and not isEmpty: with isEmpty the "empty" row would take the image branch too.
    if (content.isNull()) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard->setImage(image);
    } else {
        clipboard->setText(content);
    }
    LinuxAdapter adapter;
    // QString compares null and empty as equal, so the last two rows accept either from the
    // adapter.
    QCOMPARE(QCoro::waitFor(adapter.getClipboard()), expected);
}

void TestPlatformAdapter::setClipboard() {
    LinuxAdapter adapter;
    QCoro::waitFor(adapter.setClipboard(QStringLiteral("https://127.0.0.1/a.mp4")));
    // Read back through QClipboard and not through the adapter, so a mistake shared by its getter
    // and setter cannot cancel out.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://127.0.0.1/a.mp4"));
}

// The rule behind the rows: each slash of the directory turns into a backslash, then one more
// backslash and the file name follow. Repeated separators are not collapsed.
void TestPlatformAdapter::windowsRules_data() {
    QTest::addColumn<QString>("directory"); // as the directory chooser hands it over
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("target");

    QTest::newRow("chooser's form") << "D:/Videos"
                                    << "a.mp4"
                                    << "D:\\Videos\\a.mp4";
    QTest::newRow("Chinese folders") << "C:/Users/用户/视频"
                                     << "作品.mp4"
                                     << "C:\\Users\\用户\\视频\\作品.mp4";
    // The leading pair of slashes has to survive as a pair of backslashes, which is what marks a
    // network path on Windows.
    QTest::newRow("network share") << "//server/share/videos"
                                   << "a.mp4"
                                   << "\\\\server\\share\\videos\\a.mp4";
    // "D:/" turns into "D:\" and the joining separator adds a second backslash before a.mp4; the
    // doubled one is the expected result.
    QTest::newRow("drive root, trailing separator kept") << "D:/"
                                                         << "a.mp4"
                                                         << "D:\\\\a.mp4";
    QTest::newRow("already native") << "D:\\Videos"
                                    << "a.mp4"
                                    << "D:\\Videos\\a.mp4";
}

void TestPlatformAdapter::windowsRules() {
    QFETCH(QString, directory);
    QFETCH(QString, fileName);
    QFETCH(QString, target);

    WindowsAdapter adapter;
    QCOMPARE(adapter.platformName(), QStringLiteral("windows"));
    const QString joined = adapter.targetPath(directory, fileName);
    QCOMPARE(joined, target);
    QCOMPARE(WindowsAdapter::explorerProgram(), QStringLiteral("explorer"));
    // What explorer receives for the path the save flow hands back, and for the chooser's own
    // form of it.
    QCOMPARE(WindowsAdapter::explorerArguments(joined), (QStringList{"/select,", target}));
    QCOMPARE(WindowsAdapter::explorerArguments(directory + QLatin1Char('/') + fileName)
                 .value(1)
                 .contains(QLatin1Char('/')),
             false);
}

void TestPlatformAdapter::linuxTargetPath() {
    LinuxAdapter adapter;
    QCOMPARE(adapter.platformName(), QStringLiteral("linux"));
    QCOMPARE(adapter.targetPath("/home/u/视频", "a.mp4"), QStringLiteral("/home/u/视频/a.mp4"));
}

void TestPlatformAdapter::sharedInstance() {
    PlatformAdapter &first = platform();
    // Compares addresses, because two separate adapters would report the same name.
    QCOMPARE(&platform(), &first);
    QCOMPARE(first.platformName(), QStringLiteral("linux"));
    QCOMPARE(createPlatformAdapter()->platformName(), QStringLiteral("linux"));
}

void TestPlatformAdapter::linuxRevealAsksFileManager() {
    FakeFileManager fileManager;
    QVERIFY(fileManager.isRegistered());
    QTemporaryDir dir;
    // The space and the Chinese characters make percent-encoding visible: the name ends up as
    // %E4%BD%9C%E5%93%81%201.mp4. The file itself is not created.
    const QString path = dir.filePath(QStringLiteral("作品 1.mp4"));
    LinuxAdapter adapter;
    QCoro::waitFor(adapter.revealInFolder(path));

    // One list holding one URI, so a second request or a second URI would fail the comparison.
    QCOMPARE(fileManager.shown,
             QList<QStringList>{{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}});
}

void TestPlatformAdapter::linuxRevealFallsBackToFolder() {
    UrlRecorder recorder;
    // From here on openUrl hands file URLs to the recorder instead of starting a program of the
    // desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QTemporaryDir dir;
    LinuxAdapter adapter;
    // No file manager on this bus, and the file need not exist.
    QCoro::waitFor(adapter.revealInFolder(dir.filePath(QStringLiteral("gone.mp4"))));
    // Done before the comparison: a failing QCOMPARE returns at once and would leave the handler
    // pointing at a destroyed recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // The folder is opened, not the file in it, and just once.
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

void TestPlatformAdapter::windowsReveal_data() {
    QTest::addColumn<bool>("explorerFound");
    QTest::newRow("explorer runs") << true;
    QTest::newRow("no explorer to start") << false;
}

// Runs the Windows adapter's reveal on Linux by letting it find a shell script named explorer, or
// none at all.
void TestPlatformAdapter::windowsReveal() {
    QFETCH(bool, explorerFound);
    // A stand-in "explorer" first on the search path: it adds its arguments to a file, one a
    // line, when it ends a moment later.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    if (explorerFound) {
        QFile script(bin.filePath(QStringLiteral("explorer")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 0.3\nprintf '%s\\n' \"$@\" >> \"${0%/*}/arguments\"\n");
        // Closing flushes the text to disk before anything runs the script.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        // QtTest fails the test if an announced message does not arrive, so this also checks that
        // the failure is logged.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^打开文件位置失败: .+")));
    }
    const QByteArray searchPath = qgetenv("PATH");
    // Put in front of the old path and not in its place: the script still needs to find sleep.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + searchPath);
    // A guard, because the failing checks and the early return below all leave the function.
    const auto restore = qScopeGuard([&] { qputenv("PATH", searchPath); });

    // The path as the save flow hands it over, and as Qt writes it.
    WindowsAdapter adapter;
    // One after the other, so the two runs append their lines in a known order.
    waitTask(adapter.revealInFolder(QStringLiteral("D:\\Videos\\作品 1.mp4")));
    waitTask(adapter.revealInFolder(QStringLiteral("D:/Videos/作品 2.mp4")));

    QFile arguments(bin.filePath(QStringLiteral("arguments")));
    if (!explorerFound) {
        QVERIFY(!arguments.exists());
        return;
    }
    // Written when explorer ended, so reveal waited for it.
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    // Two lines for each run: the switch, then the path as a single argument in spite of its
    // space. The second path went in with slashes and comes out with backslashes.
    QCOMPARE(QString::fromUtf8(arguments.readAll()),
             QStringLiteral("/select,\nD:\\Videos\\作品 1.mp4\n"
                            "/select,\nD:\\Videos\\作品 2.mp4\n"));
}

void TestPlatformAdapter::saveFileAsksForTheFolder_data() {
    QTest::addColumn<bool>("chosen"); // false: the chooser is cancelled
    QTest::newRow("folder chosen") << true;
    QTest::newRow("chooser cancelled") << false;
}

void TestPlatformAdapter::saveFileAsksForTheFolder() {
    QFETCH(bool, chosen);
    SimFixture sim;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int asked = 0;
    // Answers in place of a dialog; an empty string stands for a cancelled one. It refers to
    // locals of this function, so it must not outlive them.
    setDirectoryChooserHook([&asked, &dir, chosen](QWidget *) {
        ++asked;
        return chosen ? dir.path() : QString();
    });
    // Declared after asked and dir, so it runs before they are destroyed and no hook is left with
    // dangling references.
    const auto restore = qScopeGuard([] { setDirectoryChooserHook({}); });
    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        QStringLiteral("a.mp4"), {}, QString(), sim.mediaUrl(QStringLiteral("video/a.mp4"))));

    QCOMPARE(asked, 1);
    // Hidden entries are listed too, so a leftover temporary file with a dot name would show up
    // next to a.mp4 or in the cancelled folder.
    const QStringList entries =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (chosen) {
        QCOMPARE(outcome.failure, QString());
        QCOMPARE(outcome.path, dir.filePath(QStringLiteral("a.mp4")));
        QCOMPARE(entries, QStringList{QStringLiteral("a.mp4")});
    } else {
        // Cancelling comes back as a failure with its own text, leaves the folder empty and ends
        // before the service gets a single request.
        QCOMPARE(outcome.failure, QStringLiteral("已取消保存"));
        QCOMPARE(entries, QStringList());
        QCOMPARE(sim.service().requests().size(), 0);
    }
}

// The clipboard needs a GUI application object, which the guiless main would not create.
QTEST_MAIN(TestPlatformAdapter)
#include "tst_platform_adapter.moc"
