/*
 * Keeps the town's events in step with the calendar. Each frame the move procedure compares the
 * date, hour and change counter of the play state's event record with its own copies, gathers the
 * due rows of the event type table into an active list, and runs a start/finish pass and, in the
 * town, a place/withdraw pass over it. Progress is kept as flags per event type, and a pass's keys
 * advance only when no row failed, so failed rows are retried on later frames. List and seed are
 * shared statics, so construction must reset them before the first move. The scene change service
 * uses the same landmarks and player block.
 */
#include "actor/control/ac_event_manager.h"

#include "actor/control/ac_event_day.h"
#include "actor/control/ac_event_place.h"
#include "actor/control/ac_morning_event.h"
#include "actor/furniture/furniture_manager.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_npc_pop.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/svc_engine.h"
#include "game/svc_player.h"
#include "port/core/globals.h"

#include <cstring>

// The profile below gives this size for the actor, so the structure may be smaller than it but not
// larger.
static_assert(sizeof(EventManagerActor) <= kEventManagerBytes);

const ActorProfile event_manager_profile = {
    kEventManagerProfile,
    kPartStructures,
    0x20000030,
    0,
    3,
    kEventManagerBytes,
    &event_manager_ct,
    &event_manager_dt,
    &event_manager_move,
    nullptr,
    &event_manager_save,
};

namespace {

// The low three bits of the second choose one of these multipliers for the starting seed.
constexpr uint32_t kSeedFactors[8] = {0x6CF5F763, 0x5687FF74, 0xF66F567B, 0x054693DF,
                                      0xC8968F49, 0xF6D7BCA4, 0x786CD6A8, 0x154645D3};

// The date key of the last gathering of the active list (-1: none since construction).
int32_t g_gathered_key = -1;

EventManagerActor* of(Actor* a) { return reinterpret_cast<EventManagerActor*>(a); }

// A table row may leave a procedure null. That counts as success (1), so the event's flags still
// move on.
int32_t call(EventTypeProc proc, EventManagerActor* m, event_type_record* r) { return proc ? proc(m, r) : 1; }

bool flagged(const event_type_record* r, uint32_t f) { return event_is_flagged(event_record_type(r), f) != 0; }

// An event started in an earlier scene (its keep bit set) that no longer runs: its finish is still
// due. The calendar's entries, and their started flag, are made anew at every scene start, so an
// event whose hours end while the player is in another scene is off when the town comes back.
bool finish_due(const event_type_record* r) {
    return event_keep_test(event_record_type(r)) != 0 && !flagged(r, kEvRunning) && !flagged(r, kEvCancelled);
}

// True when a listed event still owes its finish.
bool gather(void) {
    EventManagerStatics& s = event_manager_statics;
    // The list is rebuilt from nothing, in table order, so table order is also the order in which
    // events start and are placed.
    s.active_count = 0;
    bool due = false;
    for (event_type_record& r : event_type_table) {
        if (s.active_count >= kEventActiveMax) break;
        const bool owed = finish_due(&r);
        // A row that owes a finish is listed though it is no longer scheduled, as the start/finish
        // pass visits listed rows only.
        if (event_is_scheduled(event_record_type(&r)) || owed) s.active[s.active_count++] = &r;
        due = due || owed;
    }
    return due;
}

// Moves one event at most one step on: running but not started calls start, not running but
// started calls finish. False means the procedure returned 0 and has to be called again.
bool start_finish_step(EventManagerActor* m, event_type_record* r) {
    const int32_t type = event_record_type(r);
    if (flagged(r, kEvRunning) && !flagged(r, kEvStarted)) {
        if (call(r->start, m, r) == 0) return false;
        // A start procedure may cancel its own event. The started flag then stays clear, so no
        // finish follows for it.
        if (!flagged(r, kEvCancelled)) event_set_flags(type, kEvStarted);
        return true;
    }
    // The second condition catches an event whose started flag was lost with the old scene but
    // whose keep bit survived.
    if (!flagged(r, kEvRunning) && (flagged(r, kEvStarted) || finish_due(r))) {
        if (call(r->finish, m, r) == 0) return false;
        event_clear_flags(type, kEvStarted);
    }
    return true;
}

// False asks for a retry: the walk then leaves its block keys as they were, and the same pass runs
// again next frame.
bool place_step(EventManagerActor* m, event_type_record* r, PlayState* play, int32_t moved) {
    // Set once a change to the event scene was accepted. From then on nothing more is placed or
    // withdrawn in the scene being left.
    if (m->busy) return false;
    const int32_t type = event_record_type(r);
    if (flagged(r, kEvRunning) && !flagged(r, kEvWithdraw)) {
        // Nothing is placed before the field is set up.
        if (moved == 0 && field_place_state() == 0 && play->transition_request == 0) return false;
        if (flagged(r, kEvPlaced)) return true;
        const int32_t result = call(r->place, m, r);
        if (result == 0) return false;
        // Result 1 marks the event as placed. Any other non-zero result, such as -1 for a player
        // in another block, ends this pass without the mark, so the procedure is called again on
        // the next walk.
        if (result == 1 && !flagged(r, kEvCancelled)) event_set_flags(type, kEvPlaced);
        return true;
    }
    // Reached when the event has stopped or was asked to withdraw. Clearing both flags together
    // lets an event that is still running be placed again later.
    if (flagged(r, kEvPlaced)) {
        if (call(r->withdraw, m, r) == 0) return false;
        event_clear_flags(type, kEvPlaced | kEvWithdraw);
        // Called after the flags are cleared, so the procedure already sees the event as not
        // placed.
        if (r->after_withdraw != nullptr) r->after_withdraw(m, r);
    }
    return true;
}

void note_player(EventManagerActor* m, PlayState* play) {
    Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    m->previous_column = m->column;
    m->previous_row = m->row;
    int32_t column = 0, row = 0, ux = 0, uz = 0;
    // A position outside the field clears known but leaves the last block and unit in place, so
    // code that reads them has to test known where that matters.
    m->known = field_pos_to_block_and_unit(&column, &row, &ux, &uz, &player->world.pos) ? 1 : 0;
    if (m->known) {
        m->column = column;
        m->row = row;
        m->unit_x = ux;
        m->unit_z = uz;
    }
}

bool may_run(PlayState* play) {
    const int32_t p = common_data.rt.player_no;
    // Players 0 to 3 each have a flag that holds events back while set: player 2 tests number 4 of
    // group 1. Higher player numbers skip this test.
    if (p <= 3 && event_flag_test(event_flag_no(1, static_cast<uint32_t>(2 + p)))) return false;
    return event_manager_allowed(p) && !event_manager_blocked(play);
}

} // namespace

// Unsigned arithmetic, so overflow wraps. Minute 10, second 0 gives 10 x 16 + 0 = 160; second 9
// uses factor 1, as 9 & 7 is 1.
uint32_t event_seed_initial(int32_t minute, int32_t second) {
    return static_cast<uint32_t>(minute) * 16u + static_cast<uint32_t>(second) * kSeedFactors[second & 7];
}

// The bit set in the second keeps the added term above zero, so a zero seed still moves on: seed 0
// at second 4 gives 9 x 5 = 45.
uint32_t event_seed_step(uint32_t seed, int32_t second) {
    return 9u * ((static_cast<uint32_t>(second) | 1u) + (seed & 0xD5FE46CFu)) + 2u * seed;
}

// The result points into the manager itself, so it must not be kept beyond the actor's life.
const EventLandmark* event_manager_landmark(const EventManagerActor* m, uint32_t kind) {
    if (m == nullptr) return nullptr;
    for (int i = 0; i < 5; i++)
        if (kEventLandmarkKinds[i] == kind) return m->landmarks[i].exists ? &m->landmarks[i] : nullptr;
    return nullptr;
}

void event_manager_init_state(EventManagerActor* m) {
    // A real month makes the date key at least 256, so the zero here differs from it and the first
    // move handles the date as new.
    m->date_key = m->hour_key = m->generation = 0;
    m->busy = 0;
    // No block has the number -1, so the first walk in the town sees a changed block and runs.
    m->walk_row = m->walk_column = -1;
    EventManagerStatics& s = event_manager_statics;
    s.wide_row = s.wide_column = s.wide_quarter = -1;
    // A list left by an earlier scene must not run before this scene has gathered its own.
    s.active_count = 0;
    g_gathered_key = -1;
    const RtcDateTime& now = game_clock().now;
    s.seed = event_seed_initial(now.min, now.sec);
    for (int i = 0; i < 5; i++) {
        int32_t column = 0, row = 0;
        EventLandmark& l = m->landmarks[i];
        // The field is searched once, here. Later lookups of these kinds read the table, where
        // exists 0 marks a kind the field lacks.
        if (field_find_block_of_kind(&column, &row, kEventLandmarkKinds[i])) {
            l = EventLandmark{row, column, 1};
        } else {
            l = EventLandmark{0, 0, 0};
        }
    }
}

namespace {

// The town house list: every house site of the built field, block by block, row by row.
uint32_t event_list_house_sites(EventHouseUnit* list, uint32_t capacity, int32_t columns, int32_t rows) {
    uint32_t count = 0;
    NpcHouseSite sites[256];
    for (int32_t row = 0; row < rows; row++)
        for (int32_t column = 0; column < columns && count < capacity; column++) {
            const uint8_t block[2] = {static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
            // Asks for no more sites than the list can still take, and no more than the local
            // buffer's 256.
            const int32_t room = static_cast<int32_t>(capacity - count < 256 ? capacity - count : 256);
            const int32_t n = npc_collect_house_sites_field(sites, room, block, 1);
            for (int32_t i = 0; i < n; i++)
                list[count++] = EventHouseUnit{0, sites[i].column, sites[i].row, sites[i].unit_x, sites[i].unit_z};
        }
    return count;
}

} // namespace

void event_manager_ct(Actor* actor, PlayState*) {
    EventManagerActor* m = of(actor);
    for (const void*& d : event_manager_statics.debug) d = nullptr;
    m->column = m->row = m->previous_column = m->previous_row = 0;
    m->unit_x = m->unit_z = m->known = 0;
    const int32_t columns = field_block_columns(), rows = field_block_rows();
    m->house_rows = rows >= 2 ? static_cast<uint32_t>(rows - 2) : 0;
    m->house_columns = static_cast<uint32_t>(columns);
    m->house_count = 0;
    // One entry per block with two rows left out: a field of 7 columns and 10 rows gives room for
    // 7 x 8 = 56 sites.
    const uint32_t capacity = m->house_rows * m->house_columns;
    m->houses =
        capacity != 0 ? static_cast<EventHouseUnit*>(game_arena_alloc(capacity * sizeof(EventHouseUnit))) : nullptr;
    // Without memory the list stays null and the count 0, which the house search treats as no
    // house found.
    if (m->houses != nullptr) m->house_count = event_list_house_sites(m->houses, capacity, columns, rows);
    event_manager_init_state(m);
    m->service.owner = actor;
    m->service.goto_event_scene = &event_manager_goto_event_scene;
    // Published last, when the landmarks and keys the service relies on are set.
    service_table_pointers().event_manager_service = &m->service;
}

void event_manager_dt(Actor* actor, PlayState*) {
    EventManagerActor* m = of(actor);
    // Only this actor's own entry is taken back, so a service registered since by another manager
    // stays in use.
    if (service_table_pointers().event_manager_service == &m->service)
        service_table_pointers().event_manager_service = nullptr;
    if (m->houses != nullptr) game_arena_free(m->houses);
    m->houses = nullptr;
    m->house_count = 0;
}

void event_manager_save(Actor*, PlayState*) {
    if (event_in_town_field()) event_slot_c_restore_items();
    const RtcDateTime& now = game_clock().now;
    // Month and day packed into 16 bits: 12 March becomes 3 x 256 + 12 = 780.
    event_manager_words().save_date = static_cast<uint16_t>(now.month * 256 + now.day);
}

void event_manager_move(Actor* actor, PlayState* play) {
    EventManagerActor* m = of(actor);
    EventManagerStatics& s = event_manager_statics;
    // Comes first, as the walk and the landmark tests below compare against the block noted here.
    note_player(m, play);
    event_player_flags_advance();
    const auto* record = reinterpret_cast<const EventManagerRecord*>(play->event_record);
    const int32_t date = record->month * 256 + record->day;
    // The hour key holds the day as well, so the same hour on the next day counts as a change: day
    // 25 at 14 hours is 25 x 256 + 14 = 6414.
    const int32_t hour = record->day * 256 + record->hour;
    const int32_t counter = record->change_count & 0xFFFF;
    const bool ok = may_run(play);
    // The calendar chose a new visit: its day is prepared.
    EventSaveArea& calendar = event_save_area();
    if (calendar.new_period == 1) {
        event_special_day_prepare();
        // Cleared at once, so a new visit is prepared a single time. This also happens while a
        // demo runs or events are held back.
        calendar.new_period = 0;
    }
    if (!demo_is_active()) {
        // A finish owed from an earlier scene runs on this frame's pass, changed calendar or not.
        if (date != m->date_key) {
            if (ok) {
                // The counter is masked to 16 bits and cannot equal -1, so this forces the
                // start/finish pass below to run.
                if (gather()) m->generation = -1;
                g_gathered_key = date;
            }
            // Taken even when events may not run, so the daily check runs once for the date. The
            // missed gathering is tracked apart, by the gathered key.
            m->date_key = date;
            event_daily_check();
        } else if (ok && g_gathered_key != date) {
            // The date changed while events could not run: gather now that they can.
            if (gather()) m->generation = -1;
            g_gathered_key = date;
        }
        if (hour != m->hour_key) {
            event_hourly_check();
            m->hour_key = hour;
        }
        if (ok && counter != m->generation) {
            int32_t failed = 0;
            for (int32_t i = 0; i < s.active_count; i++) failed += start_finish_step(m, s.active[i]) ? 0 : 1;
            if (failed == 0) {
                // The counter is accepted only when no row failed. On a retry the rows already
                // done return at once, thanks to their flags.
                m->generation = counter;
                event_pending_types_clear();
            }
        }
    }
    if (!ok) return;
    if (!event_in_town_field()) {
        // Forgetting the blocks outside the town makes the first pass after the return a full one.
        s.wide_row = s.wide_column = s.wide_quarter = -1;
        m->walk_row = m->walk_column = -1;
    } else {
        event_manager_walk(m, play);
    }
    if (zazivuve_flag >= 2) event_debug_markers(m, play);
}

// Value -1 means no pass is due, 1 that the player entered another quarter in the wide view, and 0
// a new block, a field or scene change under way, or a forced refresh.
void event_manager_walk(EventManagerActor* m, PlayState* play) {
    EventManagerStatics& s = event_manager_statics;
    const bool wide = pc_wide_view != 0;
    const int32_t quarter = event_quarter(m->unit_x, m->unit_z);
    int32_t moved = -1;
    if (wide && m->known && (m->row != s.wide_row || m->column != s.wide_column || quarter != s.wide_quarter)) {
        moved = 1;
    } else if (m->row != m->walk_row || m->column != m->walk_column ||
               (field_place_state() >= 1 && field_place_state() <= 3) || play->transition_request != 0 ||
               event_forced_refresh()) {
        moved = 0;
    }
    if (moved < 0) return;
    int32_t failed = 0;
    for (int32_t i = 0; i < s.active_count; i++) failed += place_step(m, s.active[i], play, moved) ? 0 : 1;
    if (failed == 0) {
        if (wide && m->known) {
            s.wide_row = m->row;
            s.wide_column = m->column;
            s.wide_quarter = quarter;
        }
        // Set after the loop, not before: the place procedures read these keys as the block of the
        // last completed walk. After a failure they stay old, which brings the retry.
        m->walk_row = m->row;
        m->walk_column = m->column;
    }
    // Stepped after each pass, so a search that failed now gets another salt on the next try.
    s.seed = event_seed_step(s.seed, game_clock().now.sec);
}

// Returns 1 when the scene change was accepted and 0 when refused. The return exit is written only
// after acceptance.
int32_t event_manager_goto_event_scene(Actor* actor, int32_t event_type, int32_t code, int32_t landmark_kind) {
    EventManagerActor* m = of(actor);
    PlayState* play = play_running;
    if (play == nullptr || demo_blocks_event_scene() || !player_lib_free_for_event(play) ||
        event_manager_words().hold != 0 || event_manager_blocked(play) || (common_data.rt.scene_option & 4) != 0)
        return 0;
    SceneExit exit{};
    exit.scene = 7;
    exit.argument = 4;
    exit.x = 2320;
    exit.y = 200;
    exit.z = 850;
    exit.transition = 6;
    int32_t scene_kind = 13;
    // Event type 7 may use a place in the town itself: with a request pending and landmark kind 4
    // present, the exit moves into that landmark's block.
    if (event_type == 7) {
        const MorningEventRecord* gathering = service_table_pointers().morning_event;
        const EventLandmark* l = event_manager_landmark(m, 4);
        if (gathering != nullptr && gathering->scene_request == 1 && l != nullptr) {
            // A block is 640 units wide. Column 2, row 3 gives x 1600 and z 2320; a player already
            // in that block gets z 2440 and direction 4 instead.
            exit.x = static_cast<int16_t>(l->column * 640 + 320);
            exit.z = static_cast<int16_t>(l->row * 640 + 400);
            scene_kind = 14;
            if (m->column == l->column && m->row == l->row) {
                exit.direction = 4;
                exit.z = static_cast<int16_t>(exit.z + 120);
                exit.argument = 5;
            }
        } else if (uint8_t* b = event_slot_b_data(7, 0)) {
            b[0] = b[1] = 0;
        }
    }
    // The event-scene kind is kept only for a change that was accepted: a kind left behind by a
    // refused change would make the demo manager play an exit of its own at the next reset.
    if (scene_request_change(play, &exit, 0) != 1) return 0;
    EventSceneExit& back = common_data.rt.events.scene_exit;
    back.demo_type = scene_kind;
    field_set_place_state(6);
    m->busy = 1;
    SceneExit ret{};
    // Starts from the stored exit, so fields not set below keep their values. An action that keeps
    // the player's place relies on this for position and direction.
    std::memcpy(&ret, back.exit, sizeof ret);
    ret.scene = play->scene;
    Actor* player = player_lib_get_actor(play);
    if (!player_lib_action_keeps_place(play) && player != nullptr) {
        int16_t position[3];
        event_return_spot(m, event_type, static_cast<uint32_t>(landmark_kind), position);
        ret.x = position[0];
        ret.y = position[1];
        ret.z = position[2];
        // Rounds the 16-bit angle to one of eight directions: 0x2000 gives 1, 0x1000 still gives
        // 0, and the mask turns negative results into 0 to 7, so -0x2000 gives 7.
        ret.direction = static_cast<uint8_t>(((player->world.angle.y + 0x0FFF) >> 13) & 7);
    }
    ret.door_name = 0xFFFF;
    ret.transition = 6;
    std::memcpy(back.exit, &ret, sizeof ret);
    back.event_type = event_type;
    back.state = static_cast<uint8_t>(code);
    back.ready = 0;
    play->transition_request = 11;
    play->transition_type = 6;
    common_data.rt.next_transition = 6;
    furniture_before_scene_change();
    player_lib_mark_event_scene();
    bgm_scene_change();
    bgm_play_mode_start();
    return 1;
}
