// Starts a program and measures, as another client of the X server sees it, the time from the
// program's start until its top-level window is mapped (the server's MapNotify on the root
// window for a window whose _NET_WM_PID is the program's). Waits for the program to end by
// itself (the start-up benchmarks end at their first frame) and prints
//   mapped_ms=<ms> exited_ms=<ms>
// Usage: bench-window-mapped <program> [arguments...]   (on $DISPLAY; no window manager needed)

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto patience = std::chrono::seconds(30);

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *x, std::string_view name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The process that owns `window` by its _NET_WM_PID, if it names one.
std::optional<pid_t> ownerOf(xcb_connection_t *x, xcb_window_t window, xcb_atom_t pidAtom) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
    return static_cast<pid_t>(pid);
}

// Waits until the X connection has something to read or `deadline` passes.
bool waitForEvents(xcb_connection_t *x, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return false;
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    return poll(&fd, 1, static_cast<int>(left.count())) > 0;
}

// Waits for `child` to end; ends it after the deadline.
void reap(pid_t child, Clock::time_point deadline) {
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return;
        }
        usleep(1000);
    }
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-window-mapped <program> [arguments...]\n");
        return 2;
    }
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "bench-window-mapped: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the selection is in force before the program starts.
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(
                x, xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask)),
            &std::free);
        error) {
        std::fprintf(stderr, "bench-window-mapped: cannot watch the root window\n");
        return 2;
    }

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (const int failed = posix_spawn(&child, argv[1], nullptr, nullptr, argv + 1, environ)) {
        std::fprintf(stderr, "bench-window-mapped: cannot start %s: %s\n", argv[1],
                     std::strerror(failed));
        return 2;
    }

    const Clock::time_point deadline = start + patience;
    std::optional<double> mapped;
    while (!mapped && waitForEvents(x, deadline)) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                   &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY || mapped)
                continue;
            const double at = msSince(start);
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (map->event == root && !map->override_redirect &&
                ownerOf(x, map->window, pidAtom) == child)
                mapped = at;
        }
        if (xcb_connection_has_error(x))
            break;
    }
    reap(child, deadline);
    const double exited = msSince(start);
    xcb_disconnect(x);
    if (!mapped) {
        std::fprintf(stderr, "bench-window-mapped: no window of %s was mapped\n", argv[1]);
        return 1;
    }
    std::printf("mapped_ms=%.1f exited_ms=%.1f\n", *mapped, exited);
    return 0;
}
