// The minimap region read from any JSON the page may send: a refusal in the reader's words, or
// a region that is written back and read again unchanged, and that the size check answers.
#include "capture/minimap_region.hpp"
#include "fuzz_check.hpp"

using namespace quellmark;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto value = fuzz::library_value(fuzz::as_text(data, size));
    if (!value) return 0;
    const auto region = deserialize_minimap_region(*value);
    if (!region) {
        const std::string& text = region.error();
        require(text.starts_with("invalid type: ") || text.starts_with("invalid value: ") ||
                    text.starts_with("missing field `") || text.starts_with("invalid length "),
                "a refusal is one of the reader's texts", text);
        return 0;
    }
    const std::string written = serialize_minimap_region(*region);
    const auto reread = fuzz::library_value(written);
    require(reread.has_value(), "the written region is JSON", written);
    const auto again = deserialize_minimap_region(*reread);
    require(again.has_value() && *again == *region, "the written region reads back as the same region", written);
    const auto checked = validate_minimap_region(*region);
    const bool capturable = region->width >= 1 && region->height >= 1 && region->width <= largest_region_side &&
                            region->height <= largest_region_side;
    require(checked.has_value() == capturable, "only a region of 1 to 1200 pixels a side is captured", written);
    if (!checked) {
        require(checked.error() == region_size_zero_text || checked.error() == region_too_large_text,
                "the size check answers with one of its two texts", checked.error());
    }
    return 0;
}
