#include "x11_window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orv::test {

namespace {
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = __builtin_ctzl(mask);
    return uint8_t(((pixel & mask) >> shift) * 255 / (mask >> shift));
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
    if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable ||
        attributes.width <= 0 || attributes.height <= 0)
        return out;
    XImage* image =
        XGetImage(display, id, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = uint32_t(attributes.width);
    out.height = uint32_t(attributes.height);
    out.rgb.reserve(size_t(out.width) * out.height * 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            out.rgb.push_back(channel(p, image->red_mask));
            out.rgb.push_back(channel(p, image->green_mask));
            out.rgb.push_back(channel(p, image->blue_mask));
        }
    XDestroyImage(image);
    return out;
}

} // namespace orv::test
