// Test helper: starts a windowed program on the current X display and reads every picture its
// window shows, from the first until the window has held still for QUIET-MS, in the given
// rectangles of the window. Prints one JSON line: for each picture that differs from the one
// before in any rectangle, the list of the rectangles' fingerprints. The program is then closed
// as a window manager would. The pixel format is the 24-bit TrueColor of Xvfb's default screen.
//   quellmark-paint-watch QUIET-MS X,Y,W,H [X,Y,W,H...] -- PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "e2e/wm_close.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// One X,Y,W,H argument in window coordinates; width and height are lengths, so x=10, width=5
// covers columns 10 to 14.
struct rectangle {
    int x, y, width, height;
};

// A child of 0 means no program was started yet. Otherwise the negative pid kills the child's
// whole process group, which both sides set up after fork.
[[noreturn]] void give_up(const char* why, pid_t child) {
    std::fprintf(stderr, "paint_watch: %s\n", why);
    if (child > 0) kill(-child, SIGKILL);
    std::exit(1);
}

// FNV-1a over the rectangle's pixels, clipped to the picture.
std::uint64_t fingerprint(const XImage* image, const rectangle& r) {
    // Rows are found through bytes_per_line, and each pixel is read as a 32-bit word with its top
    // byte masked off. Clipping means a rectangle at x=-10, width 30 hashes only columns 0 to 19.
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, image->height); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, image->width); ++x) {
            hash ^= row[x] & 0xffffff;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// Waits up to wait_ms on the connection's socket when nothing is queued. False means nothing came
// in time, so the caller's loop can still check its deadlines.
bool next_event(Display* display, XEvent& event, int wait_ms) {
    if (!XPending(display)) {
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, wait_ms);
        if (!XPending(display)) return false;
    }
    XNextEvent(display, &event);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // split must leave QUIET-MS and at least one rectangle before "--", and a program after it.
    // For "500 0,0,10,10 -- prog", split is 3 and argc is 5.
    int split = 1;
    while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
    if (argc < 5 || split >= argc - 1 || split < 3) {
        std::fprintf(stderr, "usage: quellmark-paint-watch QUIET-MS X,Y,W,H [X,Y,W,H...] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const int quiet_ms = std::atoi(argv[1]);
    std::vector<rectangle> rectangles;
    for (int i = 2; i < split; ++i) {
        rectangle r{};
        if (std::sscanf(argv[i], "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height) != 4) give_up("a rectangle is X,Y,W,H", 0);
        rectangles.push_back(r);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) give_up("no X display", 0);
    int damage_event, damage_error;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error) || !XShmQueryExtension(display))
        give_up("the X server lacks DAMAGE or MIT-SHM", 0);
    const Window root = DefaultRootWindow(display);
    // Root's substructure is watched and synced before forking, so the program's first map cannot
    // arrive unseen.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto started = clock_type::now();
    const pid_t child = fork();
    if (child == 0) {
        // The child sets its group and the parent does too, so the group exists whichever runs
        // first.
        setpgid(0, 0);
        execv(argv[split + 1], argv + split + 1);
        _exit(127);
    }
    setpgid(child, child);

    Window window = None;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    std::vector<std::vector<std::uint64_t>> pictures;
    auto changed_at = clock_type::now();
    const auto read_picture = [&] {
        if (!XShmGetImage(display, window, image, 0, 0, AllPlanes)) return;
        std::vector<std::uint64_t> prints;
        for (const auto& r : rectangles) prints.push_back(fingerprint(image, r));
        // A picture equal to the one before is dropped, so changed_at moves only when some
        // rectangle's fingerprint changes.
        if (!pictures.empty() && pictures.back() == prints) return;
        pictures.push_back(std::move(prints));
        changed_at = clock_type::now();
    };
    // Runs until a window is found and quiet_ms have passed since the last new picture, under a
    // 30-second cap from the fork.
    while (window == None || std::chrono::duration<double, std::milli>(clock_type::now() - changed_at).count() < quiet_ms) {
        if (clock_type::now() - started > std::chrono::seconds(30)) give_up("the window did not hold still within 30 s", child);
        XEvent event;
        if (!next_event(display, event, 50)) continue;
        // Only the first window mapped directly under root without override_redirect and at least
        // 200 pixels wide is watched.
        if (event.type == MapNotify && window == None && event.xmap.event == root && !event.xmap.override_redirect) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, event.xmap.window, &attributes) || attributes.width < 200) continue;
            window = event.xmap.window;
            // With ReportNonEmpty, a notify comes only when the damage goes from empty to
            // non-empty. The subtract at each notify empties it again, so the next paint reports
            // too.
            XDamageCreate(display, window, XDamageReportNonEmpty);
            image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr, &segment, attributes.width,
                                    attributes.height);
            // The segment holds every row of the image. It is marked for removal only after XSync
            // confirms the server attached, so it disappears once both sides detach.
            segment.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
            segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
            segment.readOnly = False;
            XShmAttach(display, &segment);
            XSync(display, False);
            shmctl(segment.shmid, IPC_RMID, nullptr);
            read_picture();
        } else if (event.type == damage_event + XDamageNotify && window != None) {
            XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent&>(event).damage, None, None);
            read_picture();
        }
    }

    quellmark::testing::send_close_request(display, window);
    // Polls up to 50 times at 100 ms for the program to exit. On the last round, its group is
    // killed and the child reaped.
    for (int i = 0; i < 50 && waitpid(child, nullptr, WNOHANG) != child; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (i == 49) {
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    // Writes {"pictures":[["hash",...],...]}, with each fingerprint as 16 hex digits.
    std::printf("{\"pictures\":[");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        std::printf("%s[", i ? "," : "");
        for (std::size_t j = 0; j < pictures[i].size(); ++j) std::printf("%s\"%016llx\"", j ? "," : "", static_cast<unsigned long long>(pictures[i][j]));
        std::printf("]");
    }
    std::printf("]}\n");
}
