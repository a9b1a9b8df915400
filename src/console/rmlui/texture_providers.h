// Images supplied at run time by URL scheme ("scheme://name") instead of files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::rmlui {

struct RuntimeTexture {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* data = nullptr; // RGBA rows, read only during the load
    uint64_t size = 0;
    bool premultiplied = false;
    bool mipmaps = false;
};

using TextureProvider = std::function<std::optional<RuntimeTexture>(std::string_view path)>;

void register_texture_provider(std::string scheme, TextureProvider provider);
void unregister_texture_provider(std::string_view scheme);
// Asks the provider of the path's scheme (called without the registry's lock held).
std::optional<RuntimeTexture> find_runtime_texture(std::string_view path);

} // namespace vantor::rmlui
