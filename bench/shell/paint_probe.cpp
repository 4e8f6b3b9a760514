// Start-up probe, one launch per run: starts a windowed program on the current X display and
// reports, as one JSON line, the milliseconds from exec to its top-level window being mapped and
// to its first painted frame (the first frame showing a pixel other than the dark pre-paint
// background or the empty screen), then the summed PSS and RSS of the program's whole process
// tree a settle time after that paint. The program is then closed as a window manager would.
// With `--until-still QUIET-MS` it also reports when the page in the window last changed before
// staying unchanged for QUIET-MS: the moment the screen was complete, for pages whose first paint
// is only their background. With `--mark FILE` it also reports when the program wrote the
// monotonic-clock nanoseconds in FILE (bench/page/navigation_mark.cpp writes the navigation's
// moment there), as `mark_ms` from exec, so that figures can be taken from that moment. The
// pixel format is the 24-bit TrueColor of Xvfb's default screen. Memory is the tree's PSS, RSS
// and USS (Private_Clean + Private_Dirty: what each process alone holds).
//   paint_probe [--until-still QUIET-MS] [--mark FILE] SETTLE-MS PROGRAM [ARGS...]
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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/wm_close.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_between(clock_type::time_point from, clock_type::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

[[noreturn]] void give_up(const char* why, pid_t child) {
    std::fprintf(stderr, "paint_probe: %s\n", why);
    if (child > 0) kill(-child, SIGKILL);
    std::exit(1);
}

// Writes the frame as a PPM picture, to check what counted as the first paint.
void save_frame(const XImage* image, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return;
    std::fprintf(file, "P6 %d %d 255\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(row[x] >> 16), static_cast<unsigned char>(row[x] >> 8),
                                          static_cast<unsigned char>(row[x])};
            std::fwrite(rgb, 1, 3, file);
        }
    }
    std::fclose(file);
}

// The pre-paint background (#05090e) and the empty screen (black) do not count as painted.
// PAINT_PROBE_FRAME=path saves the first painted frame.
bool shows_paint(const XImage* image) {
    for (int y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
            const std::uint32_t rgb = row[x] & 0xffffff;
            if (rgb == 0x05090e || rgb == 0) continue;
            if (const char* path = std::getenv("PAINT_PROBE_FRAME")) save_frame(image, path);
            return true;
        }
    }
    return false;
}

// The window's picture as last seen, to tell a repaint that changes the page from one that does
// not. WebKitGTK's overlay scrollbar now and then narrows or fades out over seconds after a load,
// in a strip at the window's right edge (up to 21 px wide measured): that is the window's own, and
// changes only there do not count.
struct still_watch {
    static constexpr int scrollbar_strip = 24;
    std::string last;
    clock_type::time_point changed_at;
    int changes = 0;

    void see(const XImage* image, clock_type::time_point now) {
        const std::string_view frame(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height);
        const std::size_t page_bytes = static_cast<std::size_t>(image->width - scrollbar_strip) * 4;
        bool page_changed = last.size() != frame.size();
        for (int y = 0; y < image->height && !page_changed; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * image->bytes_per_line;
            page_changed = frame.compare(row, page_bytes, last, row, page_bytes) != 0;
        }
        last.assign(frame);
        if (!page_changed) return;
        changed_at = now;
        ++changes;
    }
};

struct frame_reader {
    Display* display;
    Window window;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};

    frame_reader(Display* d, Window w, int width, int height) : display(d), window(w) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr, &segment, width, height);
        segment.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        XShmAttach(display, &segment);
        XSync(display, False);
        shmctl(segment.shmid, IPC_RMID, nullptr);
    }
    bool grab() { return XShmGetImage(display, window, image, 0, 0, AllPlanes); }
    bool painted() { return grab() && shows_paint(image); }
};

// The next X event, or false when none came within `wait_ms`.
bool next_event(Display* display, XEvent& event, int wait_ms) {
    if (!XPending(display)) {
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, wait_ms);
        if (!XPending(display)) return false;
    }
    XNextEvent(display, &event);
    return true;
}

std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> parent_of;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state;
        pid_t parent;
        rest >> state >> parent;
        parent_of[std::stoi(name)] = parent;
    }
    return parent_of;
}

long kilobytes(pid_t pid, const std::string& field) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == field + ":") {
            rollup >> value;
            return value;
        }
        rollup.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int quiet_ms = 0;
    const char* mark_file = nullptr;
    for (;;) {
        if (argc > 2 && std::string_view(argv[1]) == "--until-still") {
            quiet_ms = std::atoi(argv[2]);
        } else if (argc > 2 && std::string_view(argv[1]) == "--mark") {
            mark_file = argv[2];
        } else {
            break;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: paint_probe [--until-still QUIET-MS] [--mark FILE] SETTLE-MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const int settle_ms = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) give_up("no X display", 0);
    int damage_event, damage_error;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error) || !XShmQueryExtension(display))
        give_up("the X server lacks DAMAGE or MIT-SHM", 0);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto started = clock_type::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(child, child);

    Window window = None;
    Damage damage = None;
    std::unique_ptr<frame_reader> frames;
    double mapped_ms = 0;
    std::optional<clock_type::time_point> painted_at;
    while (!painted_at) {
        if (ms_between(started, clock_type::now()) > 30000) give_up("no paint within 30 s", child);
        XEvent event;
        if (!next_event(display, event, 100)) continue;
        if (event.type == MapNotify && window == None && event.xmap.event == root && !event.xmap.override_redirect) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, event.xmap.window, &attributes) || attributes.width < 200) continue;
            window = event.xmap.window;
            mapped_ms = ms_between(started, clock_type::now());
            damage = XDamageCreate(display, window, XDamageReportNonEmpty);
            frames = std::make_unique<frame_reader>(display, window, attributes.width, attributes.height);
            if (frames->painted()) painted_at = clock_type::now();
        } else if (event.type == damage_event + XDamageNotify && window != None) {
            XDamageSubtract(display, damage, None, None);
            if (frames->painted()) painted_at = clock_type::now();
        }
    }

    // Every later change counts until the picture has held for the quiet time.
    still_watch still;
    still.see(frames->image, *painted_at);
    while (quiet_ms > 0 && ms_between(still.changed_at, clock_type::now()) < quiet_ms) {
        if (ms_between(started, clock_type::now()) > 30000) give_up("the window did not hold still within 30 s", child);
        XEvent event;
        if (!next_event(display, event, 50) || event.type != damage_event + XDamageNotify) continue;
        XDamageSubtract(display, damage, None, None);
        if (frames->grab()) still.see(frames->image, clock_type::now());
    }
    if (const char* path = std::getenv("PAINT_PROBE_STILL_FRAME"); path && quiet_ms > 0) save_frame(frames->image, path);

    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    const auto parent_of = parents();
    std::vector<pid_t> tree{child};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parent_of)
            if (parent == tree[i]) tree.push_back(pid);
    long pss = 0, rss = 0, uss = 0;
    for (const pid_t pid : tree) {
        pss += kilobytes(pid, "Pss");
        rss += kilobytes(pid, "Rss");
        uss += kilobytes(pid, "Private_Clean") + kilobytes(pid, "Private_Dirty");
    }
    // The mark is read before the program goes; a missing or empty file reports -1.
    double mark_ms = -1;
    if (mark_file != nullptr) {
        long long nanoseconds = 0;
        if (std::ifstream(mark_file) >> nanoseconds && nanoseconds > 0) {
            const auto marked = clock_type::time_point(std::chrono::nanoseconds(nanoseconds));
            mark_ms = ms_between(started, marked);
        }
    }

    quellmark::testing::send_close_request(display, window);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (i == 49) {
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    std::printf("{\"map_ms\":%.1f,\"paint_ms\":%.1f,\"pss_kb\":%ld,\"rss_kb\":%ld,\"uss_kb\":%ld,\"processes\":%zu", mapped_ms,
                ms_between(started, *painted_at), pss, rss, uss, tree.size());
    if (mark_file != nullptr) std::printf(",\"mark_ms\":%.1f", mark_ms);
    if (quiet_ms > 0) std::printf(",\"still_ms\":%.1f,\"changes\":%d", ms_between(started, still.changed_at), still.changes);
    std::printf("}\n");
}
