#include "theme/icons.h"

#include "utils/log.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QResource>

namespace {

// The fonts by style; the first one is the filled font that every style falls back to.
struct StyleFont {
    QString prefix;
    QString resource;
    QByteArray data{}; // the font file, which glyphs are drawn from
    QString family{};  // its family once it has joined the font database
    bool registered = false;
};

QList<StyleFont> &styleFonts() {
    static QList<StyleFont> fonts = {
        {QString(), QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")},
        {QStringLiteral("outlined:"), QStringLiteral(":/fonts/material-icons-outlined.otf")},
        {QStringLiteral("round:"), QStringLiteral(":/fonts/material-icons-round.otf")},
    };
    return fonts;
}

// `name` without its style prefix.
QString bareName(const QString &name) {
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// Code points of the glyphs the client draws. A name missing here is drawn through the
// font's ligatures, which turn the name itself into its glyph.
const QHash<QString, char16_t> &codePoints() {
    static const QHash<QString, char16_t> table = {
        {QStringLiteral("account_circle"), 0xe853},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("audiotrack"), 0xe3a1},
        {QStringLiteral("auto_awesome"), 0xe65f},
        {QStringLiteral("broken_image"), 0xe3ad},
        {QStringLiteral("cancel"), 0xe5c9},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("content_paste"), 0xe14f},
        {QStringLiteral("currency_exchange"), 0xeb70},
        {QStringLiteral("download"), 0xf090},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("error_outline"), 0xe001},
        {QStringLiteral("file_download"), 0xe2c4},
        {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("hourglass_empty"), 0xe88b},
        {QStringLiteral("hourglass_top"), 0xea5b},
        {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("inbox"), 0xe156},
        {QStringLiteral("info_outline"), 0xe88f},
        {QStringLiteral("language"), 0xe894},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("lock_outline"), 0xe899},
        {QStringLiteral("login"), 0xea77},
        {QStringLiteral("logout"), 0xe9ba},
        {QStringLiteral("military_tech"), 0xea3f},
        {QStringLiteral("music_note"), 0xe405},
        {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("person"), 0xe7fd},
        {QStringLiteral("person_add"), 0xe7fe},
        {QStringLiteral("person_outline"), 0xe7ff},
        {QStringLiteral("phone_android"), 0xe324},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("sms"), 0xe625},
        {QStringLiteral("swap_horiz"), 0xe8d4},
        {QStringLiteral("text_fields"), 0xe262},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("workspace_premium"), 0xe7af},
    };
    return table;
}

} // namespace

namespace Icons {

bool load() {
    static bool tried = false;
    if (!tried) {
        tried = true;
        for (StyleFont &font : styleFonts()) {
            // Stored uncompressed: the data is the resource's own memory, not a copy.
            const QResource resource(font.resource);
            if (resource.isValid())
                font.data = resource.uncompressedData();
        }
    }
    return !styleFonts().constFirst().data.isEmpty();
}

namespace {

// The loaded font that draws `name` (by its style).
StyleFont &styleFont(const QString &name) {
    load();
    for (StyleFont &font : styleFonts()) {
        if (!font.prefix.isEmpty() && name.startsWith(font.prefix) && !font.data.isEmpty())
            return font;
    }
    return styleFonts().first();
}

// `font` at `pixelSize`. Glyphs are drawn from the font's own data: a system font of the
// same family name (Debian installs the filled one, as WOFF2 too) is never used. The data is
// parsed once per font; each size is a copy that shares it.
QRawFont rawFont(const StyleFont &font, int pixelSize) {
    static QHash<QString, QRawFont> parsed;
    static QHash<QPair<QString, int>, QRawFont> sized;
    const QPair<QString, int> key(font.resource, pixelSize);
    auto it = sized.constFind(key);
    if (it == sized.constEnd()) {
        auto base = parsed.constFind(font.resource);
        if (base == parsed.constEnd())
            base = parsed.insert(font.resource, QRawFont(font.data, pixelSize));
        QRawFont raw = *base;
        raw.setPixelSize(pixelSize);
        it = sized.insert(key, raw);
    }
    return *it;
}

// Draws the glyph of `name` centred in `rect` as drawText would; false when `name` has no
// glyph of its own in the font (it is then drawn through the font's ligatures).
bool paintGlyph(QPainter &painter, const QRectF &rect, const QString &name, int size) {
    const auto code = codePoints().constFind(bareName(name));
    if (code == codePoints().constEnd())
        return false;
    const QRawFont raw = rawFont(styleFont(name), size);
    if (!raw.isValid())
        return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(*code)));
    if (glyphs.size() != 1 || glyphs.constFirst() == 0)
        return false;
    const qreal advance = raw.advancesForGlyphIndexes(glyphs).constFirst().x();
    const qreal lineHeight = raw.ascent() + raw.descent();
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF()});
    painter.drawGlyphRun(QPointF(rect.left() + (rect.width() - advance) / 2,
                                 rect.top() + (rect.height() - lineHeight) / 2 + raw.ascent()),
                         run);
    return true;
}

} // namespace

QString family(const QString &name) {
    // Only the ligature fallback draws through the font database, so a font joins it when
    // its family is first asked for.
    StyleFont &font = styleFont(name);
    if (font.family.isEmpty() && !font.data.isEmpty() && !font.registered) {
        font.registered = true;
        const int id = QFontDatabase::addApplicationFontFromData(font.data);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            qCWarning(lcVeldo) << "icon font could not be loaded:" << font.resource;
        else
            font.family = families.constFirst();
    }
    return font.family;
}

QString glyph(const QString &styledName) {
    const QString name = bareName(styledName);
    const auto it = codePoints().constFind(name);
    if (it != codePoints().constEnd())
        return QString(QChar(*it));
    return name;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, int size,
           const QColor &color) {
    if (!load())
        return;
    painter.save();
    painter.setPen(color);
    if (!paintGlyph(painter, rect, name, size)) {
        QFont font(family(name));
        font.setPixelSize(size);
        font.setStyleStrategy(QFont::NoFontMerging);
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignCenter, glyph(name));
    }
    painter.restore();
}

QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, size, size), name, size, color);
    return pixmap;
}

QIcon icon(const QString &name, int size, const QColor &color) {
    QIcon result;
    result.addPixmap(pixmap(name, size, color, 1.0));
    result.addPixmap(pixmap(name, size, color, 2.0));
    return result;
}

} // namespace Icons
