/*
 * Brings the events of the town into the field and takes them out again: their structures,
 * characters, effects, actors and flags. A handler reads the event's type from its record and
 * picks its constants by that type, from a small table or a switch. The state shared by nearly all
 * of them is the type's keep bit: a start sets it, a later start that finds it set counts as a
 * resume, and the finish clears it. Scene families also ask for a rebuild of the scene, and this
 * has to be accepted before the bit changes. Place procedures then try to make the characters at
 * the places that the start recorded, and report the outcome as a small result code.
 */
#include "actor/control/ac_event_handlers.h"

#include "actor/control/ac_event_place.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_fieldgen.h"
#include "game/m_npc_event.h"
#include "game/m_npc_pop.h"
#include "game/m_time.h"
#include "game/m_player_lib.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "port/core/globals.h"
#include "static/gamemath/gamemath.h"

#include <cstdio>
#include <cstring>

namespace {

int32_t type_of(const event_type_record* r) { return event_record_type(r); }

// A start that needs a landmark cancels the event without it.
bool landmark_check(const EventManagerActor* m, const event_type_record* r, uint32_t kind) {
    // The column and row are asked for only to learn whether the landmark exists; callers get a
    // plain yes or no and look the block up again when they place things.
    int32_t column = 0, row = 0;
    if (event_landmark_block(m, kind, &column, &row)) return true;
    // Running is dropped before cancelled is set, so an event refused here does not end up
    // carrying both flags.
    event_clear_flags(type_of(r), kEvRunning);
    event_set_flags(type_of(r), kEvCancelled);
    return false;
}

// Starts pass code 1 with the landmark's kind, finishes pass code 9 with kind 0. Callers take a
// result of 0 as a refusal.
int32_t goto_scene(EventManagerActor* m, int32_t type, int32_t code, uint32_t kind) {
    return m->service.goto_event_scene(&m->actor, type, code, static_cast<int32_t>(kind));
}

// The scene-rebuild rule: the first start (keep bit clear) rebuilds the scene around the player;
// false when the rebuild is refused.
bool rebuild_on_first_start(EventManagerActor* m, int32_t type, uint32_t kind) {
    // The keep bit is tested first, so a resumed event skips the scene change altogether. Call
    // this before event_keep_start: once that has set the bit, the rebuild would no longer be
    // asked for.
    return event_keep_test(type) || goto_scene(m, type, 1, kind) != 0;
}
// The finish that clears the keep bit rebuilds the scene: 0 when refused, else the keep result.
int32_t rebuild_finish(EventManagerActor* m, int32_t type) {
    if (!event_keep_test(type)) return 2;
    // A refusal leaves before the bit is cleared, so the event still counts as kept and a later
    // finish can try again.
    if (goto_scene(m, type, 9, 0) == 0) return 0;
    event_keep_clear(type);
    return 1;
}

// A structure of a landmark table taken out by its slot's record, or, when the record did not
// come along (a town saved while the event ran), by the table's item in the landmark's block.
int32_t remove_table_structure(EventManagerActor* m, event_type_record* r, int32_t index, uint32_t landmark,
                               int32_t slot) {
    // The table entry supplies the item. Its units are filled in by the lookup but not needed for
    // the removal, which goes by item and block.
    uint16_t item = 0;
    int32_t ux = 0, uz = 0, column = 0, row = 0;
    // If either the table entry or the landmark's block is missing, only the slot's own record is
    // left to remove by.
    if (!event_npc_entry(type_of(r), index, &item, &ux, &uz) || !event_landmark_block(m, landmark, &column, &row))
        return event_remove_structure(r, slot);
    return event_remove_structure_item(r, slot, item, column, row);
}

bool first_word_is(const uint8_t* data, uint16_t value) {
    // Missing data counts as no match, so callers can pass a slot's data without testing it first.
    if (data == nullptr) return false;
    // The word is copied out because a byte pointer need not be aligned for a 16-bit read.
    uint16_t w;
    std::memcpy(&w, data, 2);
    return w == value;
}

// ---- Pool scene ----------------------------------------------------------------------------

struct PoolScene {
    // One row for each type. The structure and character numbers serve both as table index and as
    // slot, and -1 marks an unused structure or effect.
    int32_t type;
    int8_t structures[2];
    int8_t character;
    int16_t effect_made, effect_ended;
    int8_t place; // 0 search, 1 near, 2 exact
};
// For example, type 0x40 places structures 5 and 6 and character 7, has no effect, and places its
// character near the recorded spot. Type 0x25 makes effect 116 but lists 115 as the one to end, so
// its finish has to end 116 separately.
constexpr PoolScene kPoolScenes[] = {
    {0x1D, {6, -1}, 5, -1, -1, 0}, {0x36, {6, -1}, 5, -1, -1, 0},  {0x40, {5, 6}, 7, -1, -1, 1},
    {0x20, {6, -1}, 5, 43, 43, 2}, {0x2B, {-1, -1}, 4, 65, 65, 1}, {0x25, {-1, -1}, 4, 116, 115, 1},
};
// This must stay equal to effect_made in the 0x25 row, since the finish kills the shower by this
// constant.
constexpr int32_t kShootingStarShower = 116;
const PoolScene* pool_scene(int32_t type) {
    for (const PoolScene& p : kPoolScenes)
        if (p.type == type) return &p;
    // Types without a row give null: the start then answers 0, while the finish and the place
    // answer 1.
    return nullptr;
}

// ---- Landmark scene ------------------------------------------------------------------------

void landmark_scene_work(EventManagerActor* m, event_type_record* r) {
    // The clear comes ahead of the placements for every type, including types that have no case
    // below.
    event_clear_landmark(m, 4);
    switch (type_of(r)) {
    case 0x14:
        // Here the slot differs from the table index: entries 5 and 6 go to slots 110 and 111. The
        // finish has to name the same pairs to take them out.
        event_place_from_table(m, r, 5, 4, 110);
        event_place_from_table(m, r, 6, 4, 111);
        event_place_npc_from_table(m, r, 7, 4, 7);
        break;
    case 0x23:
        event_place_from_table(m, r, 5, 4, 5);
        event_place_npc_from_table(m, r, 4, 4, 4);
        event_place_npc_from_table(m, r, 6, 4, 6);
        break;
    case 0x01:
        event_place_from_table(m, r, 6, 4, 6);
        event_spawn_actor(155);
        event_place_npc_from_table(m, r, 5, 4, 5);
        event_place_npc_from_table(m, r, 7, 4, 7);
        break;
    case 0x07:
        event_spawn_actor(236);
        event_place_from_table(m, r, 5, 4, 5);
        event_place_npc_from_table(m, r, 4, 4, 4);
        break;
    case 0x38:
        event_place_npc_from_table(m, r, 5, 4, 5);
        // Entries 6, 7 and 8 each go to the slot with their own number.
        for (int32_t i = 6; i <= 8; i++) event_place_from_table(m, r, i, 4, i);
        break;
    default: break;
    }
}

// Two characters: 2 when either is not applicable now, 1 only when both were made.
int32_t place_pair(EventManagerActor* m, event_type_record* r, int32_t a, int32_t b) {
    // Both placements are tried before either result is looked at, so a first character that
    // cannot be made does not hold back the second.
    const int32_t pa = event_place_npc_exact(m, r, a), pb = event_place_npc_exact(m, r, b);
    // The not-now test comes before the failure test: results -1 and 0 give 2, while 1 and 0 give
    // 0.
    if (pa < 0 || pb < 0) return 2;
    return pa > 0 && pb > 0 ? 1 : 0;
}

// ---- Visitors ------------------------------------------------------------------------------

uint16_t visitor_character(int32_t type) { return type == 0x4F ? 0xD006 : 0xD000; }
// Start and finish both take the flag number from here, so the flag that is cleared is the one
// that was set. The numbers 3 and 4 stay apart from 0 of evh_flag_only and from 1, 2 and 5 of the
// house stalls.
uint32_t visitor_flag(int32_t type) { return type == 0x4F ? 4 : 3; }

// A character of 0 means that nobody stands beside the stall. The flag is the number given to
// event_flag_set and event_flag_clear.
struct HouseStall {
    int32_t type;
    uint16_t structure, character;
    uint32_t flag;
};
constexpr HouseStall kHouseStalls[] = {{0x4B, 0x5826, 0xD001, 2}, {0x4C, 0x5828, 0xD002, 1}, {0x4D, 0x5827, 0, 5}};
const HouseStall& house_stall(int32_t type) {
    for (const HouseStall& h : kHouseStalls)
        if (h.type == type) return h;
    // A type without a row falls back to the last row, so the returned reference is always valid.
    return kHouseStalls[2];
}

void stall_character(EventManagerActor* m, event_type_record* r, const EventPlace* base) {
    const HouseStall& h = house_stall(type_of(r));
    // The base is null when the stall itself found no place, and then there is nothing to stand
    // beside.
    if (h.character == 0 || base == nullptr) return;
    // The character goes to the same x and two units further in z: a stall at unit (5, 7) gives
    // (5, 9).
    event_place_beside(m, r, base, static_cast<int32_t>(base->unit_x), static_cast<int32_t>(base->unit_z) + 2,
                       h.type == 0x4C, h.character, 1);
}

// Start and finish share this choice, so the structure named for removal is the one that was
// placed.
uint16_t house_site_structure(int32_t type) { return type == 0x18 ? 0x5849 : 0x5829; }

uint16_t u16_at(const uint8_t* p) {
    uint16_t v;
    // Records are plain bytes, so words go through memcpy, which needs no alignment and keeps the
    // machine's own byte order.
    std::memcpy(&v, p, 2);
    return v;
}
void put_u16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

} // namespace

// Until the bit is cleared, a first call gives 1 and further calls give 2. Code that has to tell a
// first start from a resume by the bit must test it before calling this.
int32_t event_keep_start(int32_t type) {
    if (event_keep_test(type)) return 2;
    event_keep_set(type);
    return 1;
}

int32_t event_keep_finish(int32_t type) {
    if (!event_keep_test(type)) return 2;
    event_keep_clear(type);
    return 1;
}

int32_t event_withdraw_when_requested(EventManagerActor*, event_type_record* r) {
    return event_is_flagged(type_of(r), kEvWithdraw) ? 1 : 0;
}

int32_t evh_always(EventManagerActor*, event_type_record*) { return 1; }
int32_t evh_noop_start(EventManagerActor*, event_type_record*) { return 1; }

// Moves the same slot that the visitor starts fill, so the character's place procedure follows it
// to the new spot.
int32_t evh_relocate_random(EventManagerActor* m, event_type_record* r) {
    return event_relocate_random(m, r, kSlotMain);
}
int32_t evh_relocate_wander(EventManagerActor* m, event_type_record* r) {
    return event_relocate_wander(m, r, kSlotMain);
}

// ---- evh_pool_scene ------------------------------------------------------------------------

int32_t evh_pool_scene_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    const PoolScene* p = pool_scene(type);
    // The trace comes before the checks below, so it is also printed for a start that is then
    // refused. A missing landmark shows as block (0, 0).
    if (type == 0x20 && pc_verbose) {
        const EventLandmark* pool = event_manager_landmark(m, 0x8000);
        std::printf("[EVENT] firework_start: pool_block_exists=%d keep=%d pool_blk=(%d, %d)\n", m->landmarks[0].exists,
                    event_keep_test(type), pool != nullptr ? pool->column : 0, pool != nullptr ? pool->row : 0);
    }
    // The two refusals differ: a type without a row just gets 0, while a missing landmark also
    // cancels the event.
    if (p == nullptr || !landmark_check(m, r, 0x8000)) return 0;
    // A refused rebuild returns with the keep bit still clear, so the next start is again treated
    // as the first.
    if (!rebuild_on_first_start(m, type, 0x8000)) return 0;
    // The result is fixed here; the placements below run on resumed starts as well and their
    // failures do not change it.
    const int32_t result = event_keep_start(type);
    event_clear_landmark(m, 0x8000);
    // These two types have no structures, so for them the early effect only has to come ahead of
    // the character. Type 0x20 makes its effect last.
    const bool effect_first = type == 0x2B || type == 0x25;
    if (effect_first) make_effect(p->effect_made);
    for (int8_t s : p->structures)
        if (s >= 0) event_place_from_table(m, r, s, 0x8000, s);
    event_place_npc_from_table(m, r, p->character, 0x8000, p->character);
    if (!effect_first && p->effect_made >= 0) make_effect(p->effect_made);
    return result;
}

int32_t evh_pool_scene_finish(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    const PoolScene* p = pool_scene(type);
    if (p == nullptr) return 1;
    // This has to be read before rebuild_finish, which clears the bit on success.
    const bool was_kept = event_keep_test(type) != 0;
    const int32_t result = rebuild_finish(m, type);
    if (result == 0) return 0;
    // When the bit was already clear, the structures are left alone.
    if (was_kept) {
        for (int8_t s : p->structures)
            if (s >= 0) remove_table_structure(m, r, s, 0x8000, s);
    }
    // Types 0x2B and 0x25 end their effect even when the bit was already clear; type 0x20 does so
    // only if it was kept. The other rows hold -1 and are skipped.
    if (p->effect_ended >= 0 && (was_kept || type == 0x2B || type == 0x25)) event_kill_effect(p->effect_ended);
    // The shooting stars' shower lives until it is killed: ending only the stars would leave it
    // sending new ones.
    if (type == 0x25) event_kill_effect(kShootingStarShower);
    return result;
}

int32_t evh_pool_scene_place(EventManagerActor* m, event_type_record* r) {
    const PoolScene* p = pool_scene(type_of(r));
    if (p == nullptr) return 1;
    switch (p->place) {
    // A character that cannot be made now comes back as 2 instead of -1, in all three ways of
    // placing.
    case 0: return event_place_result(event_place_npc_search(m, r, p->character));
    case 1: return event_place_result(event_place_npc_near(m, r, p->character));
    default: return event_place_result(event_place_npc_exact(m, r, p->character));
    }
}

// ---- evh_landmark_scene --------------------------------------------------------------------

int32_t evh_landmark_scene_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    if (!landmark_check(m, r, 4)) return 0;
    if (!rebuild_on_first_start(m, type, 4)) return 0;
    const int32_t result = event_keep_start(type);
    // This runs on a resumed start too, so the landmark is cleared and filled, and its actors
    // spawned, each time the start gets this far.
    landmark_scene_work(m, r);
    return result;
}

int32_t evh_landmark_scene_finish(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    const int32_t result = rebuild_finish(m, type);
    // Only 1 means that this call cleared the bit. After 0 the event is still kept, and after 2
    // nothing was kept, so in both cases the structures stay untouched.
    if (result != 1) return result;
    switch (type) {
    case 0x14:
        // The index picks the table entry and the last number is the slot, in the same pairs as in
        // landmark_scene_work.
        remove_table_structure(m, r, 5, 4, 110);
        remove_table_structure(m, r, 6, 4, 111);
        break;
    case 0x23:
    // Both types put entry 5 in slot 5, so they share one removal.
    case 0x07: remove_table_structure(m, r, 5, 4, 5); break;
    case 0x01: remove_table_structure(m, r, 6, 4, 6); break;
    default: break;
    }
    return result;
}

int32_t evh_landmark_scene_place(EventManagerActor* m, event_type_record* r) {
    switch (type_of(r)) {
    case 0x14: return event_place_result(event_place_npc_exact(m, r, 7));
    case 0x23: return place_pair(m, r, 4, 6);
    case 0x01: return place_pair(m, r, 5, 7);
    case 0x07: {
        const int32_t result = event_place_result(event_place_npc_exact(m, r, 4));
        // Any result but a failure gets here, including 2 for not now. If the slot's first word is
        // 1, the steps for this type in landmark_scene_work are repeated, apart from the
        // character; a null slot skips them.
        if (result != 0 && first_word_is(event_slot_b_data(7, 0), 1)) {
            event_clear_landmark(m, 4);
            event_spawn_actor(236);
            event_place_from_table(m, r, 5, 4, 5);
        }
        return result;
    }
    default: return event_place_result(event_place_npc_exact(m, r, 5));
    }
}

// ---- evh_landmark_group and evh_landmark_hold ---------------------------------------------

int32_t evh_landmark_group_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    if (!landmark_check(m, r, 4)) return 0;
    int32_t result = 2;
    if (!event_keep_test(type)) {
        // The refusal returns before the old group is removed or the bit is set, so nothing has
        // changed by then.
        if (goto_scene(m, type, 1, 4) == 0) return 0;
        // Type 0x0D keeps the group that is already there; the other types remove it before their
        // own is placed.
        if (type != 0x0D) event_remove_group();
        event_keep_set(type);
        result = 1;
    }
    // From here on, first and resumed starts do the same work, so the actors, the cleared landmark
    // and the group are set up in both cases.
    if (type == 0x0F) event_spawn_actor(127);
    if (type == 0x0E) event_spawn_actor(160);
    if (type == 0x0C || type == 0x0D) event_clear_landmark(m, 4);
    event_place_group(m, r);
    return result;
}

int32_t evh_landmark_group_finish(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    if (!event_keep_test(type)) return 2;
    // Only type 0x0E may rebuild at its finish, and only while event_last_group is -1. If
    // evh_landmark_hold_start has stored its type there, the finish just clears the bit.
    if (type == 0x0E && event_last_group == -1) {
        // On a refusal the bit stays set and the group stays in place, so the finish can be
        // repeated.
        if (goto_scene(m, type, 9, 0) == 0) return 0;
        event_remove_group();
    }
    event_keep_clear(type);
    return 1;
}

int32_t evh_landmark_group_place(EventManagerActor* m, event_type_record* r) {
    switch (type_of(r)) {
    case 0x0C: return event_place_result(event_place_npc_exact(m, r, 9));
    // This type needs both characters 4 and 6, so one alone does not count as placed.
    case 0x0D: return place_pair(m, r, 4, 6);
    default: return event_place_result(event_place_npc_exact(m, r, 5));
    }
}

int32_t evh_landmark_hold_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    if (event_keep_test(type)) return 2;
    // There is no landmark check here: a missing landmark does not cancel the event, and only a
    // refused scene change stops the start.
    if (goto_scene(m, type, 1, 4) == 0) return 0;
    event_keep_set(type);
    event_remove_group();
    // Stored after the old group has been removed. The value decides whether
    // evh_landmark_group_finish rebuilds, and the hold's own finish does not reset it.
    event_last_group = type;
    player_lib_set_event_flag(1);
    return 1;
}

int32_t evh_landmark_hold_finish(EventManagerActor*, event_type_record* r) {
    const int32_t type = type_of(r);
    // A second finish leaves the player flag alone, because the clear keep bit ends it here.
    if (!event_keep_test(type)) return 2;
    event_keep_clear(type);
    player_lib_set_event_flag(0);
    return 1;
}

// ---- evh_first_meeting, evh_flag_only, evh_snow --------------------------------------------

int32_t evh_first_meeting_start(EventManagerActor* m, event_type_record* r) {
    if (!landmark_check(m, r, 4)) return 0;
    // The actor is spawned on resumed starts as well, since the keep bit is only looked at
    // afterwards.
    event_spawn_actor(232);
    return event_keep_start(type_of(r));
}
int32_t evh_first_meeting_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }

int32_t evh_flag_only_start(EventManagerActor*, event_type_record* r) {
    event_flag_set(0);
    return event_keep_start(type_of(r));
}
int32_t evh_flag_only_finish(EventManagerActor*, event_type_record* r) {
    event_flag_clear(0);
    // The refresh follows the clear, so whatever it reads finds the flag already gone. The visitor
    // and stall finishes keep the same order.
    event_calendar_refresh();
    return event_keep_finish(type_of(r));
}

int32_t evh_snow_start(EventManagerActor* m, event_type_record* r) {
    static constexpr uint16_t kSnowmen[3] = {0xA008, 0xA00B, 0xA00E};
    // No keep bit is used here. If any of the three codes is already in the field, nothing is
    // placed and the season is not asked for; the result is 1 either way.
    if (!field_has_any_code(kSnowmen, 3) && event_snow_season()) {
        event_place_item(m, r, 0x800D, 100);
        event_place_item(m, r, 0x800E, 101);
    }
    return 1;
}

// ---- evh_visitor ---------------------------------------------------------------------------

int32_t evh_visitor_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    const int32_t result = event_keep_start(type);
    // The visitor is placed on a resumed start too. A failed placement changes neither the result
    // nor the flag set below.
    event_place_random(m, r, visitor_character(type), kSlotMain, 1);
    event_flag_set(visitor_flag(type));
    return result;
}
int32_t evh_visitor_finish(EventManagerActor*, event_type_record* r) {
    const int32_t type = type_of(r);
    event_flag_clear(visitor_flag(type));
    event_calendar_refresh();
    return event_keep_finish(type);
}
int32_t evh_visitor_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_search(m, r, kSlotMain));
}

// ---- evh_house_stall -----------------------------------------------------------------------

int32_t evh_house_stall_start(EventManagerActor* m, event_type_record* r) {
    const HouseStall& h = house_stall(type_of(r));
    const int32_t result = event_keep_start(h.type);
    const EventPlace* stall = event_place_at_house(m, r, h.structure, kSlotMain);
    event_debug_note(kDebugStall, stall);
    // Without a place for the stall there is no character either, but the flag is still set and
    // the event counts as started.
    if (stall != nullptr) stall_character(m, r, stall);
    event_flag_set(h.flag);
    return result;
}
int32_t evh_house_stall_finish(EventManagerActor*, event_type_record* r) {
    const HouseStall& h = house_stall(type_of(r));
    event_flag_clear(h.flag);
    event_calendar_refresh();
    const int32_t result = event_keep_finish(h.type);
    // The removal runs even when the keep bit was already clear. The item is passed along with the
    // slot, and -1 stands in for the column and row because no landmark block belongs to a stall.
    event_remove_structure_item(r, kSlotMain, h.structure, -1, -1);
    return result;
}
int32_t evh_house_stall_place(EventManagerActor* m, event_type_record* r) {
    switch (type_of(r)) {
    // Number 1 is the one stall_character passes for the character; kSlotMain holds the stall
    // itself.
    case 0x4B: return event_place_result(event_place_npc_exact(m, r, 1));
    case 0x4C: return event_place_result(event_place_npc_search(m, r, 1));
    // Type 0x4D has no character to wait for, so it is done at once.
    default: return 1;
    }
}
int32_t evh_house_stall_withdraw(EventManagerActor* m, event_type_record* r) {
    // Type 0x4D may be withdrawn at any time, while the other types wait for the withdraw flag.
    return type_of(r) == 0x4D ? 1 : event_withdraw_when_requested(m, r);
}
int32_t evh_house_stall_after(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    if (!event_is_flagged(type, kEvRelocate)) return 1;
    // The request is used up before the move is tried, so after a failed move has given 0, the
    // next call finds no request and gives 1.
    event_clear_flags(type, kEvRelocate);
    if (!event_relocate_house(m, r, kSlotMain)) return 0;
    // The order matters: the stall moves first, the character's old slot is then released, and the
    // character is placed beside the position read from the stall's slot after the move.
    event_slot_c_release(type, 1);
    stall_character(m, r, event_slot_c_data(type, kSlotMain));
    return 1;
}

// ---- evh_house_site ------------------------------------------------------------------------

int32_t evh_house_site_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    // Type 0x18 is 24 in decimal, the number its slot is looked up by below.
    if (type == 0x18) {
        uint8_t* special = event_slot_data(24, 0);
        // An existing record is used as it is, so a resumed event brings the same villager instead
        // of picking another.
        if (special == nullptr) {
            // A new record names the villager the event brings: one that may move in.
            special = event_slot_open(24, 0);
            // The villager is written only when the pick succeeds; otherwise the record keeps what
            // it held when it was opened.
            uint16_t villager = 0;
            if (special != nullptr && npc_pick_new_villager(&villager)) put_u16(special, villager);
        }
        if (special != nullptr) {
            const uint16_t villager = u16_at(special);
            // Only ids whose top four bits are 0xE are registered: 0xE012 passes, 0 does not. The
            // slot test keeps a resumed start from registering 0xD08F a second time.
            if ((villager >> 12) == 0xE && npc_special_slot_by_id(0xD08F) < 0) npc_special_register(0xD08F, villager);
        }
    }
    const int32_t result = event_keep_start(type);
    event_place_at_house(m, r, house_site_structure(type), kSlotMain);
    return result;
}
int32_t evh_house_site_finish(EventManagerActor*, event_type_record* r) {
    const int32_t result = event_keep_finish(type_of(r));
    event_remove_structure_item(r, kSlotMain, house_site_structure(type_of(r)), -1, -1);
    return result;
}
// There is no character to make, so the placement is done at once.
int32_t evh_house_site_place(EventManagerActor*, event_type_record*) { return 1; }

// ---- Visitors placed by the searches -------------------------------------------------------

int32_t evh_visitor_scene_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    // The landmark is not checked first, so its absence does not cancel this event; only a refused
    // rebuild stops the start.
    if (!rebuild_on_first_start(m, type, 0x8000)) return 0;
    const int32_t result = event_keep_start(type);
    event_place_random(m, r, type == 0x31 ? 0xD025 : 0xD00F, kSlotMain, 1);
    return result;
}
int32_t evh_visitor_scene_finish(EventManagerActor* m, event_type_record* r) { return rebuild_finish(m, type_of(r)); }
int32_t evh_visitor_scene_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_search(m, r, kSlotMain));
}

int32_t evh_column_visitor_start(EventManagerActor* m, event_type_record* r) {
    const int32_t result = event_keep_start(type_of(r));
    event_place_column(m, r, 0xD064, kSlotMain);
    return result;
}
int32_t evh_column_visitor_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_column_visitor_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_exact(m, r, kSlotMain));
}

int32_t evh_fixed_visitor_start(EventManagerActor* m, event_type_record* r) {
    const int32_t result = event_keep_start(type_of(r));
    event_place_fixed(m, r, 3, 1, 7, 7, 0xD05D, kSlotMain);
    return result;
}
int32_t evh_fixed_visitor_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_fixed_visitor_place(EventManagerActor* m, event_type_record* r) {
    const uint8_t code = common_data.rt.events.scene_exit.state;
    // These are the codes that the starts and finishes here pass for a scene change. The answer 3
    // lies outside the 0, 1 and 2 of event_place_result, so the caller can tell this case apart.
    if (code == 1 || code == 9) return 3;
    return event_place_result(event_place_npc_exact(m, r, kSlotMain));
}

int32_t evh_dated_visitor_start(EventManagerActor* m, event_type_record* r) {
    const int32_t result = event_keep_start(type_of(r));
    // The condition is asked at each start. When it fails, the event is still kept and reports the
    // usual result, just without a visitor.
    if (town_dated_condition()) event_place_random(m, r, 0xD007, kSlotMain, 1);
    return result;
}
int32_t evh_dated_visitor_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_dated_visitor_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_search(m, r, kSlotMain));
}

// ---- evh_hunt ------------------------------------------------------------------------------

int32_t evh_hunt_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    const int32_t result = event_keep_start(type);
    const uint8_t* record = event_slot_data(type, 54);
    // Read as signed, the word at offset 2 is negative when its top bit is set, as 0x8000 is. The
    // start then places nobody and gives 2, though the keep bit is already set.
    if (record != nullptr && static_cast<int16_t>(u16_at(record + 2)) < 0) return 2;
    event_debug_note(kDebugHuntGuest, event_place_random(m, r, 0xD06F, kSlotMain, 5));
    uint8_t* hunt = event_slot_b_data(type, 55);
    // The data is reused when it exists, so a resumed event keeps its hunt. If none can be opened,
    // the guest is there without one.
    if (hunt == nullptr) hunt = event_slot_b_open(type, 55);
    if (hunt == nullptr) return result;
    uint16_t flags = u16_at(hunt + 10);
    if (record != nullptr) {
        const RtcDateTime& now = game_clock().now;
        const int32_t p = common_data.rt.player_no;
        // The word at offset 2 holds one bit for each player number: player 2 is tested by mask
        // 0x0004. The range test keeps the shift within the word.
        const bool bit = p >= 0 && p < 16 && ((u16_at(record + 2) >> p) & 1) != 0;
        // The mark is added only if the record's year, month and day are those of the current
        // date, so a record from another day does not count.
        if (bit && u16_at(record + 4) == now.year && record[6] == now.month && record[7] == now.day) flags |= 0x4000;
    }
    // Bit 0x8000 says that the five pairs have been drawn; later starts skip the loop and leave
    // them as they are.
    if (!(flags & 0x8000)) {
        for (int32_t i = 0; i < 5; i++) {
            bool again;
            do {
                // Bytes 0 to 4 hold the first value of each pair and bytes 5 to 9 the second. A
                // random number of 0.5 gives 1 + 2 = 3 here and 2 + 2 = 4 on the next line.
                hunt[i] = static_cast<uint8_t>(1 + static_cast<int32_t>(random_float01() * 5.0f));
                hunt[5 + i] = static_cast<uint8_t>(2 + static_cast<int32_t>(random_float01() * 4.0f));
                again = false;
                // Only a repeat of the whole pair is drawn again: after (3, 4), another (3, 4) is
                // refused but (3, 5) is kept.
                for (int32_t k = 0; k < i; k++) again = again || (hunt[k] == hunt[i] && hunt[5 + k] == hunt[5 + i]);
            } while (again);
        }
        flags |= 0x8000;
    }
    put_u16(hunt + 10, flags);
    return result;
}
int32_t evh_hunt_finish(EventManagerActor*, event_type_record* r) {
    const int32_t result = event_keep_finish(type_of(r));
    // The pockets are emptied only by the finish that cleared the keep bit, not by a repeated one.
    if (result == 1) {
        if (uint8_t* record = player_current()) {
            for (int32_t slot = 0; slot < kPockets; slot++) {
                const uint16_t item = player_pocket_item(record, slot);
                // The hunt's five item ids are contiguous. Pockets are 16-bit words, so slot 3
                // lies 6 bytes past kPrPockets, and writing 0 empties it.
                if (item >= 0x2D28 && item <= 0x2D2C) put_u16(record + kPrPockets + 2 * slot, 0);
            }
        }
    }
    return result;
}
int32_t evh_hunt_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_near(m, r, kSlotMain));
}

// ---- evh_river_visitor ---------------------------------------------------------------------

int32_t event_river_path(int32_t* columns, int32_t* rows) {
    int32_t column = -1;
    // The walk begins at the lowest column of row 1 whose flags have bit 0x80. Rows are seven
    // entries wide, so column 3 is entry 10.
    for (int32_t c = 1; c <= 5 && column < 0; c++)
        if (field_town_kind_flags[c + 7 * 1] & 0x80) column = c;
    if (column < 0) return 0;
    int32_t path_c[29], path_r[29], length = 0;
    int32_t row = 1;
    // The limit of 29 keeps the path arrays within bounds and also ends a walk whose directions
    // run in a circle.
    while (row < 7 && length < 29) {
        // The block is recorded before the step, so the one where the river's direction ends is
        // still part of the path.
        path_c[length] = column;
        path_r[length] = row;
        length++;
        switch (fieldgen_river_direction(field_town_block_type(column, row))) {
        case 1: column--; break;
        case 2: row++; break;
        case 3: column++; break;
        // A block without a known direction ends the walk by moving the row past the loop's limit.
        default: row = 7; break;
        }
    }
    int32_t n = 0;
    for (int32_t i = 0; i < length; i++) {
        int32_t ux = 0, uz = 0;
        // Either marker will do, and a block that holds both is counted once. The units are not
        // needed. The blocks come out in the order of the walk, and there can be no more of them
        // than the 29 recorded steps.
        if (field_find_item_in_block(&ux, &uz, 0xFE1D, path_c[i], path_r[i]) ||
            field_find_item_in_block(&ux, &uz, 0xFE1E, path_c[i], path_r[i])) {
            columns[n] = path_c[i];
            rows[n] = path_r[i];
            n++;
        }
    }
    return n;
}

int32_t evh_river_visitor_start(EventManagerActor* m, event_type_record* r) {
    if (!event_in_town_field()) return 0;
    const int32_t result = event_keep_start(type_of(r));
    int32_t columns[29], rows[29];
    const int32_t n = event_river_path(columns, rows);
    // Without a marked block the keep bit is already set, but the counter is left alone and the
    // answer is 1, on a resume too.
    if (n == 0) return 1;
    EventManagerWords& w = event_manager_words();
    int32_t i = w.river_counter & 0x7F;
    // The stored index may come from a longer path, so one that no longer fits starts over at 0.
    if (i >= n) i = 0;
    // The low seven bits keep the index, and the top bit marks the last block to be visited. With
    // three blocks and index 2, the byte becomes 0x82.
    w.river_counter = static_cast<uint8_t>(i | (n - i == 1 ? 0x80 : 0));
    // The index counts back from the end of the path: with three blocks, index 0 takes entry 2 and
    // index 2 takes entry 0.
    event_place_in_block(m, r, 0xD06E, kSlotMain, columns[n - 1 - i], rows[n - 1 - i], 2);
    return result;
}
int32_t evh_river_visitor_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_river_visitor_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_near(m, r, kSlotMain));
}

// ---- evh_marker_build ----------------------------------------------------------------------

int32_t evh_marker_build_start(EventManagerActor*, event_type_record* r) { return event_keep_start(type_of(r)); }
int32_t evh_marker_build_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_marker_build_place(EventManagerActor*, event_type_record*) {
    EventBridgePlan& bridge = event_bridge_plan();
    const RtcDateTime& now = game_clock().now;
    // Both conditions are needed to hold the build back: from hour 6 on, the date no longer delays
    // it.
    if (date_compare(bridge.date.year, bridge.date.month, bridge.date.day, now.year, now.month, now.day) >= 0 &&
        now.hour < 6)
        return 0;
    // Once the structure is in, further calls are done at once and leave the block's items alone.
    if (bridge.flags & kBridgeBuilt) return 1;
    // The marker's unit takes the built structure's item in its place.
    int32_t ux = 0, uz = 0;
    uint16_t* items = field_block_items(bridge.column, bridge.row);
    if (items != nullptr) {
        // Units are stored sixteen to a row, so unit (5, 2) is item 2 * 16 + 5 = 37. Marker 0xFE1D
        // is looked for first and becomes 0x584B; 0xFE1E becomes 0x584C.
        if (field_find_item_in_block(&ux, &uz, 0xFE1D, bridge.column, bridge.row))
            items[uz * 16 + ux] = 0x584B;
        else if (field_find_item_in_block(&ux, &uz, 0xFE1E, bridge.column, bridge.row))
            items[uz * 16 + ux] = 0x584C;
    }
    bridge.flags |= kBridgeBuilt;
    return 1;
}

// ---- evh_guest -----------------------------------------------------------------------------

int32_t evh_guest_start(EventManagerActor* m, event_type_record* r) {
    const int32_t result = event_keep_start(type_of(r));
    EventManagerWords& w = event_manager_words();
    // Reset at each start, because evh_guest_place branches on it and a 1 left from an earlier
    // guest would send it down the wrong path.
    w.guest_choice = 0;
    if (common_data.rt.player_no == 4) return result;
    uint16_t character = 0;
    // The order sets the priority: the guest's day wins over a guest who is due, and that wins
    // over one who is merely present. Only the middle case sets the choice to 1.
    if (event_guest_day()) {
        character = 0xD075;
    } else if (event_guest_due()) {
        character = 0xD077;
        w.guest_choice = 1;
    } else if (event_guest_present()) {
        character = 0xD075;
    }
    if (character != 0) event_debug_note(kDebugHuntGuest, event_place_random(m, r, character, kSlotMain, 1));
    return result;
}
int32_t evh_guest_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_guest_place(EventManagerActor* m, event_type_record* r) {
    if (event_manager_words().guest_choice != 0) {
        // The day-counting guest comes for the villager of the pending record.
        const uint16_t id = event_pending_villager();
        // Without a pending villager there is nobody to come for, so the answer is 2, the same as
        // for not now.
        if (id == 0) return 2;
        // The three listed ids go on to the placement without a registration; any other id has to
        // be registered first, and a failure there also gives 2.
        if (id != 0xD073 && id != 0xD074 && id != 0xD075 && npc_guest_register(0xD077, id, 0) == 0) return 2;
    } else {
        uint8_t clothing = 0;
        const uint16_t id = event_guest_record(&clothing);
        if (!event_guest_present()) return 2;
        // The clothing number is added to 0x2400, so clothing 5 is registered as 0x2405.
        if (npc_guest_register(0xD075, id, static_cast<uint16_t>(0x2400 + clothing)) == 0) return 2;
    }
    const int32_t placed = event_place_npc_near(m, r, kSlotMain);
    return placed < 0 ? 2 : placed;
}

// ---- Landmark, random and wander visitors --------------------------------------------------

int32_t evh_landmark_visitor_start(EventManagerActor* m, event_type_record* r) {
    const int32_t type = type_of(r);
    const int32_t result = event_keep_start(type);
    int32_t column = 0, row = 0;
    // Unlike landmark_check, a missing landmark here only adds the cancelled flag: running is not
    // cleared, and the start still returns its keep result.
    if (event_landmark_block(m, 4, &column, &row))
        event_debug_note(kDebugVisitor,
                         event_place_in_block(m, r, type == 0x63 ? 0xD079 : 0xD074, kSlotMain, column, row, 2));
    else
        event_set_flags(type, kEvCancelled);
    return result;
}
int32_t evh_landmark_visitor_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_landmark_visitor_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_near(m, r, kSlotMain));
}

int32_t evh_random_visitor_start(EventManagerActor* m, event_type_record* r) {
    const int32_t result = event_keep_start(type_of(r));
    event_debug_note(kDebugVisitor, event_place_random(m, r, 0xD074, kSlotMain, 1));
    return result;
}
int32_t evh_random_visitor_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_random_visitor_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_near(m, r, kSlotMain));
}

int32_t evh_wander_visitor_start(EventManagerActor* m, event_type_record* r) {
    // The check comes before the keep bit is set, so a cancelled event leaves no bit behind.
    if (!landmark_check(m, r, 4)) return 0;
    const int32_t result = event_keep_start(type_of(r));
    event_debug_note(kDebugWander, event_place_wander(m, r, 0xD08D, kSlotMain));
    return result;
}
int32_t evh_wander_visitor_finish(EventManagerActor*, event_type_record* r) { return event_keep_finish(type_of(r)); }
int32_t evh_wander_visitor_place(EventManagerActor* m, event_type_record* r) {
    return event_place_result(event_place_npc_search(m, r, kSlotMain));
}
