// Records shared by the card storages and the memory-card calls: result codes, the open-file
// handle, the probe result, the file status record and the 64-byte directory entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::card {

// Result codes of every card operation.
inline constexpr int32_t kReady = 0;
inline constexpr int32_t kNoCard = -3;
inline constexpr int32_t kNoFile = -4;
inline constexpr int32_t kIoError = -5;
inline constexpr int32_t kBroken = -6;
inline constexpr int32_t kExist = -7;
inline constexpr int32_t kNoEntry = -8;
inline constexpr int32_t kInsufficientSpace = -9;
inline constexpr int32_t kLimit = -11;
inline constexpr int32_t kNameTooLong = -12;
inline constexpr int32_t kFatalError = -128;

inline constexpr int32_t kBlockSize = 8192;
inline constexpr int32_t kSystemBlocks = 5;
inline constexpr int32_t kDirEntries = 127;
inline constexpr size_t kNameLength = 32;

struct FileHandle {
    int32_t index = -1;
    int32_t position = 0;
};

struct ProbeResult {
    int32_t result = kNoCard;
    int32_t size_mbit = 0;
    int32_t sector_size = 0;
};

// The 64-byte directory entry at the head of every card file. In a card or a TSI file its
// multi-byte fields are big-endian; `swap_dir_entry` converts between that and host order.
struct CardDirEntry {
    char game_code[4];
    char maker_code[2];
    uint8_t reserved_ff;
    uint8_t banner_flags;
    char file_name[32];
    uint32_t mod_time;
    uint32_t image_offset;
    uint16_t icon_format;
    uint16_t icon_speed;
    uint8_t permissions;
    uint8_t copy_count;
    uint16_t first_block;
    uint16_t block_count;
    uint16_t reserved_ffff;
    uint32_t comment_offset;
};
static_assert(sizeof(CardDirEntry) == 64);
static_assert(offsetof(CardDirEntry, mod_time) == 0x28);
static_assert(offsetof(CardDirEntry, first_block) == 0x36);
static_assert(offsetof(CardDirEntry, comment_offset) == 0x3C);

// Swaps the multi-byte fields between big-endian and host order (no-op on big-endian hosts).
void swap_dir_entry(CardDirEntry& entry);
// 64 zero bytes.
CardDirEntry make_dir_entry();
// Host-order entry from 64 stored bytes, and back.
CardDirEntry load_dir_entry(const uint8_t* stored);
void store_dir_entry(const CardDirEntry& entry, uint8_t* stored);

} // namespace vantor::card

// The status of one card file as the game's code sees it.
struct CardStatusRecord {
    char file_name[32];
    uint32_t length;
    uint32_t time;
    char game_code[4];
    char maker_code[2];
    uint8_t banner_format;
    uint8_t padding;
    uint32_t icon_address;
    uint16_t icon_formats;
    uint16_t icon_speeds;
    uint32_t comment_address;
    uint32_t banner_offset;
    uint32_t banner_palette_offset;
    uint32_t icon_offsets[8];
    uint32_t icon_palette_offset;
    uint32_t data_offset;
};
static_assert(sizeof(CardStatusRecord) == 108);

// The caller's open-file record; the calls use only these three fields.
struct CardFileHandle {
    int32_t channel;
    int32_t index;
    int32_t position;
};

namespace vantor::card {

// Fills a status record from a host-order entry, media offsets included.
void fill_status(const CardDirEntry& entry, CardStatusRecord& out);
// Takes the changeable fields (banner format, icon address, formats, speeds, comment address).
void apply_status(const CardStatusRecord& in, CardDirEntry& entry);

} // namespace vantor::card
