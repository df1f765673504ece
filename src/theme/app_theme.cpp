#include "theme/app_theme.h"

#include "theme/icons.h"

#include <QApplication>
#include <QWidget>

namespace {

QString hex(QRgb rgb) {
    return QColor::fromRgba(rgb).name(QColor::HexRgb);
}

// Standard controls. Text fields take their text and hint colours from the palette: a
// `color` here would also make their hints that colour at half opacity. Their text starts
// 16 px in from the side and 14 px down from the top: the style draws the border as 1 px,
// and inside the padding a one-line field keeps 2 px across and 1 px down of its own, a
// multi-line one its document's 4 px margin. Buttons take a look
// from their "variant" property:
// "outlined" (full width, 48 high, grey border) or "text" (no box, brand pink).
QString buildStyleSheet() {
    QString css = QStringLiteral(R"(
QToolTip { color: white; background: %textDark%; border: none; padding: 4px 8px; }
QLineEdit, QPlainTextEdit, QTextEdit {
    background: %fieldFill%; font-size: 14px;
    border: 1.4px solid transparent; border-radius: 10px;
    selection-background-color: %secondary%;
}
QLineEdit { padding: 12px 13px; }
QPlainTextEdit, QTextEdit { padding: 9px 11px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: %primary%; }
QPushButton {
    background: %primary%; color: white; border: none; border-radius: 10px;
    padding: 10px 20px; font-size: 14px; font-weight: 600;
}
QPushButton:disabled { background: %outline%; color: %textGrey%; }
QPushButton[variant="outlined"] {
    background: white; color: %textDark%; border: 1px solid %outline%;
    min-height: 46px; padding: 0px 18px; font-weight: 500;
}
QPushButton[variant="outlined"]:hover { background: %fieldFill%; }
QPushButton[variant="outlined"]:focus { border-color: %secondary%; }
QPushButton[variant="text"] {
    background: transparent; color: %primary%; padding: 6px 8px; font-weight: 500;
}
QPushButton[variant="text"]:hover, QPushButton[variant="text"]:focus {
    background: rgba(255, 77, 126, 20);
}
QToolButton { background: transparent; border: none; border-radius: 10px; padding: 4px; }
QToolButton:hover, QToolButton:focus { background: rgba(31, 33, 50, 14); }
QScrollArea, QScrollArea > QWidget > QWidget#qt_scrollarea_viewport { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0px; }
QScrollBar::handle:vertical { background: rgba(31, 33, 50, 40); border-radius: 4px; min-height: 32px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)");
    const std::pair<const char *, QRgb> colours[] = {
        {"%textDark%", AppTheme::textDark},   {"%textGrey%", AppTheme::textGrey},
        {"%fieldFill%", AppTheme::fieldFill}, {"%primary%", AppTheme::primary},
        {"%secondary%", AppTheme::secondary}, {"%outline%", AppTheme::outline},
    };
    for (const auto &[key, rgb] : colours)
        css.replace(QLatin1String(key), hex(rgb));
    return css;
}

QPalette buildPalette() {
    QPalette palette;
    const QColor dark = QColor::fromRgba(AppTheme::textDark);
    palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::pageBackground));
    palette.setColor(QPalette::WindowText, dark);
    palette.setColor(QPalette::Base, QColor::fromRgba(AppTheme::surface));
    palette.setColor(QPalette::AlternateBase, QColor::fromRgba(AppTheme::pageBackground));
    palette.setColor(QPalette::Text, dark);
    palette.setColor(QPalette::Button, QColor::fromRgba(AppTheme::surface));
    palette.setColor(QPalette::ButtonText, dark);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor::fromRgba(AppTheme::primary));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor::fromRgba(AppTheme::primary));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(AppTheme::textGrey));
    palette.setColor(QPalette::ToolTipBase, dark);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(AppTheme::textGrey));
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     QColor::fromRgba(AppTheme::textGrey));
    return palette;
}

} // namespace

AppTheme AppTheme::light() {
    AppTheme theme;
    // The colour emoji face comes before the generic family, which on Linux holds black and
    // white faces of some emoji: a title's emoji then all look alike.
    theme.fontFamilies = {QStringLiteral("PingFang SC"),      QStringLiteral("Microsoft YaHei"),
                          QStringLiteral("PingFang SC"),      QStringLiteral("Noto Sans CJK SC"),
                          QStringLiteral("Noto Color Emoji"), QStringLiteral("sans-serif")};
    theme.palette = buildPalette();
    theme.styleSheet = buildStyleSheet();
    return theme;
}

void AppTheme::apply(QApplication &app) const {
    _installFonts(app);
    app.setPalette(palette);
    app.setStyleSheet(styleSheet);
}

void AppTheme::applyToWindow(QApplication &app, QWidget &window) const {
    // The platform's font and colours, as they were before any theme, stay with the toolkit's
    // standard dialogs and menus (and what lies inside them). Set after the application's
    // own: setting those forgets the ones per class.
    static const QFont platformFont = QApplication::font();
    static const QPalette platformPalette = QApplication::palette();
    _installFonts(app);
    QApplication::setPalette(palette);
    for (const char *standard : {"QFileDialog", "QMessageBox", "QInputDialog", "QColorDialog",
                                 "QFontDialog", "QProgressDialog", "QErrorMessage", "QMenu"}) {
        QApplication::setFont(platformFont, standard);
        QApplication::setPalette(platformPalette, standard);
    }
    // The window may exist before the theme, and before the event loop runs a change of the
    // application's font or palette does not reach widgets that exist: it takes them itself.
    window.setFont(QApplication::font());
    window.setPalette(palette);
}

void AppTheme::styleRoot(QWidget &root) {
    static const QString css = buildStyleSheet();
    root.setStyleSheet(css);
}

void AppTheme::_installFonts(QApplication &app) const {
    Icons::load();
    QFont base = app.font();
    base.setFamilies(fontFamilies);
    base.setPixelSize(14);
    app.setFont(base);
}

QFont AppTheme::font(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLinearGradient AppTheme::brandGradient(const QRectF &rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(secondary));
    gradient.setColorAt(1, QColor::fromRgba(gradientEnd));
    return gradient;
}
