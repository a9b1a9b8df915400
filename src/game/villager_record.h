// The saved villager records: the 14-byte villager id, the 312-byte memory of one player and the
// 2,440-byte record of one villager, as they lie in the save area (fifteen town records, the
// island villager's record), in the travelling villager's spare record and in the guest slots.
// Multi-byte fields are native in memory; a byte of bit fields keeps its first field lowest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/save/save_records.h"

inline constexpr int32_t kTownVillagers = 15;
// Changing this count moves each field from kVrHomeByte on: seven memories of 312 bytes take 2,184
// bytes, and 0x010 + 0x888 = 0x898.
inline constexpr int32_t kVillagerMemories = 7;
inline constexpr int32_t kVillagerNumbers = 236;
inline constexpr uint16_t kVillagerIdBase = 0xE000;
// Must agree with kVillagerIdBase, as 0xE000 >> 12 gives 0xE; an id is classed by comparing its
// top four bits with this value.
inline constexpr uint16_t kVillagerIdClass = 0xE; // top four bits of a villager id
inline constexpr uint16_t kSpecialIdClass = 0xD;  // special characters and event villagers
inline constexpr int32_t kVillagerKinds = 6;

// villager_id (14 bytes).
inline constexpr uint32_t kVillagerIdBytes = 14;
enum VillagerIdOffset : uint32_t {
    kVidId = 0x00,
    kVidTownId = 0x02,
    kVidTownName = 0x04,
    kVidIdByte = 0x0C,
    kVidKind = 0x0D,
};
inline constexpr uint16_t kVidTownIdNone = 0xFFFF;
inline constexpr uint8_t kVidIdByteNone = 255;
// Equal to kVillagerKinds, so it lies one past the last kind, 5. A kind byte needs this check
// before it serves as an index into anything sized by kVillagerKinds.
inline constexpr uint8_t kVidKindNone = 6;

// player_memory (312 bytes), seven per record.
inline constexpr uint32_t kPlayerMemoryBytes = 312;
// Offsets count from the start of one memory, and memory n starts at kVrMemories + n * 312. The
// friendship of memory 2 thus lies at 0x010 + 0x270 + 0x030 = 0x2B0 in the record.
enum PlayerMemoryOffset : uint32_t {
    kPmPerson = 0x000,
    kPmMetDate = 0x014,
    kPmTownName = 0x01C,
    kPmTownId = 0x024,
    kPmMelody = 0x028,
    kPmFriendship = 0x030,
    kPmFlags = 0x031,
    kPmLetterStatus = 0x032,
    kPmLetterPaper = 0x033,
    kPmLetterPresent = 0x034,
    kPmLetterHeaderPosition = 0x036,
    kPmLetterHeader = 0x037,
    // The three letter texts lie back to back with no gap: 0x037 + 24 = 0x04F, 0x04F + 192 =
    // 0x10F, and the footer ends at 0x12F. A write that runs past one text lands in the next, so
    // lengths must be held to the field sizes.
    kPmLetterBody = 0x04F,
    kPmLetterFooter = 0x10F,
    kPmLetterYear = 0x130,
    kPmLetterMonth = 0x132,
    kPmLetterDay = 0x133,
    // Island variant: a kept u32 and this player's island furniture mask.
    kPmIslandWord = 0x01C,
    // Overlays the second half of the town name, the town id and the padding after it, so a memory
    // holds either the town fields or the island fields. The caller must know from the record
    // which set applies.
    kPmIslandFurniture = 0x020,
    // The island variant ends where the melody starts, so the fields from kPmMelody on keep the
    // same place in both variants.
    kPmIslandZeroEnd = 0x028,
};
// Flag bits of kPmFlags; bits 5-7 are a reserved field kept unchanged.
inline constexpr uint8_t kPmLetterReceived = 0x01;
inline constexpr uint8_t kPmLetterGood = 0x02;
inline constexpr uint8_t kPmReplyDue = 0x04;
inline constexpr uint8_t kPmPresentWaiting = 0x08;
inline constexpr uint8_t kPmPresentWorn = 0x10;
// The five flags above cover 0x1F and this mask the rest. ANDing with it clears the flags and
// keeps the reserved field: 0xBF & 0xE0 = 0xA0.
inline constexpr uint8_t kPmReservedBits = 0xE0;
// The top of the signed byte that holds the friendship. A sum has to be limited in a wider type
// before it is stored, as 128 does not fit and would come back as -128.
inline constexpr int8_t kFriendshipMax = 127;
inline constexpr uint16_t kPmLetterYearNone = 0xFFFF;
inline constexpr uint8_t kPmLetterStatusNone = 255;

// villager_record (2,440 bytes).
inline constexpr uint32_t kVillagerRecordLayoutBytes = 2440;
enum VillagerRecordOffset : uint32_t {
    kVrId = 0x000,
    kVrMemories = 0x010,
    kVrHomeByte = 0x898,
    kVrHomeBlockX = 0x899,
    kVrHomeBlockZ = 0x89A,
    kVrHomeUnitX = 0x89B,
    kVrHomeUnitZ = 0x89C,
    kVrCatchphrase = 0x89D,
    kVrErrand = 0x8A8,
    kVrPlayerName = 0x8D0,
    kVrOriginTownName = 0x8D8,
    // Same offset as kVrOriginTownName: the island items take the eight bytes up to 0x8E0, so
    // writing one destroys the other.
    kVrIslandItems = 0x8D8,
    kVrOriginTownId = 0x8E0,
    kVrTalkState = 0x8E2,
    kVrActorByte = 0x8E3,
    kVrClothing = 0x8E4,
    kVrMovingCounter = 0x8E6,
    kVrActorFlag = 0x8E8,
    kVrNewlyArrived = 0x8E9,
    kVrMovedAway = 0x8EA,
    kVrClothingStyle = 0x8EB,
    kVrAccessory = 0x8EC,
    kVrKeptByte = 0x8ED,
    kVrPresentClothing = 0x8EE,
    kVrRelations = 0x8F0,
    kVrCodeEntries = 0x900,
    kVrReserved = 0x970,
};
inline constexpr uint8_t kHomeNone = 255;
inline constexpr int32_t kCatchphraseChars = 10;
inline constexpr uint32_t kErrandRecordBytes = 40;
inline constexpr int32_t kIslandItems = 4;
// The middle of the byte range and not zero, so filling a record with zero bytes does not leave
// its relations neutral.
inline constexpr uint8_t kRelationNeutral = 0x80;
inline constexpr uint8_t kClothingStyleDefault = 255;
inline constexpr uint16_t kMovingCountMask = 0x1FFF;
// The moving counter packs a state into the top three bits above a 13-bit count. 0x4005 splits
// into state 2 and count 5; a count that passes 8191 would carry into the state.
inline constexpr int32_t kMovingStateShift = 13;
// Code-letter entries: one per town player, the arrival date then the raw code.
inline constexpr int32_t kCodeEntries = 4;
inline constexpr uint32_t kCodeEntryBytes = 28;
// The code follows the eight-byte arrival date, and 8 + 20 gives the 28 bytes of an entry. Entry 1
// therefore starts at 0x900 + 28 = 0x91C.
inline constexpr uint32_t kCodeEntryCode = 8;
inline constexpr int32_t kCodeBytes = 20;
inline constexpr uint32_t kVrReservedBytes = 24;

// Where the records and their companions lie in the save area.
inline constexpr uint32_t kVillagerRecordsAt = 0x17438;
inline constexpr uint32_t kVillagerCountAt = 0x18;
// Directly follows the count at 0x18, which leaves one byte for the count; a wider write there
// would spill into this index.
inline constexpr uint32_t kMovingOutIndexAt = 0x19;
inline constexpr uint32_t kDepartedVillagerAt = 0x20330;
inline constexpr uint32_t kArrivalBitmapAt = 0x21300 + 78;
// Gives 256 bits, which holds one bit for each of the 236 villager numbers with 20 to spare.
inline constexpr uint32_t kArrivalBitmapBytes = 32;
inline constexpr uint32_t kLastMoveDateAt = 0x213A4;
inline constexpr uint32_t kIslandRecordAt = 0x23440;

// Player-record fields the villager letters use: the pending reply record (21 bytes), the
// villager of the last best-friend letter and its year, the sex byte.
enum PendingReplyOffset : uint32_t {
    kPendingYear = 0,
    kPendingMonth = 2,
    kPendingDay = 3,
    kPendingVillagerName = 4,
    kPendingTownName = 12,
    kPendingKindGood = 20,
};
inline constexpr uint32_t kPendingReplyBytes = 21;
// Differs from the 255 that marks an unset id byte or letter status, so the markers cannot be
// exchanged.
inline constexpr uint8_t kPendingUnset = 254;
// This and the next three offsets count from the start of a player record, not from the start of
// the save area.
inline constexpr uint32_t kPlayerPendingReply = 0x10DC;
inline constexpr uint32_t kPlayerBestFriendVillager = 0x23D8;
inline constexpr uint32_t kPlayerBestFriendYear = 0x1104;
inline constexpr uint32_t kPlayerSex = 0x14;

// The stored layouts, for the offset checks below.
struct villager_id {
    uint16_t id;
    uint16_t town_id;
    uint8_t town_name[8];
    uint8_t id_byte;
    uint8_t kind;
};
static_assert(sizeof(villager_id) == kVillagerIdBytes);
static_assert(offsetof(villager_id, id) == kVidId);
static_assert(offsetof(villager_id, town_id) == kVidTownId);
static_assert(offsetof(villager_id, town_name) == kVidTownName);
static_assert(offsetof(villager_id, id_byte) == kVidIdByte);
static_assert(offsetof(villager_id, kind) == kVidKind);

// The 64-bit melody gives the struct eight-byte alignment, so it must sit on a multiple of eight;
// pad_026 brings it to 0x028. The four bytes at the end round the size up to 312, a multiple of
// eight, which keeps each element of the memories array aligned.
struct player_memory {
    PersonId person;
    RtcDateTime met;
    uint8_t town_name[8];
    uint16_t town_id;
    uint8_t pad_026[2];
    uint64_t melody;
    int8_t friendship;
    uint8_t flags;
    uint8_t letter_status;
    uint8_t letter_paper;
    uint16_t letter_present;
    uint8_t letter_header_position;
    uint8_t letter_header[24];
    uint8_t letter_body[192];
    uint8_t letter_footer[32];
    uint8_t pad_12f;
    uint16_t letter_year;
    uint8_t letter_month;
    uint8_t letter_day;
    uint8_t pad_134[4];
};
static_assert(sizeof(player_memory) == kPlayerMemoryBytes);
static_assert(offsetof(player_memory, person) == kPmPerson);
static_assert(offsetof(player_memory, met) == kPmMetDate);
static_assert(offsetof(player_memory, town_name) == kPmTownName);
static_assert(offsetof(player_memory, town_id) == kPmTownId);
static_assert(offsetof(player_memory, melody) == kPmMelody);
static_assert(offsetof(player_memory, friendship) == kPmFriendship);
static_assert(offsetof(player_memory, flags) == kPmFlags);
static_assert(offsetof(player_memory, letter_status) == kPmLetterStatus);
static_assert(offsetof(player_memory, letter_paper) == kPmLetterPaper);
static_assert(offsetof(player_memory, letter_present) == kPmLetterPresent);
static_assert(offsetof(player_memory, letter_header_position) == kPmLetterHeaderPosition);
static_assert(offsetof(player_memory, letter_header) == kPmLetterHeader);
static_assert(offsetof(player_memory, letter_body) == kPmLetterBody);
static_assert(offsetof(player_memory, letter_footer) == kPmLetterFooter);
static_assert(offsetof(player_memory, letter_year) == kPmLetterYear);
static_assert(offsetof(player_memory, letter_month) == kPmLetterMonth);
static_assert(offsetof(player_memory, letter_day) == kPmLetterDay);
// The tail padding has no name in the offset enumeration, so its position is checked against the
// literal.
static_assert(offsetof(player_memory, pad_134) == 0x134);

struct villager_code_entry {
    RtcDateTime arrived;
    uint8_t code[kCodeBytes];
};
static_assert(sizeof(villager_code_entry) == kCodeEntryBytes);
static_assert(offsetof(villager_code_entry, code) == kCodeEntryCode);

// Each gap is a named pad member, so a new field has to take its bytes from padding or the
// reserved tail to keep later offsets. The island variants have no members here and are reached
// through the offset enumerations.
struct villager_record {
    villager_id id;
    uint8_t pad_00e[2];
    player_memory memories[kVillagerMemories];
    uint8_t home_byte;
    uint8_t home_block_x;
    uint8_t home_block_z;
    uint8_t home_unit_x;
    uint8_t home_unit_z;
    uint8_t catchphrase[kCatchphraseChars];
    uint8_t pad_8a7;
    uint8_t errand[kErrandRecordBytes];
    uint8_t player_name[8];
    uint8_t origin_town_name[8];
    uint16_t origin_town_id;
    uint8_t talk_state;
    uint8_t actor_byte;
    uint16_t clothing;
    uint16_t moving_counter;
    uint8_t actor_flag;
    uint8_t newly_arrived;
    uint8_t moved_away;
    uint8_t clothing_style;
    uint8_t accessory;
    uint8_t kept_byte;
    uint16_t present_clothing;
    // Fifteen bytes end at 0x8FE; the pad byte after them puts the code entries at 0x900.
    uint8_t relations[kTownVillagers];
    uint8_t pad_8ff;
    villager_code_entry code_entries[kCodeEntries];
    uint8_t reserved[kVrReservedBytes];
};
static_assert(sizeof(villager_record) == kVillagerRecordLayoutBytes);
static_assert(offsetof(villager_record, id) == kVrId);
static_assert(offsetof(villager_record, memories) == kVrMemories);
static_assert(offsetof(villager_record, home_byte) == kVrHomeByte);
static_assert(offsetof(villager_record, home_block_x) == kVrHomeBlockX);
static_assert(offsetof(villager_record, home_block_z) == kVrHomeBlockZ);
static_assert(offsetof(villager_record, home_unit_x) == kVrHomeUnitX);
static_assert(offsetof(villager_record, home_unit_z) == kVrHomeUnitZ);
static_assert(offsetof(villager_record, catchphrase) == kVrCatchphrase);
static_assert(offsetof(villager_record, errand) == kVrErrand);
static_assert(offsetof(villager_record, player_name) == kVrPlayerName);
static_assert(offsetof(villager_record, origin_town_name) == kVrOriginTownName);
static_assert(offsetof(villager_record, origin_town_id) == kVrOriginTownId);
static_assert(offsetof(villager_record, talk_state) == kVrTalkState);
static_assert(offsetof(villager_record, actor_byte) == kVrActorByte);
static_assert(offsetof(villager_record, clothing) == kVrClothing);
static_assert(offsetof(villager_record, moving_counter) == kVrMovingCounter);
static_assert(offsetof(villager_record, actor_flag) == kVrActorFlag);
static_assert(offsetof(villager_record, newly_arrived) == kVrNewlyArrived);
static_assert(offsetof(villager_record, moved_away) == kVrMovedAway);
static_assert(offsetof(villager_record, clothing_style) == kVrClothingStyle);
static_assert(offsetof(villager_record, accessory) == kVrAccessory);
static_assert(offsetof(villager_record, kept_byte) == kVrKeptByte);
static_assert(offsetof(villager_record, present_clothing) == kVrPresentClothing);
static_assert(offsetof(villager_record, relations) == kVrRelations);
static_assert(offsetof(villager_record, code_entries) == kVrCodeEntries);
static_assert(offsetof(villager_record, reserved) == kVrReserved);
static_assert(kVillagerRecordLayoutBytes == hmts::save::kVillagerRecordSize);
// Checks the offset constants against each other without the struct, so a changed memory count or
// size fails here too.
static_assert(kVrMemories + kVillagerMemories * kPlayerMemoryBytes == kVrHomeByte);
