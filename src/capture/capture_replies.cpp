// The texts put between quotes here (base64, the time stamp) hold only characters that JSON
// takes as they are, so the replies are written directly: a whole-monitor picture in base64
// runs to tens of megabytes, and a general JSON writer would inspect every byte once more.
#include "capture/capture_replies.hpp"

#include <cmath>

#include "lib/json.hpp"

namespace quellmark {

std::string serialize_monitor_preview(const monitor_preview& preview) {
    std::string text;
    text.reserve(preview.image_base64.size() + 200);
    text += R"({"kind":"monitor-preview","mimeType":"image/png","imageBase64":")";
    text += preview.image_base64;
    text += "\",\"monitorIndex\":" + std::to_string(preview.monitor_index);
    text += ",\"width\":" + std::to_string(preview.width);
    text += ",\"height\":" + std::to_string(preview.height);
    text += ",\"scaleFactor\":";
    text += std::isfinite(preview.scale_factor) ? format_float32_with_point(preview.scale_factor) : "null";
    text += '}';
    return text;
}

std::string serialize_minimap_vision(const minimap_vision& vision) {
    std::string text;
    text.reserve(vision.image_base64.size() + 300);
    text += R"({"kind":"minimap","mimeType":"image/png","imageBase64":")";
    text += vision.image_base64;
    text += R"(","capturedAt":")";
    text += vision.captured_at;
    text += R"(","crop":)";
    text += serialize_minimap_region(vision.crop);
    text += '}';
    return text;
}

}  // namespace quellmark
