// The four players' records in the save area and the visitor record: identities, pockets,
// wallet, catalogue and awards, remembered towns, new players, the current player, the
// luck-adjusted values, the day counter and the day marks.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kPockets = 15;
inline constexpr int kRememberedTowns = 8;
inline constexpr int kTownEntryBytes = 10;
inline constexpr int kDayMarkMax = 366;
inline constexpr int32_t kWalletMax = 99'999;
inline constexpr uint32_t kPrHouseLookKeptBit = 0x200;

// Offsets within a record.
enum PlayerRecordOffset : uint32_t {
    kPrName = 0x0000,
    kPrTownName = 0x0008,
    kPrPlayerId = 0x0010,
    kPrTownId = 0x0012,
    kPrSex = 0x0014,
    kPrFace = 0x0015,
    kPrMuseum = 0x0018,
    kPrPockets = 0x0068,
    // The lottery tickets of a month that did not fit into the pockets: their month and count
    // (u8 each); the post office mails them at the next catch-up.
    kPrTicketMonth = 0x0086,
    kPrTicketCount = 0x0087,
    kPrPocketConditions = 0x0088,
    kPrWallet = 0x008C,
    kPrCounter = 0x0090,
    kPrLoan = kPrCounter, // the loan on the house (s32)
    kPrErrands = 0x0094,
    kPrLargeErrands = 0x02EC,
    kPrLetterHeading = 0x04A6,
    kPrLetters = 0x04E0,
    kPrSecondClothing = 0x1084,
    kPrSetUp = 0x1086,
    kPrDayCounter = 0x1087,
    kPrClothing = 0x1088, // u16 cloth index (256 + n while design n is worn), u16 item code
    kPrVillagerId = 0x108C,
    kPrTalkStamp = 0x109A, // the RtcDateTime of the last talk that left a mark
    kPrFortune = 0x10A2,   // the mark after it: the fortune state, 0 none, 1-5 told (once a day)
    kPrWord10A4 = 0x10A4,
    kPrBirthMonth = 0x10A6,
    kPrBirthDay = 0x10A7,
    kPrPendingLetter = 0x10DC,
    kPrRememberedVillager = 0x10F8,
    kPrAwards = 0x1102,
    kPrFurnitureCatalog = 0x1108,
    kPrCatalog7 = 0x11B4,
    kPrCatalog6 = 0x11C0,
    kPrCatalog0 = 0x11CC,
    kPrCatalog10 = 0x11D4, // the songs the player owns (bit n for 0x2A00 + n)
    kPrTowns = 0x11DC,
    kPrDesigns = 0x1240, // 8 design records of 544 bytes, the palette number at +16
    kPrDesignOrder = 0x2340,
    kPrExchangeDate = 0x23BE,    // the last exchange step: u16 year, u8 month, u8 day
    kPrExchangeCounter = 0x23C2, // exchange steps taken, 0-13
    kPrWord2348 = 0x2348,        // flags word; bit 0x200: a house colour was bought today (kept look stays)
    kPrLastMarkDay = 0x23E0,
    kPrDayMarks = 0x23E4,
};

// Records and the current player.
uint8_t* player_record(int32_t n);
uint8_t* player_visitor_record(void);
uint8_t* player_current(void);
// A record's talk stamp: an RtcDateTime and the mark byte after it (null for no record).
uint8_t* player_talk_stamp(uint8_t* record);

// Identity (the record's first 20 bytes).
int32_t player_id_equal(const uint8_t* a, const uint8_t* b);
int32_t player_id_equal_bool(const uint8_t* a, const uint8_t* b);
int32_t player_id_town_valid(const uint8_t* id);
void player_id_clear(uint8_t* id);
void player_id_clear_n(uint8_t* ids, int32_t n);
void player_id_copy(uint8_t* dest, const uint8_t* src);
void player_name_copy(uint8_t* dest, const uint8_t* src);
void player_town_copy(uint8_t* dest, const uint8_t* src);
int32_t player_id_is_empty(const uint8_t* id);
int32_t player_name_is_blank(const uint8_t* name);
int32_t player_find_index(const uint8_t* id);
int32_t player_name_of(uint8_t* dest, int32_t n);
void player_record_copy(uint8_t* dest, const uint8_t* src);
void player_villager_memory_clear(uint8_t* field);
int32_t player_museum_flag_0(const uint8_t* record);
int32_t player_museum_flag_2(const uint8_t* record);

// Pockets.
uint16_t player_pocket_item(const uint8_t* record, int32_t slot);
int32_t player_pocket_condition(const uint8_t* record, int32_t slot);
int32_t player_pocket_find(const uint8_t* record, uint16_t item);
int32_t player_pocket_find_cond(const uint8_t* record, uint16_t item, int32_t condition);
int32_t player_pocket_find_class_cond(const uint8_t* record, int32_t cls, int32_t condition, uint16_t except);
int32_t player_pocket_find_kind(const uint8_t* record, int32_t sub_class);
int32_t player_pocket_find_kind_cond(const uint8_t* record, int32_t sub_class, int32_t condition, uint16_t except);
int32_t player_pocket_find_range(const uint8_t* record, uint16_t from, uint16_t to, int32_t condition);
int32_t player_pocket_count(const uint8_t* record, uint16_t item);
int32_t player_pocket_count_cond(const uint8_t* record, uint16_t item, int32_t condition);
int32_t player_pocket_count_class_cond(const uint8_t* record, int32_t cls, int32_t condition, uint16_t except);
int32_t player_pocket_count_kind(const uint8_t* record, int32_t sub_class, int32_t condition);
int32_t player_pocket_count_kind_except(const uint8_t* record, int32_t sub_class, int32_t condition, uint16_t except);
int32_t player_pocket_count_range(const uint8_t* record, uint16_t from, uint16_t to, int32_t condition);
void player_pocket_set(uint8_t* record, int32_t slot, uint16_t item, int32_t condition);
int32_t player_pocket_add(uint8_t* record, uint16_t item, int32_t condition);
uint16_t player_random_gift_item(void);
// The item inside a wrapped present code (0x251C a random gift, 0x251F-0x2522 their tools):
// replaces the code and answers true; false (code kept) for every other item.
bool player_present_open(uint16_t* item);

// Money.
int32_t player_money_item_value(uint16_t item);
int32_t player_wallet_add(int32_t amount);

// Catalogue and awards.
void player_catalog_mark(uint16_t item);
int32_t player_catalog_has(const uint8_t* record, uint16_t item);
void player_award_mark_a(void);
void player_award_mark_b(void);
int32_t player_award_open(uint8_t byte, int32_t k);
int32_t player_award_a_open(void);
int32_t player_award_b_open(void);
int32_t player_award_flag_a(int32_t n);
int32_t player_award_flag_b(int32_t n);

// Remembered towns: lists of n {8-byte name, u16 id} entries, oldest first.
int32_t player_town_find(const uint8_t* list, int32_t n, const uint8_t* town);
int32_t player_town_find_current(const uint8_t* list, int32_t n);
int32_t player_town_find_free(const uint8_t* list, int32_t n);
void player_town_shift(uint8_t* list, int32_t n);
void player_town_move_to_end(uint8_t* list, int32_t n, const uint8_t* town);
void player_town_remember(uint8_t* list, int32_t n);

// Players.
void player_record_init(uint8_t* record);
void player_new(uint8_t* record);
int32_t player_select(int32_t n);
uint16_t player_random_clothing(int32_t sex);
int32_t player_random_face(void);
int32_t player_free_face(void);
void player_randomise_current(void);
void player_clothing_refresh(void);
// The debug display's line of this town's id and the current player's eight remembered towns.
struct gfxprint;
// The town ids of this town and the current player's remembered towns, "****" for an invalid id.
void player_debug_ids_line(char* out, size_t size);
void player_debug_print_ids(gfxprint* printer);
void player_day_counter_step(uint8_t* record);
int32_t player_day_counter_full(const uint8_t* record);
int32_t player_day_counter(const uint8_t* record);
// Bit 9 of the current player's flags word: the house keeps its look byte (the house's daily
// update clears it); 0 without a current player.
int32_t player_house_look_kept(void);
// How the villagers greet the current player: the state is the record's fortune state (1 and 2
// change their liking, 0 without a current player); the group is -1, which no villager kind's
// group equals.
void player_greeting(int32_t* state, int32_t* group);

// Luck-adjusted values from the town's two luck values.
extern int16_t town_luck_a;
extern int16_t town_luck_b;
extern uint8_t player_museum_runtime_flag;
int16_t player_bonus_a(void);
int16_t player_bonus_b(void);

// Day marks of the current player.
int32_t player_day_mark_get(int32_t n);
void player_day_mark_set(int32_t n);
void player_day_marks_new_day(void);

// Letters of the day start. A player's start record (14 bytes: the handled PackedDate, then ten
// gift bytes) is in the save area's start data.
struct PackedDate;
int32_t player_letter_paper(int32_t month, int32_t day);
uint8_t* player_start_record(int32_t n);
void player_send_moved_villager_letter(uint8_t* record);
void player_villager_letter_build(uint8_t* letter, const uint8_t* record, const uint8_t* villager);
void player_birthday_step(void);
int32_t player_special_letter(uint8_t* start, const PackedDate& today);
void player_gift_letter(uint8_t* start, const PackedDate& today);
int32_t player_family_letter_send(int32_t n, uint16_t item, int32_t paper, int32_t number);
void player_family_letter_build(uint8_t* letter, const uint8_t* record, uint16_t item, int32_t paper, int32_t number);
