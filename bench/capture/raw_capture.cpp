/*
 * Implements the capture floor over XCB: open makes one connection and one System V shared
 * segment, attached to the server and kept until destruction; read fills it through MIT-SHM
 * GetImage, and crop converts a rectangle of it to RGBA. The other methods time single steps on
 * the same connection: a plain GetImage, the RandR monitor query, and a segment made, optionally
 * used and torn down within one call. Each read lands at offset 0 of its segment with rows packed
 * at the read width, which is how crop indexes it.
 */
#include "capture/raw_capture.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace quellmark::bench {
namespace {

// A System V segment attached to the server; `address` null when any step failed.
struct segment {
    // −1 when shmget failed; `address` stays null when attaching here failed, and `attached` is
    // false when the server refused.
    int id = -1;
    std::uint8_t* address = nullptr;
    xcb_shm_seg_t name = 0;
    bool attached = false;
};

segment make_segment(xcb_connection_t* connection, std::size_t bytes) {
    segment made;
    // IPC_PRIVATE gives a new segment on every call, readable and writable only by this user.
    made.id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (made.id == -1) return made;
    void* address = shmat(made.id, nullptr, 0);
    // Marked for removal at once: the system frees it when the last attachment goes, so it never
    // outlives this process and the server.
    shmctl(made.id, IPC_RMID, nullptr);
    // shmat reports failure as (void*)-1, not as null.
    if (address == reinterpret_cast<void*>(-1)) return made;
    made.address = static_cast<std::uint8_t*>(address);
    made.name = xcb_generate_id(connection);
    // A checked request waits one round trip, so the server's refusal shows up here as `attached`
    // false.
    xcb_generic_error_t* error = xcb_request_check(connection, xcb_shm_attach_checked(connection, made.name, made.id, 0));
    made.attached = error == nullptr;
    std::free(error);
    return made;
}

void drop_segment(xcb_connection_t* connection, segment& gone) {
    // The detach is checked, so the server has let go before this side unmaps.
    if (gone.attached) xcb_request_check(connection, xcb_shm_detach_checked(connection, gone.name));
    if (gone.address != nullptr) shmdt(gone.address);
    // Reset to the defaults, so dropping it a second time does nothing.
    gone = {};
}

bool read_into(xcb_connection_t* connection, xcb_window_t root, const segment& into, std::int32_t x, std::int32_t y,
               std::uint32_t width, std::uint32_t height) {
    xcb_generic_error_t* error = nullptr;
    // All planes, Z-pixmap, written at offset 0 of the segment; coordinates and sizes are cast to
    // the protocol's 16-bit fields.
    auto* reply = xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, into.name, 0),
        &error);
    std::free(error);
    const bool read = reply != nullptr;
    std::free(reply);
    return read;
}

}  // namespace

struct raw_capture::parts {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    segment kept;
};

result<std::unique_ptr<raw_capture>> raw_capture::open(std::uint32_t width, std::uint32_t height) {
    std::unique_ptr<raw_capture> capture(new raw_capture());
    capture->parts_ = std::make_unique<parts>();
    parts& p = *capture->parts_;
    p.connection = xcb_connect(nullptr, nullptr);
    // `parts_` is already set on this path, so the destructor still disconnects the errored
    // connection.
    if (xcb_connection_has_error(p.connection) != 0) return fail("cannot connect to the X display");
    // The root window of the connection's first screen.
    p.root = xcb_setup_roots_iterator(xcb_get_setup(p.connection)).data->root;
    p.kept = make_segment(p.connection, std::size_t{width} * height * 4);
    if (!p.kept.attached) return fail("the X server did not attach a shared segment");
    return capture;
}

raw_capture::~raw_capture() {
    // Null only if open failed before creating `parts_`.
    if (!parts_) return;
    drop_segment(parts_->connection, parts_->kept);
    xcb_disconnect(parts_->connection);
}

bool raw_capture::read(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
    return read_into(parts_->connection, parts_->root, parts_->kept, x, y, width, height);
}

// The server writes 0x00RRGGBB little-endian words on every usual 24- and 32-bit screen.
rgba_picture raw_capture::crop(std::uint32_t read_width, const crop_rectangle& rectangle) const {
    rgba_picture picture{rectangle.width, rectangle.height, std::vector<std::uint8_t>(std::size_t{rectangle.width} * rectangle.height * 4)};
    std::uint8_t* out = picture.pixels.data();
    for (std::uint32_t row = 0; row < rectangle.height; ++row) {
        // Row start in the read: ((y + row) × read_width + x) × 4 bytes, e.g. ((760 × 1920) +
        // 1600) × 4 for the minimap's first row.
        const std::uint8_t* in = parts_->kept.address + (std::size_t{rectangle.y + row} * read_width + rectangle.x) * 4;
        for (std::uint32_t column = 0; column < rectangle.width; ++column, in += 4, out += 4) {
            std::uint32_t pixel;
            std::memcpy(&pixel, in, 4);
            // Swaps the red and blue bytes and forces alpha to 0xff; stored as a little-endian
            // word, this gives the bytes R, G, B, A.
            const std::uint32_t rgba = (pixel >> 16 & 0xff) | (pixel & 0xff00) | (pixel & 0xff) << 16 | 0xff000000u;
            std::memcpy(out, &rgba, 4);
        }
    }
    return picture;
}

bool raw_capture::plain_read(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
    auto* reply = xcb_get_image_reply(
        parts_->connection,
        xcb_get_image(parts_->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, parts_->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    // Only success is reported; the pixels are discarded.
    std::free(reply);
    return reply != nullptr;
}

int raw_capture::monitor_count() {
    // The final argument 1 asks RandR for active monitors only.
    auto* reply = xcb_randr_get_monitors_reply(parts_->connection, xcb_randr_get_monitors(parts_->connection, parts_->root, 1), nullptr);
    if (reply == nullptr) return -1;
    const int count = xcb_randr_get_monitors_monitors_length(reply);
    std::free(reply);
    return count;
}

bool raw_capture::fresh_segment(std::uint32_t width, std::uint32_t height, segment_use use) {
    segment fresh = make_segment(parts_->connection, std::size_t{width} * height * 4);
    bool done = fresh.attached;
    if (done && use != segment_use::none) done = read_into(parts_->connection, parts_->root, fresh, 0, 0, width, height);
    if (done && use == segment_use::both_sides_touch) {
        // The volatile sum keeps the loop from being optimised away; stepping 4096 bytes reads one
        // byte per 4 KiB page.
        volatile std::uint8_t sum = 0;
        for (std::size_t at = 0; at < std::size_t{width} * height * 4; at += 4096) sum = sum + fresh.address[at];
    }
    // Dropped on every path, including a failed attach or read.
    drop_segment(parts_->connection, fresh);
    return done;
}

bool connect_once() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    // Called even on an errored connection, since xcb_connect returns an object that must always
    // be freed.
    xcb_disconnect(connection);
    return connected;
}

}  // namespace quellmark::bench
