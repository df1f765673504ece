#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

// The look of the whole client: colours, fonts, text styles, and the style sheet of the
// standard controls. `AppTheme::light()` is the one theme. The client's window takes it with
// `applyToWindow` and its content roots with `styleRoot`, so that the toolkit's standard
// dialogs and menus over the window keep the platform's look; `apply` installs it on the
// whole application.
// Text fields are pink-filled with a primary border when focused. A QPushButton is filled
// with the primary colour; its "variant" property selects another look:
//   button->setProperty("variant", "outlined");  // white, grey 1 px border, 48 high
//   button->setProperty("variant", "text");      // no box, brand pink text
class AppTheme {
public:
    // Brand and text colours.
    static constexpr QRgb primary = 0xFFFF4D7E;
    static constexpr QRgb secondary = 0xFFFF7BA8;
    static constexpr QRgb gradientEnd = 0xFFFF2D63;
    static constexpr QRgb error = 0xFFEF4444;
    static constexpr QRgb surface = 0xFFFFFFFF;
    static constexpr QRgb pageBackground = 0xFFF7F8FA;
    static constexpr QRgb textDark = 0xFF1F2132;
    static constexpr QRgb textGrey = 0xFF6B6D7B;
    static constexpr QRgb fieldFill = 0xFFFFF6F9;
    static constexpr QRgb outline = 0xFFE6E8F0;
    static constexpr QRgb divider = 0xFFF0F1F5;
    static constexpr QRgb snackBackground = 0xFF1F2132;

    static constexpr int controlRadius = 10;
    static constexpr int cardRadius = 16;

    static AppTheme light();

    // Font families, in order of preference (Noto Sans CJK SC renders Chinese on Linux, Noto
    // Color Emoji the emoji).
    QStringList fontFamilies;
    QPalette palette;
    QString styleSheet;

    // Installs fonts, palette and style sheet on the application.
    void apply(QApplication &app) const;
    // Installs fonts and palette on the application and on `window`, except for the toolkit's
    // standard dialogs and menus, which keep the platform's. The style sheet goes on the
    // window's content roots only (`styleRoot`).
    void applyToWindow(QApplication &app, QWidget &window) const;
    // Gives `root` and everything inside it the theme's style sheet: the page stack and the
    // client's own layers over the window (messages, the confirm dialog).
    static void styleRoot(QWidget &root);

    // A font of the theme's families at `pixelSize` with `weight`.
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
    // The brand gradient across `rect`, top-left to bottom-right.
    static QLinearGradient brandGradient(const QRectF &rect);

private:
    AppTheme() = default;
    void _installFonts(QApplication &app) const;
};
