#pragma once

#include <QWidget>

class AppShell;
class Navigator;
class ProviderScope;

// The root application and its one window ("柚米米工具"): the theme, the root scope of the
// shared state (created once, for the whole run), and the navigator whose home is the shell.
// Messages float above everything in the window (see widgets/snack_bar.h).
class VeldoApp : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize initialSize{1200, 820};
    static constexpr QSize minimumWindowSize{1024, 720};

    explicit VeldoApp(QWidget *parent = nullptr);
    ~VeldoApp() override;

    ProviderScope &scope() const { return *m_scope; }
    Navigator *navigator() const { return m_navigator; }
    AppShell *shell() const { return m_shell; }

    // Readies the window before its first show: leaves full screen, un-maximises and
    // restores it, then sets the size, centres it on the work area of the screen under the
    // pointer (else the primary screen), sets the minimum size and the title.
    void prepareWindow();
    // Shows the window and gives it the keyboard focus.
    void showAndFocus();

private:
    void _centre();

    ProviderScope *m_scope = nullptr;
    Navigator *m_navigator = nullptr;
    AppShell *m_shell = nullptr;
};
