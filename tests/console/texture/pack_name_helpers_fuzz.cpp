// Feeds text to the helpers behind pack file names and pack paths: sizes, hashes and decimal
// numbers read back what was written; a key made from the input bytes has a dump name that
// parses back to it; the order of relative paths is irreflexive and asymmetric.
#include "console/texture/pack_scan.h"
#include "console/texture/texture_names.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

template <typename T>
T take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace tx = vantor::texture;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)tx::parse_size(text);
    (void)tx::parse_hex_hash(text);
    (void)tx::parse_decimal_u32(text);

    // Two paths from the two halves of the text.
    const std::string first(text.substr(0, size / 2)), second(text.substr(size / 2));
    const std::filesystem::path file(first), pack(second);
    (void)tx::is_within_folder(file, pack);
    const auto a = tx::relative_elements(file, pack), b = tx::relative_elements(pack, file);
    if (tx::elements_before(a, a)) std::abort();
    if (tx::elements_before(a, b) && tx::elements_before(b, a)) std::abort();

    const uint8_t* cursor = data;
    size_t left = size;
    tx::TextureKey key;
    key.texture_hash = take<uint64_t>(cursor, left);
    key.palette_hash = take<uint64_t>(cursor, left);
    key.width = take<uint32_t>(cursor, left);
    key.height = take<uint32_t>(cursor, left);
    key.format = take<uint32_t>(cursor, left);
    key.has_palette = (take<uint8_t>(cursor, left) & 1) != 0;
    if (!key.has_palette) key.palette_hash = 0; // a name without a palette field reads back 0
    if (tx::parse_file_name(tx::dump_file_name(key)) != key) std::abort();
    if (tx::key_text(key).empty()) std::abort();
    if (tx::parse_size(fmt::format("{}x{}", key.width, key.height)) != std::pair{key.width, key.height}) std::abort();
    if (tx::parse_hex_hash(fmt::format("{:x}", key.texture_hash)) != key.texture_hash) std::abort();
    if (tx::parse_decimal_u32(fmt::format("{}", key.format)) != key.format) std::abort();
    return 0;
}
