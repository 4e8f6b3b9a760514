// Watching a program's top-level window on the current X display (see x11_window_watch.hpp).
#include "e2e/x11_window_watch.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "e2e/wm_close.hpp"

namespace quellmark::testing {

void give_up(const char* tool, const char* why, pid_t child) {
    std::fprintf(stderr, "%s: %s\n", tool, why);
    if (child > 0) kill(-child, SIGKILL);
    std::exit(1);
}

window_watch open_window_watch(const char* tool) {
    window_watch watch;
    watch.display = XOpenDisplay(nullptr);
    if (!watch.display) give_up(tool, "no X display", 0);
    int damage_error;
    if (!XDamageQueryExtension(watch.display, &watch.damage_event, &damage_error) || !XShmQueryExtension(watch.display))
        give_up(tool, "the X server lacks DAMAGE or MIT-SHM", 0);
    watch.root = DefaultRootWindow(watch.display);
    XSelectInput(watch.display, watch.root, SubstructureNotifyMask);
    XSync(watch.display, False);
    return watch;
}

pid_t start_program(char* const* argv) {
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execv(argv[0], argv);
        _exit(127);
    }
    // Both sides set the group, so it holds whichever of them runs first.
    setpgid(child, child);
    return child;
}

bool next_event(Display* display, XEvent& event, int wait_ms) {
    if (!XPending(display)) {
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, wait_ms);
        if (!XPending(display)) return false;
    }
    XNextEvent(display, &event);
    return true;
}

bool take_mapped_window(const window_watch& watch, const XEvent& event, watched_window& watched) {
    if (event.type != MapNotify || watched.window != None || event.xmap.event != watch.root || event.xmap.override_redirect)
        return false;
    // Toolkits map small helper windows of their own; the program's window is the large one.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(watch.display, event.xmap.window, &attributes) || attributes.width < 200) return false;
    watched.window = event.xmap.window;
    watched.damage = XDamageCreate(watch.display, watched.window, XDamageReportNonEmpty);
    watched.image = XShmCreateImage(watch.display, attributes.visual, attributes.depth, ZPixmap, nullptr, &watched.segment,
                                    attributes.width, attributes.height);
    watched.segment.shmid = shmget(IPC_PRIVATE, watched.image->bytes_per_line * watched.image->height, IPC_CREAT | 0600);
    watched.segment.shmaddr = watched.image->data = static_cast<char*>(shmat(watched.segment.shmid, nullptr, 0));
    watched.segment.readOnly = False;
    XShmAttach(watch.display, &watched.segment);
    XSync(watch.display, False);
    // Marked for removal once attached: the segment goes with the last process that holds it.
    shmctl(watched.segment.shmid, IPC_RMID, nullptr);
    return true;
}

bool take_damage(const window_watch& watch, const XEvent& event, const watched_window& watched) {
    if (event.type != watch.damage_event + XDamageNotify || watched.window == None) return false;
    XDamageSubtract(watch.display, watched.damage, None, None);
    return true;
}

bool read_picture(Display* display, watched_window& watched) {
    return XShmGetImage(display, watched.window, watched.image, 0, 0, AllPlanes);
}

void close_and_reap(Display* display, Window window, pid_t child) {
    send_close_request(display, window);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace quellmark::testing
