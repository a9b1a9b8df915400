/*
 * Decodes PNG bytes held in memory into an RGBA8 image with one level, using libpng. decode_png
 * creates the libpng structs, the read cursor and the output buffers, then passes them to
 * decode_into, where errors raised by libpng land. The header is checked before pixel storage is
 * allocated. Failures are logged and yield no image.
 */
#include "console/fs/file_access.h"
#include "console/log/log.h"
#include "console/texture/image_files.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace vantor::texture {

namespace {

constexpr Module png_module{"vantor::gfx::png"};

struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void read_from_cursor(png_structp png, png_bytep out, png_size_t length) {
    auto* cursor = static_cast<Cursor*>(png_get_io_ptr(png));
    // The position never passes the size, so the subtraction cannot wrap. png_error does not
    // return: it jumps to the setjmp in decode_into, and the copy below is not reached.
    if (length > cursor->size - cursor->position) png_error(png, "unexpected end of data");
    std::memcpy(out, cursor->data + cursor->position, length);
    cursor->position += length;
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on every return from decode_png. libpng ignores a null png pointer, so a failed
    // creation needs no special case.
    ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Everything libpng touches across its long jump lives outside this frame.
bool decode_into(ReadStructs& s, Cursor& cursor, DecodedImage& image, std::vector<png_bytep>& rows) {
    // Returns zero at first and non-zero when libpng jumps back after an error. It has to precede
    // the reading calls, because without a jump target libpng aborts the process.
    if (setjmp(png_jmpbuf(s.png))) {
        log_at(png_module, VANTOR_LOG_ERROR, "libpng encountered an error");
        return false;
    }
    png_set_read_fn(s.png, &cursor, read_from_cursor);
    png_read_info(s.png, s.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, color = 0, interlace = 0, compression = 0, filter = 0;
    if (!png_get_IHDR(s.png, s.info, &width, &height, &depth, &color, &interlace, &compression, &filter)) {
        log_at(png_module, VANTOR_LOG_ERROR, "libpng unable to read IHDR");
        return false;
    }
    if (width > max_texture_dimension() || height > max_texture_dimension()) {
        log_at(png_module, VANTOR_LOG_ERROR, "image of {}x{} exceeds the texture limit of {}", width, height,
               max_texture_dimension());
        return false;
    }
    // Deflate gives at most 1032 bytes for each byte it reads, so the file bounds the image data
    // it can hold: a size it cannot hold is refused before anything is allocated for it.
    constexpr uint64_t kDeflateMaxRatio = 1032;
    // Taken before png_read_update_info, which changes the info to the converted layout.
    const uint64_t pixel_bits = uint64_t(depth) * png_get_channels(s.png, s.info);
    // A 100x100 image with 24 bits per pixel needs 30000 bytes, and 30000 / 1032 gives 29, so a
    // file of fewer than 29 bytes is refused.
    const uint64_t least_data = (uint64_t{width} * height * pixel_bits + 7) / 8;
    if (least_data / kDeflateMaxRatio > cursor.size) {
        log_at(png_module, VANTOR_LOG_ERROR, "image of {}x{} needs more data than the {} bytes of its file", width,
               height, cursor.size);
        return false;
    }
    // Together these conversions bring gray, palette, low-depth and 16-bit images to four 8-bit
    // channels, with opaque alpha where the file has none.
    png_set_gray_to_rgb(s.png);
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_expand(s.png);
    png_set_strip_16(s.png);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    size_t row_bytes = png_get_rowbytes(s.png, s.info);
    if (row_bytes != size_t{width} * 4) {
        log_at(png_module, VANTOR_LOG_ERROR, "libpng encountered an error");
        return false;
    }
    image.data.assign(size_t{height} * row_bytes, 0);
    rows.resize(height);
    // The rows point into the image data, which must not be resized until libpng is done.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.data.data() + size_t{y} * row_bytes;
    png_read_image(s.png, rows.data());
    // A file cut off after its last row still fails here, through the error jump.
    png_read_end(s.png, nullptr);
    image.format = kFormatRGBA8;
    image.width = width;
    image.height = height;
    image.mip_count = 1;
    return true;
}

} // namespace

std::optional<DecodedImage> decode_png(std::span<const uint8_t> bytes) {
    ReadStructs s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!s.png) {
        log_at(png_module, VANTOR_LOG_ERROR, "png_create_read_struct failed");
        return std::nullopt;
    }
    s.info = png_create_info_struct(s.png);
    if (!s.info) {
        log_at(png_module, VANTOR_LOG_ERROR, "png_create_info_struct failed");
        return std::nullopt;
    }
    Cursor cursor{bytes.data(), bytes.size(), 0};
    DecodedImage image;
    std::vector<png_bytep> rows;
    if (!decode_into(s, cursor, image, rows)) return std::nullopt;
    return image;
}

std::optional<DecodedImage> read_png_file(const std::filesystem::path& path) {
    auto bytes = fs::read_file(path);
    if (!bytes) {
        log_at(png_module, VANTOR_LOG_ERROR, "failed to open file: {}", fs::path_to_utf8(path));
        return std::nullopt;
    }
    return decode_png(*bytes);
}

} // namespace vantor::texture
