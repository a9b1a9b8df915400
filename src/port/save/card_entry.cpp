/*
 * Writes and reads the fixed-size directory entry at the start of a save file, whose multi-byte
 * fields go through the big-endian helpers. One half fills an entry for a new file; the other
 * reads an entry back from disk and checks whether its game code and name match. The image-end
 * calculation works from the entry's fields alone, so it needs no other part of the file.
 */
#include <cstdio>
#include <cstring>

#include "port/save/be_bytes.h"
#include "port/save/save_host.h"
#include "port/save/town_image.h"

namespace {
// Seconds between 1970-01-01 and the card's epoch, 2000-01-01.
constexpr int64_t kCardEpoch = 946684800;
} // namespace

extern "C" {

// Subtracts the big-endian 16-bit words from the start value, modulo 65536. Bytes 00 01 00 02 with
// start 0 give 0xFFFD. An odd last byte is not counted.
uint16_t pc_save_checksum(const void* data, uint32_t length, uint16_t start) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 1 < length; i += 2) sum += pc_be16_load(p + i);
    return static_cast<uint16_t>(start - sum);
}

void pc_save_build_header(CardDirEntry* e, const char* file_name, uint32_t size, uint32_t image_offset,
                          uint16_t icon_format, uint16_t icon_speed, uint32_t comment_offset) {
    std::memset(reinterpret_cast<uint8_t*>(e) + 8, 0, sizeof(CardDirEntry) - 8);
    std::memcpy(e->game_code, "QHWE", 4);
    std::memcpy(e->maker_code, "01", 2);
    e->reserved_ff = 0xFF;
    e->banner_flags = 0;
    // The cleared field supplies the zero padding. A name that fills the whole field is stored
    // without a terminator, and pc_card_entry_is_game_file does not match such a name.
    if (file_name != nullptr) std::memcpy(e->file_name, file_name, strnlen(file_name, sizeof e->file_name));
    const int64_t now = hmts::save::save_host().now_unix_seconds() - kCardEpoch;
    pc_be32_store(e->mod_time, static_cast<uint32_t>(now));
    pc_be32_store(e->image_offset, image_offset);
    pc_be16_store(e->icon_format, icon_format);
    pc_be16_store(e->icon_speed, icon_speed);
    e->permissions = 0x04;
    e->copy_count = 0;
    pc_be16_store(e->first_block, 5);
    // Whole 8192-byte blocks only: 40960 bytes give 5, and a remainder is dropped.
    pc_be16_store(e->block_count, static_cast<uint16_t>(size / 8192));
    pc_be16_store(e->reserved_ffff, 0xFFFF);
    pc_be32_store(e->comment_offset, comment_offset);
}

bool pc_card_entry_is_game_file(const CardDirEntry* e, const char* name) {
    if (e == nullptr || name == nullptr) return false;
    // Only three characters are compared, so the fourth may differ from the one written above.
    if (std::memcmp(e->game_code, "QHW", 3) != 0) return false;
    const size_t len = std::strlen(name);
    if (len >= sizeof e->file_name) return false;
    // The extra byte compares the terminator, so a longer stored name with the same beginning does
    // not match.
    return std::memcmp(e->file_name, name, len + 1) == 0;
}

bool pc_card_entry_image_end(const CardDirEntry* e, uint32_t* result) {
    if (e == nullptr || result == nullptr) return false;
    const uint32_t image_offset = pc_be32_load(e->image_offset);
    // Summed in 64 bits so that an end past the 32-bit range is seen below instead of wrapping.
    uint64_t end = 0;
    if (image_offset != 0xFFFFFFFFu) {
        end = image_offset;
        const int banner = e->banner_flags & 3;
        if (banner == 1) end += 3584;
        if (banner == 2) end += 6144;
        const uint16_t icons = pc_be16_load(e->icon_format);
        bool shared_palette = false;
        for (int i = 0; i < 8; ++i) {
            const int kind = (icons >> (2 * i)) & 3;
            if (kind == 1) {
                end += 1024;
                shared_palette = true;
            } else if (kind == 2) {
                end += 2048;
            }
        }
        // One palette serves all icons of kind 1. Offset 0, banner 2 and one such icon give 6144 +
        // 1024 + 512 = 7680.
        if (shared_palette) end += 512;
    }
    // Without image data the entry still passes, with end 0, if it has a comment offset.
    if (end == 0) {
        if (pc_be32_load(e->comment_offset) == 0xFFFFFFFFu) return false;
    } else if (end > 0xFFFFFFFFull) {
        return false;
    }
    *result = static_cast<uint32_t>(end);
    return true;
}

bool pc_save_read_entry(const char* path, CardDirEntry* entry) {
    if (path == nullptr || entry == nullptr) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    const bool ok = std::fread(entry, sizeof(CardDirEntry), 1, f) == 1;
    std::fclose(f);
    return ok;
}

bool pc_save_is_town_file(const char* path) {
    CardDirEntry entry;
    return pc_save_read_entry(path, &entry) && pc_card_entry_is_game_file(&entry, hmts::save::kTownFileName);
}

} // extern "C"
