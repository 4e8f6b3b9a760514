/*
 * Test helpers around the command dispatcher. command_harness sends a command either through
 * dispatch, waiting for its outcome, or through invoke_handler as a posted call answered later.
 * The two free functions read replies: one masks the values that change between calls so whole
 * replies can be compared, and the other decodes the reply's base64 PNG to RGBA pixels with
 * libspng.
 */
#include "capture/command_harness.hpp"

#include <memory>

#include <spng.h>

#include "capture/screen.hpp"
#include "dispatch.hpp"

namespace quellmark::testing {
namespace {

// Each character adds six bits to group, and a byte comes out whenever eight are pending. Decoding
// stops at the first '='. Any other character outside the alphabet returns an empty vector, which
// the PNG reader then rejects.
std::vector<std::uint8_t> base64_decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') break;
        const auto at = alphabet.find(c);
        if (at == std::string::npos) return {};
        group = group << 6 | static_cast<std::uint32_t>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
        }
    }
    return bytes;
}

}  // namespace

command_result command_harness::call(const std::string& name, json args) {
    return dispatch(host_, name, std::move(args), std::chrono::seconds(60));
}

void command_harness::post(const std::string& name, json args, std::function<void(command_result)> respond) {
    // The wrapper drops the kept_until_answered argument when it returns, so whatever that
    // argument keeps is let go once respond has run.
    post_to_page(name, std::move(args), [respond = std::move(respond)](command_result outcome, kept_until_answered) { respond(std::move(outcome)); });
}

void command_harness::post_to_page(const std::string& name, json args, responder respond) {
    command_call posted{name, std::move(args), "main", std::move(respond)};
    invoke_handler(host_, posted);
}

std::string without_varying_values(std::string reply) {
    // A plain search: a regular expression over a picture's megabytes of base64 recurses once
    // per character and overflows the stack.
    constexpr std::string_view hidden = "…";
    for (const std::string_view key : {R"("imageBase64":")", R"("capturedAt":")"}) {
        for (auto at = reply.find(key); at != std::string::npos; at = reply.find(key, at)) {
            const auto start = at + key.size();
            const auto end = reply.find('"', start);
            if (end == std::string::npos) break;
            reply.replace(start, end - start, hidden);
            // Searching on from after the inserted marker stops the loop from finding a masked
            // value again. A value with no closing quote ends the search for that key.
            at = start + hidden.size();
        }
    }
    return reply;
}

rgba_picture decode_reply_image(const std::string& reply) {
    // With exceptions off, text that is not JSON yields a discarded value. That value is not an
    // object, so the result is an empty picture.
    const json parsed = json::parse(reply, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("imageBase64")) return {};
    const auto png = base64_decode(parsed["imageBase64"].get<std::string>());
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    std::size_t size = 0;
    if (spng_set_png_buffer(context.get(), png.data(), png.size()) != 0 || spng_get_ihdr(context.get(), &header) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0) {
        return {};
    }
    rgba_picture picture{header.width, header.height, std::vector<std::uint8_t>(size)};
    if (spng_decode_image(context.get(), picture.pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0) return {};
    return picture;
}

}  // namespace quellmark::testing
