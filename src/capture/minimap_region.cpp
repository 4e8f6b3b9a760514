#include "capture/minimap_region.hpp"

#include <array>

#include "capture/capture_commands.hpp"
#include "lib/arguments.hpp"

namespace quellmark {
namespace {

constexpr std::string_view record_name = "struct MinimapRegion";
constexpr std::string_view array_length_expected = "struct MinimapRegion with 6 elements";

enum class minimap_region_field { x, y, width, height, monitor_index, scale_factor };

struct field_entry {
    std::string_view key;
    minimap_region_field field;
};

// In declaration order, which is also the order of the array form.
constexpr std::array<field_entry, 6> fields{{
    {"x", minimap_region_field::x},
    {"y", minimap_region_field::y},
    {"width", minimap_region_field::width},
    {"height", minimap_region_field::height},
    {"monitorIndex", minimap_region_field::monitor_index},
    {"scaleFactor", minimap_region_field::scale_factor},
}};

template <class T>
result<void> read_integer_into(const json& value, T& into) {
    auto number = read_json_integer<T>(value);
    if (!number) return fail(std::move(number).error());
    into = *number;
    return {};
}

// One field's value by its rule; the same rules hold in both forms.
result<void> read_field(minimap_region_field field, const json& value, minimap_region& into) {
    switch (field) {
        case minimap_region_field::x: return read_integer_into(value, into.x);
        case minimap_region_field::y: return read_integer_into(value, into.y);
        case minimap_region_field::width: return read_integer_into(value, into.width);
        case minimap_region_field::height: return read_integer_into(value, into.height);
        case minimap_region_field::monitor_index: return read_integer_into(value, into.monitor_index);
        case minimap_region_field::scale_factor: {
            if (value.is_null()) {
                into.scale_factor.reset();
                return {};
            }
            auto number = read_json_double(value);
            if (!number) return fail(std::move(number).error());
            into.scale_factor = *number;
            return {};
        }
    }
    return {};
}

result<minimap_region> deserialize_minimap_region_array(const json& array) {
    minimap_region region;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i >= array.size()) return fail(invalid_length(array.size(), array_length_expected));
        if (auto read = read_field(fields[i].field, array[i], region); !read) return fail(std::move(read).error());
    }
    if (array.size() > fields.size()) return fail(invalid_length(array.size(), array_length_expected));
    return region;
}

// The field a key names, compared exactly; nothing for a key the record does not have.
std::optional<minimap_region_field> match_minimap_region_field(std::string_view key) {
    for (const auto& entry : fields) {
        if (entry.key == key) return entry.field;
    }
    return std::nullopt;
}

result<minimap_region> deserialize_minimap_region_object(const json& object) {
    minimap_region region;
    std::array<bool, fields.size()> seen{};
    // The object keeps its keys in ascending byte order, so fields are visited in that order
    // whatever the page wrote; the first refused value ends the reading.
    for (const auto& [key, value] : object.items()) {
        const auto field = match_minimap_region_field(key);
        if (!field) continue;
        if (auto read = read_field(*field, value, region); !read) return fail(std::move(read).error());
        seen[static_cast<std::size_t>(*field)] = true;
    }
    // x, y, width and height must be given; the monitor and the scale may be left out.
    for (std::size_t i = 0; i < 4; ++i) {
        if (!seen[i]) return fail(missing_field(fields[i].key));
    }
    return region;
}

}  // namespace

result<minimap_region> deserialize_minimap_region(const json& value) {
    if (value.is_object()) return deserialize_minimap_region_object(value);
    if (value.is_array()) return deserialize_minimap_region_array(value);
    return fail(invalid_type(value, record_name));
}

result<minimap_region> read_region_argument(const json& args) {
    return read_argument(args, command_name::capture_minimap, "region", &deserialize_minimap_region);
}

std::string serialize_minimap_region(const minimap_region& region) {
    std::string text = "{\"x\":" + std::to_string(region.x);
    text += ",\"y\":" + std::to_string(region.y);
    text += ",\"width\":" + std::to_string(region.width);
    text += ",\"height\":" + std::to_string(region.height);
    text += ",\"monitorIndex\":" + std::to_string(region.monitor_index);
    text += ",\"scaleFactor\":";
    // The JSON writer's own text of a double: null for NaN and the infinities.
    text += region.scale_factor ? json(*region.scale_factor).dump() : "null";
    text += '}';
    return text;
}

result<void> validate_minimap_region(const minimap_region& region) {
    if (region.width == 0 || region.height == 0) return fail(std::string(region_size_zero_text));
    if (region.width > largest_region_side || region.height > largest_region_side) return fail(std::string(region_too_large_text));
    return {};
}

}  // namespace quellmark
