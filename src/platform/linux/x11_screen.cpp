// Uses XCB rather than Xlib: Xlib reports protocol and connection errors through process-wide
// handlers whose default ends the process, and in the program GTK owns those handlers on the
// main thread. XCB hands every error back to the request that caused it, per connection, so a
// capture on a worker thread fails alone and cleanly.
#include "platform/linux/x11_screen.hpp"

#include "platform/linux/x11_pixels.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace quellmark {
namespace {

struct connection_close {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using connection_handle = std::unique_ptr<xcb_connection_t, connection_close>;

struct c_free {
    void operator()(void* memory) const { std::free(memory); }
};
template <class T>
using reply_handle = std::unique_ptr<T, c_free>;

struct display_connection {
    connection_handle connection;
    xcb_screen_t* screen = nullptr;  // owned by the connection's setup
};

std::string connection_error_text(int code) {
    switch (code) {
        case XCB_CONN_ERROR: return "the connection failed or was lost";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an extension the connection needs is not supported";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request was longer than the server accepts";
        case XCB_CONN_CLOSED_PARSE_ERR: return "the display name could not be parsed";
        case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
        default: return "connection error " + std::to_string(code);
    }
}

std::string x_error_text(std::string_view request, const xcb_generic_error_t* error) {
    static constexpr std::string_view names[] = {
        "", "BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom", "BadCursor", "BadFont", "BadMatch",
        "BadDrawable", "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice", "BadName", "BadLength",
        "BadImplementation"};
    std::string text = "the X server refused ";
    text.append(request).append(": ");
    if (error->error_code < std::size(names) && error->error_code != 0) {
        text.append(names[error->error_code]);
    } else {
        text.append("error ").append(std::to_string(error->error_code));
    }
    return text;
}

// The text for a reply that did not come: the server's error, or the lost connection.
std::string missing_reply_text(xcb_connection_t* connection, std::string_view request, xcb_generic_error_t* error) {
    if (error != nullptr) {
        const reply_handle<xcb_generic_error_t> owned(error);
        return x_error_text(request, error);
    }
    return "no reply to " + std::string(request) + ": " + connection_error_text(xcb_connection_has_error(connection));
}

result<display_connection> open_display(const std::string& name) {
    int screen_number = 0;
    connection_handle connection(xcb_connect(name.empty() ? nullptr : name.c_str(), &screen_number));
    const char* shown = name.empty() ? std::getenv("DISPLAY") : name.c_str();
    if (const int code = xcb_connection_has_error(connection.get()); code != 0) {
        if (shown == nullptr || *shown == '\0') return fail("cannot open the X display: DISPLAY is not set");
        return fail("cannot open the X display \"" + std::string(shown) + "\": " + connection_error_text(code));
    }
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screen_number && roots.rem != 0; ++i) xcb_screen_next(&roots);
    if (roots.rem == 0) return fail("the X display has no screen " + std::to_string(screen_number));
    return display_connection{std::move(connection), roots.data};
}

// The X server's DPI setting (the Xft.dpi resource) over 96; 1.0 when unset or unreadable.
float scale_factor_from_resources(std::string_view resources) {
    while (!resources.empty()) {
        const auto end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        constexpr std::string_view key = "Xft.dpi";
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() != ':') continue;
        line.remove_prefix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        float dpi = 0;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), dpi);
        if (ec == std::errc{} && dpi > 0 && std::isfinite(dpi)) return dpi / 96.0f;
    }
    return 1.0f;
}

result<x11_pixel_format> find_x11_pixel_format(const display_connection& display, std::uint8_t depth, xcb_visualid_t visual) {
    x11_pixel_format format;
    const xcb_setup_t* setup = xcb_get_setup(display.connection.get());
    format.lsb_first = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0; xcb_format_next(&formats)) {
        if (formats.data->depth != depth) continue;
        format.bits_per_pixel = formats.data->bits_per_pixel;
        format.scanline_pad = formats.data->scanline_pad;
    }
    for (auto depths = xcb_screen_allowed_depths_iterator(display.screen); depths.rem != 0; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id != visual) continue;
            format.red_mask = visuals.data->red_mask;
            format.green_mask = visuals.data->green_mask;
            format.blue_mask = visuals.data->blue_mask;
        }
    }
    const unsigned bpp = format.bits_per_pixel;
    if ((bpp != 16 && bpp != 24 && bpp != 32) || format.scanline_pad == 0 || format.red_mask == 0 ||
        format.green_mask == 0 || format.blue_mask == 0) {
        return fail("unsupported pixel format: depth " + std::to_string(depth) + ", " + std::to_string(bpp) +
                    " bits per pixel");
    }
    return format;
}

// A System V shared memory segment mapped here and attached to the server for one read.
class shared_segment {
  public:
    shared_segment(xcb_connection_t* connection, std::size_t size) : connection_(connection) {
        id_ = shmget(IPC_PRIVATE, size == 0 ? 1 : size, IPC_CREAT | 0600);
        if (id_ == -1) return;
        void* address = shmat(id_, nullptr, 0);
        if (address != reinterpret_cast<void*>(-1)) address_ = static_cast<std::uint8_t*>(address);
        if (address_ != nullptr) {
            segment_ = xcb_generate_id(connection_);
            // The server cannot attach a segment of another machine or another IPC namespace;
            // that refusal comes back here and the caller reads the plain way.
            xcb_generic_error_t* error = xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment_, id_, 0));
            attached_ = error == nullptr;
            std::free(error);
        }
        // Marked for removal at once: the segment goes when the last side detaches, even if
        // this process dies first.
        shmctl(id_, IPC_RMID, nullptr);
    }
    ~shared_segment() {
        if (attached_) xcb_shm_detach(connection_, segment_);
        if (address_ != nullptr) shmdt(address_);
    }
    shared_segment(const shared_segment&) = delete;
    shared_segment& operator=(const shared_segment&) = delete;

    bool usable() const { return attached_; }
    xcb_shm_seg_t segment() const { return segment_; }
    const std::uint8_t* data() const { return address_; }

  private:
    xcb_connection_t* connection_;
    int id_ = -1;
    std::uint8_t* address_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    bool attached_ = false;
};

bool server_offers_shared_memory(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    return extension != nullptr && extension->present;
}

// A rectangle of the root window, in screen pixels; within what one X image request can name.
struct root_area {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// Pictures are read in bands of rows with two requests under way: the server writes the next
// band while this side converts the last, and every buffer a band passes through is small enough
// to stay warm and be used again. A fresh buffer the size of the whole picture costs more in first
// touches of its memory (the server's and this side's) than the read itself.
constexpr std::size_t band_bytes = 128 * 1024;

// Below this many bytes one plain read costs less than making, attaching and dropping a segment;
// above it the shared read gains more the larger the picture (bench/capture measures both).
constexpr std::size_t least_shared_read_bytes = 1024 * 1024;

// The rows of one band of `which`: at least one, at most all.
std::uint32_t rows_per_band(const x11_pixel_format& format, const root_area& which) {
    return static_cast<std::uint32_t>(std::clamp<std::size_t>(band_bytes / row_stride(format, which.width), 1, which.height));
}

// Reads `which` band by band into an RGBA picture. `send(slot, top, rows)` asks for the band whose
// first row is `top`, into slot 0 or 1 in turn; `take(slot, rows)` waits for that band and gives
// its image, valid until the slot is used again.
template <class Send, class Take>
result<rgba_picture> read_in_bands(const root_area& which, const x11_pixel_format& format, Send send, Take take) {
    rgba_picture picture{which.width, which.height, std::vector<std::uint8_t>(std::size_t{which.width} * which.height * 4)};
    const std::uint32_t rows = rows_per_band(format, which);
    const std::uint32_t bands = (which.height + rows - 1) / rows;
    const auto rows_of = [&](std::uint32_t band) { return std::min(rows, which.height - band * rows); };
    for (std::uint32_t band = 0; band < std::min(bands, 2u); ++band) send(band % 2, band * rows, rows_of(band));
    for (std::uint32_t band = 0; band < bands; ++band) {
        auto image = take(band % 2, rows_of(band));
        if (!image) return fail(std::move(image).error());
        to_rgba_rows(*image, format, which.width, rows_of(band),
                     picture.pixels.data() + std::size_t{band} * rows * which.width * 4);
        if (band + 2 < bands) send(band % 2, (band + 2) * rows, rows_of(band + 2));
    }
    return picture;
}

// The rows [top, top + rows) of `which`: the part a band reads.
root_area band_of(const root_area& which, std::uint32_t top, std::uint32_t rows) {
    return {which.x, static_cast<std::int16_t>(which.y + top), which.width, static_cast<std::uint16_t>(rows)};
}

// Reads through one small segment of two band-sized slots, made for this read alone. Nothing when
// the server cannot use a segment of ours.
std::optional<result<rgba_picture>> read_shared(const display_connection& display, const root_area& which,
                                                const x11_pixel_format& format) {
    xcb_connection_t* connection = display.connection.get();
    const std::size_t slot_bytes = rows_per_band(format, which) * row_stride(format, which.width);
    const shared_segment segment(connection, 2 * slot_bytes);
    if (!segment.usable()) return std::nullopt;
    std::array<xcb_shm_get_image_cookie_t, 2> pending{};
    const auto send = [&](unsigned slot, std::uint32_t top, std::uint32_t rows) {
        const root_area band = band_of(which, top, rows);
        pending[slot] = xcb_shm_get_image(connection, display.screen->root, band.x, band.y, band.width, band.height, ~0u,
                                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment.segment(),
                                          static_cast<std::uint32_t>(slot * slot_bytes));
        xcb_flush(connection);
    };
    const auto take = [&](unsigned slot, std::uint32_t) -> result<const std::uint8_t*> {
        xcb_generic_error_t* error = nullptr;
        const reply_handle<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection, pending[slot], &error));
        if (!reply) return fail(missing_reply_text(connection, "the shared image read", error));
        return segment.data() + slot * slot_bytes;
    };
    return read_in_bands(which, format, send, take);
}

result<rgba_picture> read_plain(const display_connection& display, const root_area& which, const x11_pixel_format& format) {
    xcb_connection_t* connection = display.connection.get();
    std::array<xcb_get_image_cookie_t, 2> pending{};
    reply_handle<xcb_get_image_reply_t> taken;  // the last band's image, kept while it is converted
    const auto send = [&](unsigned slot, std::uint32_t top, std::uint32_t rows) {
        const root_area band = band_of(which, top, rows);
        pending[slot] = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, display.screen->root, band.x, band.y,
                                      band.width, band.height, ~0u);
        xcb_flush(connection);
    };
    const auto take = [&](unsigned slot, std::uint32_t rows) -> result<const std::uint8_t*> {
        xcb_generic_error_t* error = nullptr;
        taken.reset(xcb_get_image_reply(connection, pending[slot], &error));
        if (!taken) return fail(missing_reply_text(connection, "the image read", error));
        const auto length = static_cast<std::size_t>(xcb_get_image_data_length(taken.get()));
        if (length < row_stride(format, which.width) * rows) return fail("the X server sent a short image");
        return xcb_get_image_data(taken.get());
    };
    return read_in_bands(which, format, send, take);
}

// The plain read for small areas, the shared one for the rest where the server offers it.
result<rgba_picture> read_area(const display_connection& display, const root_area& which) {
    // The root window's own pixel format: the format of every image read from it.
    auto format = find_x11_pixel_format(display, display.screen->root_depth, display.screen->root_visual);
    if (!format) return fail(std::move(format).error());
    if (row_stride(*format, which.width) * which.height >= least_shared_read_bytes &&
        server_offers_shared_memory(display.connection.get())) {
        if (auto shared = read_shared(display, which, *format)) return std::move(*shared);
    }
    return read_plain(display, which, *format);
}

class x11_screen final : public screen {
  public:
    explicit x11_screen(std::string display_name) : display_name_(std::move(display_name)) {}

    result<std::vector<monitor>> list_monitors() override {
        auto display = open_display(display_name_);
        if (!display) return fail(std::move(display).error());
        xcb_connection_t* connection = display->connection.get();
        const xcb_window_t root = display->screen->root;

        // Both questions go out before either answer is awaited.
        const auto resources_cookie =
            xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20);
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
        std::optional<xcb_randr_query_version_cookie_t> version_cookie;
        if (randr != nullptr && randr->present) version_cookie = xcb_randr_query_version(connection, 1, 5);

        float scale_factor = 1.0f;
        if (const reply_handle<xcb_get_property_reply_t> resources(xcb_get_property_reply(connection, resources_cookie, nullptr));
            resources) {
            const auto* text = static_cast<const char*>(xcb_get_property_value(resources.get()));
            scale_factor = scale_factor_from_resources(
                std::string_view(text, static_cast<std::size_t>(xcb_get_property_value_length(resources.get()))));
        }

        bool has_monitor_list = false;
        if (version_cookie) {
            const reply_handle<xcb_randr_query_version_reply_t> version(
                xcb_randr_query_version_reply(connection, *version_cookie, nullptr));
            has_monitor_list = version && (version->major_version > 1 || version->minor_version >= 5);
        }
        std::vector<monitor> monitors;
        if (!has_monitor_list) {
            // A server without RandR 1.5 has no monitor list: its one screen is the one monitor.
            monitors.push_back({0, 0, display->screen->width_in_pixels, display->screen->height_in_pixels, scale_factor});
            return monitors;
        }
        xcb_generic_error_t* error = nullptr;
        const reply_handle<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), &error));
        if (!reply) return fail(missing_reply_text(connection, "the monitor list", error));
        // The server's own order: stable for as long as the monitor layout stays the same.
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem != 0;
             xcb_randr_monitor_info_next(&it)) {
            monitors.push_back({it.data->x, it.data->y, it.data->width, it.data->height, scale_factor});
        }
        return monitors;
    }

    result<rgba_picture> capture_monitor(const monitor& which) override {
        return capture_area(which, {0, 0, which.width, which.height});
    }

    result<rgba_picture> capture_area(const monitor& which, const crop_rectangle& area) override {
        if (area.x > which.width || area.width > which.width - area.x || area.y > which.height ||
            area.height > which.height - area.y) {
            return fail("the area does not lie within the monitor");
        }
        if (area.width == 0 || area.height == 0) return rgba_picture{area.width, area.height, {}};
        const std::int64_t left = std::int64_t{which.x} + area.x;
        const std::int64_t top = std::int64_t{which.y} + area.y;
        if (area.width > 0xffff || area.height > 0xffff || left < INT16_MIN || left > INT16_MAX || top < INT16_MIN ||
            top > INT16_MAX) {
            return fail("the area is larger or farther out than an X image can be");
        }
        const root_area read{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                             static_cast<std::uint16_t>(area.width), static_cast<std::uint16_t>(area.height)};
        auto display = open_display(display_name_);
        if (!display) return fail(std::move(display).error());
        return read_area(*display, read);
    }

  private:
    std::string display_name_;
};

}  // namespace

std::shared_ptr<screen> make_x11_screen(std::string display_name) {
    return std::make_shared<x11_screen>(std::move(display_name));
}

}  // namespace quellmark
