/*
 * Runs one puller of a rope contest as a small row machine. The think start moves the actor out to
 * its side and enters row 0, which waits for the contest slot to reach its start state; rows 1-3
 * then replace one another according to the shared offset. The participants meet only in the slot:
 * it gives them the offset and the frame counter, and they write the pulls and their bits for
 * talking and removal into it. A talk stops the row steps; its end restarts the row at the slot's
 * current frame.
 */
#include "actor/special/ac_rope_participant.h"

#include <algorithm>

#include "actor/npc/npc_event_file.h"
#include "actor/special/rope_contest_slot.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "effect/ef_service.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kRows = 4;
constexpr int32_t kKindMessages[6] = {6532, 6544, 6520, 6556, 6568, 6580};
constexpr int32_t kChoiceOffsets[3] = {3, 6, 9};
constexpr int32_t kStrainAnimations[3] = {109, 110, 111};
constexpr uint32_t kParticipantFlags = 20;

npc_service_table* npc_table() { return service_table_pointers().npc; }
effect_service_table* effects() { return service_table_pointers().effect_service; }
Actor* base(rope_participant* p) { return npc_base(&p->npc); }
int32_t number(rope_participant* p) { return rope_participant_number(base(p)->name_id); }
uint32_t ground_attr(const Actor* a) { return (a->bg.flags >> kBgAttrShift) & 0x3Fu; }
bool passed(rope_participant* p, float frame) { return keyframe_frame_passed(&p->npc.anime[0].frame, frame) != 0; }

// The frame advances half a step per count, so a counter of 12 gives frame 6. Without a slot it
// falls back to frame 0.
float strain_frame(const RopeContestSlot* slot) {
    return slot != nullptr ? static_cast<float>(slot->frame_counter) * 0.5f : 0.0f;
}

// Effect 30 above the hand, halfway to the body.
void show_strain(rope_participant* p, PlayState* play) {
    Actor* a = base(p);
    const Vec3f& hand = p->npc.umbrella_position;
    // The height is the hand's plus twice its rise above the body: a hand at 40 over a body at 10
    // gives 120 - 20 = 100.
    const Vec3f at{(hand.x + a->world.pos.x) * 0.5f, 3.0f * hand.y - 2.0f * a->world.pos.y, a->world.pos.z};
    if (effect_service_table* e = effects()) e->make(30, &at, 1, 0, play, a->name_id, 0, 0);
    p->effect_shown = 1;
}

void end_strain(rope_participant* p) {
    if (effect_service_table* e = effects()) e->kill(30, base(p)->name_id);
    p->effect_shown = 0;
}

float draw_pull() {
    const float r = random_float01();
    // The first draw picks the direction, 45% plus, 45% minus and the rest no pull; a second sets
    // the size from 3 up to 23. Draws of 0.6 and 0.5 give -(3 + 10) = -13.
    if (r < 0.45f) return 3.0f + 20.0f * random_float01();
    if (r < 0.9f) return -(3.0f + 20.0f * random_float01());
    return 0.0f;
}

// The next straining row: 2 when the rope has moved more than 5 the participant's way, 3 when
// more than 5 the other way with the next pull not against it, else 1.
int32_t next_strain_row(int16_t side, float offset, float next_pull) {
    // Multiplying by the side makes plus mean the participant's own way. On side -1 an offset of 7
    // gives -7, so a next pull of -4 (product 4) leads to row 3 and one of 4 (product -4) to row
    // 1; exactly 5 either way gives row 1.
    const float g = static_cast<float>(side) * offset;
    if (g > 5.0f) return 2;
    if (g < -5.0f && static_cast<float>(side) * next_pull >= 0.0f) return 3;
    return 1;
}

void stand(rope_participant* p, PlayState*) { special_write_request(base(p), 4, 0, 0, 0, 0, 0); }

void strain(rope_participant* p, PlayState* play) {
    p->npc.action_kind = 0;
    stand(p, play);
    const int32_t animation = kStrainAnimations[p->row - 1];
    if (npc_service_table* t = npc_table()) t->set_animation(base(p), animation, 0);
    p->npc.anime[0].frame.mode = 0;
    p->npc.override_21 = static_cast<int16_t>(animation);
    // Set last, so that the new animation joins at the slot's frame rather than at its own
    // beginning.
    p->npc.anime[0].frame.current = strain_frame(rope_contest_slot());
}

void wait_for_start(rope_participant* p, PlayState* play) {
    RopeContestSlot* slot = rope_contest_slot();
    if (slot == nullptr || slot->state != kRopeStarts) return;
    base(p)->flags |= 0x10;
    rope_participant_set_row(p, play, 1);
    slot->next_pull = 0.0f;
}

void pull(rope_participant* p, PlayState* play) {
    RopeContestSlot* slot = rope_contest_slot();
    Actor* a = base(p);
    a->world.pos.z = a->home.pos.z;
    if (slot == nullptr) return;
    a->world.pos.x = a->home.pos.x + slot->shared_offset;
    // One cycle takes the waiting pull at frame 6 and draws the following one at frame 24. Every
    // participant does both on the same slot, so when several pass frame 24 the last to draw
    // decides the value taken at the next frame 6.
    if (passed(p, 6.0f)) {
        slot->bits |= kRopePulling;
        slot->current_pull = slot->next_pull;
        if (p->row == 3) show_strain(p, play);
    } else if (passed(p, 24.0f)) {
        slot->bits &= static_cast<uint16_t>(~kRopePulling);
        if (p->row == 3 && p->effect_shown) end_strain(p);
        slot->next_pull = draw_pull();
    } else if (p->row != 3 && static_cast<float>(p->side) * slot->current_pull > 8.0f) {
        const bool twelve = passed(p, 12.0f);
        if (twelve || passed(p, 18.0f)) {
            if (effect_service_table* e = effects())
                e->make(31, &a->world.pos, 1, a->shape_angle.y, play, a->name_id, static_cast<int16_t>(ground_attr(a)),
                        0);
            // Even ids are 0xD060 and 0xD062, one on each side, so a side makes the sound once and
            // not twice.
            if (twelve && (a->name_id & 1) == 0) sound_source_se_start(262, &a->world.pos);
        }
    }
    // The row is started anew even when its number stays the same, which puts its animation back
    // on the slot's frame.
    if (p->npc.play_state == 1)
        rope_participant_set_row(p, play, next_strain_row(p->side, slot->shared_offset, slot->next_pull));
}

// Rows 1-3: the frame after a row start only clears the skip flag.
void participant_offer(Actor* actor, PlayState*) {
    rope_participant* p = rope_participant_of(actor);
    if (p->skip) {
        p->skip = 0;
        return;
    }
    demo_queue_request(7, actor, &rope_participant_talk_start);
}

// One row's behaviour: step runs on each think, start once on entry, and offer becomes the talk
// request. The row in after is set when a talk ends; for rows 1-3 it is the row itself.
struct Row {
    RopeParticipantProc step;
    RopeParticipantProc start;
    NpcActorProc offer;
    uint8_t choice;
    uint8_t after;
};
constexpr Row kRowTable[kRows] = {
    {&wait_for_start, &stand, &special_no_talk, 0, 0},
    {&pull, &strain, &participant_offer, 0, 1},
    {&pull, &strain, &participant_offer, 1, 2},
    {&pull, &strain, &participant_offer, 2, 3},
};

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    rope_participant* p = rope_participant_of(actor);
    if (phase == 0) {
        rope_participant_place(p, play);
        p->npc.flags = kParticipantFlags;
        return;
    }
    rope_participant_think(actor, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think), 9);
}

// The standard step; then the participant keeps to its place on the rope, and leaves once the
// contest is over.
void participant_step(Actor* actor, PlayState* play) {
    special_main_move(actor, play);
    rope_participant* p = rope_participant_of(actor);
    actor->world.pos.z = actor->home.pos.z;
    RopeContestSlot* slot = rope_contest_slot();
    if (slot == nullptr) return;
    if (p->row != 0) actor->world.pos.x = actor->home.pos.x + slot->shared_offset;
    // The destructor sets this bit, so while it is clear the delete request is repeated each step.
    // Id 0xD062 is number 3 and uses bit 3, value 8.
    if (slot->state == kRopeOver && (slot->bits & (1 << number(p))) == 0) m_actor_delete_request(actor);
}

const npc_ct_record kRecord = {&participant_step, &special_main_draw,           5,
                               &special_no_talk,  &rope_participant_talk_ready, &rope_participant_talk_end};

void participant_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    rope_participant* p = rope_participant_of(actor);
    p->npc.chat_cooldown = -1.0f;
    p->skip = 0;
    p->npc.look_fixed = 1;
    p->npc.talk_pose_mode = 2;
    p->npc.ground_check_mode = 0;
    p->message_base = kKindMessages[std::clamp(npc_actor_kind(&p->npc), 0, 5)];
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f);
    actor->velocity.y = 0.0f;
    actor->gravity = 0.0f;
    actor->max_fall = 0.0f;
}

void participant_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    if (RopeContestSlot* slot = rope_contest_slot())
        slot->bits |= static_cast<uint16_t>(1 << rope_participant_number(actor->name_id));
}

} // namespace

void rope_participant_set_row(rope_participant* p, PlayState* play, int32_t n) {
    if (n < 0 || n >= kRows) return;
    const Row& row = kRowTable[n];
    // The row must be stored before start runs, because strain takes its animation from p->row.
    p->row = static_cast<uint8_t>(n);
    p->main_step = row.step;
    p->row_talk_offer = row.offer;
    p->npc.talk_request = row.offer;
    p->message_choice = row.choice;
    p->after_talk_row = row.after;
    row.start(p, play);
    p->skip = 1;
}

void rope_participant_place(rope_participant* p, PlayState* play) {
    Actor* a = base(p);
    p->side = rope_participant_side(a->name_id);
    const int16_t s = p->side;
    const auto facing = static_cast<int16_t>(s < 0 ? 0xC000 : 0x4000);
    a->shape_angle.y = a->world.angle.y = facing;
    if (npc_service_table* t = npc_table()) t->set_walk_target(a, a->world.pos.x + 10.0f * s, a->world.pos.z);
    // The two middle ids stand 95 away, the others 85. From a centre at x 1000, 0xD062 goes to 905
    // and 0xD063 to 915, both 5 lower in z.
    const float d = a->name_id == 0xD061 || a->name_id == 0xD062 ? 95.0f : 85.0f;
    a->world.pos.x += static_cast<float>(s) * d;
    // Home is taken after the shift, since pull and participant_step rebuild x as home plus shared
    // offset. Placing twice would move the participant out twice.
    a->home.pos.x = a->world.pos.x;
    a->collision.weight = 254;
    p->npc.requested_hidden = 0;
    a->world.pos.z += 5.0f * static_cast<float>(s);
    a->home.pos.z = a->world.pos.z;
    rope_participant_set_row(p, play, 0);
}

void rope_participant_think(Actor* actor, PlayState* play) {
    rope_participant* p = rope_participant_of(actor);
    // During a talk no row step runs, so this participant neither takes nor draws pulls;
    // rope_participant_talk_end keeps its frame moving.
    if (demo_is_running(7, actor)) return;
    if (p->npc.action_state == 255) p->npc.flags = kParticipantFlags;
    if (p->main_step != nullptr) p->main_step(p, play);
}

void rope_participant_talk_start(Actor* actor, PlayState*) {
    rope_participant* p = rope_participant_of(actor);
    const int32_t choice = std::min<int32_t>(p->message_choice, 2);
    demo_set_talk_message(p->message_base + kChoiceOffsets[choice] + static_cast<int32_t>(random_float01() * 3.0f));
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    p->npc.talk_request = &special_no_talk;
}

int32_t rope_participant_talk_ready(Actor* actor, PlayState* play) {
    rope_participant* p = rope_participant_of(actor);
    p->npc.talk_request = &special_no_talk;
    demo_set_talker_ready();
    demo_noop_callback(actor, play);
    if (RopeContestSlot* slot = rope_contest_slot()) slot->bits |= static_cast<uint16_t>(1 << (number(p) + 5));
    // Row 3's effect would otherwise stay up, since its frame 24 step does not run during the
    // talk.
    if (p->effect_shown) end_strain(p);
    return 1;
}

int32_t rope_participant_talk_end(Actor* actor) {
    rope_participant* p = rope_participant_of(actor);
    RopeContestSlot* slot = rope_contest_slot();
    p->npc.anime[0].frame.current = strain_frame(slot);
    actor->world.pos.z = actor->home.pos.z;
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    // Setting the row again also puts back the talk offer that the talk start removed.
    rope_participant_set_row(p, play_running, p->after_talk_row);
    if (slot != nullptr) slot->bits &= static_cast<uint16_t>(~(1 << (number(p) + 5)));
    return 1;
}

const ActorProfile rope_participant_profile = {kRopeParticipantProfile,
                                               kPartVillagers,
                                               0,
                                               static_cast<int16_t>(kRopeParticipantId),
                                               3,
                                               sizeof(rope_participant),
                                               &participant_ct,
                                               &participant_dt,
                                               &special_profile_move,
                                               &special_draw_nothing,
                                               &special_store_position_save};

void install_rope_participant(void) { m_actor_register_profile(kRopeParticipantProfile, &rope_participant_profile); }
