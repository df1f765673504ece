// Draws the application icon at build time: the side bar's logo mark (the brand gradient in
// a rounded square, a white sparkles glyph in its centre) as an SVG file and as PNG files,
// laid out as the hicolor icon theme wants them.
//
//   veldo-make-app-icon <icon font> <folder> <icon name> <size>...
//
// writes <folder>/scalable/apps/<icon name>.svg and <folder>/<n>x<n>/apps/<icon name>.png.

#include "theme/app_theme.h"

#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>
#include <QTransform>

namespace {

// The logo mark as the side bar draws it: 34 x 34, the glyph at 19 px.
constexpr qreal markSize = 34;
constexpr int glyphPixelSize = 19;
// "auto_awesome" (sparkles) in the Material Icons font.
constexpr char16_t sparkles = 0xe65f;

// The glyph's outline, placed where QPainter::drawText centres it in the mark. It is taken
// from the font at 64 times the size, without hinting, so that the SVG keeps the font's
// own curves.
QPainterPath glyphPath(const QString &family) {
    // The outline is built on an enlarged mark 34 * 64 = 2176 units wide, with the font at 19 * 64
    // = 1216 pixels, and shrunk again at the end.
    constexpr int scale = 64;
    QFont font(family);
    font.setPixelSize(glyphPixelSize * scale);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Keeps Qt from borrowing the glyph from another font when this one lacks it, which would put
    // a foreign shape into the icon.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetricsF metrics(font);
    const QString text(QChar{sparkles});
    // An advance of 1216 gives x = (2176 - 1216) / 2 = 480, which is 7.5 in the mark's own units.
    const qreal x = (markSize * scale - metrics.horizontalAdvance(text)) / 2;
    // addText takes the baseline, not the top of the line, so the ascent is added to the top of
    // the centred line.
    const qreal baseline = (markSize * scale - metrics.height()) / 2 + metrics.ascent();
    QPainterPath path;
    path.addText(x, baseline, font, text);
    return QTransform::fromScale(1.0 / scale, 1.0 / scale).map(path);
}

// Formats a coordinate with at most three decimals and no padding: 7.5 becomes "7.500" and then
// "7.5", and 10 becomes "10.000", "10." and then "10". The fixed decimals guarantee a point, which
// stops the loop before it reaches zeros of the whole part. A tiny negative such as -0.0001 would
// end as "-0" and is returned as "0".
QString number(qreal value) {
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Gives the #rrggbb form, which leaves the alpha channel out.
QString hexColour(QRgb rgb) {
    return QColor::fromRgba(rgb).name(QColor::HexRgb);
}

// Translates the path's elements into SVG path commands with absolute coordinates. Qt stores a
// cubic curve as three consecutive elements, the first control point as CurveToElement and then
// the second control point and the end point as CurveToDataElement, so one C command consumes all
// three.
QString svgPathData(const QPainterPath &path) {
    QString data;
    const auto point = [](const QPainterPath::Element &e) -> QString {
        return number(e.x) + QLatin1Char(' ') + number(e.y);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // A further move starts a new subpath, so the one before it is closed first; the first
            // move has nothing to close.
            if (i > 0)
                data += QLatin1Char('Z');
            data += QLatin1Char('M') + point(e);
            break;
        case QPainterPath::LineToElement:
            data += QLatin1Char('L') + point(e);
            break;
        case QPainterPath::CurveToElement:
            data += QLatin1Char('C') + point(e) + QLatin1Char(' ') + point(path.elementAt(i + 1)) +
                    QLatin1Char(' ') + point(path.elementAt(i + 2));
            // Together with the loop's own increment this moves past the curve's two data
            // elements.
            i += 2;
            break;
        // The curve case has already consumed these.
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // No move follows the last subpath, so it is closed here. An empty path stays an empty string.
    if (!data.isEmpty())
        data += QLatin1Char('Z');
    return data;
}

// Builds the SVG in the mark's own 34-unit coordinates, with the viewBox scaling them to the
// nominal 256 pixels. The geometry and colours must match those in png, or the two formats would
// show different icons. The glyph's fill rule is passed on because it decides which enclosed areas
// of the outline stay open.
QByteArray svg(const QPainterPath &glyph) {
    QString text;
    QTextStream out(&text);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 "
        << number(markSize) << ' ' << number(markSize) << "\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"brand\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" "
           "x2=\""
        << number(markSize) << "\" y2=\"" << number(markSize) << "\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << hexColour(AppTheme::secondary) << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << hexColour(AppTheme::gradientEnd) << "\"/>\n"
        << "    </linearGradient>\n"
        << "  </defs>\n"
        << "  <rect width=\"" << number(markSize) << "\" height=\"" << number(markSize)
        << "\" rx=\"" << AppTheme::controlRadius << "\" fill=\"url(#brand)\"/>\n"
        << "  <path fill=\"#ffffff\" fill-rule=\""
        << (glyph.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd") << "\" d=\""
        << svgPathData(glyph) << "\"/>\n"
        << "</svg>\n";
    return text.toUtf8();
}

QImage png(const QPainterPath &glyph, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the rounded square are not
    // painted later.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // markSize is a qreal, so this is not an integer division: 256 pixels give a factor of about
    // 7.53, and all that follows is drawn in mark units.
    painter.scale(size / markSize, size / markSize);
    const QRectF box(0, 0, markSize, markSize);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(AppTheme::secondary));
    gradient.setColorAt(1, QColor::fromRgba(AppTheme::gradientEnd));
    QPainterPath mark;
    mark.addRoundedRect(box, AppTheme::controlRadius, AppTheme::controlRadius);
    painter.fillPath(mark, gradient);
    painter.fillPath(glyph, Qt::white);
    return image;
}

// Creates the folder, then writes through QSaveFile, which replaces the target only on commit. The
// chain stops at the first failure, so a short write is not committed and an existing file stays
// as it was.
bool write(const QString &fileName, const QByteArray &bytes) {
    QSaveFile file(fileName);
    return QDir().mkpath(QFileInfo(fileName).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size() && file.commit();
}

// Returns the exit status, so that main can report and leave in one statement.
int fail(const QString &message) {
    std::fprintf(stderr, "veldo-make-app-icon: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    // Fonts need a GUI application, but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Five entries are the program name, the font, the folder, the icon name and at least one
    // size.
    if (args.size() < 5)
        return fail(QStringLiteral("usage: veldo-make-app-icon <icon font> <folder> <icon name> "
                                   "<size>..."));
    const QString fontFile = args.at(1);
    const QDir folder(args.at(2));
    const QString name = args.at(3);

    const QStringList families =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(fontFile));
    // A font that cannot be loaded gets the id -1, which has no families, so this one test covers
    // the failed load too.
    if (families.isEmpty())
        return fail(QStringLiteral("cannot load the icon font ") + fontFile);
    const QPainterPath glyph = glyphPath(families.constFirst());
    if (glyph.isEmpty())
        return fail(QStringLiteral("the icon font has no sparkles glyph: ") + fontFile);

    if (!write(folder.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name)), svg(glyph)))
        return fail(QStringLiteral("cannot write the SVG icon in ") + folder.path());
    for (qsizetype i = 4; i < args.size(); ++i) {
        const int size = args.at(i).toInt();
        // toInt gives 0 for text that is not a number, so both "abc" and "-16" end here. Files
        // written for earlier sizes remain.
        if (size <= 0)
            return fail(QStringLiteral("not a size: ") + args.at(i));
        // The first arg fills both places of %1: size 48 and name "veldo" give
        // "48x48/apps/veldo.png".
        const QString fileName =
            folder.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name));
        // QImage::save does not create missing folders, so the path is made first.
        if (!QDir().mkpath(QFileInfo(fileName).path()) || !png(glyph, size).save(fileName, "PNG"))
            return fail(QStringLiteral("cannot write ") + fileName);
    }
    return 0;
}
