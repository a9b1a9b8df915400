// The generic talk processes (the villager's schedule for the day): day, home, rest, stand and the
// two wanders, and npc_service_table::start_talk_process with its two tables.
#include "actor/npc/npc_behaviour.h"

#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_lib.h"
#include "game/m_field_info.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/play.h"

namespace {

using TalkProc = void (*)(npc_actor* npc, PlayState* play, int32_t mode);

// Starts a think process: npc_think in mode 0 runs its init at once and then clears think_done.
void think(npc_actor* npc, PlayState* play, int32_t process) { npc_think(npc_base(npc), play, process, 0); }
// Advances the process already stored in the actor; mode 2 ignores the process argument, so the 0
// here selects nothing.
void run(npc_actor* npc, PlayState* play) { npc_think(npc_base(npc), play, 0, 2); }

// The step and the hidden request are stored before the process starts, because its init runs
// inside this call. A negative hidden leaves the earlier request as it was.
void step(npc_actor* npc, PlayState* play, uint8_t s, int32_t process, int32_t hidden = -1) {
    npc->schedule_step = s;
    if (hidden >= 0) npc->requested_hidden = static_cast<uint8_t>(hidden);
    think(npc, play, process);
}

bool at_home(const npc_actor* npc) { return npc->town_record != nullptr && npc->town_record[kVrActorFlag] != 0; }

// Compares whole blocks of 640 units, so standing anywhere in the home's block counts.
bool in_home_block(const npc_actor* npc) {
    const uint8_t* r = npc->town_record;
    int32_t bx, bz;
    return r != nullptr && field_pos_to_block(&bx, &bz, &npc_base(npc)->world.pos) && bx == r[kVrHomeBlockX] &&
           bz == r[kVrHomeBlockZ];
}

bool record_in_use(const npc_actor* npc) {
    return npc->town_record != nullptr && !npc_record_is_free(npc->town_record);
}

// Restarts the schedule with the walking state as the new process. Its init runs before this
// returns, so callers do nothing more with the old process afterwards.
void switch_to_walking(npc_actor* npc, PlayState* play) {
    npc_start_talk_process(npc_base(npc), play, npc_walking_talk(npc));
}

// The door of the home: the home unit's centre.
void place_at_door(npc_actor* npc) {
    const uint8_t* r = npc->town_record;
    if (r == nullptr || !npc_has_home(r)) return;
    Actor* a = npc_base(npc);
    // A block is 640 units and a unit 40: home block 2, unit 5 gives 1280 + 200 + 20 = 1500, the
    // middle of the unit.
    a->world.pos.x = r[kVrHomeBlockX] * 640.0f + r[kVrHomeUnitX] * 40.0f + 20.0f;
    a->world.pos.z = r[kVrHomeBlockZ] * 640.0f + r[kVrHomeUnitZ] * 40.0f + 20.0f;
}

bool in_front_of_house(const npc_actor* npc) {
    const uint8_t* r = npc->town_record;
    int32_t bx, bz, ux, uz;
    return r != nullptr && field_pos_to_block_and_unit(&bx, &bz, &ux, &uz, &npc_base(npc)->world.pos) &&
           bx == r[kVrHomeBlockX] && bz == r[kVrHomeBlockZ] && ux == r[kVrHomeUnitX] && uz == r[kVrHomeUnitZ] + 1;
}

// Day (0): walking about, going home (think 5 hidden at home) and settling after a walk.
void day(npc_actor* npc, PlayState* play, int32_t mode) {
    // A pending status is served first, then coming out of the house, and roaming is the fallback.
    if (mode == 0) {
        if (npc->status_kind != 0)
            step(npc, play, 2, 6, 0);
        else if (at_home(npc))
            step(npc, play, 0, 5, 1);
        else
            step(npc, play, 1, 1);
        return;
    }
    run(npc, play);
    if (npc->think_done) {
        // Roaming reports done when a flower has been trampled, and settling follows as step 3.
        // The other steps lead back to roaming.
        if (npc->schedule_step == 1)
            step(npc, play, 3, 7);
        else
            step(npc, play, 1, 1);
        return;
    }
    const uint8_t walking = npc_walking_talk(npc);
    // Leaves the day only from the roaming step, so coming out or settling runs to its end. State
    // 1 (home) waits until the villager is in its home block, while state 2 switches at once.
    if (npc->schedule_step == 1 && walking != 0 && (walking != 1 || in_home_block(npc))) switch_to_walking(npc, play);
}

// Home (1): walk home, go in, stay inside.
void home(npc_actor* npc, PlayState* play, int32_t mode) {
    // The start depends on where the villager already is: inside it is placed at the door and
    // hidden, in front of the house it goes straight in, and elsewhere it walks home first.
    if (mode == 0) {
        if (at_home(npc)) {
            place_at_door(npc);
            step(npc, play, 3, 0, 1);
        } else if (in_front_of_house(npc)) {
            step(npc, play, 2, 4);
        } else {
            step(npc, play, 0, 3);
        }
        return;
    }
    run(npc, play);
    if (npc->think_done) {
        // Step 0 walks home, 1 settles after a trampled flower and then walks on, 2 goes in, and 3
        // stands hidden inside.
        switch (npc->schedule_step) {
        case 0:
            if (npc->flower_trampled)
                step(npc, play, 1, 7);
            else
                step(npc, play, 2, 4);
            break;
        case 1: step(npc, play, 0, 3); break;
        case 2: step(npc, play, 3, 0, 1); break;
        default: break;
        }
        return;
    }
    const uint8_t walking = npc_walking_talk(npc);
    // For a record in use, process 2 is served by this same function. Without the exception, state
    // 2 would differ from 1 and restart the process on each call.
    const bool routine_2 = npc->talk_process == 2 && record_in_use(npc);
    if (walking != 1 && (npc->schedule_step == 0 || npc->schedule_step == 3) && !routine_2)
        switch_to_walking(npc, play);
}

// Rest (2): standing in a mood at home, with a sit after each rest.
void rest(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        const bool home = at_home(npc);
        npc->requested_hidden = home ? 1 : 0;
        npc->umbrella_exempt = home ? 1 : 0;
        npc->chat_cooldown = -1.0f;
        step(npc, play, 0, 8);
        return;
    }
    run(npc, play);
    if (npc->think_done) {
        // Alternates between think 8 as step 0 and think 7 as step 1; the walking record is
        // refreshed after each sit.
        if (npc->schedule_step == 0) {
            step(npc, play, 1, 7);
        } else {
            npc->walk_record_timer = 7200.0f;
            npc->walk_done = at_home(npc) ? 1 : 0;
            step(npc, play, 0, 8);
        }
        return;
    }
    const uint8_t walking = npc_walking_talk(npc);
    // State 0 ends the rest anywhere, state 1 only in the home block; otherwise the rest goes on.
    if (walking == 0 || (walking == 1 && in_home_block(npc))) {
        const uint8_t status = npc_town_status(npc);
        // Clears the talk state that resting wrote to the record, but leaves it alone in statuses
        // 7 and 8.
        if (status != 7 && status != 8 && npc->town_record != nullptr) npc->town_record[kVrTalkState] = 0;
        npc->flags = 0;
        switch_to_walking(npc, play);
    }
}

// Stand (3).
void stand(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        npc->requested_hidden = 0;
        think(npc, play, 0);
        return;
    }
    // Runs the common checks itself because the main part of think 0 does nothing. When no check
    // takes over and the action has ended, standing is requested afresh.
    if (npc_common_checks(npc, play)) return;
    if (npc->action_state == kNpcNone) {
        npc->flags = 0x37;
        think(npc, play, 0);
    }
}

// Wander (4, and 5 with the shorter free roam).
void wander(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 0) {
        npc->requested_hidden = 0;
        // Think 2 draws standing or walking but never running; think 1 uses the thresholds of the
        // villager's kind.
        think(npc, play, npc->talk_process == 5 ? 2 : 1);
        return;
    }
    run(npc, play);
    // The test for 7 keeps a finished settling from being started over again.
    if (npc->think_done && npc->think_process != 7) think(npc, play, 7);
}

void own(npc_actor* npc, PlayState* play, int32_t mode) {
    if (npc->own_talk != nullptr) reinterpret_cast<NpcOwnActionProc>(npc->own_talk)(npc_base(npc), play, mode);
}

// Indexed by talk process. Processes 4 and 5 share wander, which tells them apart by talk_process.
constexpr TalkProc kTalk[7] = {&day, &home, &rest, &stand, &wander, &wander, &own};
// Villagers with a town record in use rest as they go home.
constexpr TalkProc kTalkInUse[7] = {&day, &home, &home, &stand, &wander, &wander, &own};

// Bounds the index for both tables. The table is picked on each call, from whether the record is
// in use at that moment.
TalkProc talk_proc(const npc_actor* npc, uint8_t process) {
    if (process >= 7) return nullptr;
    return record_in_use(npc) ? kTalkInUse[process] : kTalk[process];
}

} // namespace

void npc_start_talk_process(Actor* actor, PlayState* play, uint8_t process) {
    if (npc_room_running()) return npc_room_start_talk_process(actor, play, process);
    npc_actor* npc = npc_of(actor);
    // Stored before the init runs, because wander reads it to pick its think process. A number of
    // 7 or more is stored too, but runs nothing.
    npc->talk_process = process;
    if (TalkProc proc = talk_proc(npc, process)) proc(npc, play, 0);
}

void npc_talk_process_main(Actor* actor, PlayState* play) {
    if (npc_room_running()) return npc_room_talk_process_main(actor, play);
    npc_actor* npc = npc_of(actor);
    if (TalkProc proc = talk_proc(npc, npc->talk_process)) proc(npc, play, 1);
}
