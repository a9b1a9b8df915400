// Feeds file names to the pack file-name parser: a name that parses gives a key whose text and
// dump name are made, and the dump name parses back to the same key.
#include "console/texture/pack_scan.h"
#include "console/texture/texture_names.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    (void)vantor::texture::has_image_extension(name);
    (void)vantor::texture::is_mip_file_stem(name);
    auto key = vantor::texture::parse_file_name(name);
    if (!key) return 0;
    if (!vantor::texture::has_image_extension(name)) std::abort();
    if (vantor::texture::key_text(*key).empty()) std::abort();
    if (vantor::texture::parse_file_name(vantor::texture::dump_file_name(*key)) != key) std::abort();
    return 0;
}
