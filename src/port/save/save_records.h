// Stored layouts of the town save: the card directory entry, the saved records and the
// town-save image. Offsets and sizes are fixed by the card format; every record is kept as
// bytes with named members where the save layer reads or writes them.
#pragma once

#include <cstddef>
#include <cstdint>

// Date and time as the game keeps it; the year is the only multi-byte member.
struct RtcDateTime {
    uint8_t sec;
    uint8_t min;
    uint8_t hour;
    uint8_t day;
    uint8_t weekday;
    uint8_t month;
    uint16_t year;
};
static_assert(sizeof(RtcDateTime) == 8);

// The 64-byte directory entry at the head of every card file image; all numbers big-endian.
struct CardDirEntry {
    char game_code[4];
    char maker_code[2];
    uint8_t reserved_ff;
    uint8_t banner_flags;
    char file_name[32];
    uint8_t mod_time[4];
    uint8_t image_offset[4];
    uint8_t icon_format[2];
    uint8_t icon_speed[2];
    uint8_t permissions;
    uint8_t copy_count;
    uint8_t first_block[2];
    uint8_t block_count[2];
    uint8_t reserved_ffff[2];
    uint8_t comment_offset[4];
};
static_assert(sizeof(CardDirEntry) == 64);
static_assert(offsetof(CardDirEntry, mod_time) == 0x28);
static_assert(offsetof(CardDirEntry, comment_offset) == 0x3C);

// Town name, two bytes and the land id: the first 12 bytes of the town record.
struct LandInfo {
    char name[8];
    uint8_t b8[2];
    uint16_t land_id;
};
static_assert(sizeof(LandInfo) == 12);

struct PersonId {
    char player_name[8];
    char town_name[8];
    uint16_t player_id;
    uint16_t land_id;
};
static_assert(sizeof(PersonId) == 20);

// One player's saved record; the save layer reads only a few members by offset.
struct PlayerRecord {
    uint8_t bytes[9280];
};

// The saved town record (148,128 bytes). Native order in memory, big-endian in the image.
struct Save_t {
    uint32_t version;   // 5 or 6; written as 6
    uint32_t game_code; // "QHWE" as bytes
    uint16_t land_id;
    RtcDateTime save_date;
    uint16_t checksum;
    uint32_t word_14; // kept across town changes and reloads
    uint8_t b18[2];
    uint16_t random_word;
    uint8_t b1c[4];
    PlayerRecord players[4];
    uint8_t land_record[12]; // LandInfo; 8-byte town name first
    uint8_t town_villager_info[15][200];
    uint8_t b9CE4[4];
    uint8_t houses[4][9904];
    uint8_t town_item_layout[30][512];
    uint8_t block_flags[70][2];
    uint8_t b17434[4];
    uint8_t villagers[15][2440];
    uint8_t b20330[0x20F1A - 0x20330];
    uint8_t saved_flag; // set to 1 before every save
    uint8_t b20F1B[0x24198 - 0x20F1B];
    uint64_t time_stamp; // time value of the last save
    RtcDateTime date_v6; // absent in version-5 records
    uint8_t tail[0x242A0 - 0x241A8];
};
static_assert(sizeof(Save_t) == 148128);
static_assert(offsetof(Save_t, checksum) == 0x12);
static_assert(offsetof(Save_t, random_word) == 0x1A);
static_assert(offsetof(Save_t, players) == 0x20);
static_assert(offsetof(Save_t, land_record) == 0x9120);
static_assert(offsetof(Save_t, houses) == 0x9CE8);
static_assert(offsetof(Save_t, town_item_layout) == 0x137A8);
static_assert(offsetof(Save_t, villagers) == 0x17438);
static_assert(offsetof(Save_t, saved_flag) == 0x20F1A);
static_assert(offsetof(Save_t, time_stamp) == 0x24198);
static_assert(offsetof(Save_t, date_v6) == 0x241A0);

// Kept letters: 8 names and 8 groups of 20 letters of 298 bytes.
struct keep_mail {
    uint16_t checksum;
    uint16_t land_id;
    char names[8][12];
    uint8_t letters[8][20][298];
    uint8_t tail[47808 - 100 - 8 * 20 * 298];
};
static_assert(sizeof(keep_mail) == 47808);

// Kept designs: 8 names and 8 groups of 12 designs of 544 bytes, then one u32.
struct keep_original {
    uint16_t checksum;
    uint16_t land_id;
    char names[8][12];
    uint8_t b64[28];
    uint8_t designs[8][12][544];
    uint8_t b_cc00[0xCC80 - 128 - 8 * 12 * 544];
    uint8_t word_cc80[4];
    uint8_t tail[52384 - 0xCC84];
};
static_assert(sizeof(keep_original) == 52384);
static_assert(offsetof(keep_original, designs) == 128);

// Kept diary: 4 groups of 12 entries of 992 bytes.
struct keep_diary {
    uint16_t checksum;
    uint8_t entries[4][12][992];
    uint8_t tail[47648 - 2 - 4 * 12 * 992];
};
static_assert(sizeof(keep_diary) == 47648);

namespace hmts::save {

inline constexpr uint32_t kSaveSize = 148128;
inline constexpr uint32_t kKeepMailSize = 47808;
inline constexpr uint32_t kKeepOriginalSize = 52384;
inline constexpr uint32_t kKeepDiarySize = 47648;
// A slot holds the whole save area: the Save_t, then bytes stored as they are.
inline constexpr uint32_t kSlotSize = 0x26000;
inline constexpr uint32_t kBodySize = 0x72000;
inline constexpr uint32_t kEntrySize = 64;
inline constexpr uint32_t kImageSize = kEntrySize + kBodySize;
inline constexpr uint16_t kBlockCount = 57;

// Body offsets.
inline constexpr uint32_t kCommentOffset = 0;
inline constexpr uint32_t kAuxStart = 0x1460;
inline constexpr uint32_t kKeepMailOffset = 0x1460;       // current order
inline constexpr uint32_t kKeepOriginalOffset = 0xCF20;   // current order
inline constexpr uint32_t kLegacyKeepMailOffset = 0xE100; // earlier order, original first
inline constexpr uint32_t kKeepDiaryOffset = 0x19BC0;
inline constexpr uint32_t kMainSlotOffset = 0x26000;
inline constexpr uint32_t kBackupSlotOffset = 0x4C000;

// Save_t offsets the image layer reads in stored form.
inline constexpr uint32_t kSaveVersion = 0x00;
inline constexpr uint32_t kSaveGameCode = 0x04;
inline constexpr uint32_t kSaveLandId = 0x08;
inline constexpr uint32_t kSaveDate = 0x0A;
inline constexpr uint32_t kSaveChecksum = 0x12;
inline constexpr uint32_t kSaveWord14 = 0x14;
inline constexpr uint32_t kSaveRandomWord = 0x1A;
inline constexpr uint32_t kSaveLandInfo = 0x9120;
inline constexpr uint32_t kSaveLandInfoId = 0x912A;
inline constexpr uint32_t kSaveSavedFlag = 0x20F1A;
inline constexpr uint32_t kSaveTimeStamp = 0x24198;
inline constexpr uint32_t kSaveDateV6 = 0x241A0;
inline constexpr uint32_t kPlayerRecordSize = 9280;
inline constexpr uint32_t kVillagerRecordSize = 2440;

// Player record members the save layer touches.
inline constexpr uint32_t kPlayerCounter16 = 0x16;
inline constexpr uint32_t kPlayerPockets = 0x68;
inline constexpr uint32_t kPlayerTravelByte = 0x1086;
inline constexpr uint32_t kPlayerResetWord = 0x10F4;
inline constexpr uint32_t kPlayerFlags2348 = 0x2348;

// Kept block indices.
inline constexpr int kKeepOriginal = 0;
inline constexpr int kKeepMail = 1;
inline constexpr int kKeepDiary = 2;

// The travel record, in memory only.
inline constexpr uint32_t kTravelRecordSize = 0x4000;
inline constexpr uint32_t kTravelChecksumSpan = 0x2E20;
inline constexpr uint32_t kTravelPlayer = 0x20;
inline constexpr uint32_t kTravelVillager = 0x2460;
inline constexpr uint32_t kTravelRandomWord = 0x2DE8;

inline constexpr char kTownFileName[] = "Hollowmeresave_RIZA";
inline constexpr char kCommentTitle[] = "Hollowmeresave (HM PC Port v1.0.0)";
inline constexpr char kLegacyCommentTitle[] = "Hollowmeresave (HM PC Port)";

} // namespace hmts::save

// The town-save file: the directory entry and the 57-block body.
struct TownSaveImage {
    CardDirEntry entry;
    uint8_t body[hmts::save::kBodySize];
};
static_assert(sizeof(TownSaveImage) == hmts::save::kImageSize);

// A validated image in memory; every record pointer is into `body` and in native order.
// `save` is the chosen slot: the whole save area of kSlotSize bytes.
struct LoadedTownSave {
    uint8_t* body;
    Save_t* save;
    struct keep_mail* keep_mail;
    struct keep_original* keep_original;
    struct keep_diary* keep_diary;
};
