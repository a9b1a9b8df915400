/*
 * Diagnoses an image file from its size and first 148 bytes, without decoding texels. The
 * extension selects the checks: ".png" in any letter case gets the PNG ones, and everything else
 * is treated as DDS. The result is a message for the first problem found, or nullopt when there is
 * none.
 */
#include "console/texture/image_probe.h"

#include "console/fs/file_access.h"
#include "console/texture/image_files.h"
#include "framework/bytes/byte_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <span>

namespace vantor::texture {

namespace {

bool probe_ends_with_png(const std::filesystem::path& path) {
    std::string ext = fs::path_to_utf8(path.extension());
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".png";
}

} // namespace

std::optional<std::string> image_file_problem(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "the file cannot be read";
    const auto size = uint64_t(std::streamoff(in.tellg()));
    std::array<uint8_t, 148> head{};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(std::min<uint64_t>(size, head.size())));
    const std::span<const uint8_t> bytes(head.data(), std::size_t(std::min<uint64_t>(size, head.size())));
    if (probe_ends_with_png(path)) {
        static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // 33 bytes hold the 8-byte signature and a full header chunk: 4 for length, 4 for type, 13
        // of data and 4 of checksum.
        if (bytes.size() < 33 || std::memcmp(bytes.data(), kSignature, 8) != 0) return "not a PNG image";
        if (nimbrel::bytes::load_be32(bytes.data() + 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
            return "the PNG image has no header chunk";
        if (nimbrel::bytes::load_be32(bytes.data() + 16) == 0 || nimbrel::bytes::load_be32(bytes.data() + 20) == 0)
            return "the PNG image has no size";
        return std::nullopt;
    }
    const std::optional<DdsHeaderInfo> header = parse_dds_header(bytes);
    if (!header) return "not a DDS image in a format this program reads";
    // Only level 0 is measured, so a 4x4 BC1 file needs 128 + 8 = 136 bytes here, whatever its
    // level count; decode_dds requires the whole chain.
    const std::optional<uint64_t> first = level_chain_size(header->format, header->width, header->height, 1);
    if (!first || size < header->header_size || size - header->header_size < *first)
        return "the DDS file ends before its first level";
    return std::nullopt;
}

} // namespace vantor::texture
