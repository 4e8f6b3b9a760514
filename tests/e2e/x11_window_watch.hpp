// Watching a program's top-level window on the current X display, for the test and benchmark
// tools that start a program and read what its window shows: the program in its own process
// group, its window found by MapNotify, repaints reported by DAMAGE, pictures read by MIT-SHM.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>

namespace quellmark::testing {

// The display, listening for windows mapped on its root.
struct window_watch {
    Display* display = nullptr;
    Window root = None;
    int damage_event = 0;  // the DAMAGE extension's first event number
};

// The watched top-level window: its damage reports and a shared-memory image of its size.
struct watched_window {
    Window window = None;
    Damage damage = None;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
};

// Prints "TOOL: WHY" to stderr, kills `child`'s process group when there is one, exits 1.
[[noreturn]] void give_up(const char* tool, const char* why, pid_t child);

// Opens the current display and listens for windows mapped on its root; gives up (as `tool`)
// without a display or without DAMAGE and MIT-SHM.
window_watch open_window_watch(const char* tool);

// Starts `argv[0]` with `argv` in a process group of its own, so that giving up ends all it started.
pid_t start_program(char* const* argv);

// The next X event into `event`, or false when none came within `wait_ms`.
bool next_event(Display* display, XEvent& event, int wait_ms);

// When `event` maps a top-level window (not override-redirect, at least 200 px wide) and none is
// watched yet: watches it for damage, makes its image, and returns true.
bool take_mapped_window(const window_watch& watch, const XEvent& event, watched_window& watched);

// When `event` reports damage to the watched window: acknowledges it and returns true.
bool take_damage(const window_watch& watch, const XEvent& event, const watched_window& watched);

// Reads the window's current picture into its image; false when the server refused.
bool read_picture(Display* display, watched_window& watched);

// Asks the window to close as a window manager would and waits up to 5 s for `child` to end,
// then kills its process group.
void close_and_reap(Display* display, Window window, pid_t child);

}  // namespace quellmark::testing
