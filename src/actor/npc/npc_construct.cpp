// Villager construction, destruction and save, the character records and the binding of a
// villager actor to the records it is made from.
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/ac_npc_room.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/m_shadow.h"
#include "game/play.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// Turns a spawned actor into a villager and writes its state back when it goes. A name id leads to
// a character row, by way of the event or guest slot that stands in for the id where there is one;
// npc_ct fills the actor from that row, then adds either town record or slot data. npc_bind_record
// has to come before npc_ct, since umbrella, clothing and status are read through town_record. The
// save functions return clothing, status hours and, outdoors, the position to the shared records,
// while npc_dt frees the slots. A null destroy pointer marks a refused actor.
constexpr int32_t kSpecialIndexBase = 238;
// Converts between the record's whole hours and status_timer: a stored 3 becomes 10800.0.
constexpr float kFramesPerHour = 3600.0f;

// Only the high byte counts. The low bit that special_villager_setup sets does not make a slot
// active by itself.
bool slot_active(uint16_t use) { return (use >> 8) != 0; }

// For example 0xE005 gives 5 and 0xD003 gives 241. The upper bound is not tested here but in
// npc_character_record.
int32_t own_index(uint16_t id) {
    switch (id >> 12) {
    case 0xE: return id - 0xE000;
    case 0xD: return id - 0xD000 + kSpecialIndexBase;
    default: return -1;
    }
}

// The id a villager's event or special slot shows, else the id itself.
uint16_t shown_id(uint16_t id) {
    if ((id >> 12) != 0xD) return id;
    // The event slot wins over a guest slot, as it does in npc_bind_record. A slot whose
    // villager_id is 0 leads own_index to -1, and npc_ct then refuses the actor.
    if (const int32_t e = npc_event_slot_by_id(id); e >= 0) return npc_runtime().event_slots[e].villager_id;
    if (const int32_t g = npc_guest_slot_by_id(id); g >= 0) return npc_runtime().guests[g].villager_id;
    return id;
}

NpcHomePosition* home_of(npc_actor* npc) {
    if (npc->record_index < kTownVillagers) return &npc_runtime().homes[npc->record_index];
    if (npc->record_index == kNpcExtraRecord) return &npc_runtime().homes[kNpcIslandPosition];
    // Other actors are matched by record pointer, so a special actor bound to a resident's town
    // record shares that resident's home entry.
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc->town_record == npc_town_record(i)) return &npc_runtime().homes[i];
    return nullptr;
}

// A wrong kind or a duplicate: deleted before its destroy or save could run.
void refuse(Actor* actor) {
    m_actor_delete_request(actor);
    // npc_room_villager_ct tests this pointer after npc_ct to learn whether the actor was refused.
    actor->destroy = nullptr;
    actor->save = nullptr;
    // With a null home the entry is looked up through record_index and town_record, so a refused
    // villager still leaves its position and present mark there.
    npc_actor_store_position(actor, nullptr);
}

// Besides a second actor with the same id, this catches a resident who is currently shown by an
// event actor: an active slot with villager_id 0xE012 stops the actor 0xE012. The event actor is
// not stopped by its own slot in that case, because its name id is the 0xD one.
bool duplicate(Actor* actor, PlayState* play) {
    // Actors with neither move nor draw are passed over, so they do not block a new one.
    for (Actor* a = play->actors.lists[actor->part].head; a != nullptr; a = a->next)
        if (a != actor && a->name_id == actor->name_id && (a->move != nullptr || a->draw != nullptr)) return true;
    for (const NpcEventSlot& s : npc_runtime().event_slots)
        if (slot_active(s.use) && s.villager_id == actor->name_id) return true;
    return false;
}

void take_character(npc_actor* npc, const NpcCharacterData& c, PlayState* play) {
    Actor* a = npc_base(npc);
    std::memcpy(npc->textures, c.textures, sizeof npc->textures);
    npc->model_number = c.model_number;
    npc->bank_id = c.bank_id;
    npc->look_limit = c.look_limit;
    npc->part_flag = c.part_flag;
    // The resident's own accessory byte takes precedence over the character's default, which is
    // why town_record must be bound by now.
    npc->umbrella_index = npc->town_record != nullptr ? npc->town_record[kVrAccessory] : c.default_umbrella;
    npc->held_tool_index = c.held_tool;
    npc->held_tool_attach = c.held_tool_attach;
    // -1 means that the character holds no tool. Without the tool service, or when no tool is
    // made, held_tool_actor is not used any further here.
    if (c.held_tool != -1) {
        if (tool_service_table* tools = service_table_pointers().tool) {
            npc->held_tool_actor = tools->make_tool(c.held_tool, 4, a, play, -1, nullptr);
            if (npc->held_tool_actor != nullptr) npc->held_tool_actor->world.pos = a->world.pos;
        }
    }
    // A skeleton with more joints than the villager keeps poses for is not played.
    const Skeleton* skeleton = c.skeleton != nullptr && c.skeleton->joint_count < kNpcJointSlots ? c.skeleton : nullptr;
    // The three animations share one skeleton, but each writes its own joint and morph arrays. The
    // test above is strict, so a skeleton with exactly kNpcJointSlots joints is dropped too and
    // null is passed on.
    for (int32_t i = 0; i < 3; i++)
        keyframe_skeleton_ct(&npc->anime[i], skeleton, nullptr, npc->joints[i], npc->morph[i]);
    npc->shadow_size = c.shadow_size;
    npc->head_limit_x = c.head_limit_x;
    npc->head_limit_y = c.head_limit_y;
    npc->voice[0] = npc->voice[1] = c.voice;
}

void body_setup(npc_actor* npc, PlayState* play) {
    static constexpr ColliderPipeData kPipe = {0x39, 0x10, kColliderPipe, 0x01, 20, 30, 0, 0, 0, 0};
    static constexpr ColliderStatusData kStatus = {0, 20, 30, 0, 50};
    Actor* a = npc_base(npc);
    m_actor_shape_init(a, 0.0f, &shadow_circle, 9.0f, 17.0f);
    a->shape_y_offset = 2.0f;
    collider_pipe_ct(play, &npc->collider);
    collider_pipe_set(play, &npc->collider, a, &kPipe);
    collider_pipe_set_dims(&a->collision, &kStatus);
    // Done after the collider calls, so that nothing they write to the actor's collision data
    // replaces the zero.
    if (event_get_demo_play_no() > 0) a->collision.weight = 0;
}

void town_villager_setup(npc_actor* npc, const NpcCharacterData& c) {
    uint8_t* record = npc->town_record;
    if (record == nullptr) return;
    npc->clothing = u16_at(record + kVrClothing);
    // The style byte is used only with the own design; 255 stands for no design.
    npc->design_index = npc->clothing == kNpcOwnDesign ? record[kVrClothingStyle] : 255;
    // The save functions write saved_clothing back, not clothing, so a change to clothing alone
    // does not outlast the actor.
    npc->saved_clothing = npc->clothing;
    // Replaces the talk_end that npc_ct copied from the constructor record, so this setup has to
    // run after that copy.
    npc->talk_end = npc_neighbours.npc_town_talk_end;
    npc->status_timer = record[kVrActorByte] * kFramesPerHour;
    npc_load_status(npc_base(npc));
    const uint8_t* player = common_data.rt.player_record;
    // Without a player record the index is -1, and npc_friendship then reports 0.
    npc->memory_index =
        player != nullptr ? npc_find_player_memory(player, record + kVrMemories, kVillagerMemories) : -1;
    // npc_save sets the flag byte to 1 for a villager in action 9 on its home unit; such a
    // villager does not start with the umbrella up.
    npc->umbrella_at_once = record[kVrActorFlag] == 0 && common_data.rt.weather_kind == 1;
    npc->voice[0] = npc->voice[1] = c.voice;
}

void special_villager_setup(npc_actor* npc) {
    const uint16_t id = npc_base(npc)->name_id;
    uint16_t shown = 0;
    if (const int32_t e = npc_event_slot_by_id(id); e >= 0) {
        npc->event_slot = &npc_runtime().event_slots[e];
        // Marks the slot as taken by an actor and leaves the high byte, which slot_active tests,
        // as it is.
        npc->event_slot->use |= 1;
        shown = npc->event_slot->villager_id;
    } else if (const int32_t g = npc_guest_slot_by_id(id); g >= 0) {
        npc->special_slot = &npc_runtime().guests[g];
        npc->special_slot->use |= 1;
        shown = npc->special_slot->villager_id;
    }
    // Without a slot, or with an empty one, the villager keeps the id that npc_ct gave it.
    if (shown != 0) npc->villager_id = shown;
    if ((shown >> 12) == 0xE)
        if (const NpcCharacterData* c = npc_character_record(shown)) npc->voice[0] = npc->voice[1] = c->voice;
    npc->umbrella_exempt = 1;
}

// Selector 0 leaves talk_process at kNpcNone, and 1 follows the schedule where it applies.
// Selectors 3, 4 and 5 give processes 4, 5 and 6, while all others, such as 2, give 3.
void first_talk(npc_actor* npc, PlayState* play, int32_t selector) {
    if (selector == 0) return;
    if (selector == 1) {
        NpcScheduleSlot* slot = npc_schedule_slot_of(npc->town_record);
        // The schedule is followed only in the town scene or with snow cover; elsewhere, or
        // without a schedule slot, process 4 is taken.
        if (slot != nullptr && (common_data.rt.snow_cover != 0 || (play != nullptr && play->scene == kTownScene))) {
            npc->walk_slot = slot;
            npc->talk_process = slot->state;
            return;
        }
        npc->talk_process = npc->walk_talk = 4;
        return;
    }
    uint8_t process = 3;
    if (selector >= 3 && selector <= 5) process = static_cast<uint8_t>(selector + 1);
    npc->talk_process = npc->walk_talk = process;
}

// Items the villager may stand on that go when it is made there.
bool removed_on_construction(uint16_t item) { return (item >= 17 && item <= 41) || item == 93; }

} // namespace

int32_t npc_character_index(uint16_t name_id) { return own_index(shown_id(name_id)); }

// Returns a pointer into the shared table, not a copy. It is null for an id of another kind, for
// an index past the table's end and while no table is set, and npc_ct refuses the actor on null.
const NpcCharacterData* npc_character_record(uint16_t name_id) {
    const int32_t index = npc_character_index(name_id);
    if (index < 0 || index >= npc_model_data.character_count || npc_model_data.characters == nullptr) return nullptr;
    return &npc_model_data.characters[index];
}

// A name id outside the table leaves the destination as it was.
void npc_get_character_data(NpcCharacterData* out, uint16_t name_id) {
    if (const NpcCharacterData* c = npc_character_record(name_id); c != nullptr && out != nullptr) *out = *c;
}

void npc_load_status(Actor* actor) {
    npc_actor* npc = npc_of(actor);
    if (npc->town_record == nullptr) return;
    npc_walker_status(npc->town_record + kVrId, &npc->status_kind, &npc->status_argument);
}

uint8_t npc_town_status(const npc_actor* npc) {
    return npc->town_record != nullptr ? npc->town_record[kVrTalkState] : 0;
}

// The byte is signed, so a stored 0xFF reads as -1 and the result lies between -128 and 127. A
// missing record or memory counts as 0.
int32_t npc_friendship(const npc_actor* npc) {
    if (npc->town_record == nullptr || npc->memory_index < 0 || npc->memory_index >= kVillagerMemories) return 0;
    return static_cast<int8_t>(npc_memory(npc->town_record, npc->memory_index)[kPmFriendship]);
}

void npc_bind_record(Actor* actor, int32_t record_index) {
    if (actor == nullptr || actor->part != kPartVillagers) return;
    npc_actor* npc = npc_of(actor);
    // Narrowed to a byte, so -1 is kept as 255.
    const auto index = static_cast<uint8_t>(record_index);
    npc->record_index = index;
    // Cleared first, so an actor for which no branch below applies ends up without a record.
    npc->town_record = nullptr;
    if (index == kNpcExtraRecord) {
        npc->town_record = npc_island_record();
    } else if (index < kTownVillagers) {
        npc->town_record = npc_town_record(index);
    } else if (const int32_t g = npc_guest_slot_by_id(actor->name_id);
               g >= 0 && npc_event_slot_by_id(actor->name_id) < 0) {
        // A guest talks from its slot's own record, also when its villager lives elsewhere.
        npc->town_record = npc_runtime().guests[g].record;
    } else if (const uint16_t shown = shown_id(actor->name_id); npc_id_is_villager(shown)) {
        // A special actor that shows a villager is bound by the shown id, not by its own 0xD id.
        npc->town_record = npc_town_record_by_id(shown);
    }
}

// Positions are kept only while place_kind is 0; in other places the call does nothing. A null
// home means that the actor's own entry is looked up.
void npc_actor_store_position(Actor* actor, NpcHomePosition* home) {
    if (actor == nullptr || actor->part != kPartVillagers || common_data.rt.place_kind != 0) return;
    if (home == nullptr) home = home_of(npc_of(actor));
    if (home == nullptr) return;
    home->current[0] = actor->world.pos.x;
    home->current[1] = actor->world.pos.y;
    home->current[2] = actor->world.pos.z;
    home->present = 1;
}

// Returns 1 when construction may go on. On 0 the deletion is already requested and destroy and
// save are cleared.
int32_t npc_ct_begin(Actor* actor, PlayState* play) {
    if (!duplicate(actor, play)) return 1;
    refuse(actor);
    return 0;
}

void npc_ct(Actor* actor, PlayState* play, const npc_ct_record* record) {
    npc_actor* npc = npc_of(actor);
    const int32_t kind = npc_id_kind(actor->name_id);
    // A wrong kind, or an id whose record lies outside the character table, is refused.
    const NpcCharacterData* c = npc_character_record(actor->name_id);
    // Tested before anything is set up, so a refused actor has no tool or collider yet and its
    // field item is untouched.
    if ((kind != 0xD && kind != 0xE) || c == nullptr) {
        refuse(actor);
        return;
    }
    take_character(npc, *c, play);
    body_setup(npc, play);
    npc->record_move = record->move;
    npc->record_draw = record->draw;
    npc->talk_request = record->talk_request;
    npc->talk_start = record->talk_start;
    npc->talk_end = record->talk_end;
    npc->animation = kNpcNoAnimation;
    npc->carry_index = 0;
    npc->eye.state = npc->mouth.state = 0;
    npc->ground_check_radius = 18.0f;
    npc->ground_check_mode = 3;
    npc->action_kind = kNpcNone;
    npc->action_state = kNpcNone;
    npc->hand_over_kind = 7;
    npc->talk_process = kNpcNone;
    // A negative number means that no message is waiting; villager_initiated tests for this.
    npc->message_no = -1;
    npc->message_wait = 1;
    npc->talk_camera = 1;
    npc->conversation_kind = 8;
    npc->chat_topic = kNpcNone;
    npc->walk_radius = 280.0f;
    // The centre of the actor's block in world units: block 2 gives 2.5 * 640 = 1600.
    npc->home_x = (static_cast<float>(actor->block_x) + 0.5f) * 640.0f;
    npc->home_z = (static_cast<float>(actor->block_z) + 0.5f) * 640.0f;
    npc->head_speed_x = 0x0200;
    npc->head_speed_y = 0x0400;
    npc->speed_factor = 1.0f;
    npc->play_speed = 0.5f;
    npc->override_20 = npc->override_21 = -1;
    npc->status_override = kNpcNone;
    npc->memory_index = -1;
    npc->feet[0] = npc->feet[1] = actor->world.pos;
    npc->hidden = npc->requested_hidden = 1;
    actor->hide_a = 1;
    npc->villager_id = actor->name_id;
    // Both setups overwrite defaults given above, such as talk_end or villager_id, so they cannot
    // move ahead of them.
    if (kind == 0xE)
        town_villager_setup(npc, *c);
    else
        special_villager_setup(npc);
    actor->gravity = -1.0f;
    actor->max_fall = -20.0f;
    // This changes the field itself, which is why npc_room_villager_ct keeps the item and puts it
    // back.
    if (uint16_t* item = field_item_ptr_at_pos(&actor->world.pos); item != nullptr && removed_on_construction(*item))
        field_set_item_at_pos(0, &actor->world.pos, 0);
    actor->scale = {c->scale, c->scale, c->scale};
    actor->shadow_on = 1;
    // Runs after talk_process was set to kNpcNone, which would otherwise wipe the process chosen
    // here.
    first_talk(npc, play, record->talk_selector);
}

void npc_dt(Actor* actor, PlayState* play) {
    npc_actor* npc = npc_of(actor);
    npc_tokens_give_up(npc);
    if (effect_service_table* effects = service_table_pointers().effect_service) effects->kill_by_owner(actor->name_id);
    m_actor_delete_request(npc->umbrella_actor);
    m_actor_delete_request(npc->held_tool_actor);
    // The partner's pointer is cleared only if it still leads back here; otherwise it would point
    // to a destroyed actor, or a newer chat would be cut.
    if (npc->chat_partner != nullptr && npc->chat_partner->chat_partner == npc)
        npc->chat_partner->chat_partner = nullptr;
    // An actor that still has its construct pointer skips this teardown.
    if (actor->construct == nullptr) {
        for (SkeletonAnime& anime : npc->anime) keyframe_skeleton_dt(&anime);
        collider_pipe_dt(play, &npc->collider);
    }
    // A default slot is no longer active, so duplicate stops holding back the resident it showed.
    if (npc->event_slot != nullptr) *npc->event_slot = NpcEventSlot{};
    // The index comes from pointer subtraction, so special_slot must point into the runtime's
    // guests array.
    if (npc->special_slot != nullptr)
        npc_guest_slot_clear(static_cast<int32_t>(npc->special_slot - npc_runtime().guests));
}

void npc_save(Actor* actor, PlayState*) {
    if (event_get_demo_play_no() > 0) return;
    npc_actor* npc = npc_of(actor);
    if (uint8_t* record = npc->town_record; record != nullptr && npc_id_kind(actor->name_id) == 0xE) {
        int32_t ux, uz, bx, bz;
        // Block and unit must both match the home for the flag to be set; otherwise the old value
        // stays.
        if (npc->action_kind == 9 && field_pos_to_block_and_unit(&bx, &bz, &ux, &uz, &actor->world.pos) &&
            bx == record[kVrHomeBlockX] && bz == record[kVrHomeBlockZ] && ux == record[kVrHomeUnitX] &&
            uz == record[kVrHomeUnitZ])
            record[kVrActorFlag] = 1;
        npc_clothing_release(npc);
        set_u16(record + kVrClothing, npc->saved_clothing);
        record[kVrClothingStyle] = npc->design_index;
        if (npc->status_timer <= 0.0f) {
            record[kVrTalkState] = record[kVrActorByte] = 0;
        } else {
            switch (record[kVrTalkState]) {
            // Kind 5 also removes the field item under the villager, then is cleared like 4, 7 and
            // 8.
            case 5: field_set_item_at_pos(0, &actor->world.pos, 0); [[fallthrough]];
            case 4:
            case 7:
            case 8: record[kVrTalkState] = record[kVrActorByte] = 0; break;
            // Begun hours are cut off: 5400 frames are stored as 1. With less than an hour left
            // the byte becomes 0 while the status stays, and the next construction starts with a
            // timer of 0.
            default: record[kVrActorByte] = static_cast<uint8_t>(npc->status_timer / kFramesPerHour); break;
            }
        }
    } else {
        const uint16_t clothing = npc->event_slot != nullptr     ? npc->event_slot->clothing
                                  : npc->special_slot != nullptr ? npc->special_slot->clothing
                                                                 : 0;
        if (clothing != 0) npc_clothing_release(npc);
    }
    NpcHomePosition* home = home_of(npc);
    // A villager whose walk timer has reached the maximum is moved to its home position first, so
    // that the store below records home and not the place where it stood.
    if (npc->walk_timer >= kNpcWalkTimerMax && home != nullptr && home->villager_id != 0)
        actor->world.pos = {home->home[0], home->home[1], home->home[2]};
    npc_actor_store_position(actor, home);
}

// Indoors: conversations are action 5, there is no gravity, the unit's item stays, and town
// villagers are placed on a random free cell instead of taking their status bytes.
void npc_room_villager_ct(Actor* actor, PlayState* play, const npc_ct_record* record) {
    uint16_t* item = field_item_ptr_at_pos(&actor->world.pos);
    // Read before npc_ct, which may clear the item under the villager. A refusal returns early
    // without restoring, but then nothing was cleared.
    const uint16_t kept = item != nullptr ? *item : 0;
    const float max_fall = actor->max_fall;
    npc_ct(actor, play, record);
    if (actor->destroy == nullptr) return; // refused
    if (item != nullptr) *item = kept;
    npc_actor* npc = npc_of(actor);
    npc->conversation_kind = 5;
    npc->room_target_column = npc->room_target_row = -1;
    actor->gravity = 0.0f;
    actor->max_fall = max_fall;
    if (npc_id_kind(actor->name_id) == 0xE && npc->town_record != nullptr) {
        // Takes back what town_villager_setup has just read for outdoor use.
        npc->umbrella_at_once = 0;
        npc->status_kind = npc->status_argument = 0;
        npc_room_place_random(actor);
    }
}

// Indoors the status kinds 4, 7 and 8 are cleared and any other keeps its whole hours (kind 5
// removes no field item here); nobody is sent home.
void npc_room_villager_save(Actor* actor, PlayState*) {
    if (event_get_demo_play_no() > 0) return;
    npc_actor* npc = npc_of(actor);
    uint8_t* record = npc->town_record;
    // Special villagers and those without a record have nothing to store, so at most their
    // clothing entry is given up.
    if (record == nullptr || npc_id_kind(actor->name_id) != 0xE) {
        const uint16_t clothing = npc->event_slot != nullptr     ? npc->event_slot->clothing
                                  : npc->special_slot != nullptr ? npc->special_slot->clothing
                                                                 : 0;
        if (clothing != 0) npc_clothing_release(npc);
        return;
    }
    npc_clothing_release(npc);
    set_u16(record + kVrClothing, npc->saved_clothing);
    record[kVrClothingStyle] = npc->design_index;
    const uint8_t status = record[kVrTalkState];
    if (npc->status_timer <= 0.0f || status == 4 || status == 7 || status == 8)
        record[kVrTalkState] = record[kVrActorByte] = 0;
    else
        record[kVrActorByte] = static_cast<uint8_t>(npc->status_timer / kFramesPerHour);
    // With the flag at 0, the next outdoor construction under weather kind 1 starts with the
    // umbrella up.
    if (npc->talk_process == 0 && npc->think_process == 4) record[kVrActorFlag] = 0;
}
