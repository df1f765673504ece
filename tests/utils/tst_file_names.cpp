/*
 * Runs tables of names and addresses through the naming functions and compares each result with a
 * written-out expectation. Qt Test calls each test once per row of the method with the same name
 * plus "_data". Read together, the rows fix the order of the steps: replace characters, trim, cut
 * to 60 UTF-16 units, guard device names, add the extension, and mend a bad ending. The fallback
 * name holds the current time, so it is matched by pattern and clock instead.
 */
#include "utils/file_names.h"

#include <QRegularExpression>
#include <QTest>

// The file-name rules that turn a work's title and a media address into a safe file name.
class TestFileNames : public QObject {
    Q_OBJECT
private slots:
    void sanitizeFileName_data();
    void sanitizeFileName();
    void fallbackWhenNothingIsLeft_data();
    void fallbackWhenNothingIsLeft();
    void safeFileName_data();
    void safeFileName();
    void extensionOf_data();
    void extensionOf();
    void videoExtOf_data();
    void videoExtOf();
    void numberedFileName_data();
    void numberedFileName();
};

void TestFileNames::sanitizeFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");

    // Exactly the limit for the part before the extension; the extension is not counted, so a
    // result may be longer than 60.
    const QString sixty(60, QLatin1Char('x'));
    QTest::newRow("forbidden characters") << "a/b:c?"
                                          << ".mp4"
                                          << "a_b_c_.mp4";
    // Twelve characters in, twelve underscores out: runs are not merged, and a carriage return
    // with its line feed gives two.
    QTest::newRow("every replaced character, one for one")
        << QStringLiteral("\\/:*?\"<>|\r\n\t") << "" << QString(12, QLatin1Char('_'));
    // Line feeds are white space too. Trimming before replacing would leave nothing here and lead
    // to the time-stamped fallback.
    QTest::newRow("line feeds become underscores, not the fallback") << "\n\n\n"
                                                                     << ".mp4"
                                                                     << "___.mp4";
    QTest::newRow("a tab at the end is replaced before trimming") << " a\t"
                                                                  << ""
                                                                  << "a_";
    // The BOM is not white space to QString::trimmed(), which would stop at it and leave it and
    // the space behind it in front of the title.
    QTest::newRow("Unicode white space and BOM trimmed")
        << QStringLiteral("\u3000\u00A0\uFEFF 标题 \u2003\u3000") << ".mp3"
        << "标题.mp3";
    QTest::newRow("white space inside kept") << "a \u3000b"
                                             << ""
                                             << "a \u3000b";
    QTest::newRow("60 units stay whole") << sixty << ".mp4" << sixty + ".mp4";
    QTest::newRow("61 units cut to 60") << sixty + "y"
                                        << ".mp4" << sixty + ".mp4";
    // 59 + 2 = 61 units, so one character goes. The result takes 62 bytes in UTF-8, which shows
    // that the limit does not count bytes.
    QTest::newRow("cut counts UTF-16 units")
        << QString(59, QLatin1Char('x')) + QStringLiteral("标题") << ""
        << QString(59, QLatin1Char('x')) + QStringLiteral("标");
    // The cut leaves 59 letters and a space. That space stays, since trimming came earlier and the
    // extension keeps it from ending the file name.
    QTest::newRow("the cut is not trimmed again")
        << QString(59, QLatin1Char('x')) + " yy"
        << ".mp4" << QString(59, QLatin1Char('x')) + " .mp4";
    QTest::newRow("already ends with ext") << "clip.mp4"
                                           << ".mp4"
                                           << "clip.mp4";
    // Only an exact match counts as already present, so the name gets a second extension.
    // safeFileName lower-cases the extension first and so avoids this for "clip.MP4".
    QTest::newRow("ext compared case-sensitively") << "CLIP.MP4"
                                                   << ".mp4"
                                                   << "CLIP.MP4.mp4";
    QTest::newRow("no ext") << "作品"
                            << ""
                            << "作品";
    // An extension never adds a folder, a stream name or a line break to the name.
    QTest::newRow("slash in ext") << "作品"
                                  << ".b/c"
                                  << "作品.b_c";
    QTest::newRow("colon in ext") << "作品"
                                  << ".mp3:x"
                                  << "作品.mp3_x";
    // The leading dot is kept and the twelve characters after it are replaced one for one, by the
    // same rule as in the name.
    QTest::newRow("every refused character in ext")
        << "a" << QStringLiteral(".\\/:*?\"<>|\r\n\t")
        << QStringLiteral("a.") + QString(12, QLatin1Char('_'));
    // The extension is cleaned before the comparison: ".b/c" becomes ".b_c", which the name
    // already ends with. Comparing first would give "a.b_c.b_c".
    QTest::newRow("name ends with the cleaned ext") << "a.b_c"
                                                    << ".b/c"
                                                    << "a.b_c";

    // The cut keeps whole characters: 59 units and an emoji (a surrogate pair) across the
    // limit lose the whole emoji, never half of it.
    const QString fiftyNine(59, QLatin1Char('x'));
    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("emoji across the limit goes whole")
        << fiftyNine + smile << ".mp4" << fiftyNine + ".mp4";
    // 58 + 2 = 60, so the pair just fits and only the "y" is dropped.
    QTest::newRow("emoji that ends at the limit stays")
        << QString(58, QLatin1Char('x')) + smile + "y"
        << ".mp4" << QString(58, QLatin1Char('x')) + smile + ".mp4";
    // Thumb and skin tone are two code points of two units each: 57 + 4 = 61. Cutting between code
    // points would keep a thumb without its tone at 59; the cut goes back to 57, where the visible
    // character starts.
    QTest::newRow("emoji with a skin tone across the limit goes whole")
        << QString(57, QLatin1Char('x')) + QStringLiteral("\U0001F44D\U0001F3FD") << ""
        << QString(57, QLatin1Char('x'));
    // A flag is a pair of regional indicators, four units in all, so 59 + 4 passes the limit and
    // both go.
    QTest::newRow("flag across the limit goes whole")
        << fiftyNine + QStringLiteral("\U0001F1E8\U0001F1F3") << "" << fiftyNine;
    // A plain cut at 60 would fall between the "e" and its combining accent and keep a bare "e".
    QTest::newRow("letter and its accent stay together")
        << fiftyNine + QStringLiteral("e\u0301z") << "" << fiftyNine;
    // One letter with 70 combining marks counts as a single character of 71 units. Keeping
    // characters whole would leave nothing, so here the cut is made at 60: the letter and 59
    // marks.
    QTest::newRow("one character longer than the limit is cut between code points")
        << QStringLiteral("a") + QString(70, QChar(0x0301)) << ""
        << QStringLiteral("a") + QString(59, QChar(0x0301));

    // Names Windows refuses to create, with or without an extension.
    QTest::newRow("device name") << "CON"
                                 << ".mp4"
                                 << "_CON.mp4";
    // The part before the first dot decides, so an extension of its own does not make the name
    // harmless.
    QTest::newRow("device name in lower case with its own extension") << "nul.txt"
                                                                      << ".mp4"
                                                                      << "_nul.txt.mp4";
    // Windows ignores spaces between the device name and the dot, so they are skipped when
    // comparing but kept in the result.
    QTest::newRow("device name and spaces before the dot") << "aux  .x"
                                                           << ""
                                                           << "_aux  .x";
    QTest::newRow("numbered port") << "COM1"
                                   << ".mp3"
                                   << "_COM1.mp3";
    QTest::newRow("numbered printer port") << "lpt9"
                                           << ""
                                           << "_lpt9";
    // Windows takes superscript one, two and three as port digits as well, so a test for 0 to 9
    // alone would miss this name.
    QTest::newRow("port with a superscript digit")
        << QStringLiteral("COM\u00B9") << ".mp4" << QStringLiteral("_COM\u00B9.mp4");
    QTest::newRow("longer names are not devices") << "CONSOLE"
                                                  << ".mp4"
                                                  << "CONSOLE.mp4";
    QTest::newRow("a port without a digit is not a device") << "COM"
                                                            << ".mp4"
                                                            << "COM.mp4";
    // The name is a device only after the cut has removed the "x", so the guard must come after
    // it. The underscore counts towards the limit: 1 + 3 + 56 = 60, which costs one of the 57
    // spaces.
    QTest::newRow("device name left by the cut")
        << QStringLiteral("PRN") + QString(57, QLatin1Char(' ')) + "x"
        << ".mp4" << QStringLiteral("_PRN") + QString(56, QLatin1Char(' ')) + ".mp4";
    // Windows drops a dot or space at the end of a file name, so the file would be stored under
    // another name than the one returned.
    QTest::newRow("trailing dot") << "name."
                                  << ""
                                  << "name_";
    // The cut at 60 leaves 58 letters, a dot and a space. Both are now at the very end and each
    // becomes an underscore, so the length stays 60.
    QTest::newRow("trailing dots and a space left by the cut")
        << QString(58, QLatin1Char('x')) + ". y"
        << "" << QString(58, QLatin1Char('x')) + "__";
    // With an extension the dots are no longer last in the file name, so they need no replacing.
    QTest::newRow("dots before the extension stay") << "wait..."
                                                    << ".mp4"
                                                    << "wait....mp4";
    QTest::newRow("other control characters inside") << QStringLiteral("a\u0001b\u001Fc") << ".mp4"
                                                     << "a_b_c.mp4";
}

void TestFileNames::sanitizeFileName() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    // The leading :: is needed: inside the class the plain name means the test method, which hides
    // the function under test. The other tests call theirs the same way.
    QCOMPARE(::sanitizeFileName(name, ext), expected);
}

void TestFileNames::fallbackWhenNothingIsLeft_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("suffix");

    // No name and no extension: the result is the prefix and the time stamp alone.
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("only spaces") << "   "
                                 << ".mp4"
                                 << ".mp4";
    QTest::newRow("only Unicode white space")
        << QStringLiteral("\u00A0\u3000\uFEFF\u2028\u0085") << ".mp3"
        << ".mp3";
}

void TestFileNames::fallbackWhenNothingIsLeft() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, suffix);

    // The clock is read on both sides of the call because the stamp inside the result cannot be
    // known beforehand.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString result = ::sanitizeFileName(name, ext);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // A time in milliseconds since 1970 has 13 digits from 2001 until 2286. The second group takes
    // whatever follows, so a missing or doubled extension fails the comparison.
    static const QRegularExpression pattern(QStringLiteral("^veldo_(\\d{13})(.*)$"));
    const auto match = pattern.match(result);
    QVERIFY2(match.hasMatch(), qPrintable(result));
    QCOMPARE(match.captured(2), suffix);
    const qint64 stamp = match.captured(1).toLongLong();
    // Both ends are included, as all three readings may fall in the same millisecond.
    QVERIFY(stamp >= before && stamp <= after);
}

// The extension is split off the name, lower-cased and put back after the base has been sanitised.
// A tail counts as an extension up to five characters with its dot; a longer one stays part of the
// base, with its case untouched.
void TestFileNames::safeFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("extension lower-cased") << "clip.MP4"
                                           << "clip.mp4";
    QTest::newRow("dot first") << ".hidden"
                               << ".hidden";
    QTest::newRow("dot last, which Windows would drop") << "name."
                                                        << "name_";
    QTest::newRow("tail too long to be an extension") << "report.document"
                                                      << "report.document";
    QTest::newRow("five characters with the dot") << "clip.WEBM"
                                                  << "clip.webm";
    // This is what sanitizeFileName makes of "CLIP.MP4" with ".mp4". Only the last extension is
    // split off, so running a finished name through again does not change it.
    QTest::newRow("second pass leaves a sanitised name") << "CLIP.MP4.mp4"
                                                         << "CLIP.MP4.mp4";
    QTest::newRow("base sanitised") << "a/b?.MP3"
                                    << "a_b_.mp3";
    // The space already ends the base when it is split off, so it is trimmed before the cut.
    // Compare the row above where the cut itself exposes a space and it stays.
    QTest::newRow("base left ending in white space is trimmed")
        << QString(59, QLatin1Char('x')) + " .mp4" << QString(59, QLatin1Char('x')) + ".mp4";
    QTest::newRow("no dot") << "a:b"
                            << "a_b";
}

void TestFileNames::safeFileName() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(::safeFileName(name), expected);
}

// Only the path of an address counts, from its last dot on. The tail must be one to four ASCII
// letters or digits, which keeps separators and stream names out of a file name built from it.
void TestFileNames::extensionOf_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper case with a query") << "https://cdn.example.com/v/abc.MP4?x=1.jpeg"
                                             << ".mp4";
    QTest::newRow("fragment ignored") << "https://cdn.example.com/a.webm#t=1.5"
                                      << ".webm";
    // The only dot after the host is in the query, which is not searched.
    QTest::newRow("no dot in the path") << "https://www.example.com/video/play?id=1.mp4"
                                        << "";
    QTest::newRow("not an address") << "not an address.mp4"
                                    << "";
    // The last dot of the path is in a folder name, so the tail is ".b/c"; the slash rules it out.
    QTest::newRow("a dot in an earlier segment brings a slash: none") << "https://e.com/a.b/c"
                                                                      << "";
    QTest::newRow("a colon (an NTFS stream): none") << "https://e.com/a.m:4"
                                                    << "";
    // Escapes are decoded before the tail is judged, or at least never pass as letters: "%2F" must
    // not bring a slash into the name.
    QTest::newRow("an encoded slash: none") << "https://e.com/a.b%2Fc"
                                            << "";
    QTest::newRow("a back slash: none") << "https://e.com/a.b%5C"
                                        << "";
    QTest::newRow("a blank: none") << "https://e.com/a.m%204"
                                   << "";
    QTest::newRow("other than ASCII letters and digits: none") << "https://e.com/a.m_4"
                                                               << "";
    QTest::newRow("letters of another script: none") << "https://e.com/a.视频"
                                                     << "";
    QTest::newRow("digits count") << "https://e.com/a.3GP"
                                  << ".3gp";
    QTest::newRow("one letter") << "https://e.com/a.M"
                                << ".m";
    QTest::newRow("four letters, the longest") << "https://e.com/a.WebM"
                                               << ".webm";
    // ".mpeg4" has six characters with its dot, one more than ".webm", and is dropped instead of
    // shortened.
    QTest::newRow("tail longer than five") << "https://e.com/clip.mpeg4"
                                           << "";
    QTest::newRow("dot last") << "https://e.com/clip."
                              << "";
    QTest::newRow("encoded path") << "https://e.com/%E4%BD%A0.mp3"
                                  << ".mp3";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFileNames::extensionOf() {
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(::extensionOf(url), expected);
}

void TestFileNames::videoExtOf_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("MOV") << "https://e.com/v/a.MOV?sig=1"
                         << ".mov";
    QTest::newRow("webm") << "https://e.com/a.webm"
                          << ".webm";
    QTest::newRow("3gp") << "https://e.com/a.3GP"
                         << ".3gp";
    QTest::newRow("m4v") << "https://e.com/a.m4v"
                         << ".m4v";
    QTest::newRow("mkv") << "https://e.com/a.mkv"
                         << ".mkv";
    // A well-formed extension is not enough: one that is not a video's gives way to ".mp4", just
    // as a missing one does.
    QTest::newRow("audio extension") << "https://e.com/a.m4a"
                                     << ".mp4";
    QTest::newRow("no extension") << "https://e.com/play/video"
                                  << ".mp4";
}

void TestFileNames::videoExtOf() {
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(::videoExtOf(url), expected);
}

// The number goes between base and extension, split by the same five-character rule as in
// safeFileName. Number 1 means the unnumbered name, so a search for a free name can count up from
// 1.
void TestFileNames::numberedFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("numbered");
    QTest::newRow("first is the name itself") << "clip.mp4" << 1 << "clip.mp4";
    QTest::newRow("before the extension") << "clip.mp4" << 2 << "clip (2).mp4";
    QTest::newRow("two digits") << "春日午后.webm" << 12 << "春日午后 (12).webm";
    QTest::newRow("only the last extension") << "a.b.mp4" << 3 << "a.b (3).mp4";
    QTest::newRow("no extension") << "README" << 2 << "README (2)";
    QTest::newRow("a tail too long to be one") << "report.document" << 2 << "report.document (2)";
    QTest::newRow("a dot first") << ".hidden" << 2 << ".hidden (2)";
}

void TestFileNames::numberedFileName() {
    QFETCH(QString, name);
    QFETCH(int, n);
    QFETCH(QString, numbered);
    QCOMPARE(::numberedFileName(name, n), numbered);
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_file_names.moc"
