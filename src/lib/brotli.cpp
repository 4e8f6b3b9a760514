/*
 * Decodes a Brotli stream with libbrotli's streaming decoder, taking up to 64 KiB of output per
 * pass and appending each pass to one string until the decoder reports the stream's end.
 */
#include "lib/brotli.hpp"

#include <array>
#include <cstdint>
#include <memory>

#include <brotli/decode.h>

namespace quellmark {

result<std::string> brotli_decompress(std::span<const unsigned char> compressed, std::size_t expected_size) {
    // The deleter frees the decoder on every return path, the failing ones included.
    std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return fail("out of memory");
    std::string bytes;
    bytes.reserve(expected_size);
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    std::array<std::uint8_t, 65536> chunk;
    for (;;) {
        std::size_t available_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        const auto status = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
        if (status == BROTLI_DECODER_RESULT_SUCCESS) return bytes;
        // Only a full output chunk earns another pass; any other status, including a request for
        // more input after all of it was given (a truncated stream), is reported as corrupt.
        if (status != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return fail("corrupt Brotli data");
    }
}

}  // namespace quellmark
