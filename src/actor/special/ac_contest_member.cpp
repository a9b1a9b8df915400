/*
 * Drives the members of a two-sided contest, in which a runner and a waiting partner change roles
 * after each race. Behaviour is a table of rows: contest_member_set_row loads a row's step, talk
 * and start procedure, and contest_member_think calls the step, which picks the next row. Runners
 * stroll, go to the start, run and finish; then they walk off into the partner rows while the
 * partners walk in to the runner rows. The members meet through the flags, marks and positions of
 * the shared contest slot, and the contest service table supplies targets and spots.
 */
#include "actor/special/ac_contest_member.h"

#include <algorithm>

#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "effect/ef_service.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kKindMessages[6] = {6621, 6637, 6605, 6653, 6669, 6685};
constexpr uint32_t kMemberFlags = 3;
constexpr uint32_t kWatchFlag = 0x800;
constexpr int16_t kTurnStep = 2048;

npc_service_table* npc_table() { return service_table_pointers().npc; }
contest_service_table* contest_table() { return service_table_pointers().contest; }
Actor* base(ContestantActor* m) { return npc_base(&m->npc); }
int32_t side(ContestantActor* m) { return contest_member_side(base(m)->name_id); }
// Gives each name id its own bit of the slot's side_bits: 0xD02D has 1, 0xD02E has 2 and 0xD030
// has 8.
uint8_t partner_bit(ContestantActor* m) { return static_cast<uint8_t>(1 << ((base(m)->name_id - 1) & 3)); }
uint32_t ground_attr(const Actor* a) { return (a->bg.flags >> kBgAttrShift) & 0x3Fu; }

void set_row(ContestantActor* m, PlayState* play, int32_t n) { contest_member_set_row(m, play, n); }
void next_row(ContestantActor* m, PlayState* play) { set_row(m, play, m->row + 1); }

void set_target(ContestantActor* m, int32_t index) {
    if (contest_service_table* t = contest_table()) t->set_target(base(m), index);
}
void pick_spot(ContestantActor* m) {
    if (contest_service_table* t = contest_table()) t->pick_spot(base(m));
}
void random_target(ContestantActor* m) {
    if (contest_service_table* t = contest_table()) t->random_target(base(m));
}
int32_t own_mark(ContestantActor* m) {
    contest_service_table* t = contest_table();
    return t != nullptr ? t->own_mark(base(m)) : 0;
}

// Tells whether the walk is heading somewhere other than the member's target. The goal's fraction
// is cut off first, so a goal of 1200.7 still matches a target of 1200.
bool walk_goal_moved(ContestantActor* m) {
    return static_cast<int16_t>(m->npc.goal_x) != m->target_x || static_cast<int16_t>(m->npc.goal_z) != m->target_z;
}

// Counts the countdown down once per whole frame step; true once it is used up.
bool wait_over(ContestantActor* m, PlayState* play) {
    const int32_t n = graph_frame_steps(&play->state, &m->step_clock);
    // The test comes before the decrement, so a countdown of 2 is used up on the third step, not
    // the second.
    for (int32_t i = 0; i < n; i++) {
        if (m->countdown <= 0) return true;
        m->countdown--;
    }
    return false;
}

// The start gate sends a strolling runner to its start place.
bool gate_check(ContestantActor* m, PlayState* play) {
    ContestSlot* slot = contest_slot();
    const auto gate = static_cast<uint16_t>(kContestSideGate << side(m));
    if (slot == nullptr || (slot->flags & gate) == 0) return false;
    // Once the walk through rows 1 and 2 ends, the member turns in row 8 and waits in row 9.
    m->resume_row = 8;
    set_target(m, side(m));
    set_row(m, play, 1);
    // The gate is used up here, so wait_for_signal in row 9 holds until it is raised again.
    // Callers must stop when this returns true, as the row has already changed.
    slot->flags &= static_cast<uint16_t>(~gate);
    slot->side_bits &= static_cast<uint8_t>(~partner_bit(m));
    return true;
}

// Ends the race for this member. Mark 1 leads to row 14 and mark 2 to row 15; clearing bit 0 of
// contest_flags stops the think from storing the position, and the side's finished flag tells the
// contest.
void finish(ContestantActor* m, PlayState* play, int32_t mark) {
    base(m)->speed = 0.0f;
    set_row(m, play, 13 + mark);
    m->contest_flags &= static_cast<uint8_t>(~1);
    if (ContestSlot* slot = contest_slot()) slot->flags |= static_cast<uint16_t>(kContestFinished << side(m));
}

// ---- Row steps ---------------------------------------------------------------------------------

void starter_in_place(ContestantActor* m, PlayState* play) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr || slot->phase != 2) return;
    base(m)->flags |= 0x10;
    // Splits the members into runners (row 6) and partners (row 18): id 0xD02E gives 0xD02C & 2 =
    // 0 and runs, 0xD02D gives 0xD02B & 2 = 2 and waits.
    set_row(m, play, ((base(m)->name_id - 2) & 2) == 0 ? 6 : 18);
}

// contest_member_think calls this when the action is over, so kind 3 here means a finished turn.
void turned(ContestantActor* m, PlayState* play) {
    if (m->npc.action_kind == 3) next_row(m, play);
}

// A finished walk goes on to resume_row, which must be set before row 1 is entered. A changed goal
// starts again from the turn in row 1, so the member still reaches its target.
void walked_plain(ContestantActor* m, PlayState* play) {
    if (m->npc.action_kind == 1)
        set_row(m, play, m->resume_row);
    else if (walk_goal_moved(m))
        set_row(m, play, 1);
}

// Unlike walked_plain, a changed goal counts as arrival here, since a random strolling target need
// not be reached.
void walked_watching_gate(ContestantActor* m, PlayState* play) {
    if (gate_check(m, play)) return;
    if (m->npc.action_kind == 1 || walk_goal_moved(m)) set_row(m, play, m->resume_row);
}

// Strolling alternates between this step and pause. From here the walk through rows 3 and 4 ends
// in row 7, and from pause it ends in row 5, which turns back to rest.
void rest(ContestantActor* m, PlayState* play) {
    if (gate_check(m, play) || !wait_over(m, play)) return;
    m->resume_row = 7;
    m->step_clock = 0.0f;
    // Sets the wait for the pause after the walk; a random value of 0.5 gives 90 steps.
    m->countdown = static_cast<int16_t>((random_float01() + 1.0f) * 60.0f);
    random_target(m);
    set_row(m, play, 3);
}

void pause(ContestantActor* m, PlayState* play) {
    if (gate_check(m, play) || !wait_over(m, play)) return;
    m->resume_row = 5;
    random_target(m);
    set_row(m, play, 3);
}

// The race starts when the side's gate is raised and the starter's gate is down. The gate is used
// up again, and bit 0 of contest_flags makes the think store the position until finish.
void wait_for_signal(ContestantActor* m, PlayState* play) {
    ContestSlot* slot = contest_slot();
    const auto gate = static_cast<uint16_t>(kContestSideGate << side(m));
    if (slot == nullptr || (slot->flags & gate) == 0 || (slot->flags & kContestStarterGate) != 0) return;
    pick_spot(m);
    set_row(m, play, 11);
    slot->flags &= static_cast<uint16_t>(~gate);
    m->contest_flags |= 1;
}

void run(ContestantActor* m, PlayState* play) {
    contest_service_table* t = contest_table();
    if (t == nullptr) return;
    // This row's step also runs during an action, so the end of the walk has to be tested here.
    const bool walk_ended = m->npc.action_kind == 2 && m->npc.action_state == 255;
    if (walk_ended || t->wait_done(base(m))) {
        // The mark is checked before a new spot is picked, so a member that has placed stops at
        // once.
        if (const int32_t mark = t->own_mark(base(m)); mark != 0) {
            finish(m, play, mark);
            return;
        }
        t->pick_spot(base(m));
        // A leader has a chance of about one in ten, at each new spot, to break into the spurt of
        // row 12.
        set_row(m, play, t->is_leading(base(m)) && random_float01() < 0.1f ? 12 : 11);
        return;
    }
    if (walk_goal_moved(m)) {
        t->pick_spot(base(m));
        set_row(m, play, 11);
    }
}

void spurt(ContestantActor* m, PlayState* play) {
    Actor* a = base(m);
    if (keyframe_frame_passed(&m->npc.anime[0].frame, 8.0f))
        if (effect_service_table* e = service_table_pointers().effect_service)
            e->make(53, &a->world.pos, 1, a->world.angle.y, play, a->name_id, static_cast<int16_t>(ground_attr(a)), 1);
    // Waits for both the end of the animation and a standstill, so the next pose does not start
    // while the member is still moving.
    if (m->npc.play_state == 1 && a->speed == 0.0f) set_row(m, play, 13);
}

// Without a mark the race goes on through the turn in row 10; with one, the member finishes here,
// as run is not reached again.
void spurt_end(ContestantActor* m, PlayState* play) {
    if (m->npc.play_state != 1) return;
    const int32_t mark = own_mark(m);
    if (mark == 0)
        set_row(m, play, 10);
    else
        finish(m, play, mark);
}

// The first placed goes to row 17; the second passes through row 15 to row 16. Both wait there for
// the walk-off.
void turned_after_first(ContestantActor* m, PlayState* play) {
    if (m->npc.action_kind == 3) set_row(m, play, 17);
}

void walk_off_signal(ContestantActor* m, PlayState* play) {
    // Read before set_row can change the row, so the row 16 sound still plays on the step in which
    // the member leaves.
    const bool second = m->row == 16;
    if (const ContestSlot* slot = contest_slot();
        slot != nullptr && (slot->flags & (kContestWalkOff << side(m))) != 0) {
        m->resume_row = 18;
        // Setting bit 1 picks the side's other place, so side 1 goes to target 3 instead of 1.
        // Resuming at row 18 makes the former runner a partner.
        set_target(m, side(m) | 2);
        set_row(m, play, 1);
    }
    if (second && keyframe_frame_passed(&m->npc.anime[0].frame, 9.0f)) {
        const int32_t kind = npc_actor_sound_kind(&m->npc);
        sound_source_se_start(kind == 3 ? 345 : kind == 4 ? 346 : 344, &base(m)->world.pos);
    }
}

// Leaves for the watching row when the contest runs or when this member's own bit in side_bits is
// set.
void partner_waits(ContestantActor* m, PlayState* play) {
    const ContestSlot* slot = contest_slot();
    if (slot != nullptr && ((slot->flags & kContestRunning) != 0 || (slot->side_bits & partner_bit(m)) != 0))
        set_row(m, play, 20);
}

void partner_watches(ContestantActor* m, PlayState* play) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr) return;
    // Raised on each step and lowered on leaving, so the flag does not stay on into row 21.
    m->npc.flags |= kWatchFlag;
    if (slot->mark[0] != 0 || slot->mark[1] != 0 || (slot->side_bits & partner_bit(m)) != 0) {
        set_row(m, play, 21);
        m->npc.flags &= ~kWatchFlag;
        return;
    }
    const int32_t s = side(m);
    // Renews the request on each step, with the current position of the runner on the same side.
    special_write_request(base(m), 4, 4, 3, 0, slot->pos[s][0], slot->pos[s][1]);
}

// Makes a partner the next runner: it walks to the side's start place and resumes in row 5, which
// leads to the strolling rows. Returns false while the swap flag is down.
bool swap_to_runner(ContestantActor* m, PlayState* play) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr || (slot->flags & (kContestSwap << side(m))) == 0) return false;
    m->resume_row = 5;
    set_target(m, side(m));
    set_row(m, play, 1);
    return true;
}

void partner_cheers(ContestantActor* m, PlayState* play) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr) return;
    // The swap is tried first, because moving on to row 22 afterwards would overwrite the row it
    // has just set.
    if (!swap_to_runner(m, play) && (slot->flags & 0x60) != 0) set_row(m, play, 22);
    sound_source_level_start(m, (base(m)->name_id & 1) != 0 ? 49 : 47, &base(m)->world.pos);
}

void partner_waits_for_swap(ContestantActor* m, PlayState* play) { swap_to_runner(m, play); }

void talk_offer(Actor* actor, PlayState*) {
    ContestantActor* m = contestant_of(actor);
    // contest_member_set_row raises skip, so the first offer after a row change is passed over and
    // the next one queues the talk.
    if (m->skip) {
        m->skip = 0;
        return;
    }
    demo_queue_request(7, actor, &contest_member_talk_start);
}

struct Row {
    ContestantProc step;
    uint8_t start;
    NpcActorProc offer;
    uint8_t talk;
    uint8_t next;
};
constexpr NpcActorProc kNone = &special_no_talk;
// Indexed by row number, and the steps name rows by number (13 + mark, for instance), so an
// inserted row shifts them all. The columns are step, start procedure, talk offer, talk kind and
// the row taken after a talk.
constexpr Row kRowTable[kContestMemberRows] = {
    {&starter_in_place, 1, kNone, 0, 0},
    {&turned, 7, kNone, 0, 1},
    {&walked_plain, 16, kNone, 0, 2},
    {&turned, 7, kNone, 0, 3},
    {&walked_watching_gate, 16, &talk_offer, 0, 4},
    {&turned, 6, kNone, 0, 5},
    {&rest, 8, &talk_offer, 1, 5},
    {&pause, 2, &talk_offer, 2, 7},
    {&turned, 4, kNone, 0, 8},
    {&wait_for_signal, 9, &talk_offer, 3, 9},
    {&turned, 18, kNone, 0, 10},
    {&run, 3, &talk_offer, 4, 10},
    {&spurt, 10, &talk_offer, 5, 10},
    {&spurt_end, 11, &talk_offer, 6, 10},
    {&turned_after_first, 12, kNone, 0, 14},
    {&turned, 12, kNone, 0, 15},
    {&walk_off_signal, 14, &talk_offer, 7, 16},
    {&walk_off_signal, 13, &talk_offer, 8, 17},
    {&turned, 17, kNone, 0, 18},
    {&partner_waits, 19, &talk_offer, 9, 18},
    {&partner_watches, 19, &talk_offer, 10, 20},
    {&partner_cheers, 15, &talk_offer, 11, 21},
    {&partner_waits_for_swap, 20, &talk_offer, 12, 22},
};

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    ContestantActor* m = contestant_of(actor);
    if (phase == 0) {
        actor->collision.weight = 254;
        m->npc.requested_hidden = 0;
        set_row(m, play, 0);
        // Assigned after set_row, so it replaces whatever flags the start procedure of row 0 has
        // left.
        m->npc.flags = kMemberFlags;
        m->npc.turn_speed = kTurnStep;
        return;
    }
    contest_member_think(actor, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    if (phase == 0) {
        npc_of(actor)->own_think = reinterpret_cast<void*>(&own_think);
        t->think(actor, play, 9, 0);
        return;
    }
    contest_member_after_checks(actor, play, t->think(actor, play, -1, 1));
}

// The standard step; then a member of a restarting contest marks itself gone and leaves.
void member_step(Actor* actor, PlayState* play) {
    special_main_move(actor, play);
    ContestSlot* slot = contest_slot();
    // Each member has its own bit: 0xD02D gives 1 and 0xD030 gives 8. The bit also keeps a second
    // delete request from being made.
    const auto gone = static_cast<uint16_t>(1 << (actor->name_id - 0xD02D));
    if (slot == nullptr || slot->phase != 3 || (slot->flags & gone) != 0) return;
    slot->flags |= gone;
    m_actor_delete_request(actor);
}

const npc_ct_record kRecord = {&member_step,     &special_main_draw,        5,
                               &special_no_talk, &special_talk_ready_quiet, &contest_member_talk_end};

void member_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    ContestantActor* m = contestant_of(actor);
    m->npc.chat_cooldown = -1.0f;
    m->skip = 0;
    m->contest_flags = 0;
    m->npc.look_fixed = 1;
    // The kind is clamped to the table: kind 2 gives 6605, and a kind above 5 gives 6685.
    m->base_message = kKindMessages[std::clamp(npc_actor_kind(&m->npc), 0, 5)];
}

} // namespace

// A number outside the table leaves the current row running. The fields are filled before the
// start procedure is run for the new row.
void contest_member_set_row(ContestantActor* m, PlayState* play, int32_t n) {
    if (n < 0 || n >= kContestMemberRows) return;
    const Row& row = kRowTable[n];
    m->row = static_cast<uint8_t>(n);
    m->think_step = row.step;
    m->npc.talk_request = row.offer;
    m->talk_kind = row.talk;
    m->next_row = row.next;
    if (contest_service_table* t = contest_table()) t->run_procedure(base(m), 0, row.start);
    m->skip = 1;
}

// Most rows get their step when the action is over (state 255); rows 11 to 13 get it during the
// action too, as they follow the run and the spurt closely. During a talk nothing here runs.
void contest_member_think(Actor* actor, PlayState* play) {
    ContestantActor* m = contestant_of(actor);
    if (demo_is_running(7, actor)) return;
    if (m->npc.action_state == 255) m->npc.flags |= kMemberFlags;
    if (m->row == 11) {
        m->npc.target_speed = m->walk_speed;
        m->think_step(m, play);
    } else if (m->npc.action_state == 255 || m->row == 12 || m->row == 13) {
        m->think_step(m, play);
    }
    // The row is tested again because the step may have left row 11. Each frame step has a chance
    // of about one in ten to make the effect.
    if (m->row == 11) {
        const int32_t n = graph_frame_steps(&play->state, &m->effect_clock);
        for (int32_t i = 0; i < n; i++) {
            if (random_float01() >= 0.1f) continue;
            if (effect_service_table* e = service_table_pointers().effect_service)
                e->make(31, &actor->world.pos, 1, actor->shape_angle.y, play, actor->name_id,
                        static_cast<int16_t>(ground_attr(actor)), 0);
        }
    }
    if ((m->contest_flags & 1) != 0)
        if (contest_service_table* t = contest_table()) t->store_position(actor);
}

void contest_member_after_checks(Actor* actor, PlayState* play, int32_t checks) {
    ContestantActor* m = contestant_of(actor);
    if (checks == 0) {
        if (npc_service_table* t = npc_table()) t->think(actor, play, -1, 2);
        return;
    }
    // A runner asked to make way gets a new spot and restarts row 11; in other rows the request
    // changes nothing here.
    if (m->npc.make_way == 1 && m->row == 11) {
        pick_spot(m);
        set_row(m, play, 11);
    }
}

void contest_member_talk_start(Actor* actor, PlayState*) {
    if (contest_service_table* t = contest_table()) t->talk_start(actor);
}

int32_t contest_member_talk_end(Actor* actor) {
    ContestantActor* m = contestant_of(actor);
    int32_t result = 0;
    if (!demo_is_running(8, actor) && !demo_is_running(7, actor)) {
        // The talk resumes at the row's next_row, often the turn before it: a talk in row 11
        // returns to row 10, which turns the member and then leads back to the run.
        set_row(m, play_running, m->next_row);
        result = 1;
    }
    // The spurt's talk poses play on: 103 into 104, 104 into the run pose turned to the player.
    npc_actor& npc = m->npc;
    npc_service_table* t = npc_table();
    if (npc.play_state != 1 || npc.override_21 != npc.animation || t == nullptr) return result;
    if (npc.animation == 103) {
        // override_21 changes together with the animation, because the check above compares the
        // two; if they differed, the chain would stop before pose 102.
        npc.override_21 = 104;
        t->set_animation(actor, 104, 1);
        npc.anime[0].frame.mode = 0;
    } else if (npc.animation == 104) {
        npc.turn_speed = kTurnStep;
        npc.target_facing = actor->angle_to_player;
        npc.override_21 = 102;
        t->set_animation(actor, 102, 1);
        npc.anime[0].frame.mode = 1;
    }
    return result;
}

const ActorProfile contest_member_profile = {kContestMemberProfile,
                                             kPartVillagers,
                                             0,
                                             static_cast<int16_t>(kContestMemberId),
                                             3,
                                             sizeof(ContestantActor),
                                             &member_ct,
                                             &special_profile_dt,
                                             &special_profile_move,
                                             &special_draw_nothing,
                                             &special_store_position_save};

void install_contest_member(void) { m_actor_register_profile(kContestMemberProfile, &contest_member_profile); }
