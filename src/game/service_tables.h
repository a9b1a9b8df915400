// The service tables that controller and manager actors install in the common block's service-table
// pointers (null while no such actor lives; callers test the pointer before every use).
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct Actor;
struct ActorProfile;
struct insect_service_table;
struct fish_service_table;
struct ActorProfileSlot;
struct SignboardActor;
struct PlayState;
struct Skeleton;
struct npc_ct_record;
struct npc_request_argument;
struct effect_service_table;
struct station_service_table;
struct furniture_service_table;
struct room_item_service_table;
struct field_item_service_table;
struct MorningEventRecord;

// The static character record of a villager model.
struct NpcCharacterData {
    uint16_t model_number;
    int16_t bank_id;
    const Skeleton* skeleton;
    // Body texture, body palette, 8 eye textures, 8 mouth textures.
    const void* textures[18];
    float scale;
    uint8_t part_flag;
    uint8_t look_limit;
    uint8_t default_umbrella;
    uint8_t shadow_size;
    int16_t voice;
    int16_t head_limit_x;
    int16_t head_limit_y;
    int16_t held_tool; // -1 none
    int16_t held_tool_attach;
};
static_assert(sizeof(NpcCharacterData) == 184);

// One entry of the villager controller's bank pools.
struct npc_bank_entry {
    void* buffer;
    uint32_t in_use;
};

// Something worth a look, posted for the next frame: kind (0 none), the object, a position.
struct npc_attention_event {
    uint8_t kind;
    void* object;
    Vec3f position;
};

using NpcActorProc = void (*)(Actor* actor, PlayState* play);

// The villager table: procedures, the controller's pool data and three slots never set, in the
// console's slot order.
struct npc_service_table {
    int32_t (*make_npc)(PlayState* play, uint16_t name_id, int32_t record_index, int32_t argument, int32_t head_value,
                        int32_t block_x, int32_t block_z, int32_t unit_x, int32_t unit_z);
    void (*acquire_bank)(ActorProfileSlot* slot, int32_t unused_a, int32_t unused_b, uint16_t name_id);
    void (*release_bank)(ActorProfileSlot* slot, int32_t kind);
    void* (*alloc_actor_slot)(uint32_t size, const char* path, int32_t line);
    void (*free_actor_slot)(void* storage, Actor* actor);
    void (*get_character_data)(NpcCharacterData* out, uint16_t name_id);
    void (*post_attention)(uint8_t kind, void* object, const Vec3f* position);
    // Pool data.
    void* slots[9];
    uint32_t slot_in_use[9];
    npc_bank_entry bank_a[1];
    npc_bank_entry bank_b[2];
    npc_bank_entry bank_c[3];
    npc_bank_entry bank_d[2];
    npc_attention_event pending_attention;
    npc_attention_event attention;
    // Procedures.
    int32_t (*ct_begin)(Actor* actor, PlayState* play);
    void (*ct)(Actor* actor, PlayState* play, const npc_ct_record* record);
    NpcActorProc dt;
    NpcActorProc save;
    NpcActorProc move;
    NpcActorProc main_move;
    NpcActorProc behaviour_begin;
    NpcActorProc behaviour_end;
    void* empty_a;
    void* empty_b;
    NpcActorProc main_draw;
    void (*sync_for_submenu)();
    void* empty_c;
    int32_t (*set_request)(Actor* actor, uint8_t priority, uint8_t kind, uint8_t sub_kind,
                           const npc_request_argument* argument);
    int32_t (*set_target)(Actor* actor, uint8_t mode, uint8_t priority, void* object, const Vec3f* position);
    int32_t (*apply_demo_orders)(Actor* actor);
    void (*set_animation)(Actor* actor, int32_t animation, int32_t mode);
    void (*start_talk_process)(Actor* actor, PlayState* play, uint8_t process);
    void (*set_walk_target)(Actor* actor, float x, float z);
    int32_t (*think)(Actor* actor, PlayState* play, int32_t process, int32_t mode);
    int32_t (*request_talk)(Actor* actor, int32_t message);
    void (*load_status)(Actor* actor);
};

inline constexpr int kStructureSlots = 32;
inline constexpr uint32_t kStructureSlotBytes = 1024;
inline constexpr uint32_t kStructureBankBytes = 9216;

// One of the structure table's bank buffers and whether it is lent.
struct structure_bank_entry {
    uint8_t* buffer;
    uint32_t in_use;
};

// The structure table: it makes structure actors from their unit items, lends the 32 instance
// slots every class-5 actor lives in and the 32 bank buffers, and gives each structure its
// palette for the season. The actor manager calls the storage procedures with its own arguments
// (size, profile, profile slot, name), which the slots do not need.
struct structure_service_table {
    Actor* (*make_structure)(PlayState* play, uint16_t item, int32_t argument, float x, float z);
    void (*acquire_bank)(ActorProfileSlot* slot);
    void (*release_bank)(ActorProfileSlot* slot, int32_t kind);
    void* (*alloc_actor_slot)(uint32_t size, const ActorProfile* profile, ActorProfileSlot* slot, const char* name);
    void (*free_actor_slot)(void* storage, Actor* actor);
    uint8_t* slots[kStructureSlots];
    uint32_t slot_in_use[kStructureSlots];
    structure_bank_entry banks[kStructureSlots];
    const void* (*model_of)(int16_t index);
};

// The title's end procedure, called by the play state once the title's closing wipe is over.
struct title_end_record {
    void (*title_end)(PlayState* play);
};

// The control actors' tables the villagers call: the villager request control (offer, begin, end
// of its conversation), the item hand-over, tools (make a tool for an owner; set a tool's state),
// first meetings and the weather actor.
struct npc_request_service_table {
    int32_t (*offer)(Actor* villager);
    int32_t (*begin)(Actor* villager);
    int32_t (*end)(Actor* villager);
};
// The item hand-over (one at a time): begin by the giver, swap by the receiver, state by the
// giver; state 0 idle, kind the giver's put-away state (5-8), value 1 the fixed model.
struct handover_service_table {
    Actor* (*begin)(uint16_t item, int32_t kind, int32_t value, Actor* giver);
    Actor* (*swap)(Actor* actor);
    int32_t (*set_state)(Actor* actor, int32_t state);
    uint8_t state;
    uint8_t kind;
    uint16_t item;
    Actor* giver;
    Actor* receiver;
    uint8_t value;
    uint8_t swapped;
    Actor* owner;
};
// Held tools: make a tool of an index (0-67) for a holder (the out value is always -1); set a
// tool's state (its parent only); the bank slot reserved for the player's tools (-1 none).
struct tool_service_table {
    Actor* (*make_tool)(int32_t tool, int32_t state, Actor* holder, PlayState* play, int32_t argument, int32_t* out);
    int32_t (*set_tool_state)(Actor* caller, Actor* tool, int32_t state);
    int32_t bank_slot;
};
// First meetings: whether the current player has met a character (1 also for visitors and
// unknown ids), its marking (the bit, -1 unknown) and its greeting message (-1 unknown); flags
// the met-flag words by player number.
struct first_meeting_service_table {
    int32_t (*seen)(uint16_t name_id);
    int32_t (*mark_seen)(uint16_t name_id);
    int32_t (*message)(uint16_t name_id, int32_t mark);
    uint16_t* flags;
};
struct WeatherParticle;
struct weather_service_table {
    Actor* owner;
    void (*change)(Actor* weather, int16_t kind, int16_t level);
    int32_t (*free_particle)(Actor* weather);
    void (*end_particle)(Actor* weather, int32_t index);
    WeatherParticle* (*start_particle)(int32_t kind, float life, const Vec3f* position, const Vec3f* velocity,
                                       Actor* weather, int32_t index);
    int32_t (*suspend)();
    int32_t (*resume)();
    int32_t (*set)(Actor* weather, int16_t kind, int16_t level);
};
// The event manager's table: its owner and the scene rebuild around the player (non-zero when
// the scene change was started, 0 when refused).
struct event_manager_service_table {
    Actor* owner;
    int32_t (*goto_event_scene)(Actor* manager, int32_t event_type, int32_t code, int32_t landmark_kind);
};
// The shrine's record: the procedure the shrine event control pings (it sets the notified word to
// 1), the notified word and the spirit-present word (1 once the shrine has summoned its spirit).
struct shrine_record {
    void (*notify)();
    uint32_t notified;
    uint32_t spirit_present;
};
struct contest_service_table;

// The shrine event control's table for the two event villagers of the shrine event: a talk's
// start (flag 0 or 1), the next record of the villager's routine, its placement, the player's
// walk to a spot and a turn toward the player.
struct shrine_event_service_table {
    void (*talk_start)(Actor* villager, int32_t flag);
    int32_t (*think_select)(Actor* villager);
    int32_t (*place_villager)(Actor* villager);
    int32_t (*walk_player)(PlayState* play, int32_t index);
    int32_t (*face_player)(Actor* villager);
};

// The shop interior's services: the goods shown at a floor unit (0xFFFF none) and their sale,
// hiding and showing a displayed item, and previews of a wallpaper or carpet on the room.
// (The shopkeepers' goods_at_unit and sell_at_unit are item_at_unit and buy_at_unit; the sale
// answers 1 for stationery, whose unit keeps the item.)
struct shop_goods_service {
    Actor* owner;
    uint16_t (*item_at_unit)(int32_t unit_x, int32_t unit_z);
    int32_t (*buy_at_unit)(int32_t unit_x, int32_t unit_z);
};
using shop_goods_service_table = shop_goods_service;
// (The shopkeepers' hide, show, set_wallpaper and set_carpet are hide_at_unit, show_at_unit,
// set_wall_item and set_floor_item.)
struct shop_display_service {
    Actor* owner;
    void (*reload)();
    void (*hide_at_unit)(int32_t unit_x, int32_t unit_z);
    void (*show_at_unit)(int32_t unit_x, int32_t unit_z);
};
using shop_display_service_table = shop_display_service;
struct shop_umbrella_service {
    Actor* owner;
    void (*reload)();
    void (*mark_sold)(int32_t unit_x, int32_t unit_z);
};
using shop_umbrella_service_table = shop_umbrella_service;
struct shop_room_service {
    Actor* owner;
    int32_t (*set_wall_item)(uint16_t item);
    int32_t (*set_floor_item)(uint16_t item);
    void (*reload)();
    int32_t (*restore)();
};
using shop_room_service_table = shop_room_service;

// The house rooms' surfaces: the player house's wallpaper and carpet requests (each recorded and
// applied once the menu has closed), its reload and reset, and the villager house's reload.
struct home_room_service_table {
    Actor* owner;
    uint16_t (*request_wall_item)(uint16_t item);
    uint16_t (*request_floor_item)(uint16_t item);
    void (*reload)();
    uint16_t (*reset_to_default)();
    uint16_t (*request_wall_design)(int32_t number, int32_t variant);
    uint16_t (*request_floor_design)(int32_t number, int32_t variant);
};
struct room_service_table {
    Actor* owner;
    void (*reload)();
};

// The fishing tournament's stand: a fish's message, the rival's daily try at the record, the
// record's holder and size into the message's insert words, and a catch size of a fish kind (0-2).
struct fishing_contest_table {
    int32_t (*fish_message)(uint16_t item);
    void (*record_update)();
    void (*set_message_args)();
    int32_t (*size_roll)(int32_t kind);
};
// The tailor's displays: four queued requests, each filled by its procedure and run by the
// displays' next move outside the menus (show a design on a clothes or umbrella display, or swap a
// display's design with one of the player's).
struct mannequin_service_table {
    Actor* owner;
    struct ShowRequest {
        int32_t pending;
        int32_t (*procedure)(int32_t display, const uint8_t* design);
        int32_t display;
        const uint8_t* design;
    };
    struct SwapRequest {
        int32_t pending;
        int32_t (*procedure)(int32_t display, int32_t design);
        int32_t display;
        int32_t design;
    };
    ShowRequest show_clothes;
    SwapRequest swap_clothes;
    ShowRequest show_umbrella;
    SwapRequest swap_umbrella;
};
// The tailor's sewing machine: the machine and the cloth feed stopped and started.
struct sewing_service_table {
    Actor* owner;
    void (*stop_machine)(sewing_service_table* table);
    void (*start_machine)(sewing_service_table* table);
    void (*stop_cloth)(sewing_service_table* table);
    void (*start_cloth)(sewing_service_table* table);
};
using sewing_machine_service_table = sewing_service_table;

// The shop's lottery drum: a turn that drops a ball of the host's colour (0-3), and the ball
// cleared from the tray.
struct lottery_service_table {
    Actor* owner;
    int32_t (*spin)(int32_t colour);
    void (*clear_ball)();
};

struct mikanbox_service_table;
struct room_sale_service_table;
struct festival_table_item_record;
struct countdown_signal_record;

// A director actor's record: set by its constructor, cleared by its destructor.
struct DirectorRecord {
    Actor* actor;
    int32_t kind;
};

// The pointers at the start of the runtime block that the scene set-up clears.
struct ServiceTablePointers {
    npc_service_table* npc;
    structure_service_table* structure;
    // The director records of kinds 1 and 2 and of kinds 3 to 5.
    DirectorRecord* director_12;
    DirectorRecord* director_35;
    // The effect controller's table (the effect controller actor publishes it).
    effect_service_table* effect_service;
    // The room furniture manager's table.
    furniture_service_table* furniture_service;
    // The creature managers' tables.
    insect_service_table* insect;
    fish_service_table* fish;
    // The title logo's end record (the title logo actor publishes it).
    title_end_record* title_end_service;
    npc_request_service_table* npc_request;
    handover_service_table* handover;
    tool_service_table* tool;
    first_meeting_service_table* first_meeting;
    weather_service_table* weather_service;
    event_manager_service_table* event_manager_service;
    // The shrine event control's and the contest control's tables.
    shrine_event_service_table* shrine_event;
    contest_service_table* contest;
    // The shrine's record (the shrine structure publishes it).
    shrine_record* shrine_service;
    // The morning event control's record: its phase 0-5 and its scene-request flag.
    MorningEventRecord* morning_event;
    // The active field item layer's table.
    field_item_service_table* field_item_service;
    // The shop interior's goods, display and room services.
    shop_goods_service* shop_goods;
    shop_display_service* shop_display;
    shop_room_service* shop_room;
    // The fishing tournament stand's table.
    fishing_contest_table* fishing_contest;
    // The tree effect actor's request (action, tree code, the tree's position).
    void (*tree_effect_request)(PlayState* play, uint16_t action, int16_t code, const Vec3f* position);
    shop_umbrella_service* shop_umbrella;
    // The house room surfaces of the player house and of a villager's house.
    home_room_service_table* home_room_service;
    room_service_table* room_service;
    // The tailor's displays and sewing machine.
    mannequin_service_table* mannequin_service;
    sewing_service_table* sewing_service;
    lottery_service_table* lottery_service;
    // The station's talk-process table (the station publishes it while it stands).
    station_service_table* station_service;
    // The orange crate's show procedures (the crate publishes them).
    mikanbox_service_table* mikanbox_service;
    // The travelling sale room's goods on display (the room sale-item actor publishes them).
    room_sale_service_table* room_sale_service;
    // The count-down celebration board's signal (the board publishes it).
    countdown_signal_record* countdown_service;
    // The signboard manager while it exists.
    SignboardActor* signboard_service;
    // The kind-2 festival table's item record while it stands.
    festival_table_item_record* festival_table_service;
    // The room item models actor's table.
    room_item_service_table* room_item_service;
};
ServiceTablePointers& service_table_pointers(void);
