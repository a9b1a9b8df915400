// The island transfer director: spawns the boatman, links the boat, follows the stage that the
// two raise during the trip, plays the boatman's songs and picks his messages, switches the
// world between town and island halfway, keeps the island resident's home record on the side
// it belongs to and plays the boat's sound. Owns the two data images sent to a linked
// hand-held console.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kIslandTransferProfile = 201;
inline constexpr int32_t kIslandTransferDirectorKind = 4;
inline constexpr uint16_t kBoatNameId = 0x584F;
inline constexpr uint16_t kBoatmanNameId = 0xD072;
inline constexpr uint16_t kIslandVisitorNameId = 0xD07B;
// The block kind flag of the island's blocks.
inline constexpr uint32_t kIslandBlockFlag = 0x200000;
// The events' flag bit set by the gift visitor once it has come.
inline constexpr uint8_t kIslandVisitorSpawnedBit = 0x10;

inline constexpr uint32_t kIslandProgramBytes = 86596;
inline constexpr uint32_t kIslandProgramOffset = 3079052;
inline constexpr uint32_t kIslandLoaderBytes = 51260;
inline constexpr uint32_t kIslandLoaderOffset = 3165648;

struct island_transfer_actor;
typedef void (*IslandTransferStep)(island_transfer_actor* d, PlayState* play);

struct island_transfer_actor {
    Actor actor;
    int32_t step;
    IslandTransferStep step_proc;
    // Raised by the boatman and the boat (1 to 7) through their parent pointer.
    int32_t stage;
    float timer;
    Actor* boat;
    Actor* boatman;
    Actor* visitor;
    int32_t on_island;
    // The player's position relative to the boat while it carries the player.
    Vec3f passenger_offset;
    float boat_speed;
    int32_t resident_state;
    uint8_t* loader_image;
    uint8_t* program_image;
    uint8_t row;
    uint8_t pick_b;
    uint8_t song_pick;
    uint8_t song;
    int32_t message;
    float sound_timer;
    int32_t sound_played;
};

extern const ActorProfile island_transfer_profile;

// The calls the director makes outside itself. The program's table calls the music, message,
// world, villager and sound modules; tests install recording ones.
struct IslandTransferCalls {
    void (*bgm_start_kind8)(int16_t fade);
    void (*bgm_stop_kind8)(void);
    void (*bgm_start_kind0)(int32_t song, int16_t fade);
    void (*bgm_start_kind3)(int32_t song, int16_t fade);
    void (*bgm_stop_kind3)(int32_t song, int16_t fade);
    int32_t (*current_message_no)(void);
    void (*set_next_message)(int32_t message);
    // The message window's quiet flag (0x2000), set or cleared.
    void (*message_quiet)(int32_t on);
    void (*set_boat_flag)(int32_t on);
    void (*sound_at)(uint16_t number, const Vec3f* position);
    // The world switch towards the town (to_island 0) or the island (1).
    void (*world_switch)(int32_t to_island);
    // The island resident's home record removed from the island side, its walking slot released
    // (1 when removed), or placed on the town side (1 when placed).
    int32_t (*resident_remove)(void);
    int32_t (*resident_place)(void);
};
const IslandTransferCalls& island_transfer_default_calls(void);
// Null restores the default calls.
void island_transfer_set_calls(const IslandTransferCalls* calls);

// The row of the songs and messages: {0, 1} in the town, {2, 3} on the island, by player form.
int32_t island_transfer_row(int32_t on_island, int32_t player_form);
int32_t island_transfer_first_song(int32_t row, int32_t pick);
int32_t island_transfer_message_a(int32_t row);
int32_t island_transfer_message_b(int32_t row);
int32_t island_transfer_message_c(int32_t row);
int32_t island_transfer_second_song(int32_t pick);

// The asset pass's step: the two images read as plain data from the program image.
void island_transfer_load_assets(void);
uint8_t* island_transfer_program_image(void);
uint8_t* island_transfer_loader_image(void);

// The player's boat flag, set while the boat carries the player: the player library's border hold,
// so the town's blocks keep their borders for the trip.
void player_lib_set_boat_flag(int32_t on);
int32_t player_lib_boat_flag(void);
