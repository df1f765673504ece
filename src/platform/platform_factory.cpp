#include "platform/platform_factory.h"

#ifdef Q_OS_WIN
#include "platform/windows_adapter.h"
#else
#include "platform/linux_adapter.h"
#endif

std::unique_ptr<PlatformAdapter> createPlatformAdapter() {
#ifdef Q_OS_WIN
    return std::make_unique<WindowsAdapter>();
#else
    return std::make_unique<LinuxAdapter>();
#endif
}

PlatformAdapter &platform() {
    // Kept until the process ends: it is never destroyed, so no download client outlives
    // the application object during shutdown.
    static PlatformAdapter *const instance = createPlatformAdapter().release();
    return *instance;
}
