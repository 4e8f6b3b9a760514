// The minimap rectangle the page picks and hands to `capture_minimap`: how it is read from the
// page's arguments, written back into replies and checked before any capture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace quellmark {

// A rectangle in the pixels of one monitor's whole captured picture.
struct minimap_region {
    std::int32_t x = 0;  // may be negative or past the picture: the capture clamps it
    std::int32_t y = 0;
    std::uint32_t width = 0;  // 1 to 1200 to be captured
    std::uint32_t height = 0;
    std::uint64_t monitor_index = 0;    // position in the screen's monitor list
    std::optional<double> scale_factor;  // carried along and written back, never computed with

    bool operator==(const minimap_region&) const = default;
};

inline constexpr std::string_view region_size_zero_text = "Minimap region width and height must be greater than zero";
inline constexpr std::string_view region_too_large_text = "Minimap region must be a minimap crop, not a full-screen screenshot";
inline constexpr std::uint32_t largest_region_side = 1200;

// An object (read by key) or an array of the six fields in order; anything else is refused.
// Refusals are the JSON reader's texts, the record named "struct MinimapRegion".
result<minimap_region> deserialize_minimap_region(const json& value);

// The `region` argument of a `capture_minimap` call, or the shell's argument error.
result<minimap_region> read_region_argument(const json& args);

// {"x":…,"y":…,"width":…,"height":…,"monitorIndex":…,"scaleFactor":…}; `scaleFactor` as the JSON
// writer writes a double, in its shortest round-trip form (1 as 1.0, 1e-7 as 1e-07), null when
// absent or not finite.
std::string serialize_minimap_region(const minimap_region& region);

// Nothing when the region may be captured, else one of the two texts above.
result<void> validate_minimap_region(const minimap_region& region);

}  // namespace quellmark
