#include "console/discimage/partition.h"

#include "console/discimage/error.h"
#include "framework/bytes/byte_order.h"

#include <algorithm>

namespace vantor::discimage {

using namespace nimbrel::bytes;

namespace {

constexpr uint64_t kBi2Offset = 0x440, kBi2Size = 0x2000;
constexpr uint64_t kApploaderOffset = 0x2440, kApploaderHeaderSize = 0x20;
constexpr uint64_t kDolHeaderSize = 0x100;
constexpr uint64_t kMaxAreaSize = 64ull << 20;

std::vector<uint8_t> read_area(Image& image, uint64_t offset, uint64_t size, const char* what) {
    if (size > kMaxAreaSize) fail_format("The {} ({} bytes) is too large", what, size);
    if (offset > image.size() || size > image.size() - offset)
        fail_format("The {} ({:#x} bytes at {:#x}) lies outside the disc", what, size, offset);
    std::vector<uint8_t> out(size);
    image.read(offset, out);
    return out;
}

NodBytes bytes_of(const std::vector<uint8_t>& v, uint64_t size) { return {v.empty() ? nullptr : v.data(), size}; }

} // namespace

uint64_t program_image_size(const uint8_t* header) {
    uint64_t end = kDolHeaderSize;
    for (int i = 0; i < 18; ++i) {
        uint64_t off = load_be32(header + 4 * i), size = load_be32(header + 0x90 + 4 * i);
        if (size) end = std::max(end, off + size);
    }
    return end;
}

Partition::Partition(Image& image) {
    boot_ = read_area(image, 0, kBootHeaderSize, "boot header");
    bi2_ = read_area(image, kBi2Offset, kBi2Size, "bi2 area");
    std::vector<uint8_t> app = read_area(image, kApploaderOffset, kApploaderHeaderSize, "apploader header");
    uint64_t app_size = kApploaderHeaderSize + uint64_t(load_be32(&app[0x14])) + load_be32(&app[0x18]);
    apploader_ = read_area(image, kApploaderOffset, app_size, "apploader");

    uint64_t dol_offset = load_be32(&boot_[0x420]);
    std::vector<uint8_t> dol_head = read_area(image, dol_offset, kDolHeaderSize, "main program image header");
    dol_ = read_area(image, dol_offset, program_image_size(dol_head.data()), "main program image");

    uint64_t fst_offset = load_be32(&boot_[0x424]), fst_size = load_be32(&boot_[0x428]);
    if (fst_size < 12) fail_format("The file-system table is too small ({} bytes)", fst_size);
    fst_ = read_area(image, fst_offset, fst_size, "file-system table");
    fst_size_ = fst_size;
    fst_.push_back(0); // every name ends by this zero at the latest

    if (fst_[0] != 1) fail_format("The file-system table's root is not a directory");
    uint32_t count = load_be32(&fst_[8]);
    if (count == 0 || uint64_t(count) * 12 > fst_size)
        fail_format("The file-system table lists {} entries but holds room for {}", count, fst_size / 12);
    uint64_t strings = uint64_t(count) * 12;
    entries_.resize(count);
    entries_[0] = {true, reinterpret_cast<const char*>(&fst_[fst_size]), 0, count};
    std::vector<uint32_t> open_dirs{count}; // end indices of the directories around the entry
    for (uint32_t i = 1; i < count; ++i) {
        const uint8_t* e = &fst_[uint64_t(i) * 12];
        uint32_t word0 = load_be32(e);
        uint8_t flags = uint8_t(word0 >> 24);
        uint64_t name = strings + (word0 & 0xFFFFFF);
        if (flags > 1) fail_format("File-system table entry {} has the unknown kind {}", i, flags);
        if (name >= fst_size) fail_format("File-system table entry {} has its name outside the table", i);
        if (fst_[name] == 0) fail_format("File-system table entry {} has an empty name", i);
        Entry& out = entries_[i];
        out = {flags == 1, reinterpret_cast<const char*>(&fst_[name]), load_be32(e + 4), load_be32(e + 8)};
        while (i >= open_dirs.back()) open_dirs.pop_back();
        if (out.directory) {
            if (out.size <= i || out.size > open_dirs.back())
                fail_format("File-system table directory {} ends at {}, outside its parent", i, out.size);
            open_dirs.push_back(out.size);
        }
    }
}

NodPartitionMeta Partition::meta() const {
    NodPartitionMeta m{};
    m.boot = bytes_of(boot_, boot_.size());
    m.bi2 = bytes_of(bi2_, bi2_.size());
    m.apploader = bytes_of(apploader_, apploader_.size());
    m.dol = bytes_of(dol_, dol_.size());
    m.fst = bytes_of(fst_, fst_size_);
    return m;
}

} // namespace vantor::discimage
