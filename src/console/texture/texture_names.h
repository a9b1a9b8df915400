// Texture keys in text: the pack file-name grammar, the key text of log messages, the dump file
// names, and the palette range hash of colour-index textures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "console/gx/texture/replacement.h"
#include "console/gx/texture/runtime_key.h"

namespace vantor::texture {

inline constexpr uint64_t any_tex_hash = 0xFFFFFFFFFFFFFFFFull;
inline constexpr uint64_t any_tlut_hash = 0xFFFFFFFFFFFFFFFEull;

// Either a console data address or a key; the two never compare equal.
using RegistryKey = std::variant<uint64_t, TextureKey>;

struct TextureKeyHash {
    size_t operator()(const TextureKey& k) const noexcept;
    size_t operator()(const RegistryKey& k) const noexcept;
};

std::optional<std::pair<uint32_t, uint32_t>> parse_size(std::string_view text);
std::optional<uint64_t> parse_hex_hash(std::string_view text);
std::optional<uint32_t> parse_decimal_u32(std::string_view text);
std::optional<TextureKey> parse_file_name(std::string_view name);
bool has_image_extension(std::string_view name);

std::string key_text(const TextureKey& key);
std::string dump_file_name(const TextureKey& key);

} // namespace vantor::texture
