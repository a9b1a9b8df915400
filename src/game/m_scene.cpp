/*
 * Builds a scene from its command list, moves the game from one scene to another, and manages the
 * memory banks that objects are loaded into. An accepted change stores the exit in the global
 * pending record; when the next scene's commands run, its player entry is placed from that record.
 * The return from the 8-bit game takes the same path with the remembered position. Banks are
 * reserved one after another in an arena block, the rest is then split into regions, and a reload
 * moves the later slots through them. scene_banks_init must come before any reservation.
 */
#include "game/m_scene.h"

#include "actor/room/room_surfaces.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/module_entry_points.h"
#include "game/m_goods.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_field_make.h"
#include "game/m_lib.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_furniture.h"
#include "game/svc_engine.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "game/two_end_arena.h"
#include "static/gamemath/gamemath.h"

#include <cstdlib>
#include <cstring>

ScenePending scene_pending{};
SceneExit scene_return_record{};
int32_t scene_return_value = 0;
uint8_t scene_draw_mode = 0;
uint8_t scene_guest_clothing_byte = 0;

// The guest bit of the other town's record that the common block points to when it belongs to the
// named town: the game keeps no such record, so it counts its call and gives none (null).
uint8_t* scene49_guest_bit(void) {
    LEAST_FORM_REACHED();
    return nullptr;
}
LEAST_FORM_CALL(14, scene49_guest_bit);

namespace {

// Steps of 0x2000, an eighth of a 16-bit turn; from the half turn on they are written as negatives
// to fit int16_t.
constexpr int16_t kDirectionAngles[8] = {0, 0x2000, 0x4000, 0x6000, -0x8000, -0x6000, -0x4000, -0x2000};

uintptr_t align_up(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }
uint8_t* aligned(uint8_t* p, uintptr_t a) {
    return reinterpret_cast<uint8_t*>(align_up(reinterpret_cast<uintptr_t>(p), a));
}

void command_player(PlayState* play, SceneCommand* c) {
    auto* entry = static_cast<SceneActorEntry*>(c->ptr);
    play->placement.player = entry;
    if (entry != nullptr) {
        // A pending change overrides the place written in the scene's own entry; without one the
        // entry keeps its position, yet the argument is taken from the record in either case.
        if (scene_pending.scene_plus_1 != 0) {
            entry->x = scene_pending.record.x;
            entry->y = scene_pending.record.y;
            entry->z = scene_pending.record.z;
            entry->angle_y = kDirectionAngles[scene_pending.record.direction & 7];
        }
        entry->argument = scene_pending.record.argument;
    }
    scene_player_setup(play);
    submenu_scene_setup(play);
}

void command_field(PlayState*, SceneCommand* c) {
    field_set_slot_config(c->extra, static_cast<uint16_t>(c->word >> 16));
    scene_set_extra_actor(c);
    scene_draw_mode = static_cast<uint8_t>(c->word & 0xFF);
    common_data.rt.fresh_start = 0;
    scene_runtime_flags[0] = scene_runtime_flags[1] = 1;
}

void command_room_banks(PlayState* play, SceneCommand*) {
    for (int i = 0; i < 2; i++) scene_bank_reserve(&play->bank_list, 18, 8224);
    for (int i = 0; i < 2; i++) scene_bank_reserve(&play->bank_list, 19, 4128);
}

// Lists are kept by pointer, not copied, so the command data must stay in memory as long as the
// play state uses it. Kinds without a case do nothing.
void run_command(PlayState* play, SceneCommand* c) {
    switch (c->kind) {
    case 0: command_player(play, c); break;
    case 1:
        play->placement.control_count = c->count;
        play->placement.control_profiles = static_cast<const int16_t*>(c->ptr);
        break;
    case 2:
        play->placement.entry_count = c->count;
        play->placement.entries = static_cast<const SceneActorEntry*>(c->ptr);
        break;
    case 3:
        play->placement.further_count = c->count;
        play->further_list = c->ptr;
        break;
    case 4:
        play->door_count = c->count;
        play->doors = static_cast<const SceneExit*>(c->ptr);
        break;
    case 5: command_field(play, c); break;
    case 6:
    case 7: command_room_banks(play, c); break;
    case 8: common_data.rt.lighting_kind = c->count; break;
    default: break;
    }
}

uint16_t record_id(const uint8_t* record) {
    uint16_t id;
    std::memcpy(&id, record, 2);
    return id;
}

// Scenes 27 and 34: a villager who remembers this town, else any villager; none when all 15
// records are empty (a draw among empty records would never end).
void villager_guest(int32_t scene, uint16_t guest) {
    int32_t cand[15], n = 0, present[15], np = 0;
    for (int32_t i = 0; i < 15; i++) {
        const uint8_t* v = common_data.save.villagers[i];
        if (npc_record_is_empty(v)) continue;
        present[np++] = i;
        if (npc_remembers_town(v)) cand[n++] = i;
    }
    int32_t slot;
    // Draw among those who remember the town if there are any; else redraw over all 15 slots until
    // a filled one comes up. The np test before the loop guarantees that there is one to find.
    if (n > 0) {
        slot = cand[random_below(n)];
    } else {
        if (np == 0) return;
        do {
            slot = random_below(15);
        } while (npc_record_is_empty(common_data.save.villagers[slot]));
    }
    // Scene 27 keeps its guest from moving out while the scene lasts.
    if (scene == 27) npc_runtime().leave_excluded_slot = static_cast<uint8_t>(slot);
    const uint8_t* v = common_data.save.villagers[slot];
    npc_guest_register(guest, record_id(v), npc_record_clothing(v));
    (void)present;
}

void island_guest() {
    uint8_t* bit = scene49_guest_bit();
    // A clear bit gives even odds of a guest in a picked item, and the bit is then set; a set bit
    // leads to the plain guest below and is cleared. With no bit the guest is registered with item
    // 0 and no draw is made.
    if (bit != nullptr && !*bit && random_float01() < 0.5f) {
        *bit = 1;
        const uint16_t item = shop_pick_item(2, 8);
        scene_guest_clothing_byte = item >= 0x2400 && item <= 0x24FE ? static_cast<uint8_t>(item) : 0;
        npc_guest_register(0xD076, 0xD004, item);
        return;
    }
    if (bit != nullptr) *bit = 0;
    npc_guest_register(0xD076, 0xD004, 0);
}

void bank_copy(SceneBankSlot* slot) {
    if (slot->destination != nullptr && slot->size != 0)
        engine_services().QC_QKRAram_copyToMain(slot->source, slot->destination, slot->size);
}

} // namespace

uint8_t scene_runtime_flags[2] = {0, 0};

void scene_set_extra_actor(const SceneCommand* c) {
    static constexpr uint16_t kProfiles[4] = {0, 180, 78, 82};
    common_data.rt.extra_actor_selector = c->count;
    // Count 0 takes the profile from the clock's field layer, 1 to 3 from the table, and larger
    // counts give 0.
    common_data.rt.extra_actor_profile =
        c->count == 0 ? game_clock().field_layer_profile : (c->count < 4 ? kProfiles[c->count] : 0);
}

void scene_player_setup(PlayState* play) {
    player_lib_model_bank_set(play);
    player_lib_clothing_texture_bank(play, 0, 0);
    player_lib_clothing_palette_bank(play, 0, 0);
    player_lib_clothing_texture_bank(play, 1, 2);
    player_lib_clothing_palette_bank(play, 1, 2);
    player_lib_work_bank(play);
    player_lib_scene_setup(play, 1, 0);
    player_lib_scene_setup(play, 2, 1);
}

// Kind 10 ends the list, so one without it would be read past its end. Guests are chosen after the
// commands, and also when the list is null.
void scene_run_data(PlayState* play, SceneCommand* commands) {
    if (commands != nullptr)
        for (SceneCommand* c = commands; c->kind != 10; c++)
            if (c->kind < 10) run_command(play, c);
    const int32_t scene = play->scene;
    if (scene == 27) villager_guest(27, 0xD01F);
    if (scene == 34) villager_guest(34, 0xD06A);
    if (scene == 49) island_guest();
}

// Returns 0 without a player, 2 while a transition is running and 1 when accepted; the first two
// change nothing.
int32_t scene_request_change(PlayState* play, const SceneExit* exit, int32_t with_player) {
    if (play->actors.lists[kPartPlayer].head == nullptr) return 0;
    if (play->transition_state != 0) return 2;
    const uint8_t type = exit->transition == 0 ? 3 : exit->transition;
    play->transition_request = 2;
    play->transition_type = type;
    if (common_data.rt.next_transition == 0xFF) common_data.rt.next_transition = type;
    // Stored plus one so that 0 can mean no pending change and scene 0 stays distinct from it.
    scene_pending.scene_plus_1 = exit->scene + 1;
    scene_pending.record = *exit;
    play->next_scene = exit->scene;
    // The player of the next scene comes out through a door when its entry starts with a door
    // exit, whoever asked for the change (a door table, a building's return exit, a keeper).
    common_data.rt.door_arrival = scene_start_exits_door(exit->argument) ? 1 : 0;
    if (with_player) player_lib_request_service_2(play);
    m_actor_restore_field_items(play);
    play->state.pad_read_mode = 0;
    return 1;
}

int32_t scene_request_door(PlayState* play, int32_t door, int32_t with_player) {
    if (play->doors == nullptr || door < 0 || door >= play->door_count) return 0;
    const int32_t result = scene_request_change(play, &play->doors[door], with_player);
    // Set after the call, because scene_request_change works out the flag from the exit's argument
    // and would overwrite it.
    if (result == 1) common_data.rt.door_arrival = 1;
    return result;
}

int32_t scene_remember_return(PlayState* play, int32_t value) {
    const Actor* player = play->actors.lists[kPartPlayer].head;
    if (player == nullptr) return 0;
    play->transition_request = 3;
    play->transition_type = 3;
    scene_return_record = {};
    scene_return_record.scene = play->scene;
    scene_return_record.x = static_cast<int16_t>(player->world.pos.x);
    scene_return_record.y = static_cast<int16_t>(player->world.pos.y);
    scene_return_record.z = static_cast<int16_t>(player->world.pos.z);
    scene_return_value = value;
    return 1;
}

void tovarin_state_return(GameState* state) {
    // The sound suspended for the 8-bit game runs again.
    sound_restart();
    // command_player reads this record when the scene is built again, which puts the player back
    // at the remembered spot.
    scene_pending.record = scene_return_record;
    scene_pending.scene_plus_1 = scene_return_record.scene + 1;
    state->pad_read_mode = 0;
    game_goto_play(state);
    common_data.save.header.scene = static_cast<uint32_t>(scene_return_record.scene);
}

int32_t scene_ftr_find(const SceneBankList* list, int16_t id) {
    // A negated id also matches: a slot holding -18 while it waits for its data is found under 18.
    for (int32_t i = 0; i < list->count; i++)
        if (list->slots[i].id == id || -list->slots[i].id == id) return i;
    return -1;
}

uint8_t* scene_ftr_add(SceneBankList* list, int16_t id, uint32_t size) {
    if (list->count >= kSceneBankSlots) return nullptr;
    uint8_t* next = aligned(list->current + size, 32);
    if (next >= list->end) return nullptr;
    SceneBankSlot& s = list->slots[list->count];
    s = {};
    s.id = id;
    s.data = s.destination = list->current;
    s.size = size;
    // State 3 keeps the slot out of scene_banks_reload, which would otherwise move, copy or clear
    // it.
    s.state = 3;
    list->count++;
    list->current = next;
    return list->current;
}

// The reservation refuses (writes nothing) when the list is full or the memory end would be
// passed, as scene_ftr_add does.
void scene_bank_reserve(SceneBankList* list, int16_t id, uint32_t size) {
    if (list->count >= kSceneBankSlots - 1) return;
    uint8_t* next = aligned(list->current + size, 16);
    if (next > list->end) return;
    SceneBankSlot& s = list->slots[list->count];
    s.id = id;
    s.data = s.destination = list->current;
    s.size = size;
    list->count++;
    list->current = next;
}

void scene_banks_init(PlayState* play, SceneBankList* list) {
    std::memset(list, 0, sizeof *list);
    list->resident = -1;
    list->keep_below = -1;
    // The 32 spare bytes make up for aligning the start. If the arena has no room, current and end
    // stay null, and reservations of non-zero size are refused.
    auto* base = static_cast<uint8_t*>(two_end_arena_alloc_tail(&play->state.heap, kSceneBankBytes + 32));
    if (base == nullptr) return;
    uint8_t* start = aligned(base, 32);
    list->current = start;
    list->end = start + kSceneBankBytes;
    list->buffer_start[0] = list->buffer_start[1] = start;
    list->buffer_end[0] = list->buffer_end[1] = list->end;
    list->remembered = start;
}

void scene_banks_mark_resident(SceneBankList* list) {
    // scene_banks_reload starts at this index, so it leaves the slots reserved so far alone.
    list->resident = list->count;
    list->remembered = list->current;
}

void scene_bank_load_step(SceneBankSlot* slot) {
    if (slot->state == 1) {
        bank_copy(slot);
        slot->state = 0;
    } else if (slot->state == 2) {
        scene_bank_finish(slot);
    }
}

void scene_bank_clear(SceneBankSlot* slot) {
    slot->id = 0;
    slot->size = 0;
    slot->data = slot->destination = nullptr;
}

void scene_bank_finish(SceneBankSlot* slot) {
    slot->state = 0;
    slot->data = slot->destination;
    // A negative id marks a slot still waiting; making it positive says that the data is in place.
    slot->id = static_cast<int16_t>(std::abs(slot->id));
}

void scene_banks_reload(SceneBankList* list) {
    list->current = list->buffer_start[list->buffer];
    for (int32_t i = list->resident < 0 ? 0 : list->resident; i < kSceneBankSlots; i++) {
        SceneBankSlot& s = list->slots[i];
        if (s.id == 0 || s.state == 3) continue;
        // Waiting or flagged slots are loaded again: those from keep_below on get a new address,
        // earlier ones are copied to the one they have. Slots with neither mark are given up.
        if (s.id < 0 || s.reload) {
            if (i >= list->keep_below) {
                // When the region is full, go over to the other one: buffer ^= 1 turns 0 to 1 and
                // 1 to 0, and current and end must change together.
                if (list->current + align_up(s.size, 32) >= list->end) {
                    list->buffer ^= 1;
                    list->current = list->buffer_start[list->buffer];
                    list->end = list->buffer_end[list->buffer];
                }
                s.destination = list->current;
                s.buffer = static_cast<uint8_t>(list->buffer);
                list->current += align_up(s.size, 32);
            }
            bank_copy(&s);
            scene_bank_finish(&s);
        } else if (i < list->keep_below) {
            // Only the id is cleared below keep_below; the address and size stay, since the reload
            // regions begin after that area.
            s.id = 0;
        } else {
            scene_bank_clear(&s);
        }
    }
    scene_managers_reload();
}

void scene_managers_reload(void) {
    furniture_reload_banks();
    room_surfaces_reload();
    if (npc_service_table* npc = service_table_pointers().npc) npc->sync_for_submenu();
}

void scene_bank_regions_split(PlayState* play) {
    SceneBankList* list = &play->bank_list;
    list->keep_below = list->count;
    list->buffer = 0;
    // With a non-zero place kind both regions are the same whole rest, so a switch starts again at
    // its beginning. Otherwise the rest is halved: 0x1000 bytes at 0x8000 give 0x8000 to 0x8800
    // and 0x8800 to 0x9000.
    if (common_data.rt.place_kind != 0) {
        list->buffer_start[0] = list->buffer_start[1] = list->current;
        list->buffer_end[0] = list->buffer_end[1] = list->end;
        return;
    }
    uint8_t* middle = aligned(list->current + (list->end - list->current) / 2, 32);
    list->buffer_start[0] = list->current;
    list->buffer_end[0] = middle;
    list->buffer_start[1] = middle;
    list->buffer_end[1] = list->end;
    list->end = middle;
}

// Works in place: 0x1234 becomes 0x3412, and a second call restores the values.
void mem_bswap16_array(uint16_t* values, int32_t n) {
    for (int32_t i = 0; i < n; i++) values[i] = static_cast<uint16_t>(values[i] << 8 | values[i] >> 8);
}
