#include "app/veldo_app.h"

#include "app/toolkit_translations.h"
#include "pages/app_shell.h"
#include "pages/share_text_drop.h"
#include "pages/share_text_watcher.h"
#include "store/provider_scope.h"
#include "theme/app_theme.h"
#include "widgets/first_paint.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QCursor>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The application icon, drawn at build time in several sizes (:/icons/app/<size>.png).
// The files are read as PNG by name: the image plugins are not consulted.
QIcon applicationIcon() {
    QIcon icon;
    QDirIterator files(QStringLiteral(":/icons/app"), QDir::Files);
    while (files.hasNext()) {
        const QImage image(files.next(), "PNG");
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

VeldoApp::VeldoApp(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("veldoApp"));
    setWindowTitle(QStringLiteral("柚米米工具"));
    // The icon of every window of the program, dialogs included; decoding its sizes waits
    // until the window is on the screen.
    afterFirstPaint(this, [] { QApplication::setWindowIcon(applicationIcon()); });
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The toolkit's own texts (context menus, standard dialogs) speak the user's language,
        // else the client's.
        installToolkitTranslations(*app);
        // Fonts and colours for this window and every page in it; the toolkit's standard
        // dialogs and menus over it keep the platform's look.
        AppTheme::light().applyToWindow(*app, *this);
    }

    m_scope = new ProviderScope(this);
    // The start-up sign-in, the saved-account read and the price list begin once the first
    // frame is on the screen; until then the pages show them loading, as they would anyway.
    m_scope->holdLoads();
    m_shell = new AppShell(*m_scope);
    m_navigator = new Navigator(m_shell, this);
    AppTheme::styleRoot(*m_navigator);
    // A share text on the clipboard is offered when the window becomes active.
    new ShareTextWatcher(this, m_shell);
    // A share text dropped onto the window goes into the parse page's field.
    new ShareTextDrop(this, m_shell);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    // Watching from here on, it runs before the shell builds its other pages.
    afterFirstPaint(this, [scope = m_scope] { scope->releaseLoads(); });
}

VeldoApp::~VeldoApp() {
    // The pages go before the shared state they read.
    delete m_navigator;
}

void VeldoApp::prepareWindow() {
    Qt::WindowStates states = windowState();
    states &= ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
    setWindowState(states);

    resize(initialSize);
    _centre();
    setMinimumSize(minimumWindowSize);
    setWindowTitle(QStringLiteral("柚米米工具"));
}

void VeldoApp::showAndFocus() {
    show();
    // The frame's size is known only now: centre the whole window, frame included.
    _centre();
    raise();
    activateWindow();
}

void VeldoApp::_centre() {
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
