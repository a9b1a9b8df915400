/*
 * Converts texture keys to and from text and hashes them for the registry's tables. File names are
 * split at underscores and checked field by field, and one field that does not parse rejects the
 * whole name. A "$" in a hash field becomes a reserved hash value that stands for any hash, and
 * the log text turns it back into "$". Dump names follow the same grammar, so a dumped file can be
 * read back as a key.
 */
#include "console/texture/texture_names.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <functional>
#include <vector>

namespace vantor::texture {

size_t TextureKeyHash::operator()(const TextureKey& k) const noexcept {
    // The fields are packed into whole words, so no padding bytes of the struct enter the hash. A
    // 64x32 key gives 0x0000004000000020 as its third word, and format 9 with a palette gives 19
    // as its fourth.
    uint64_t words[4] = {k.texture_hash, k.palette_hash, (uint64_t{k.width} << 32) | k.height,
                         (uint64_t{k.format} << 1) | (k.has_palette ? 1u : 0u)};
    return static_cast<size_t>(XXH3_64bits(words, sizeof words));
}

size_t TextureKeyHash::operator()(const RegistryKey& k) const noexcept {
    if (const auto* address = std::get_if<uint64_t>(&k)) return std::hash<uint64_t>{}(*address) ^ 0x9E3779B97F4A7C15ull;
    return (*this)(std::get<TextureKey>(k));
}

namespace {

// Folds only ASCII capitals, so the result does not depend on the locale.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string hash_text(uint64_t value, uint64_t wildcard) {
    return value == wildcard ? std::string("$") : fmt::format("{:016x}", value);
}

} // namespace

std::optional<uint32_t> parse_decimal_u32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
        // Checking after each digit keeps the value far below the 64-bit limit, however long the
        // text is. "4294967295" passes and "4294967296" is refused at its last digit.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<std::pair<uint32_t, uint32_t>> parse_size(std::string_view text) {
    // Splits at the first 'x', so "64x32x8" fails because "32x8" is not a number. Zero sizes are
    // accepted here.
    size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = parse_decimal_u32(text.substr(0, x));
    auto h = parse_decimal_u32(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

// Takes capital and small digits alike, but no "0x" prefix, since 'x' is not a digit.
std::optional<uint64_t> parse_hex_hash(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        uint64_t digit;
        if (c >= '0' && c <= '9')
            digit = uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = uint64_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = uint64_t(c - 'A' + 10);
        else
            return std::nullopt;
        value = (value << 4) | digit;
    }
    return value;
}

bool has_image_extension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view ext = name.substr(dot);
    return iequals(ext, ".dds") || iequals(ext, ".png");
}

// The accepted form is tex1_WxH, an optional m, the texture hash, then either an optional palette
// hash and the format, or the format and arb. The extension may be in any case; tex1, m and arb
// must be in small letters.
std::optional<TextureKey> parse_file_name(std::string_view name) {
    if (name.empty() || !has_image_extension(name)) return std::nullopt;
    std::string_view stem = name.substr(0, name.rfind('.'));
    if (stem.size() < 5 || stem.substr(0, 5) != "tex1_") return std::nullopt;
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t bar = stem.find('_', start);
        fields.push_back(stem.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        // Six is the longest valid form: tex1, size, m and three more fields. Stopping here also
        // bounds the work on a name full of underscores.
        if (fields.size() > 6) return std::nullopt;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (fields.size() < 4 || fields[0] != "tex1") return std::nullopt;
    auto size = parse_size(fields[1]);
    if (!size) return std::nullopt;
    size_t first = fields[2] == "m" ? 3 : 2;
    if (first >= fields.size()) return std::nullopt;
    // Counts the fields from the texture hash on. Two are hash and format; three have either a
    // palette hash in the middle or arb at the end.
    size_t r = fields.size() - first;
    if (r != 2 && r != 3) return std::nullopt;
    TextureKey key;
    key.width = size->first;
    key.height = size->second;
    if (fields[first] == "$") {
        key.texture_hash = any_tex_hash;
    } else {
        auto tex = parse_hex_hash(fields[first]);
        if (!tex) return std::nullopt;
        key.texture_hash = *tex;
    }
    size_t format_field = fields.size() - 1;
    // With arb the format is the field before the last. In "tex1_64x64_m_0123456789abcdef_14_arb"
    // r falls from 3 to 2, format_field goes from 5 to 4, and no palette is read.
    if (fields.back() == "arb") {
        --format_field;
        --r;
    }
    auto format = parse_decimal_u32(fields[format_field]);
    if (!format) return std::nullopt;
    key.format = *format;
    if (r == 3) {
        std::string_view tlut = fields[first + 1];
        if (tlut == "$") {
            key.palette_hash = any_tlut_hash;
        } else {
            auto value = parse_hex_hash(tlut);
            if (!value) return std::nullopt;
            key.palette_hash = *value;
        }
        key.has_palette = true;
    }
    return key;
}

std::string key_text(const TextureKey& key) {
    if (key.has_palette) {
        return fmt::format("{}x{} tex={} tlut={} fmt={}", key.width, key.height,
                           hash_text(key.texture_hash, any_tex_hash), hash_text(key.palette_hash, any_tlut_hash),
                           key.format);
    }
    return fmt::format("{}x{} tex={} fmt={}", key.width, key.height, hash_text(key.texture_hash, any_tex_hash),
                       key.format);
}

// Writes hashes as 16 hex digits and never as "$", so parse_file_name gets the same size, hashes
// and format back.
std::string dump_file_name(const TextureKey& key) {
    if (key.has_palette) {
        return fmt::format("tex1_{}x{}_{:016x}_{:016x}_{}.dds", key.width, key.height, key.texture_hash,
                           key.palette_hash, key.format);
    }
    return fmt::format("tex1_{}x{}_{:016x}_{}.dds", key.width, key.height, key.texture_hash, key.format);
}

} // namespace vantor::texture
