// The file-name rules over any text: a title and an address become a name that stays inside
// the chosen folder, holds none of the refused characters and ends with its extension.
#include "fuzz_support.h"
#include "utils/file_names.h"

#include <QStringList>

namespace {

const QString refused = QStringLiteral("\\/:*?\"<>|\r\n\t");

bool holdsRefused(const QString &name) {
    for (const QChar c : name) {
        if (refused.contains(c))
            return true;
    }
    return false;
}

// A name a save may use: not empty, no folder part, not a reference to a folder.
void checkSavable(const QString &name) {
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!holdsRefused(name));
    FUZZ_CHECK(name != QStringLiteral(".") && name != QStringLiteral(".."));
}

bool isExtension(const QString &ext) {
    if (ext.size() < 2 || ext.size() > 5 || ext.front() != QLatin1Char('.'))
        return false;
    for (const QChar c : QStringView(ext).mid(1)) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = fuzz::text(data, size);

    // The input as an address.
    const QString ext = extensionOf(input);
    FUZZ_CHECK(ext.isEmpty() || isExtension(ext));
    const QString video = videoExtOf(input);
    FUZZ_CHECK(QStringList({".mp4", ".mov", ".m4v", ".webm", ".mkv", ".3gp"}).contains(video));
    FUZZ_CHECK(video == ext || video == QStringLiteral(".mp4"));

    // The input as a title, named as the two callers name it, then as the save flow does.
    const QString audioExt = ext.isEmpty() ? QStringLiteral(".mp3") : ext;
    for (const QString &suffix : {video, audioExt}) {
        const QString offered = sanitizeFileName(input, suffix);
        checkSavable(offered);
        FUZZ_CHECK(offered.endsWith(suffix));
        FUZZ_CHECK(offered.size() <= 60 + suffix.size() ||
                   offered.startsWith(QStringLiteral("veldo_")));
        const QString saved = safeFileName(offered);
        checkSavable(saved);
        FUZZ_CHECK(saved.endsWith(suffix));
    }

    // The rules on their own.
    const QString bare = sanitizeFileName(input);
    FUZZ_CHECK(!bare.isEmpty());
    FUZZ_CHECK(!holdsRefused(bare));
    FUZZ_CHECK(bare.size() <= 60 || bare.startsWith(QStringLiteral("veldo_")));
    const QString safe = safeFileName(input);
    FUZZ_CHECK(!safe.isEmpty());
    FUZZ_CHECK(!holdsRefused(safe));
    return 0;
}
