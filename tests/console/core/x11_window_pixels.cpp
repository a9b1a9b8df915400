/*
 * Copies the visible contents of an X11 window into tightly packed RGB bytes, top row first. The
 * SDL overload only looks up the display and window id, then hands them to the other overload,
 * which does the reading. That one checks the window, fetches an image from the server and
 * converts it by one of two loops, chosen by the image's pixel layout. Failed checks return a
 * result with zero size and no pixels.
 */
#include "x11_window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orv::test {

namespace {
// Scales a channel of any width to 0..255: with mask 0xF800 the shift is 11 and the maximum 31, so
// a field of 16 gives 16 * 255 / 31 = 131. A zero mask must leave early, as it has no lowest set
// bit and would divide by zero.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = __builtin_ctzl(mask);
    return uint8_t(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// A ZPixmap of 32-bit pixels whose three channels are whole bytes.
bool is_byte_rgb32(const XImage* image) {
    if (image->format != ZPixmap || image->bits_per_pixel != 32) return false;
    for (unsigned long mask : {image->red_mask, image->green_mask, image->blue_mask}) {
        if (mask == 0) return false;
        // 0xFF0000 passes (0xFF at bit 16); 0xF800 fails, since it shifts down to 0x1F.
        if ((mask >> __builtin_ctzl(mask)) != 0xFF || __builtin_ctzl(mask) % 8 != 0) return false;
    }
    return true;
}
} // namespace

WindowPixels read_x11_window(SDL_Window* window) {
    WindowPixels out;
    SDL_PropertiesID props = SDL_GetWindowProperties(window);
    auto* display = static_cast<Display*>(SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
    auto id = static_cast<Window>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    if (!display || !id) return out;
    return read_x11_window(display, id);
}

WindowPixels read_x11_window(void* connection, unsigned long window) {
    WindowPixels out;
    auto* display = static_cast<Display*>(connection);
    auto id = static_cast<Window>(window);
    if (!display || !id) return out;
    XSync(display, False);
    XWindowAttributes attributes{};
    // XGetImage on an unviewable window raises a BadMatch error, which Xlib's default handler
    // answers by ending the process.
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable ||
        attributes.width <= 0 || attributes.height <= 0)
        return out;
    XImage* image =
        XGetImage(display, id, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = uint32_t(attributes.width);
    out.height = uint32_t(attributes.height);
    out.rgb.resize(size_t(out.width) * out.height * 3);
    uint8_t* dst = out.rgb.data();
    if (is_byte_rgb32(image)) {
        // The usual 24-bit visual: one 32-bit word per pixel with 8-bit channels, read straight
        // from the rows (XGetPixel per pixel is slow enough to hold up the program watched).
        const int r = __builtin_ctzl(image->red_mask), g = __builtin_ctzl(image->green_mask),
                  b = __builtin_ctzl(image->blue_mask);
        for (int y = 0; y < attributes.height; ++y) {
            // Rows may be padded, so the stride comes from bytes_per_line, not width * 4.
            const auto* row = reinterpret_cast<const uint8_t*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
            for (int x = 0; x < attributes.width; ++x, dst += 3) {
                const uint8_t* px = row + size_t(x) * 4;
                const uint32_t p =
                    image->byte_order == LSBFirst
                        ? uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24
                        : uint32_t(px[3]) | uint32_t(px[2]) << 8 | uint32_t(px[1]) << 16 | uint32_t(px[0]) << 24;
                // The cast drops the higher channels: 0x112233 >> 8 is 0x1122, kept as 0x22.
                dst[0] = uint8_t(p >> r);
                dst[1] = uint8_t(p >> g);
                dst[2] = uint8_t(p >> b);
            }
        }
    } else {
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x, dst += 3) {
                unsigned long p = XGetPixel(image, x, y);
                dst[0] = channel(p, image->red_mask);
                dst[1] = channel(p, image->green_mask);
                dst[2] = channel(p, image->blue_mask);
            }
    }
    XDestroyImage(image);
    return out;
}

} // namespace orv::test
