#include "fake_file_manager.h"
#include "platform/directory_chooser.h"
#include "platform/linux_adapter.h"
#include "platform/platform_factory.h"
#include "platform/windows_adapter.h"
#include "save_outcome.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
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
    void windowsRevealNeverFails();
    void saveFileCancelledChooser();
};

void TestPlatformAdapter::clipboardText_data() {
    QTest::addColumn<QString>("content"); // null: an image only
    QTest::addColumn<QString>("expected");

    QTest::newRow("spaces and line breaks around")
        << QStringLiteral("  \n7.43 复制打开抖音 https://v.douyin.com/x/ \r\n")
        << QStringLiteral("7.43 复制打开抖音 https://v.douyin.com/x/");
    QTest::newRow("empty") << QStringLiteral("") << QString();
    QTest::newRow("image only") << QString() << QString();
}

void TestPlatformAdapter::clipboardText() {
    QFETCH(QString, content);
    QFETCH(QString, expected);

    QClipboard *clipboard = QGuiApplication::clipboard();
    if (content.isNull()) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard->setImage(image);
    } else {
        clipboard->setText(content);
    }
    LinuxAdapter adapter;
    QCOMPARE(QCoro::waitFor(adapter.getClipboard()), expected);
}

void TestPlatformAdapter::setClipboard() {
    LinuxAdapter adapter;
    QCoro::waitFor(adapter.setClipboard(QStringLiteral("https://127.0.0.1/a.mp4")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://127.0.0.1/a.mp4"));
}

void TestPlatformAdapter::windowsRules_data() {
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("target");

    QTest::newRow("plain") << "D:\\Videos"
                           << "a.mp4"
                           << "D:\\Videos\\a.mp4";
    QTest::newRow("trailing separator kept") << "D:\\"
                                             << "a.mp4"
                                             << "D:\\\\a.mp4";
    QTest::newRow("Chinese name") << "C:\\Users\\用户\\视频"
                                  << "作品.mp4"
                                  << "C:\\Users\\用户\\视频\\作品.mp4";
}

void TestPlatformAdapter::windowsRules() {
    QFETCH(QString, directory);
    QFETCH(QString, fileName);
    QFETCH(QString, target);

    WindowsAdapter adapter;
    QCOMPARE(adapter.platformName(), QStringLiteral("windows"));
    QCOMPARE(adapter.targetPath(directory, fileName), target);
    QCOMPARE(WindowsAdapter::explorerProgram(), QStringLiteral("explorer"));
    QCOMPARE(WindowsAdapter::explorerArguments(target), (QStringList{"/select,", target}));
}

void TestPlatformAdapter::linuxTargetPath() {
    LinuxAdapter adapter;
    QCOMPARE(adapter.platformName(), QStringLiteral("linux"));
    QCOMPARE(adapter.targetPath("/home/u/视频", "a.mp4"), QStringLiteral("/home/u/视频/a.mp4"));
}

void TestPlatformAdapter::sharedInstance() {
    PlatformAdapter &first = platform();
    QCOMPARE(&platform(), &first);
    QCOMPARE(first.platformName(), QStringLiteral("linux"));
    QCOMPARE(createPlatformAdapter()->platformName(), QStringLiteral("linux"));
}

void TestPlatformAdapter::linuxRevealAsksFileManager() {
    FakeFileManager fileManager;
    QVERIFY(fileManager.isRegistered());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("作品 1.mp4"));
    LinuxAdapter adapter;
    QCoro::waitFor(adapter.revealInFolder(path));

    QCOMPARE(fileManager.shown,
             QList<QStringList>{{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}});
}

void TestPlatformAdapter::linuxRevealFallsBackToFolder() {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QTemporaryDir dir;
    LinuxAdapter adapter;
    // No file manager on this bus, and the file need not exist.
    QCoro::waitFor(adapter.revealInFolder(dir.filePath(QStringLiteral("gone.mp4"))));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

void TestPlatformAdapter::windowsRevealNeverFails() {
    // This build has no explorer to start: the failure only reaches the debug output.
    WindowsAdapter adapter;
    QCoro::waitFor(adapter.revealInFolder(QStringLiteral("C:\\nowhere\\a.mp4")));
}

void TestPlatformAdapter::saveFileCancelledChooser() {
    QTemporaryDir dir;
    int asked = 0;
    setDirectoryChooserHook([&asked](QWidget *) {
        ++asked;
        return QString();
    });
    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        QStringLiteral("a.mp4"), {}, QString(), QStringLiteral("http://127.0.0.1:9/a.mp4")));
    setDirectoryChooserHook({});

    QCOMPARE(asked, 1);
    QCOMPARE(outcome.failure, QStringLiteral("已取消保存"));
    QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_MAIN(TestPlatformAdapter)
#include "tst_platform_adapter.moc"
