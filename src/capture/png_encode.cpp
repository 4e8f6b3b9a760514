// libpng rather than spng: at their default settings both write the same files here, and
// libpng took about three quarters of spng's time on screen pictures (bench/capture).
#include "capture/png_encode.hpp"

#include <new>
#include <string>

#include <png.h>

namespace quellmark {
namespace {

struct write_state {
    std::vector<std::uint8_t> file;
    std::string refusal;  // libpng's warnings and its error, in order
};

void note(write_state& state, png_const_charp message) {
    if (!state.refusal.empty()) state.refusal += "; ";
    state.refusal += message;
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    note(*static_cast<write_state*>(png_get_error_ptr(png)), message);
    png_longjmp(png, 1);
}

void on_warning(png_structp png, png_const_charp message) { note(*static_cast<write_state*>(png_get_error_ptr(png)), message); }

void append(png_structp png, png_bytep data, png_size_t length) {
    auto& state = *static_cast<write_state*>(png_get_io_ptr(png));
    try {
        state.file.insert(state.file.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flush(png_structp) {}

// Holds no object with a destructor: libpng leaves a failed write by longjmp.
bool write_png(const rgba_picture& picture, png_bytep* rows, write_state* state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, on_error, on_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, state, append, flush);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

result<std::vector<std::uint8_t>> encode_png(const rgba_picture& picture) {
    std::vector<png_bytep> rows(picture.height);
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        rows[row] = const_cast<png_bytep>(picture.pixels.data()) + std::size_t{row} * picture.width * 4;
    }
    write_state state;
    if (!write_png(picture, rows.data(), &state)) return fail(state.refusal.empty() ? "out of memory" : state.refusal);
    return std::move(state.file);
}

}  // namespace quellmark
