/*
 * Decodes a PNG held in memory to 8-bit RGBA through libpng's simplified API: reading the header
 * gives the size the pixel buffer is allocated from, then the pixels are converted into it, and
 * conversion_failed tells a failure in the second step from one in the first.
 */
#include "console/rmlui/render_interface.h"

#include <png.h>

namespace vantor::rmlui {

bool decode_png(const std::string& bytes, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height,
                std::string& error, bool& conversion_failed) {
    conversion_failed = false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = image.message;
        conversion_failed = true;
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    return width != 0 && height != 0;
}

} // namespace vantor::rmlui
