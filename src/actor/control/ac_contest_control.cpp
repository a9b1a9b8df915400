/*
 * Runs a circling race of two contestants round a landmark as a nine-step machine whose shared
 * state is the event slot. The control raises flag bits and a later step waits until they are
 * cleared; procedures 8 and 17 clear the swap and walk-off bits. During a bout
 * contest_store_position turns a contestant's place into an angle, step 5 counts the passes of
 * that angle, and the counts feed back into the speed and target from contest_pick_spot. Once both
 * are marked, steps 6 to 8 send the sides off in turn and lead back to step 2.
 */
#include "actor/control/ac_contest_control.h"

#include "actor/npc/npc_behaviour.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstring>

namespace {

ContestControl* contest_of(Actor* actor) { return reinterpret_cast<ContestControl*>(actor); }
ContestantActor& fields_of(Actor* actor) { return *contestant_of(actor); }
npc_actor& npc_of_contestant(Actor* actor) { return contestant_of(actor)->npc; }

// ---- The bouts ------------------------------------------------------------------------------

void contest_step0(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    // Tried again on every step until the landmark is found; phase stays untouched until then.
    if (slot == nullptr || !field_find_landmark_front(&slot->spot_x)) return;
    slot->phase = 1;
    contest_control_set_step(c, 2);
    c->timer = 600;
}
void contest_step1(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    // Entered when phase becomes 3, and held until phase is back at 0. The landmark is not
    // searched again, so the spot already in the slot is used.
    if (slot == nullptr || slot->phase != 0) return;
    slot->phase = 1;
    contest_control_set_step(c, 2);
    c->timer = 600;
}
void contest_step2(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    // 0x60 is the swap bit of both sides. The timer stands still while either is set, so the 600
    // steps count only time with both clear.
    if (slot == nullptr || (slot->flags & 0x60) != 0) return;
    if (--c->timer > 0) return;
    c->timer = 120;
    contest_control_set_step(c, 3);
    slot->flags |= kContestGates;
}
void contest_step3(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    // One gate bit still set out of the three is enough to hold this step and its 120-step pause.
    if (slot == nullptr || (slot->flags & kContestGates) != 0) return;
    if (--c->timer > 0) return;
    contest_control_set_step(c, 4);
    slot->flags |= kContestGates;
}
void contest_step4(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    if (slot == nullptr || (slot->flags & kContestGates) != 0) return;
    contest_control_set_step(c, 5);
    // Counts and marks are reset together with raising the running flag, because
    // contest_is_leading and contest_own_mark trust them only while that flag is set.
    slot->count[0] = slot->count[1] = 0;
    slot->mark[0] = slot->mark[1] = 0;
    slot->flags |= kContestRunning;
}
void contest_step5(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    if (slot == nullptr) return;
    for (int32_t s = 0; s < 2; s++) {
        // An even count waits for an angle above 4000, an odd one for an angle below -4000, so
        // jitter around one threshold cannot count twice. The ninth pass finishes: five on the
        // positive side and four on the negative, which is four full turns after the first pass.
        const bool even = (slot->count[s] & 1) == 0;
        if ((even && slot->swing[s] > 4000) || (!even && slot->swing[s] < -4000)) slot->count[s]++;
        if (slot->count[s] <= 8 || slot->mark[s] != 0) continue;
        // The other side already has a mark, so this one is second and the bout ends. If both
        // reach nine in the same step, side 0 is looked at first and gets mark 1.
        if (slot->mark[s ^ 1] != 0) {
            slot->mark[s] = 2;
            contest_control_set_step(c, 6);
            c->timer = 600;
        } else {
            slot->mark[s] = 1;
        }
    }
}
void contest_step6(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    // Both finished bits must be set before the 600 steps from step 5 begin to run down.
    if (slot == nullptr || (slot->flags & 0x6000) != 0x6000) return;
    if (--c->timer > 0) return;
    contest_control_set_step(c, 7);
    // The mask drops both finished bits, the running flag, and side 1's swap and walk-off bits
    // (0x7440 together); 0x1040 then raises the latter two again. Side 1 therefore leaves first.
    slot->flags = static_cast<uint16_t>((slot->flags & 0x8BBF) | 0x1040);
}
void contest_step7(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    if (slot == nullptr || (slot->flags & 0x1000) != 0) return;
    contest_control_set_step(c, 8);
    // Side 0's walk-off and swap bits, raised only after side 1 has cleared its own walk-off bit.
    slot->flags |= 0x820;
}
void contest_step8(ContestControl* c, PlayState*) {
    ContestSlot* slot = contest_slot();
    if (slot == nullptr || (slot->flags & 0x800) != 0) return;
    contest_control_set_step(c, 2);
    c->timer = 600;
}

constexpr ContestStep kContestSteps[9] = {&contest_step0, &contest_step1, &contest_step2,
                                          &contest_step3, &contest_step4, &contest_step5,
                                          &contest_step6, &contest_step7, &contest_step8};

// ---- The contestants -------------------------------------------------------------------------

void contest_order(Actor* a, uint8_t kind, uint8_t mode, int16_t x, int16_t z) {
    npc_request_argument arg{};
    arg.x = x;
    arg.z = z;
    npc_request_action(&npc_of_contestant(a), 4, kind, mode, &arg);
}

// Without the npc service or its entry the animation is dropped and the caller is not told.
void contest_animate(Actor* a, int32_t animation) {
    if (npc_service_table* t = service_table_pointers().npc; t != nullptr && t->set_animation != nullptr)
        t->set_animation(a, animation, 0);
}

// The talk animation override and the talk pose mode.
void contest_pose(Actor* a, int16_t pose, uint8_t mode) {
    npc_of_contestant(a).override_21 = pose;
    npc_of_contestant(a).talk_pose_mode = mode;
}

int32_t random_spread(float half) { return static_cast<int32_t>(random_float01() * 2.0f * half - half); }

} // namespace

const ActorProfile contest_control_profile = {
    kContestControlProfile,
    kPartControllers,
    kActorMoveAlways,
    0,
    3,
    sizeof(ContestControl),
    &contest_control_ct,
    &contest_control_dt,
    &contest_control_move,
    [](Actor*, PlayState*) {},
    nullptr,
};

// Looked up afresh on each use and null when the event has no slot, so callers test it. The struct
// is laid directly over the slot's bytes; its field order and sizes are the stored format.
ContestSlot* contest_slot(void) { return reinterpret_cast<ContestSlot*>(event_slot_data(15, 8)); }

// Sets no timer, so a caller entering a step that counts down must set it as well. The index is
// not checked and must be 0 to 8.
void contest_control_set_step(ContestControl* c, int32_t step) {
    c->step = step;
    c->step_proc = kContestSteps[step];
}

void contest_control_ct(Actor* actor, PlayState*) {
    ContestControl* c = contest_of(actor);
    // An existing slot is kept as it is. A new one has only its first four bytes cleared: phase,
    // side_bits and flags.
    if (contest_slot() == nullptr)
        if (uint8_t* data = event_slot_open(15, 8)) std::memset(data, 0, 4);
    // Filled by position, so the order must follow contest_service_table. Several entries share
    // one signature, and the compiler would accept them swapped.
    c->table = {&contest_pick_spot,     &contest_angle_to_spot, &contest_store_position, &contest_wait_done,
                &contest_is_leading,    &contest_own_mark,      &contest_run_procedure,  &contest_set_target,
                &contest_random_target, &contest_talk_start};
    service_table_pointers().contest = &c->table;
    contest_control_set_step(c, 0);
    c->accumulator = 0.0f;
}

void contest_control_dt(Actor* actor, PlayState*) {
    // The table lives inside this actor, so the published pointer must not outlast it.
    service_table_pointers().contest = nullptr;
    event_slot_c_store_position(15, actor);
}

void contest_control_step(ContestControl* c, PlayState* play) {
    const ContestSlot* slot = contest_slot();
    // A restart request interrupts whatever step is running. The test for step 1 lets that step
    // run and wait while phase is still 3.
    if (slot != nullptr && slot->phase == 3 && c->step != 1) {
        contest_control_set_step(c, 1);
        return;
    }
    c->step_proc(c, play);
}

void contest_control_move(Actor* actor, PlayState* play) {
    ContestControl* c = contest_of(actor);
    // Timers count these steps, not calls of the move; a frame may run several or none.
    const int32_t n = graph_frame_steps(&play->state, &c->accumulator);
    for (int32_t i = 0; i < n; i++) contest_control_step(c, play);
}

// Odd name ids give side 0, even ones side 1.
int32_t contest_side(const Actor* a) { return (a->name_id & 1) ^ 1; }

int16_t contest_angle_to_spot(Actor* a) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr) return 0;
    // The quarter turn puts the result on the scale of target_angle, which contest_wait_done
    // subtracts from it.
    return static_cast<int16_t>(angle_atan2_s16(static_cast<float>(slot->spot_z) - a->world.pos.z,
                                                static_cast<float>(slot->spot_x + 20) - a->world.pos.x) +
                                0x4000);
}

void contest_pick_spot(Actor* a) {
    ContestSlot* slot = contest_slot();
    if (slot == nullptr) return;
    ContestantActor& f = fields_of(a);
    const int32_t s = contest_side(a);
    const float r1 = random_float01(), r2 = random_float01();
    // Side 0 circles at 160 to 180 units, side 1 on an inner ring at 125 to 145.
    const float radius = 160.0f + 20.0f * r1 - 35.0f * static_cast<float>(s);
    // The next target lies 4000 to 8000 angle units ahead, about 22 to 44 degrees; the cast wraps
    // it past the half turn.
    const auto g = static_cast<int16_t>(contest_angle_to_spot(a) + 4000 + static_cast<int32_t>(4000.0f * r2));
    f.target_x = static_cast<int16_t>(static_cast<float>(slot->spot_x) + radius * angle_cos_f32(g));
    f.target_z = static_cast<int16_t>(static_cast<float>(slot->spot_z) - radius * angle_sin_f32(g));
    slot->target_angle[s] = g;
    // The inner side is slower for its shorter path, and the leader loses 1.0 so the other can
    // catch up. Side 0 at radius 180 walks at 6.0, or 5.0 when leading.
    f.walk_speed = radius / 90.0f + 4.0f - 0.5f * static_cast<float>(s) - (contest_is_leading(a) ? 1.0f : 0.0f);
    npc_of_contestant(a).acceleration = 0.6f;
    f.wait = 300;
    // On the last stretch the ring target gives way to a fixed finishing place: x +220, z -130 for
    // side 0 and x +160, z -70 for side 1, each within 5 units.
    if (slot->count[s] == 8 && slot->target_angle[s] > 0) {
        f.target_x = static_cast<int16_t>(slot->spot_x + 220 - 60 * s + random_spread(5.0f));
        f.target_z = static_cast<int16_t>(slot->spot_z - 130 + 60 * s + random_spread(5.0f));
    }
}

void contest_store_position(Actor* a) {
    ContestSlot* slot = contest_slot();
    if (slot == nullptr) return;
    const int32_t s = contest_side(a);
    slot->pos[s][0] = static_cast<int16_t>(a->world.pos.x);
    slot->pos[s][1] = static_cast<int16_t>(a->world.pos.z);
    slot->swing[s] = contest_angle_to_spot(a);
}

bool contest_wait_done(Actor* a) {
    ContestantActor& f = fields_of(a);
    // The timeout reports once, on the call that takes wait from 1 to 0; at 0 only the angle test
    // below can end the wait.
    if (f.wait > 0 && --f.wait == 0) return true;
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr) return false;
    const int32_t s = contest_side(a);
    // The finishing place does not lie at target_angle, so only the timeout ends this wait.
    if (slot->count[s] == 8 && slot->target_angle[s] > 0) return false;
    // The cast takes the difference the short way round the circle. The swing is the stored one,
    // so contest_store_position must run for this to change.
    return std::abs(static_cast<int16_t>(slot->swing[s] - slot->target_angle[s])) <= 4095;
}

bool contest_is_leading(Actor* a) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr || (slot->flags & kContestRunning) == 0) return false;
    const int32_t s = contest_side(a), o = s ^ 1;
    if (slot->count[o] < slot->count[s]) return true;
    // With equal counts the signed 16-bit difference decides: 100 against -200 gives 300, so the
    // first leads. Equal angles give no leader.
    return slot->count[o] == slot->count[s] && static_cast<int16_t>(slot->swing[s] - slot->swing[o]) > 0;
}

int32_t contest_own_mark(Actor* a) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr || (slot->flags & kContestRunning) == 0) return 0;
    return slot->mark[contest_side(a)];
}

// Composite cases call simpler ones first and then add their own animation, pose or flags. An
// unknown index does nothing.
void contest_run_procedure(Actor* a, int32_t, int32_t n) {
    ContestantActor& f = fields_of(a);
    npc_actor& npc = npc_of_contestant(a);
    ContestSlot* slot = contest_slot();
    const int32_t s = contest_side(a);
    const auto x = static_cast<int16_t>(a->world.pos.x), z = static_cast<int16_t>(a->world.pos.z);
    switch (n) {
    case 1: contest_order(a, 0, 0, 0, 0); break;
    case 2:
        npc.action_kind = 0;
        contest_run_procedure(a, 0, 1);
        break;
    case 3:
        contest_order(a, 2, 3, f.target_x, f.target_z);
        a->collision.weight = 250;
        contest_pose(a, 102, 0);
        break;
    case 4: contest_order(a, 3, 3, x, static_cast<int16_t>(z - 10)); break;
    case 5: contest_order(a, 3, 3, static_cast<int16_t>(x - 10), z); break;
    case 6: contest_order(a, 3, 3, x, static_cast<int16_t>(z + 10)); break;
    case 7:
        contest_order(a, 3, 3, f.target_x, f.target_z);
        npc.flags &= ~0x14u;
        break;
    case 8:
        contest_animate(a, 100);
        // Step 2 waits for this bit of both sides.
        if (slot != nullptr) slot->flags &= static_cast<uint16_t>(~(kContestSwap << s));
        f.countdown = 240;
        f.step_clock = 0.0f;
        break;
    case 9:
        contest_run_procedure(a, 0, 2);
        contest_animate(a, 101);
        contest_pose(a, 101, 2);
        break;
    case 10:
        contest_animate(a, 103);
        npc.acceleration = 0.2f;
        npc.anime[0].frame.mode = 0;
        npc.anime[0].morph = 0.0f;
        npc.loop_counter = 0;
        contest_pose(a, 103, 2);
        break;
    case 11:
        contest_animate(a, 104);
        npc.anime[0].frame.mode = 0;
        npc.acceleration = 0.6f;
        contest_pose(a, 104, 2);
        break;
    case 12:
        a->collision.weight = 254;
        contest_run_procedure(a, 0, 6);
        contest_pose(a, 5, 0);
        // The bit comes from the name id: 0xD02D plus 1 leaves 2 modulo 4, so bit 2 is set.
        if (slot != nullptr) slot->side_bits = static_cast<uint8_t>(slot->side_bits | 1 << ((a->name_id + 1) % 4));
        break;
    case 13:
    case 14:
    case 15:
        contest_run_procedure(a, 0, 2);
        contest_animate(a, n == 13 ? 66 : n == 14 ? 105 : 67);
        if (n == 15) npc.flags |= 0x14u;
        npc.anime[0].frame.mode = 1;
        break;
    case 16: contest_order(a, 1, 3, f.target_x, f.target_z); break;
    case 17:
        contest_run_procedure(a, 0, 5);
        // Lets step 7 go on for side 1, or step 8 for side 0.
        if (slot != nullptr) slot->flags &= static_cast<uint16_t>(~(kContestWalkOff << s));
        break;
    case 18:
        // Must come before procedure 7, which orders the walk to the target chosen here.
        contest_pick_spot(a);
        contest_run_procedure(a, 0, 7);
        contest_pose(a, 102, 0);
        break;
    case 19:
        contest_run_procedure(a, 0, 1);
        npc.flags |= 0x14u;
        break;
    case 20:
        npc.action_kind = 2;
        contest_run_procedure(a, 0, 1);
        npc.flags |= 0x14u;
        break;
    default: break;
    }
}

void contest_set_target(Actor* a, int32_t index) {
    static constexpr int16_t kTargets[4][2] = {{200, 0}, {160, 0}, {280, 40}, {280, 0}};
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr) return;
    // Wraps the index into the table, so 5 picks entry 1.
    const int32_t i = index & 3;
    fields_of(a).target_x = static_cast<int16_t>(slot->spot_x + kTargets[i][0]);
    fields_of(a).target_z = static_cast<int16_t>(slot->spot_z + kTargets[i][1]);
}

void contest_random_target(Actor* a) {
    const ContestSlot* slot = contest_slot();
    if (slot == nullptr) return;
    // True for even name ids: x is then 200 to 240 from the spot, otherwise 120 to 160; z varies
    // by 40 either way.
    const bool far = (a->name_id & 1) != (0xD02D & 1);
    const float spread = far ? 40.0f : -40.0f;
    fields_of(a).target_x =
        static_cast<int16_t>(slot->spot_x + (far ? 200 : 160) + static_cast<int32_t>(random_float01() * spread));
    fields_of(a).target_z = static_cast<int16_t>(random_float01() * 80.0f + static_cast<float>(slot->spot_z) - 40.0f);
}

void contest_talk_start(Actor* a) {
    static constexpr int32_t kOffsets[13] = {14, 2, 14, 4, 6, 8, 8, 10, 10, 12, 12, 12, 12};
    static constexpr int32_t kTurn[13] = {0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1};
    const ContestantActor& f = fields_of(a);
    const int32_t kind = f.talk_kind < 13 ? f.talk_kind : 0;
    const auto r = static_cast<int32_t>(random_float01() * 2.0f);
    // Messages come in pairs: kind 5 gives base_message + 8 or + 9. The clamp covers a random
    // value of exactly 1.0.
    demo_set_talk_message(f.base_message + kOffsets[kind] + (r < 2 ? r : 1));
    demo_set_talk_turn_param(kTurn[kind]);
    demo_set_talk_camera(3);
}
