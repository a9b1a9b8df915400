// Scene data: the 16-byte commands a play state runs when it sets up a scene, the guests of
// three scenes, scene changes through exit records and doors (and back from the 8-bit console
// game), and the play state's list of object banks.
#pragma once

#include <cstdint>

struct GameState;
struct PlayState;
struct SceneActorEntry;

// A scene data command: byte 0 the kind (10 ends the list), byte 1 a count or selector, byte 2
// a further byte, a word or pointer at byte 8.
struct SceneCommand {
    uint8_t kind;
    uint8_t count;
    uint8_t extra;
    uint8_t pad[5];
    union {
        uint32_t word;
        void* ptr;
    };
};
static_assert(sizeof(SceneCommand) == 16);

// An exit record: the unit of door tables and scene-change requests. After the scene its door
// data: the facing, the exit kind, the player's start argument and position, the item code of
// the structure whose door the player leaves by (0 none) and the wipe kind.
struct SceneExit {
    int32_t scene;
    uint8_t direction;
    uint8_t exit_kind;
    int16_t argument;
    int16_t x, y, z;
    uint16_t door_name;
    uint8_t transition; // 0 means 3
    uint8_t spare_c[3];
};
static_assert(sizeof(SceneExit) == 20);

// A start argument whose low three bits are 1-3 starts the player with a door exit.
inline bool scene_start_exits_door(int16_t argument) {
    const int32_t form = argument & 7;
    return form >= 1 && form <= 3;
}

// The pending scene change: scene + 1 (0 none) and the record after its scene number.
struct ScenePending {
    int32_t scene_plus_1;
    SceneExit record; // its scene field unused
};

inline constexpr int kSceneBankSlots = 70;
inline constexpr uint32_t kSceneBankBytes = 40960;

struct SceneBankSlot {
    int16_t id; // negative while waiting to load; 0 free
    uint8_t* data;
    uint8_t* destination;
    uint32_t source; // ARAM address
    uint32_t size;
    uint8_t reload;
    uint8_t buffer;
    uint8_t state; // 0 loaded, 1 to copy, 2 waiting for the transfer, 3 reserved
};

struct SceneBankList {
    int32_t count;
    int32_t resident;
    int32_t keep_below;
    uint8_t* current;
    uint8_t* end;
    uint8_t* buffer_start[2];
    uint8_t* buffer_end[2];
    uint8_t* remembered;
    int32_t buffer;
    SceneBankSlot slots[kSceneBankSlots];
};

// The scene-change records of the runtime part: the entrance record (its record is the door data
// of the last scene change, kept after the scene has started), and the exit a building fills
// before the player goes in.
extern ScenePending scene_pending;
inline SceneExit& scene_door_data = scene_pending.record;
extern SceneExit scene_return_record;
extern int32_t scene_return_value;
// The background drawing mode of kind 5 (kind 8 sets the runtime's lighting kind).
extern uint8_t scene_draw_mode;
// Two runtime flags that kind 5 sets and the clothing byte of scene 49's guest (scene 27's guest
// slot goes to the villagers' runtime part: the slot excluded from leaving there).
extern uint8_t scene_runtime_flags[2];
extern uint8_t scene_guest_clothing_byte;

void scene_run_data(PlayState* play, SceneCommand* commands);
int32_t scene_request_change(PlayState* play, const SceneExit* exit, int32_t with_player);
int32_t scene_request_door(PlayState* play, int32_t door, int32_t with_player);
int32_t scene_remember_return(PlayState* play, int32_t value);
void tovarin_state_return(GameState* state);
void scene_set_extra_actor(const SceneCommand* command);
void scene_player_setup(PlayState* play);

int32_t scene_ftr_find(const SceneBankList* list, int16_t id);
uint8_t* scene_ftr_add(SceneBankList* list, int16_t id, uint32_t size);
void scene_bank_reserve(SceneBankList* list, int16_t id, uint32_t size);
void scene_banks_init(PlayState* play, SceneBankList* list);
void scene_banks_mark_resident(SceneBankList* list);
void scene_bank_load_step(SceneBankSlot* slot);
void scene_bank_clear(SceneBankSlot* slot);
void scene_bank_finish(SceneBankSlot* slot);
void scene_banks_reload(SceneBankList* list);
// The managers' reload calls after a menu closes: the furniture's banks, then the villager
// controller's clothing when its table is installed.
void scene_managers_reload(void);
void scene_bank_regions_split(PlayState* play);
void mem_bswap16_array(uint16_t* values, int32_t n);
