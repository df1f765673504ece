/*
 * Writes one file into a fresh temporary folder, closes it, hands its path to ensureDownloadOk and
 * catches the SaveFailure. The message and the file's presence are then checked together: an
 * expected text means the file must be gone, an empty one that it must remain. The content rows
 * pin where the search for a web page ends, and a last test covers a path with nothing behind it.
 */
#include "utils/file_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The check of a file that has just been downloaded: empty files and web pages delivered in
// place of media are removed and refused; everything else is kept.
class TestFileCheck : public QObject {
    Q_OBJECT
private slots:
    void examinesWrittenFile_data();
    void examinesWrittenFile();
    void missingFile();
};

namespace {

const QString emptyMessage = QStringLiteral("下载失败，文件内容为空");
const QString webPageMessage = QStringLiteral("下载被拒绝（返回的是网页），请换一条线路重试");

QByteArray videoHead() {
    // The length is passed because the bytes start with a zero, which would end a plain C string.
    // The literal is split because "f" is a hex digit and would be read as part of \x18.
    QByteArray bytes("\x00\x00\x00\x18"
                     "ftypmp42",
                     12);
    // Neighbouring bytes differ by 37 modulo 256, so no "<html" can arise by chance; the total is
    // 2012 bytes, well past the 512 that the marker rows probe.
    for (int i = 0; i < 2000; ++i)
        bytes.append(char((i * 37) & 0xFF));
    return bytes;
}

} // namespace

void TestFileCheck::examinesWrittenFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // empty: accepted and kept

    const QByteArray padding(512, 'a');
    QTest::newRow("video") << videoHead() << QString();
    QTest::newRow("one byte") << QByteArray("x") << QString();
    QTest::newRow("empty") << QByteArray() << emptyMessage;
    QTest::newRow("upper-case doctype")
        << QByteArray("<!DOCTYPE html><html><body>403</body></html>") << webPageMessage;
    QTest::newRow("html tag after binary bytes")
        << QByteArray("\x00\xff\xfe\x80", 4) + "<HtMl lang=\"zh\">" << webPageMessage;
    // 507 + 5 = 512, so the whole marker lies inside the searched part. With 508 in the next row
    // its last letter is byte 513, and the file is kept.
    QTest::newRow("marker ending at byte 512") << QByteArray(507, 'a') + "<html" << webPageMessage;
    QTest::newRow("marker across byte 512") << QByteArray(508, 'a') + "<html>" << QString();
    QTest::newRow("marker after byte 512") << padding + "<html>" << QString();
}

void TestFileCheck::examinesWrittenFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("作品.mp4"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    // The check opens the file by its path, so buffered bytes must be on disk first.
    file.close();

    QString thrown;
    try {
        ensureDownloadOk(path);
    } catch (const SaveFailure &failure) {
        thrown = failure.message();
    }
    QCOMPARE(thrown, message);
    QCOMPARE(QFile::exists(path), message.isEmpty());
}

void TestFileCheck::missingFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This neighbour is empty, so it would be refused and removed if the check looked at anything
    // but the path it was given.
    const QString other = dir.filePath(QStringLiteral("other.mp4"));
    QFile file(other);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString thrown;
    try {
        ensureDownloadOk(dir.filePath(QStringLiteral("missing.mp4")));
    } catch (const SaveFailure &failure) {
        thrown = failure.message();
    }
    QCOMPARE(thrown, QStringLiteral("下载失败，未生成文件"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("other.mp4")});
}

QTEST_GUILESS_MAIN(TestFileCheck)
#include "tst_file_check.moc"
