// Feeds DDS headers patched from a valid one to the header parser and both whole-image readers.
#include "console/texture/image_files.h"

#include "fixtures/dds_files.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const orv::fixtures::Bytes sample =
        orv::fixtures::write_dds({.width = 16, .height = 16, .mip_count = 5, .data_bytes = 128 + 32 + 8 + 8 + 8});
    std::vector<uint8_t> bytes = sample;
    // Leading bytes overwrite the header; the rest is appended as level data.
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    if (size > bytes.size()) bytes.insert(bytes.end(), data + bytes.size(), data + size);
    if (auto header = vantor::texture::parse_dds_header(bytes)) {
        for (uint32_t limit : {1u, 64u, 0xFFFFFFFFu}) (void)vantor::texture::dds_level_range(*header, limit);
    }
    (void)vantor::texture::decode_dds(bytes);
    (void)vantor::texture::decode_dds_limited(bytes, 4);
    (void)vantor::texture::decode_dds(std::span(bytes).first(std::min<size_t>(size, bytes.size())));
    return 0;
}
