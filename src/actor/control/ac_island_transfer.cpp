/*
 * Runs the boat trip between town and island as a machine of 14 steps, with island_transfer_move
 * calling the current step's procedure each frame. Steps advance on three signals: the stage
 * field, which is only read here, frame timers, and the number of the message now showing.
 * Entering a step through set_step does its one-time work, such as starting music, queuing the
 * next message or switching the world. The outside effects of the steps mostly go through the
 * g_calls table, which can be replaced. The trip is over when the boatman or boat leaves its actor
 * list.
 */
#include "actor/control/ac_island_transfer.h"

#include "actor/control/ac_weather.h"
#include "actor/control/island_world_switch.h"
#include "actor/npc/ac_npc_ctrl.h"
#include "assets/asset_read.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_bgm.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_field_near.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_island.h"
#include "game/m_npc_schedule.h"
#include "game/m_player_lib.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int16_t kTransferFade = 360;
constexpr int32_t kVisitorEvent = 68;
constexpr uint32_t kVisitorEventFlag = 16;
constexpr int32_t kVisitorSlotKind = 13;
constexpr uint16_t kBoatSound = 357;
constexpr float kFirstSongFrames = 930.0f;
constexpr float kBoatSoundFrames = 190.0f;

uint8_t g_program_image[kIslandProgramBytes];
uint8_t g_loader_image[kIslandLoaderBytes];
DirectorRecord g_record;

// Indexed by island_transfer_row, with a pick of 0 to 4 added. The four ranges cover 92 to 111
// without overlap, and the second songs follow from 112.
const uint8_t kFirstSongs[4] = {92, 102, 97, 107};
// Bases indexed by row. Five messages follow each base in the first table and ten in the other
// two, so row 0 uses 12433 to 12437, then 12443 to 12452, then 12463 to 12472. The last table has
// the same base for both directions.
const int32_t kMessagesA[4] = {12433, 12643, 12438, 12648};
const int32_t kMessagesB[4] = {12443, 12653, 12453, 12663};
const int32_t kMessagesC[4] = {12463, 12673, 12463, 12673};

// ---- Default calls ---------------------------------------------------------------------------

void start_kind8(int16_t fade) { bgm_start_kind8(fade); }
void stop_kind8(void) { bgm_stop_kind8(); }
void start_kind0(int32_t song, int16_t fade) { bgm_start_kind0(song, fade); }
void start_kind3(int32_t song, int16_t fade) { bgm_start_kind3(song, fade); }
void stop_kind3(int32_t song, int16_t fade) { bgm_stop_kind3(song, fade); }
int32_t message_no(void) { return mMsg_current_message_no(message_window_record()); }
void next_message(int32_t n) { mMsg_set_next_message(message_window_record(), n); }
void message_quiet(int32_t on) {
    message_window* w = message_window_record();
    if (w == nullptr) return;
    // The voice mode is re-read at once, so the sound side follows the flag.
    if (on)
        mMsg_set_voice_quiet(w, 1);
    else
        mMsg_clear_voice_quiet(w, 1);
}
void sound_at(uint16_t number, const Vec3f* position) { sound_source_se_start(number, position); }

void world_switch(int32_t to_island) {
    island_world_switch(to_island, reinterpret_cast<PlayState*>(game_current_state));
}

uint8_t* resident(void) { return npc_island_record(); }

int32_t resident_remove(void) {
    const uint8_t* r = resident();
    // The schedule slot and runtime record are released only once the field block has given up its
    // record; on 0 nothing else is touched and the resident still counts as present.
    if (!field_block_remove_record(npc_record_id(r), r[kVrHomeBlockX], r[kVrHomeBlockZ])) return 0;
    npc_schedule_slot_release(r);
    npc_clear_slots(kNpcIslandPosition, 1);
    return 1;
}

// Only the resident's own position record is filled: the town's villagers keep where they are.
int32_t resident_place(void) {
    uint8_t* r = resident();
    npc_home_position_of(&npc_runtime().homes[kNpcIslandPosition], r);
    if (!field_block_add_record(npc_record_id(r), r[kVrHomeBlockX], r[kVrHomeBlockZ], r[kVrHomeUnitX], r[kVrHomeUnitZ],
                                241, 0))
        return 0;
    npc_set_kind_talker(r);
    return 1;
}

const IslandTransferCalls kDefaultCalls = {&start_kind8,   &stop_kind8,    &start_kind0,
                                           &start_kind3,   &stop_kind3,    &message_no,
                                           &next_message,  &message_quiet, &player_lib_set_boat_flag,
                                           &sound_at,      &world_switch,  &resident_remove,
                                           &resident_place};
// The steps call through this pointer without checking single entries, so a replacement table must
// fill all of those that are used.
const IslandTransferCalls* g_calls = &kDefaultCalls;

// ---- Steps -----------------------------------------------------------------------------------

int32_t npc_make(PlayState* play, uint16_t name_id) {
    npc_service_table* npc = service_table_pointers().npc;
    if (npc == nullptr || npc->make_npc == nullptr) return 0;
    return npc->make_npc(play, name_id, 0xFF, -1, -1, -1, -1, 0, 0);
}

// Alive while the actor is still linked in its list; the pointer itself is never read, as a
// deleted actor's storage may be gone.
bool linked(PlayState* play, const Actor* actor, int32_t part) {
    if (actor == nullptr) return false;
    for (const Actor* a = play->actors.lists[part].head; a != nullptr; a = a->next)
        if (a == actor) return true;
    return false;
}

bool both_alive(island_transfer_actor* d, PlayState* play) {
    // The two belong together: if one is gone the other is asked to go as well. A boat that was
    // never found counts as gone, so the boatman is then deleted too.
    const bool boatman = linked(play, d->boatman, kPartVillagers), boat = linked(play, d->boat, kPartStructures);
    if (!boatman && boat) m_actor_delete_request(d->boat);
    if (!boat && boatman) m_actor_delete_request(d->boatman);
    return boatman && boat;
}

int32_t player_form(void) {
    const uint8_t* p = common_data.rt.player_record;
    return p != nullptr && p[kPrSex] != 0 ? 1 : 0;
}

// Declared ahead because the steps call set_step, while set_step needs kSteps, which holds the
// addresses of the steps.
void set_step(island_transfer_actor* d, int32_t step, PlayState* play);

void step_spawn(island_transfer_actor* d, PlayState* play) {
    // An answer other than 1 leaves step 0 in place, so the spawn is tried again next frame.
    if (npc_make(play, kBoatmanNameId) != 1) return;
    Actor* boatman = m_actor_find_name(&play->actors, kBoatmanNameId, kPartVillagers);
    if (boatman == nullptr) return;
    d->boatman = boatman;
    boatman->parent = &d->actor;
    // Only a boat that was found is linked; without one the next step's check ends the trip.
    d->boat = m_actor_find_name(&play->actors, kBoatNameId, kPartStructures);
    if (d->boat != nullptr) d->boat->parent = &d->actor;
    set_step(d, 1, play);
}

void step_wait_start(island_transfer_actor* d, PlayState* play) {
    // The director goes too when the pair is broken before the trip starts.
    if (!both_alive(d, play)) {
        m_actor_delete_request(&d->actor);
        return;
    }
    if (d->stage == 1) set_step(d, 2, play);
}

void step_board(island_transfer_actor* d, PlayState* play) {
    if (d->stage != 2) return;
    // The flag stays on from here until step 12 sees stage 7; the destructor clears it if the
    // director goes earlier.
    g_calls->set_boat_flag(1);
    set_step(d, 3, play);
}

void step_cast_off(island_transfer_actor* d, PlayState* play) {
    if (d->stage == 3) set_step(d, 4, play);
}

void step_pause(island_transfer_actor* d, PlayState* play) {
    // The entry of step 4 sets the timer to 0, so the first call already passes on to step 5.
    d->timer -= math_frame_factor();
    if (d->timer <= 0.0f) set_step(d, 5, play);
}

void step_first_song(island_transfer_actor* d, PlayState* play) {
    d->timer -= math_frame_factor();
    if (d->timer <= 0.0f) set_step(d, 6, play);
}

void step_wait_a(island_transfer_actor* d, PlayState* play) {
    // Waits for the window to reach the message picked in step 5, so the trip keeps pace with the
    // reader and not with a clock.
    if (g_calls->current_message_no() == d->message) set_step(d, 7, play);
}

void step_wait_b(island_transfer_actor* d, PlayState* play) {
    if (g_calls->current_message_no() == d->message) set_step(d, 8, play);
}

// on_island tells where the trip began: leaving the island removes the resident, heading there
// places it. resident_state changes only when the call succeeds, and it keeps the resident from
// being placed or removed twice.
void resident_update(island_transfer_actor* d) {
    if (d->on_island) {
        if (d->resident_state == 1 && g_calls->resident_remove()) d->resident_state = 0;
    } else if (d->resident_state == 0 && g_calls->resident_place()) {
        d->resident_state = 1;
    }
}

void step_wait_c(island_transfer_actor* d, PlayState* play) {
    if (g_calls->current_message_no() != d->message) return;
    set_step(d, 9, play);
    // Runs after the world switch made on entering step 7, at the point where the third message is
    // showing.
    resident_update(d);
}

void step_sail(island_transfer_actor* d, PlayState* play) {
    if (d->stage == 4) set_step(d, 10, play);
}

void step_sound(island_transfer_actor* d, PlayState* play) {
    // Counts down once and then plays the sound at the boat. If stage 5 arrives before the 190
    // frames are over, the step changes and the sound is not played.
    if (!d->sound_played) {
        d->sound_timer -= math_frame_factor();
        if (d->sound_timer <= 0.0f) {
            if (d->boat != nullptr) g_calls->sound_at(kBoatSound, &d->boat->world.pos);
            d->sound_played = 1;
        }
    }
    if (d->stage == 5) set_step(d, 11, play);
}

void step_moor(island_transfer_actor* d, PlayState* play) {
    if (d->stage == 6) set_step(d, 12, play);
}

void step_land(island_transfer_actor* d, PlayState* play) {
    if (d->stage != 7) return;
    g_calls->set_boat_flag(0);
    set_step(d, 13, play);
}

void step_end(island_transfer_actor* d, PlayState* play) {
    if (!both_alive(d, play)) m_actor_delete_request(&d->actor);
}

// The index is the step number, so this order must agree with the cases in set_step and with the
// range in visitor_check.
const IslandTransferStep kSteps[14] = {&step_spawn,      &step_wait_start, &step_board,  &step_cast_off, &step_pause,
                                       &step_first_song, &step_wait_a,     &step_wait_b, &step_wait_c,   &step_sail,
                                       &step_sound,      &step_moor,       &step_land,   &step_end};

void first_song_entry(island_transfer_actor* d) {
    // The row is fixed here and reused for the later messages, so all of them match the same
    // direction and player form.
    d->row = static_cast<uint8_t>(island_transfer_row(d->on_island, player_form()));
    uint8_t& last = common_data.rt.boat_last_song[d->on_island ? 1 : 0];
    int32_t p;
    // Draws again until the pick differs from the last one in this direction; town and island
    // departures remember theirs separately.
    do {
        p = static_cast<int32_t>(random_float01() * 5.0f);
    } while (p == last);
    last = static_cast<uint8_t>(p);
    g_calls->bgm_start_kind0(island_transfer_first_song(d->row, p), kTransferFade);
    // Song and message share the pick, so they stay paired: row 1 with p = 3 plays song 105 and
    // expects message 12646.
    d->message = kMessagesA[d->row] + p;
    // Both picks run from 0 to 9 and are made now for later: pick_b for the message of step 7,
    // song_pick for the song and message of step 8.
    d->pick_b = static_cast<uint8_t>(random_float01() * 10.0f);
    d->song_pick = static_cast<uint8_t>(random_float01() * 10.0f);
    d->timer = kFirstSongFrames;
}

// The entry work runs inside the call, but the new step's procedure is first called on the next
// move. step is used as an index unchecked, so it must be 0 to 13.
void set_step(island_transfer_actor* d, int32_t step, PlayState* play) {
    d->step = step;
    d->step_proc = kSteps[step];
    switch (step) {
    case 3: g_calls->bgm_start_kind8(kTransferFade); break;
    case 4: d->timer = 0.0f; break;
    case 5: first_song_entry(d); break;
    case 7:
        // The number is stored as well as queued, because step 7 waits until the window shows this
        // same message.
        d->message = kMessagesB[d->row] + d->pick_b;
        g_calls->set_next_message(d->message);
        g_calls->message_quiet(1);
        // on_island is not updated by the switch, so for the rest of the trip it still means the
        // side the boat left from.
        g_calls->world_switch(d->on_island ? 0 : 1);
        break;
    case 8:
        g_calls->message_quiet(0);
        // The song is remembered because the entry of step 11 must stop the same number. The pick
        // also selects the message: 4 gives song 116 and, in row 0, message 12467.
        d->song = static_cast<uint8_t>(island_transfer_second_song(d->song_pick));
        g_calls->bgm_start_kind3(d->song, kTransferFade);
        d->message = kMessagesC[d->row] + d->song_pick;
        g_calls->set_next_message(d->message);
        break;
    case 9: g_calls->message_quiet(1); break;
    case 10:
        d->sound_played = 0;
        d->sound_timer = kBoatSoundFrames;
        break;
    case 11: g_calls->bgm_stop_kind3(d->song, kTransferFade); break;
    case 13:
        g_calls->bgm_stop_kind8();
        // The visitor may have gone already, so it is looked up in the list before the pointer is
        // used.
        if (linked(play, d->visitor, kPartVillagers)) m_actor_delete_request(d->visitor);
        break;
    default: break;
    }
}

void visitor_check(island_transfer_actor* d, PlayState* play) {
    // A visitor can appear only while the trip is under way; entering step 13 removes it, and
    // stopping at 12 keeps it from being made again.
    if (d->step < 2 || d->step > 12) return;
    if (!event_is_flagged(kVisitorEvent, kVisitorEventFlag)) return;
    if ((common_data.rt.visitor_flags & kIslandVisitorSpawnedBit) != 0) return;
    // Only a slot record of the visit with bit 0 set stops it; a missing record does not.
    const uint8_t* slot = event_slot_data(kVisitorEvent, kVisitorSlotKind);
    if (slot != nullptr && (slot[0] & 1) != 0) return;
    // A visitor pointer once set is not cleared here, so a trip makes no second visitor even after
    // the first has left.
    if (common_data.rt.runtime_mode == 1 || d->visitor != nullptr) return;
    if (npc_make(play, kIslandVisitorNameId) == 1)
        d->visitor = m_actor_find_name(&play->actors, kIslandVisitorNameId, kPartVillagers);
}

void island_transfer_ct(Actor* actor, PlayState* play) {
    // Only values other than zero are written to the trip's fields, so stage, boat and visitor
    // rely on the actor's storage arriving zeroed.
    auto* d = reinterpret_cast<island_transfer_actor*>(actor);
    g_record = {actor, kIslandTransferDirectorKind};
    service_table_pointers().director_35 = &g_record;
    d->loader_image = g_loader_image;
    d->program_image = g_program_image;
    // The player's block decides the direction. On the island the resident is already there, so
    // resident_state starts at 1 and the trip will remove it.
    if (field_block_has_all_flags(play->player_block_x, play->player_block_z, kIslandBlockFlag)) {
        d->on_island = 1;
        d->resident_state = 1;
    }
    set_step(d, 0, play);
}

void island_transfer_dt(Actor* actor, PlayState*) {
    // Covers a trip that ends before step 12 could clear the flag, which would otherwise keep the
    // border hold on.
    if (player_lib_boat_flag()) g_calls->set_boat_flag(0);
    ServiceTablePointers& p = service_table_pointers();
    // A record published since by another director, or by a newer one of this kind, is left alone.
    if (p.director_35 == &g_record && g_record.actor == actor) p.director_35 = nullptr;
}

void island_transfer_move(Actor* actor, PlayState* play) {
    auto* d = reinterpret_cast<island_transfer_actor*>(actor);
    // The director takes on the boat's tilt, heading and speed before the step runs.
    if (d->boat != nullptr) {
        actor->shape_angle.x = d->boat->shape_angle.x;
        actor->shape_angle.y = d->boat->shape_angle.y;
        d->boat_speed = d->boat->speed;
    }
    visitor_check(d, play);
    d->step_proc(d, play);
}

void island_transfer_draw(Actor*, PlayState*) {}

} // namespace

const IslandTransferCalls& island_transfer_default_calls(void) { return kDefaultCalls; }
void island_transfer_set_calls(const IslandTransferCalls* calls) {
    // The pointer is kept and the table is not copied, so it has to stay valid while in use; null
    // brings the defaults back.
    g_calls = calls != nullptr ? calls : &kDefaultCalls;
}

int32_t island_transfer_row(int32_t on_island, int32_t player_form) {
    // Leaving the island adds 2 and a nonzero player form adds 1, so the town with form 1 is row 1
    // and the island with form 0 is row 2.
    return (on_island ? 2 : 0) + (player_form != 0 ? 1 : 0);
}
// Masking keeps an odd row inside the four-entry table: row 5 reads entry 1.
int32_t island_transfer_first_song(int32_t row, int32_t pick) { return kFirstSongs[row & 3] + pick; }
int32_t island_transfer_message_a(int32_t row) { return kMessagesA[row & 3]; }
int32_t island_transfer_message_b(int32_t row) { return kMessagesB[row & 3]; }
int32_t island_transfer_message_c(int32_t row) { return kMessagesC[row & 3]; }
int32_t island_transfer_second_song(int32_t pick) { return 112 + pick; }

// Fills the two static buffers that the constructor hands to each actor by address. They belong to
// this code and are not to be freed.
void island_transfer_load_assets(void) {
    asset_read("assets/aBTD_island_prg.bin", g_program_image, kIslandProgramBytes, kIslandProgramOffset,
               ASSET_SOURCE_DOL, ASSET_SWAP_NONE);
    asset_read("assets/aBTD_island_ldr.bin", g_loader_image, kIslandLoaderBytes, kIslandLoaderOffset, ASSET_SOURCE_DOL,
               ASSET_SWAP_NONE);
}
uint8_t* island_transfer_program_image(void) { return g_program_image; }
uint8_t* island_transfer_loader_image(void) { return g_loader_image; }

// The boat trip holds the town's borderless blocks off while it runs.
void player_lib_set_boat_flag(int32_t on) { player_lib_set_border_hold(on != 0 ? 1 : 0); }
// Reads the shared border hold, so a hold that was set by other means also counts as the boat
// flag.
int32_t player_lib_boat_flag(void) { return player_lib_border_mode_hold() != 0 ? 1 : 0; }

const ActorProfile island_transfer_profile = {kIslandTransferProfile,
                                              kPartControllers,
                                              0x20000010,
                                              0,
                                              3,
                                              sizeof(island_transfer_actor),
                                              &island_transfer_ct,
                                              &island_transfer_dt,
                                              &island_transfer_move,
                                              &island_transfer_draw,
                                              nullptr};
