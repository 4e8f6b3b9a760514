// The capture floor: one XCB connection and one shared-memory segment kept for the whole run,
// as a capture loop that owns its resources would hold them. Also the single steps a capture
// call is made of (connecting, the RandR monitor list, a fresh segment), each timed on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/crop.hpp"
#include "capture/screen.hpp"
#include "lib/result.hpp"

namespace quellmark::bench {

class raw_capture {
  public:
    // Connects to $DISPLAY and attaches a segment large enough for `width` × `height` pixels.
    static result<std::unique_ptr<raw_capture>> open(std::uint32_t width, std::uint32_t height);
    ~raw_capture();
    raw_capture(const raw_capture&) = delete;
    raw_capture& operator=(const raw_capture&) = delete;

    // Reads the root window's rectangle into the kept segment (BGRX words, rows unpadded).
    bool read(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
    // The rectangle of the last read of `read_width` columns, as RGBA: only its pixels are converted.
    rgba_picture crop(std::uint32_t read_width, const crop_rectangle& rectangle) const;
    // The rectangle read in one plain image request on the kept connection (no segment).
    bool plain_read(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
    // The RandR 1.5 monitor list asked on the kept connection; the number of monitors, or -1.
    int monitor_count();
    // How far a fresh segment is used before it goes.
    enum class segment_use { none, server_writes, both_sides_touch };
    // A new segment for `width` × `height` pixels made, attached, detached and removed; used as
    // `use` says: not at all, that rectangle read into it (the server's first writes), or read
    // and then every page read here too (this side's first touches).
    bool fresh_segment(std::uint32_t width, std::uint32_t height, segment_use use);

  private:
    raw_capture() = default;
    struct parts;
    std::unique_ptr<parts> parts_;
};

// A new connection to $DISPLAY, closed again: the set-up each capture call pays.
bool connect_once();

}  // namespace quellmark::bench
