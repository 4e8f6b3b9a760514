// The screen capture commands: a whole monitor for the region picker, and the minimap crop
// that coach requests carry.
#include <chrono>

#include "capture/capture_commands.hpp"
#include "capture/capture_replies.hpp"
#include "capture/captured_at.hpp"
#include "capture/crop.hpp"
#include "capture/minimap_region.hpp"
#include "capture/png_encode.hpp"
#include "capture/screen.hpp"
#include "lib/arguments.hpp"
#include "lib/base64.hpp"
#include "lib/blocking_threads.hpp"

namespace quellmark {
namespace {

constexpr std::string_view monitor_index_key = "monitorIndex";

constexpr std::string_view enumerate_failed = "failed to enumerate monitors: ";
constexpr std::string_view preview_capture_failed = "failed to capture monitor preview: ";
constexpr std::string_view preview_encode_failed = "failed to encode monitor preview PNG: ";
constexpr std::string_view minimap_capture_failed = "failed to capture monitor for minimap crop: ";
constexpr std::string_view minimap_encode_failed = "failed to encode minimap PNG: ";
constexpr std::string_view timestamp_failed = "failed to timestamp minimap capture: ";

std::string with_cause(std::string_view text, std::string_view cause) { return std::string(text).append(cause); }

std::string preview_monitor_missing(std::uint64_t index) {
    return "monitor " + std::to_string(index) + " is not available; try another monitor number";
}

std::string minimap_monitor_missing(std::uint64_t index) {
    return "monitor " + std::to_string(index) + " is not available; recalibrate minimap region";
}

// The monitor list, or the listing's failure; a host without a screen has none to list.
result<std::vector<monitor>> list_monitors(screen* display) {
    if (display == nullptr) return fail(with_cause(enumerate_failed, "no screen capture on this platform"));
    auto monitors = display->list_monitors();
    if (!monitors) return fail(with_cause(enumerate_failed, monitors.error()));
    return monitors;
}

command_result monitor_preview_body(const json& args, screen* display) {
    const auto index =
        read_argument(args, command_name::capture_monitor_preview, monitor_index_key, &read_json_integer<std::uint64_t>);
    if (!index) return fail(index.error());
    const auto monitors = list_monitors(display);
    if (!monitors) return fail(monitors.error());
    if (*index >= monitors->size()) return fail(preview_monitor_missing(*index));
    const monitor& chosen = (*monitors)[*index];

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    result<std::vector<std::uint8_t>> png = std::vector<std::uint8_t>{};
    {
        // The whole picture goes as soon as its PNG is written.
        const auto picture = display->capture_monitor(chosen);
        if (!picture) return fail(with_cause(preview_capture_failed, picture.error()));
        width = picture->width;
        height = picture->height;
        png = encode_png(*picture);
    }
    if (!png) return fail(with_cause(preview_encode_failed, png.error()));
    const std::string image = base64_encode(*png);
    return serialize_monitor_preview({image, *index, width, height, chosen.scale_factor});
}

command_result minimap_body(const json& args, screen* display) {
    const auto region = read_region_argument(args);
    if (!region) return fail(region.error());
    // Before any access to the screen: an oversized region never causes a capture.
    if (const auto valid = validate_minimap_region(*region); !valid) return fail(valid.error());
    const auto monitors = list_monitors(display);
    if (!monitors) return fail(monitors.error());
    if (region->monitor_index >= monitors->size()) return fail(minimap_monitor_missing(region->monitor_index));

    const monitor& chosen = (*monitors)[region->monitor_index];

    // The monitor's size is the size of its whole picture, so the rectangle is clamped before
    // anything is read, and only that rectangle is read: a fresh read of the whole monitor
    // costs far more than the crop (the server's and this side's first touches of its memory).
    const crop_rectangle rectangle = clamp_region(*region, chosen.width, chosen.height);
    const auto crop = display->capture_area(chosen, covered_part(rectangle, chosen.width, chosen.height));
    if (!crop) return fail(with_cause(minimap_capture_failed, crop.error()));
    const auto png = encode_png(*crop);
    if (!png) return fail(with_cause(minimap_encode_failed, png.error()));
    // Taken once the crop is encoded: the time at which the picture was ready.
    const auto captured_at = format_captured_at(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
    if (!captured_at) return fail(with_cause(timestamp_failed, captured_at.error()));
    const std::string image = base64_encode(*png);

    minimap_region written = *region;
    written.x = static_cast<std::int32_t>(rectangle.x);
    written.y = static_cast<std::int32_t>(rectangle.y);
    written.width = rectangle.width;
    written.height = rectangle.height;
    return serialize_minimap_vision({image, *captured_at, written});
}

// The whole body runs on a thread for heavy blocking work: a large monitor's capture and
// encoding take long enough to make the exchanges of other calls on this worker miss their
// limits, and hold a whole picture and an X connection while they run, so captures take turns.
// A capture's turn lasts until its reply has been handed over to the page: a detailed screen's
// reply is megabytes that the window's main thread hands over one at a time, and a burst of
// them, made faster than it hands them over, would otherwise pile up there without bound.
asio::awaitable<command_result> take_turn_on_heavy_lane(call_context call, command_result (*body)(const json&, screen*)) {
    const auto step = [&call, body] {
        auto outcome = body(call.args, call.platform.display.get());
        call.kept = call.heavy_blocking.keep_place();
        return outcome;
    };
    co_return co_await call.heavy_blocking.run(step);
}

}  // namespace

asio::awaitable<command_result> capture_monitor_preview(call_context call) {
    return take_turn_on_heavy_lane(call, &monitor_preview_body);
}

asio::awaitable<command_result> capture_minimap(call_context call) {
    return take_turn_on_heavy_lane(call, &minimap_body);
}

}  // namespace quellmark
