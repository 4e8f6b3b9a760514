// The replies of the two capture commands, written as JSON text in their field orders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "capture/minimap_region.hpp"

namespace quellmark {

struct monitor_preview {
    std::string_view image_base64;
    std::uint64_t monitor_index = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float scale_factor = 1.0f;
};

struct minimap_vision {
    std::string_view image_base64;
    std::string_view captured_at;
    minimap_region crop;
};

// {"kind":"monitor-preview","mimeType":"image/png","imageBase64":…,"monitorIndex":…,"width":…,
// "height":…,"scaleFactor":…}; `scaleFactor` as the shortest single-precision text, null when
// not finite.
std::string serialize_monitor_preview(const monitor_preview& preview);

// {"kind":"minimap","mimeType":"image/png","imageBase64":…,"capturedAt":…,"crop":{…}}
std::string serialize_minimap_vision(const minimap_vision& vision);

}  // namespace quellmark
