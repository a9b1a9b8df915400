// The game's one record of saved and runtime world state. Its first 0x26000 bytes are the save
// area, the image the save layer reads and writes (native values at the stored offsets); the
// runtime part after it lives only while the program runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "console/mtx/mtx.h"
#include "port/save/save_records.h"

struct GameState;

struct PackedDate {
    uint16_t year;
    uint8_t month;
    uint8_t day;
};
static_assert(sizeof(PackedDate) == 4);

inline constexpr uint32_t kGameCodeQHWE = 0x51485745u; // "QHWE" as a big-endian number

struct CommonHeader {
    uint32_t save_word;
    uint32_t game_code;
    uint16_t town_id;
    RtcDateTime save_time;
    uint16_t flag;
    uint32_t scene;
    uint8_t event_code[2];
    uint16_t save_word2;
    uint8_t spare[4];
};
static_assert(sizeof(CommonHeader) == 0x20);

inline constexpr uint32_t kPlayerRecordBytes = 0x2440;
inline constexpr uint32_t kHouseRecordBytes = 0x26B0;
inline constexpr uint32_t kVillagerRecordBytes = 0x988;
inline constexpr uint32_t kSaveAreaBytes = 0x26000;
// The spawn sets' saved calendar bytes in spawn_markers: the fish set's pending half-month period
// and its lead (0-5 days), the insect set's pending month index and its lead.
inline constexpr int kFishPeriodMarker = 0;
inline constexpr int kFishPeriodLead = 1;
inline constexpr int kInsectMonthMarker = 2;
inline constexpr int kInsectMonthLead = 3;

struct TownRecord {
    uint8_t name[8];
    uint8_t present;
    uint8_t spare;
    uint16_t town_id;
};
static_assert(sizeof(TownRecord) == 0x0C);

// The town flag's picture: the design palette number, 1 once a design was put up, and the
// 32 x 32 texture of 4-bit pixels (bytes only: stored as it is).
struct TownFlagDesign {
    uint8_t palette;
    uint8_t design_set;
    uint8_t texture[512];
};
static_assert(sizeof(TownFlagDesign) == 514);

struct SaveArea {
    CommonHeader header;                         // 0x00000
    uint8_t players[4][kPlayerRecordBytes];      // 0x00020
    TownRecord town;                             // 0x09120
    uint8_t notice_board[15][200];               // 0x0912C
    uint8_t spawn_markers[4];                    // 0x09CE4 (fish period, lead; insect month, lead)
    uint8_t houses[4][kHouseRecordBytes];        // 0x09CE8
    uint16_t town_items[30][256];                // 0x137A8
    uint16_t town_blocks[70];                    // 0x173A8
    uint8_t unused_17434[4];                     // 0x17434
    uint8_t villagers[15][kVillagerRecordBytes]; // 0x17438
    uint8_t villager_extra[0x10];                // 0x20330
    uint8_t shop[0x140];                         // 0x20340
    uint8_t turnips[0x18];                       // 0x20480
    uint8_t control_events[0xB8];                // 0x20498
    uint8_t event_manager[0x138];                // 0x20550
    uint16_t native_fruit;                       // 0x20688
    uint8_t house_map;                           // 0x2068A
    uint8_t spare_2068B;                         // 0x2068B
    RtcDateTime last_growth;                     // 0x2068C
    uint8_t post_office[0x83C];                  // 0x20694
    uint16_t lost_and_found[20];                 // 0x20ED0
    uint8_t snowmen[3][4];                       // 0x20EF8
    uint8_t roach_day_flag;                      // 0x20F04 (set once the day's roach startled)
    uint8_t unused_20F05[3];                     // 0x20F05
    uint8_t town_melody[8];                      // 0x20F08
    uint8_t options[4];                          // 0x20F10 (rumble option at 0x20F12)
    PackedDate last_played;                      // 0x20F14
    uint8_t start_byte;                          // 0x20F18 (the station's look, 0-14)
    uint8_t weather;                             // 0x20F19
    uint8_t save_written;                        // 0x20F1A
    uint8_t spare_20F1B;                         // 0x20F1B
    uint16_t unit_flags[30][16];                 // 0x20F1C
    uint8_t start_data[0x40];                    // 0x212DC
    uint8_t morning_items[0x06];                 // 0x2131C
    uint8_t town_dates[0x82];                    // 0x21322
    uint8_t villager_words[0x04];                // 0x213A4
    uint8_t museum[0x48];                        // 0x213A8
    uint8_t event_words[0x10];                   // 0x213F0
    uint8_t designs[8][0x220];                   // 0x21400
    uint8_t unused_22500[0x28];                  // 0x22500
    int64_t clock_offset;                        // 0x22528
    uint8_t unused_22530[0x10];                  // 0x22530
    uint8_t island[0x1900];                      // 0x22540
    uint8_t money_spots[0x28];                   // 0x23E40
    uint8_t fishing[5][0x20];                    // 0x23E68
    uint8_t unused_23F08[0x18];                  // 0x23F08
    uint8_t event_diary[0x240];                  // 0x23F20
    uint8_t pending[0x48];                       // 0x24160
    uint8_t event_manager_words[0x80];           // 0x241A8
    TownFlagDesign town_flag_design;             // 0x24228 (runs past the Save_t, which ends at 0x242A0)
    uint8_t reserved[kSaveAreaBytes - 0x2442A];  // 0x2442A
};

// The town events' runtime records. Set B slot: type, kind, 44 bytes of data. Set C slot: type,
// kind and a 20-byte place record (block z and x, unit z and x, an actor or structure id, flags:
// bit 0 stores the actor's position when it reports).
struct EventSlotB {
    uint8_t type;
    uint8_t kind;
    uint8_t data[44];
};
struct EventPlace {
    uint32_t block_z, block_x, unit_z, unit_x;
    int16_t id;
    uint8_t flags;
    uint8_t spare;
};
static_assert(sizeof(EventPlace) == 20);
struct EventSlotC {
    uint8_t type;
    uint8_t kind;
    uint8_t spare[2];
    EventPlace place;
};
// The scene exit that the event manager leaves for the demo manager when it moves the player into
// an event place: the demo type (13, or 14 for a resumable exit; 0 none), the 20-byte exit record
// (its 17th byte the wipe kind), the event type that led there, the exit state byte and the
// scene-finished byte that the event's control (the morning event's) sets to 1 at its end, when
// a resumable exit may leave.
struct EventSceneExit {
    int32_t demo_type;
    uint8_t exit[20];
    int32_t event_type;
    uint8_t state;
    uint8_t ready;
};
struct EventRuntime {
    uint32_t flag_words[7];
    uint32_t bits[2];
    uint16_t b_used;
    EventSlotB b[5];
    uint16_t c_used;
    EventSlotC c[10];
    EventSceneExit scene_exit;
    // The runtime word that a group-B set clears.
    int32_t b_word;
};

// The player's runtime bytes that other parts of the game read and write directly.
struct PlayerRuntimeBytes {
    uint8_t m_player_exists;
    uint8_t player_event_flag;
    uint8_t player_bee_chase;
    uint8_t player_demo_mode;
    uint8_t player_alt_start;
    uint8_t player_special_state;
    uint8_t player_stung_mark;
    uint8_t new_player_flag;
    uint8_t unsaved_quit_visit_due;
    uint8_t unsaved_quit_reaction;
    uint8_t follow_target_flag;
    int8_t axe_wear; // shared by all players, not saved
    // 1 once the move-in scene has closed: the player's songs and messages follow it.
    uint8_t player_intro_stage;
};

// The runtime part, in its fixed order. Later modules give the opaque areas their fields.
// The clock change a clock window in its pending use leaves for the start-up host to apply: the
// chosen date-time, the moment it was chosen, and whether any field differed from the time the
// window opened with.
struct clock_pending_setting {
    uint8_t pending;
    RtcDateTime chosen;
    RtcDateTime chosen_at;
    uint8_t changed;
};

struct CommonRuntime {
    uint8_t fresh_start;
    uint8_t place_kind;
    uint8_t lighting_kind; // 0-3, from the scene data's kind-8 command
    uint8_t player_no;
    int32_t previous_scene;
    uint8_t scene_clear_block[512]; // holds the service-table pointers
    uint8_t game_clock[64];
    uint8_t* player_record;
    uint8_t* house_record;
    int16_t fade_length;
    int16_t wipe_speed;
    uint8_t next_transition;
    uint8_t spare_a;
    uint16_t extra_actor_selector;
    uint16_t extra_actor_profile;
    uint16_t house_no;
    uint16_t last_field;
    // 1 after a scene change through a door, until the player stands free after coming out.
    uint8_t door_arrival;
    uint8_t runtime_records[0x400];
    int16_t weather_kind;
    int16_t weather_level;
    RtcDateTime weather_decided;
    int32_t start_kind;
    // The menus' runtime bytes: the open buttons locked, the town map owned, and the one-shot
    // request that makes the next submenu clear block the open buttons (set by the title's end).
    uint8_t menu_buttons_locked;
    uint8_t map_owned;
    uint8_t submenu_block_request;
    uint8_t runtime_words[0x200 - 3];
    // The two profiles the next scene's start spawns (246: none): a train director, then the guest
    // or lecture director that the start-up host chose.
    uint16_t pending_extra_actor[2];
    uint8_t main_light_switch; // the scene's main light, switched by light-switch actors
    uint8_t runtime_words2[0x1FF];
    uint8_t startup_byte; // written by the initial state; survives a clear
    uint8_t runtime_words3[0x1FF];
    // The map-select chooser's list cursor and list top, kept across its visits.
    int32_t map_select_kept[2];
    // The event-scene byte and the growth hold value that the play state's init marks.
    uint8_t event_scene;
    uint16_t growth_hold;
    // The play-wide byte flag cleared at play start.
    uint8_t play_flag;
    // Bit 2 refuses the event manager's scene changes.
    uint8_t scene_option;
    EventRuntime events;
    PlayerRuntimeBytes player;
    // The town ball's stored position (all zero: none), read by the rolling objects and insects.
    Vec3f ball_position;
    // The stored ball's kind (0-2), with the position.
    uint8_t ball_kind;
    // What the villager controller's make reads: the runtime mode word (3 gives three characters
    // their other form).
    int32_t runtime_mode;
    // The weather state's snow-cover flag.
    uint8_t snow_cover;
    // The save layer's words: the mirror of the save's random word at +0x1A, the town's and its
    // four players' identities taken at the station for a trip, the mark of a home town that
    // could not be loaded (2, else 0), the title flow's second marker and the title flow's reload
    // word (-1: no town came back).
    uint16_t save_word_mirror;
    uint8_t station_town[12];
    uint8_t station_players[4][20];
    uint8_t damage_mark;
    uint8_t title_marker;
    int32_t reload_word;
    // What the special characters share for the run: their flag byte (bit 0 the curator's
    // greeting, bit 3 the shop's gift given), the secret codes redeemed at the shop, the shop's
    // order byte and the town's house extension counter (0-3).
    uint8_t special_flags;
    uint8_t codes_redeemed;
    uint8_t shop_order_byte;
    uint8_t extension_counter;
    // Allows sub-class-15 items to be marked for sale.
    uint8_t sale_unlock;
    // The event visitors' runtime flags (bit 2: the day-counting visitor has talked).
    uint8_t visitor_flags;
    // The needlework shop clerk's flags (0x40 introduced, 0x80 called out).
    uint32_t needlework_flags;
    // The weather actor's ambience kept across an event scene change.
    int16_t weather_sound_kept;
    // What the start-up hosts and the train companions leave for the scene they send the player
    // to: the after-start flag, the arrival flag, the scene entry kind (1 a town player at home,
    // 3 a new player, 4 from the station), the entry word and the two clock-moved-back flags (the
    // director they start goes into the second pending extra actor). Then the house visitors'
    // shared trigger byte and the shrine's flag byte (1 while its visitor is to come forward).
    uint8_t after_start;
    uint8_t arrival;
    uint8_t scene_entry_kind;
    int16_t entry_word;
    uint8_t clock_moved_back[2];
    uint8_t visitor_trigger;
    uint8_t shrine_flag;
    // The train design's commenter's flag byte (bit 0x04: spoken to during this appearance).
    uint8_t train_flags;
    // The boatman's last first-song pick on each side (town, island).
    uint8_t boat_last_song[2];
    // The travelling sale room's last visitor (identity) and tent-exit value.
    uint8_t tent_visitor[24];
    // 1 while the night collector's visit is pending: the evening performer stays away.
    uint8_t night_visit_pending;
    // The shop work: set on the supervisor's first visit after a load; the count of town villagers
    // who must know a player before the work goes on past the furniture job.
    uint8_t job_visited;
    uint8_t met_threshold;
    // The save attendant's two bytes kept across a save, the arrived-home byte, the card-state
    // byte, how play began (0-8) and the time of the last play-time commit.
    uint8_t save_kept[2];
    uint8_t arrived_home;
    uint8_t card_state;
    uint8_t start_condition;
    RtcDateTime play_time;
    // The pending clock change: made and applied during one start of play, gone at the title.
    clock_pending_setting clock_pending;
};

struct CommonBlock {
    SaveArea save;
    CommonRuntime rt;
};

// Every saved field sits at its stored offset and ends inside the save area, which the save layer
// stores and loads whole.
static_assert(kSaveAreaBytes == hmts::save::kSlotSize);
#define COMMON_AT(field, offset)                                                                                       \
    static_assert(offsetof(SaveArea, field) == (offset), #field);                                                      \
    static_assert(offsetof(SaveArea, field) + sizeof(std::declval<SaveArea&>().field) <= kSaveAreaBytes,               \
                  #field " ends past the save area")
COMMON_AT(header, 0x00000);
COMMON_AT(header.game_code, 0x04);
COMMON_AT(header.town_id, 0x08);
COMMON_AT(header.save_time, 0x0A);
COMMON_AT(header.flag, 0x12);
COMMON_AT(header.scene, 0x14);
COMMON_AT(header.event_code, 0x18);
COMMON_AT(header.save_word2, 0x1A);
COMMON_AT(players, 0x00020);
COMMON_AT(town, 0x09120);
COMMON_AT(notice_board, 0x0912C);
COMMON_AT(spawn_markers, 0x09CE4);
COMMON_AT(houses, 0x09CE8);
COMMON_AT(town_items, 0x137A8);
COMMON_AT(town_blocks, 0x173A8);
COMMON_AT(unused_17434, 0x17434);
COMMON_AT(villagers, 0x17438);
COMMON_AT(villager_extra, 0x20330);
COMMON_AT(shop, 0x20340);
COMMON_AT(turnips, 0x20480);
COMMON_AT(control_events, 0x20498);
COMMON_AT(event_manager, 0x20550);
COMMON_AT(native_fruit, 0x20688);
COMMON_AT(house_map, 0x2068A);
COMMON_AT(last_growth, 0x2068C);
COMMON_AT(post_office, 0x20694);
COMMON_AT(lost_and_found, 0x20ED0);
COMMON_AT(snowmen, 0x20EF8);
COMMON_AT(roach_day_flag, 0x20F04);
COMMON_AT(unused_20F05, 0x20F05);
COMMON_AT(town_melody, 0x20F08);
COMMON_AT(options, 0x20F10);
COMMON_AT(last_played, 0x20F14);
COMMON_AT(start_byte, 0x20F18);
COMMON_AT(weather, 0x20F19);
COMMON_AT(save_written, 0x20F1A);
COMMON_AT(unit_flags, 0x20F1C);
COMMON_AT(start_data, 0x212DC);
COMMON_AT(morning_items, 0x2131C);
COMMON_AT(town_dates, 0x21322);
COMMON_AT(villager_words, 0x213A4);
COMMON_AT(museum, 0x213A8);
COMMON_AT(event_words, 0x213F0);
COMMON_AT(designs, 0x21400);
COMMON_AT(unused_22500, 0x22500);
COMMON_AT(clock_offset, 0x22528);
COMMON_AT(unused_22530, 0x22530);
COMMON_AT(island, 0x22540);
COMMON_AT(money_spots, 0x23E40);
COMMON_AT(fishing, 0x23E68);
COMMON_AT(unused_23F08, 0x23F08);
COMMON_AT(event_diary, 0x23F20);
COMMON_AT(pending, 0x24160);
COMMON_AT(event_manager_words, 0x241A8);
COMMON_AT(town_flag_design, 0x24228);
COMMON_AT(reserved, 0x2442A);
#undef COMMON_AT
static_assert(sizeof(SaveArea) == kSaveAreaBytes);
static_assert(offsetof(CommonBlock, rt) == kSaveAreaBytes);

extern CommonBlock common_data;

// The train design's record: the saved event record at 0x23F20 as the train characters read it. The
// player who drew the train design (identity), the design and its palette, the byte a clear
// keeps, how often the design's commenter was spoken to, and the record's start date.
struct TrainDesignRecord {
    uint8_t player[20];
    uint8_t unused[12];
    uint8_t design[512];
    uint8_t palette;
    uint8_t kept;
    uint8_t talk_count;
    uint8_t pad;
    RtcDateTime date;
};
static_assert(offsetof(TrainDesignRecord, design) == 0x20 && offsetof(TrainDesignRecord, palette) == 0x220 &&
              offsetof(TrainDesignRecord, talk_count) == 0x222 && offsetof(TrainDesignRecord, date) == 0x224);
static_assert(sizeof(TrainDesignRecord) <= sizeof(SaveArea::event_diary));
inline TrainDesignRecord& train_design_record() {
    return *reinterpret_cast<TrainDesignRecord*>(common_data.save.event_diary);
}

inline constexpr uint8_t kTransitionNone = 0xFF;
inline constexpr uint16_t kNoExtraActor = 246;

void common_block_clear(void);
void common_block_clear_wrap(void);
void common_block_clear_service_pointers(void);
void common_block_header_reset(SaveArea* save);
bool common_block_is_valid(void);
