/*
 * Encodes an RGBA picture as a PNG file in memory with spng, whose output stream is a callback
 * appending to a vector. The context is freed on every return path by its unique_ptr deleter.
 */
#include "capture/spng_encode.hpp"

#include <memory>

#include <spng.h>

namespace quellmark::bench {
namespace {

struct context_free {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

int append_to_vector(spng_ctx*, void* user, void* data, std::size_t length) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + length);
    // Returning 0 tells spng the write succeeded.
    return 0;
}

}  // namespace

result<std::vector<std::uint8_t>> encode_png_with_spng(const rgba_picture& picture) {
    const std::unique_ptr<spng_ctx, context_free> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) return fail("out of memory");
    std::vector<std::uint8_t> file;
    spng_ihdr header{};
    header.width = picture.width;
    header.height = picture.height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // Each step runs only if the previous one returned 0, so the first error code becomes the
    // message.
    int error = spng_set_png_stream(context.get(), append_to_vector, &file);
    if (error == 0) error = spng_set_ihdr(context.get(), &header);
    if (error == 0) {
        // SPNG_FMT_PNG takes the pixels in the header's own format; SPNG_ENCODE_FINALIZE writes
        // the file's end, so `file` is complete on return.
        error = spng_encode_image(context.get(), picture.pixels.data(), picture.pixels.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    }
    if (error != 0) return fail(spng_strerror(error));
    return file;
}

}  // namespace quellmark::bench
