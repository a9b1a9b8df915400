// The needlework shop's characters: construction, the think rows, the clerk's moves about the
// shop floor and the talk procedures the villager framework calls.
#include "actor/shop/ac_needlework.h"

#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_schedule.h"
#include "game/m_player.h"
#include "game/original_design.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr uint16_t kCounterExit = 0x4081;
constexpr int32_t kSewAnimation = 122;

// ---- Shop floor ----------------------------------------------------------------------------

constexpr uint8_t kFloor[10][10] = {
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 3, 7, 7, 7, 7, 5, 9}, {9, 2, 2, 3, 9, 9, 9, 9, 5, 9},
    {9, 9, 9, 3, 8, 8, 8, 8, 5, 9}, {9, 0, 1, 3, 9, 9, 9, 9, 5, 9}, {9, 0, 9, 3, 4, 4, 4, 4, 5, 9},
    {9, 0, 9, 4, 4, 4, 4, 4, 5, 9}, {9, 9, 9, 9, 6, 6, 9, 9, 9, 9}, {9, 9, 9, 9, 6, 6, 9, 9, 9, 9},
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
};
// Each area's neighbours as a bit mask of areas.
constexpr uint16_t kNeighbours[9] = {
    1u << 1,
    1u << 0 | 1u << 3,
    1u << 3,
    1u << 1 | 1u << 2 | 1u << 4 | 1u << 7 | 1u << 8,
    1u << 3 | 1u << 5 | 1u << 6,
    1u << 4 | 1u << 7 | 1u << 8,
    1u << 4,
    1u << 3 | 1u << 5,
    1u << 3 | 1u << 5,
};
// Entries 2 to 12 are the points that needlework_point_rule hands out for a route. Entries 0, 1
// and 13 to 15 are zero fillers that bring the table to sixteen, which needlework_walk_point
// relies on when it masks the index with 15.
constexpr int16_t kWalkPoints[16][2] = {{0, 0},     {0, 0},    {60, 180},  {140, 180}, {140, 60},  {140, 140},
                                        {140, 220}, {340, 60}, {340, 140}, {340, 220}, {200, 240}, {200, 300},
                                        {140, 100}, {0, 0},    {0, 0},     {0, 0}};

// ---- Helpers -------------------------------------------------------------------------------

PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }

// The request carries whole units, so the casts drop any fraction: a target x of 87.9 is sent as
// 87.
void request(Actor* actor, uint8_t kind, uint8_t sub_kind = 0, float x = 0.0f, float z = 0.0f) {
    npc_request_argument arg{};
    arg.x = static_cast<int16_t>(x);
    arg.z = static_cast<int16_t>(z);
    npc_set_request(actor, 4, kind, sub_kind, &arg);
}
void stand(Actor* actor) { request(actor, 0); }

// The kind must match as well as the state, so an action that was replaced by one of another kind
// does not count as ended.
bool action_ended(const NeedleworkClerk* n, uint8_t kind) {
    return n->npc.action_kind == kind && n->npc.action_state == kNpcNone;
}

// Measured on the floor plane only; a difference in height does not count.
float distance_to(const Actor* a, const Actor* b) {
    const float dx = b->world.pos.x - a->world.pos.x, dz = b->world.pos.z - a->world.pos.z;
    return std::sqrt(dx * dx + dz * dz);
}

// True when the point lies within a quarter turn (0x4000) to either side of the actor's heading.
// The inner cast to int16_t wraps the difference: for a direction of 0x7000 and a heading of
// -0x7000 the raw gap is 0xE000, which becomes -0x2000, so the point counts as faced.
bool faces(const Actor* a, float x, float z) {
    const Vec3f to{x, a->world.pos.y, z};
    const int16_t dir = vec3_angle_y_to(&a->world.pos, &to);
    return std::abs(static_cast<int32_t>(static_cast<int16_t>(dir - a->shape_angle.y))) <= 0x4000;
}

sewing_machine_service_table* sewing() { return service_table_pointers().sewing_service; }
void machine_on() {
    if (sewing_machine_service_table* s = sewing(); s != nullptr && s->start_machine != nullptr) s->start_machine(s);
}
void feed_on() {
    if (sewing_machine_service_table* s = sewing(); s != nullptr && s->start_cloth != nullptr) s->start_cloth(s);
}

// Rows 5 and 6 are the mannequin call and talk; in them the clerk comes about twice as close to
// the player before stopping.
bool close_rows(const NeedleworkClerk* n) { return n->think_row == 5 || n->think_row == 6; }

// The area rule over the areas under the player and the actor (area 9 keeps the last value).
NeedleworkAreaRule area_rule(NeedleworkClerk* n, const Actor* player) {
    // Besides giving the answer this stores both areas in the clerk, and move 4 of start_move
    // reads them from there to pick a point. Run it before choosing a route, or the choice rests
    // on old areas.
    const Actor* a = npc_base(&n->npc);
    const int32_t pa = needlework_area_at(player->world.pos.x, player->world.pos.z);
    const int32_t oa = needlework_area_at(a->world.pos.x, a->world.pos.z);
    if (pa != 9) n->player_area = static_cast<uint8_t>(pa);
    if (oa != 9) n->own_area = static_cast<uint8_t>(oa);
    return needlework_area_rule(n->player_area, n->own_area, distance_to(a, player), close_rows(n));
}

// ---- Move steps ----------------------------------------------------------------------------

void start_move(Actor* actor, PlayState* play, int32_t m);

// Standing ends at 120 units (60 in the close rows), while needlework_area_rule lets a moving
// clerk stop below 115 (55). The gap of 5 prevents flicker: at 117 a standing clerk stays put and
// a walking one keeps going.
void move_stand(Actor* actor, PlayState* play, const Actor* player) {
    NeedleworkClerk* n = needlework_of(actor);
    if (distance_to(actor, player) >= (close_rows(n) ? 60.0f : 120.0f)) {
        start_move(actor, play, area_rule(n, player) == kNeedleworkTurn ? 2 : 4);
        return;
    }
    npc_set_walk_target(actor, player->world.pos.x, player->world.pos.z);
    n->npc.turn_speed = 1024;
}
// Move 1 goes straight for the player, which suits only a shared area. The target is the player's
// position when the move began, so the move is started again each time the countdown of 5 frames
// runs out.
void move_face(Actor* actor, PlayState* play, const Actor* player) {
    NeedleworkClerk* n = needlework_of(actor);
    switch (area_rule(n, player)) {
    case kNeedleworkTurn: {
        const int32_t steps = play != nullptr ? graph_frame_steps(&play->state, &n->face_accumulator) : 1;
        // The clamp matters because the countdown is unsigned: taking 3 steps from 2 would wrap to
        // 255 and hold the clerk on an old target.
        n->face_countdown = static_cast<uint8_t>(n->face_countdown > steps ? n->face_countdown - steps : 0);
        if (n->face_countdown == 0) start_move(actor, play, 1);
        break;
    }
    case kNeedleworkStay: start_move(actor, play, 0); break;
    default: start_move(actor, play, 4); break;
    }
}
void move_approach(Actor* actor, PlayState* play, const Actor*) {
    if (action_ended(needlework_of(actor), 3)) start_move(actor, play, 1);
}
// The area rule is asked on every call, so a route is dropped as soon as the player is near or
// shares the clerk's area. If neither happens, the end of the leg leads to move 4, which picks the
// next point from the one just reached.
void move_to_point(Actor* actor, PlayState* play, const Actor* player) {
    NeedleworkClerk* n = needlework_of(actor);
    const NeedleworkAreaRule rule = area_rule(n, player);
    if (rule == kNeedleworkStay)
        start_move(actor, play, 0);
    else if (rule == kNeedleworkTurn)
        start_move(actor, play, 2);
    else if (action_ended(n, 2))
        start_move(actor, play, 4);
}
void move_choose(Actor* actor, PlayState* play, const Actor*) {
    if (action_ended(needlework_of(actor), 3)) start_move(actor, play, 3);
}

// Moves 2 and 4 are the lead-ins to 1 and 3: they send a request of kind 3 towards the target and
// the follow-up move sends kind 2 once that has ended. If the target is already within a quarter
// turn the lead-in is skipped by calling start_move again, which goes one level deep at most,
// since 1 and 3 do not call it.
void start_move(Actor* actor, PlayState* play, int32_t m) {
    NeedleworkClerk* n = needlework_of(actor);
    const Actor* player = player_lib_get_actor(play);
    n->move_step = static_cast<uint8_t>(m);
    switch (m) {
    case 0:
        // Points 0 and 1 match none of the points that needlework_point_rule compares with, so
        // after standing or following the next route starts from its first point.
        n->point = 0;
        stand(actor);
        break;
    case 1:
        n->point = 1;
        n->face_countdown = 5;
        if (player != nullptr) request(actor, 2, 3, player->world.pos.x, player->world.pos.z);
        break;
    case 2:
        // Without a player no request is sent, though move_step has already changed; run_move also
        // does nothing until there is a player.
        if (player == nullptr) break;
        if (faces(actor, player->world.pos.x, player->world.pos.z)) return start_move(actor, play, 1);
        n->point = 1;
        request(actor, 3, 3, player->world.pos.x, player->world.pos.z);
        break;
    case 3: {
        float x = 0.0f, z = 0.0f;
        needlework_walk_point(n->point, &x, &z);
        request(actor, 2, 3, x, z);
        break;
    }
    case 4: {
        if (player == nullptr) break;
        // The old point is both input and output: the rule uses it to tell whether the clerk is
        // starting a stretch or has reached its near end.
        n->point = static_cast<uint8_t>(
            needlework_point_rule(n->own_area, n->player_area, player->world.pos.x, player->world.pos.z, n->point));
        float x = 0.0f, z = 0.0f;
        needlework_walk_point(n->point, &x, &z);
        if (faces(actor, x, z)) return start_move(actor, play, 3);
        request(actor, 3, 3, x, z);
        break;
    }
    default: break;
    }
}

void run_move(Actor* actor, PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    switch (needlework_of(actor)->move_step) {
    case 0: move_stand(actor, play, player); break;
    case 1: move_face(actor, play, player); break;
    case 2: move_approach(actor, play, player); break;
    case 3: move_to_point(actor, play, player); break;
    case 4: move_choose(actor, play, player); break;
    default: break;
    }
}

// ---- Row steps -----------------------------------------------------------------------------

void counter_watch(Actor* actor, PlayState* play) {
    // The checks are ranked: the exit item in front of the player wins over a running partner
    // talk, and that wins over a press at a mannequin.
    NeedleworkClerk* n = needlework_of(actor);
    PlayerActor* p = m_player_of(play);
    if (n->mannequin_countdown > 0 && play != nullptr) {
        const int32_t steps = graph_frame_steps(&play->state, &n->mannequin_accumulator);
        n->mannequin_countdown =
            static_cast<uint8_t>(n->mannequin_countdown > steps ? n->mannequin_countdown - steps : 0);
    }
    if (p != nullptr && p->front_item == kCounterExit) {
        needlework_set_row(actor, play, 10);
    } else if (n->talk_counter != 0) {
        needlework_set_row(actor, play, 7);
    } else if (p != nullptr && p->action_button_pressed && n->mannequin_countdown == 0) {
        const int32_t m = needlework_mannequin_at(p->front_position[0], p->front_position[2]);
        if (m >= 0) {
            n->mannequin = static_cast<uint8_t>(m);
            // For the next 10 frames presses are ignored, so one press cannot call the clerk
            // twice. The accumulator is cleared so that no part of a frame left from an earlier
            // count shortens it.
            n->mannequin_countdown = 10;
            n->mannequin_accumulator = 0.0f;
            needlework_set_row(actor, play, 5);
        }
    }
    // The move also runs in the frame in which the row changes, and by then close_rows already
    // sees the new row.
    run_move(actor, play);
}

void mannequin_call(Actor* actor, PlayState* play) {
    // The request for player action 74 is repeated on each call until the player is in that action
    // with this actor as its target. A nonzero talk_counter ends the wait and sends the clerk to
    // row 7.
    NeedleworkClerk* n = needlework_of(actor);
    if (player_lib_action(play) == 74 && player_lib_action_target_is(play, actor))
        needlework_set_row(actor, play, 6);
    else if (n->talk_counter != 0)
        needlework_set_row(actor, play, 7);
    else
        player_lib_request_74(play, 0, actor);
    run_move(actor, play);
}

void mannequin_talk(Actor* actor, PlayState* play) {
    NeedleworkClerk* n = needlework_of(actor);
    // Moves 2 to 4 are still under way, so the talk waits until the clerk stands (0) or follows
    // directly (1).
    if (n->move_step >= 2) return run_move(actor, play);
    // Mannequins 0 to 3 use message slot 0 and row 11, and 4 to 7 use slot 1 and row 12. Mannequin
    // 5, for example, puts its design name in slot 1 and opens row 12.
    const bool second = n->mannequin >= 4;
    mMsg_set_insert_item(mMsg_get_window(), second ? 1 : 0, needlework_mannequin_design(n->mannequin)->name, 16);
    needlework_set_row(actor, play, second ? 12 : 11);
}

// The sewing mark follows the frame; a pending restart (sewing at double speed) waits until the
// frame passes the mark (or wraps past it), then the cloth feed starts again and the animation
// goes back to its own speed.
void sewing_row(Actor* actor, PlayState*) {
    NeedleworkClerk* n = needlework_of(actor);
    // Frames of another animation cannot be compared with the mark, so both the mark and a pending
    // restart are left alone until the sewing animation is back.
    if (n->npc.animation != kSewAnimation) return;
    const FrameControl& f = n->npc.anime[0].frame;
    if (!n->sewing_restart) {
        n->sewing_mark = f.current;
        return;
    }
    const float mark = n->sewing_mark;
    // A current frame below the previous one means the loop started over. Going from 38 to 1, a
    // mark of 39 or 0.5 has been passed and a mark of 20 has not. Without a wrap, going from 10 to
    // 12 passes 11 and 12 but not 10, so a mark is not counted twice.
    const bool wrapped = f.current < f.previous;
    const bool passed = wrapped ? (mark > f.previous || mark <= f.current) : (f.previous < mark && mark <= f.current);
    if (!passed) return;
    n->sewing_restart = 0;
    feed_on();
    n->npc.fixed_play_speed = 0.5f;
    n->npc.has_fixed_play_speed = 0;
}

void partner_wait(Actor* actor, PlayState* play) {
    // Row 7 holds while talk_counter has any value but 0 or 2. At 2 the clerk speaks through row
    // 13, whose after_row leads back here; at 0 he returns to the counter watch in row 1.
    NeedleworkClerk* n = needlework_of(actor);
    if (n->talk_counter == 0)
        needlework_set_row(actor, play, 1);
    else if (n->talk_counter == 2)
        needlework_set_row(actor, play, 13);
}
void call_again(Actor* actor, PlayState* play) {
    NeedleworkClerk* n = needlework_of(actor);
    // Any value but 0 or 2 keeps the row waiting. Clearing the counter is also what releases a
    // character that waits on it in partner_wait, if both share it.
    if (n->talk_counter != 0 && n->talk_counter != 2) return;
    n->talk_counter = 0;
    needlework_set_row(actor, play, 14);
}
void wait_walk_end(Actor* actor, PlayState* play) {
    NeedleworkClerk* n = needlework_of(actor);
    // Row 2 uses this step, so the row that follows is 3, the sewing row.
    if (action_ended(n, 3)) needlework_set_row(actor, play, n->think_row + 1);
}

// ---- Row inits -----------------------------------------------------------------------------

void stand_init(Actor* actor, PlayState*) { stand(actor); }
void sew_init(Actor* actor, PlayState*) {
    NeedleworkClerk* n = needlework_of(actor);
    if (npc_service_table* t = service_table_pointers().npc) t->set_animation(actor, kSewAnimation, 0);
    n->npc.anime[0].frame.mode = 1;
    n->npc.action_kind = 0;
    stand(actor);
    // sewing_restart must be set before the row is entered, since the double speed is chosen here;
    // sewing_row later takes it back when the mark is passed.
    if (n->sewing_restart) {
        n->npc.fixed_play_speed = 2.0f;
        n->npc.has_fixed_play_speed = 1;
    }
}
// If there is no partner the actor just stands, with no new walk target.
void walk_to_partner_init(Actor* actor, PlayState* play) {
    stand(actor);
    if (Actor* partner = needlework_partner(actor, play))
        npc_set_walk_target(actor, partner->world.pos.x, partner->world.pos.z);
}
void resume_init(Actor* actor, PlayState*) {
    needlework_of(actor)->npc.action_kind = 0;
    stand(actor);
}
// The target is 10 units further along z from where the actor is now. The kind must stay 3,
// because wait_walk_end waits for an action of that kind to end.
void step_back_init(Actor* actor, PlayState*) { request(actor, 3, 3, actor->world.pos.x, actor->world.pos.z + 10.0f); }

// ---- Talk requests -------------------------------------------------------------------------

void no_talk(Actor*, PlayState*) {}
void player_talk(Actor* actor, PlayState*) {
    NeedleworkClerk* n = needlework_of(actor);
    // needlework_set_row arms request_skip, so the first call after a row change only clears it
    // and the talk is queued from the second call on.
    if (n->request_skip) {
        n->request_skip = 0;
        return;
    }
    demo_queue_request(7, actor, &needlework_player_start);
}
void character_talk(Actor* actor, PlayState*) {
    NeedleworkClerk* n = needlework_of(actor);
    if (n->request_skip) {
        n->request_skip = 0;
        return;
    }
    demo_queue_request(8, actor, &needlework_call_out_start);
}

// The step runs on each think call, the init once on entry. The talk_state and after_row values
// are copied into the actor, and talk_end moves on to after_row when the talk is over.
struct Row {
    SpecialProc step;
    SpecialProc init;
    NpcActorProc talk_request;
    uint8_t talk_state;
    uint8_t after_row;
};
constexpr int32_t kRows = 15;
// Rows without a step can be left only through their talk: 8 leads to 1, and 14 leads to 2 and so
// back to sewing in 3. Rows with no_talk (2, 4, 5, 6, 7) are left by their step instead. Row 10
// leads to 0, which has no step, so the counter watch and the walking stop there. The order of
// entries is the row number used throughout, so a new row belongs at the end.
constexpr Row kRowTable[kRows] = {
    {nullptr, &stand_init, &player_talk, 0, 0},
    {&counter_watch, &stand_init, &player_talk, 1, 1},
    {&wait_walk_end, &step_back_init, &no_talk, 0, 2},
    {&sewing_row, &sew_init, &player_talk, 2, 2},
    {&call_again, nullptr, &no_talk, 0, 4},
    {&mannequin_call, nullptr, &no_talk, 0, 5},
    {&mannequin_talk, nullptr, &no_talk, 0, 6},
    {&partner_wait, &walk_to_partner_init, &no_talk, 0, 7},
    {nullptr, &stand_init, &character_talk, 0, 1},
    {nullptr, &stand_init, &character_talk, 1, 1},
    {nullptr, &stand_init, &character_talk, 2, 0},
    {nullptr, &stand_init, &character_talk, 3, 1},
    {nullptr, &stand_init, &character_talk, 4, 1},
    {nullptr, nullptr, &character_talk, 5, 7},
    {nullptr, &resume_init, &character_talk, 6, 2},
};

// ---- Think and talk processes ----------------------------------------------------------------

void own_think(Actor* actor, PlayState* play, int32_t mode) {
    NeedleworkClerk* n = needlework_of(actor);
    // Mode 0 sets the character up; any other mode is a normal think call. The turn speed is set
    // after the step so that it overrides the 1024 that move_stand may have written.
    if (mode != 0) {
        if (n->row_step != nullptr) n->row_step(actor, play);
        if (n->npc.action_kind == 2) n->npc.turn_speed = 2048;
        return;
    }
    switch (actor->name_id) {
    case kNeedleworkClerk:
        actor->collision.weight = 60;
        n->move_step = 0;
        // Area 9 is not stored by area_rule, so both areas need a valid start value for the case
        // where either character stands outside the marked floor.
        n->player_area = 6;
        n->own_area = 4;
        n->talk_counter = 0;
        n->npc.flags = 0x20;
        n->npc.think_flags = 0;
        // Rows 8 and 9 both call out to the player and then lead to row 1; they differ only in the
        // talk state, chosen by whether the called-out flag is already set.
        needlework_set_row(actor, play, (common_data.rt.needlework_flags & kNeedleworkCalledOut) ? 9 : 8);
        break;
    case kNeedleworkSeamstress:
        actor->collision.weight = 255;
        n->npc.ground_check_mode = 0;
        n->npc.flags = 0x37;
        n->npc.ground_check_radius = 1.0f;
        actor->world.pos.x = 87.0f;
        actor->world.pos.y = actor->bg.ground_y + 2.0f;
        actor->world.pos.z = actor->home.pos.z + 13.0f;
        actor->velocity = {};
        actor->speed = 0.0f;
        n->npc.talk_pose_mode = 2;
        machine_on();
        feed_on();
        // Cleared before row 3 is entered, because sew_init reads it and would otherwise start the
        // animation at double speed.
        n->sewing_restart = 0;
        actor->cull_up = 80.0f;
        needlework_set_row(actor, play, 3);
        break;
    default:
        actor->collision.weight = 255;
        needlework_set_row(actor, play, 0);
        break;
    }
    n->npc.asked_talk = 0;
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    special_own_talk(actor, play, mode, reinterpret_cast<void*>(&own_think), special_own_numbers(true).think);
}

int32_t talk_end(Actor* actor) {
    NeedleworkClerk* n = needlework_of(actor);
    PlayState* play = current_play();
    n->npc.turn_speed = 2048;
    // The talk state is stepped before the check, so it also runs on the call that finds the talk
    // over. The result is 0 as long as either kind of talk, 7 or 8, runs for this actor.
    needlework_talk_state_step(actor, play);
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    needlework_set_row(actor, play, n->after_row);
    n->npc.talk_pose_mode = 0;
    n->point = 0;
    n->move_step = 0;
    // think_row is already the row just entered, not the one that held the talk. Row 2 is the way
    // back to sewing, so the machine is started again here.
    if (n->think_row == 2) machine_on();
    return 1;
}

void save(Actor* actor, PlayState*) { npc_actor_store_position(actor, nullptr); }

const npc_ct_record kRecord = {&special_main_move, &special_main_draw,          5,
                               &no_talk,           &needlework_talk_start_proc, &talk_end};

void construct(Actor* actor, PlayState* play) {
    // When the framework refuses the actor, none of the fields below are set.
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_talk))) return;
    NeedleworkClerk* n = needlework_of(actor);
    n->npc.chat_cooldown = -1.0f; // never drawn into a chat
    n->face_accumulator = n->mannequin_accumulator = 0.0f;
    n->face_countdown = n->mannequin_countdown = 0;
    n->request_skip = 0;
    n->link_started = 0;
}

} // namespace

// A number out of range is ignored and the old row stays. think_row and the other fields are set
// before the init runs, so the init sees the new row. Rows 4, 5, 6 and 13 have no init, which
// leaves the current action going; that is how the clerk keeps walking while a mannequin is
// discussed.
void needlework_set_row(Actor* actor, PlayState* play, int32_t row) {
    if (row < 0 || row >= kRows) return;
    NeedleworkClerk* n = needlework_of(actor);
    const Row& r = kRowTable[row];
    n->think_row = static_cast<uint8_t>(row);
    n->row_step = r.step;
    n->npc.talk_request = r.talk_request;
    n->talk_state = r.talk_state;
    n->after_row = r.after_row;
    if (r.init != nullptr) r.init(actor, play);
    n->request_skip = 1;
}

// The shop's characters share one profile, so the partner is the first other actor in the villager
// list that has it. The result is null when there is none.
Actor* needlework_partner(Actor* actor, PlayState* play) {
    if (play == nullptr) return nullptr;
    for (Actor* a = play->actors.lists[kPartVillagers].head; a != nullptr; a = a->next)
        if (a != actor && a->profile_id == kNeedleworkProfile) return a;
    return nullptr;
}

void needlework_start_move(Actor* actor, PlayState* play, int32_t move) { start_move(actor, play, move); }

int32_t needlework_area_at(float x, float z) {
    // Units are 40 wide. floor is needed because a plain cast rounds towards zero: x = -5 would
    // land in column 0 instead of outside. For (140, 180) the unit is column 3, row 4, which is
    // area 3.
    const int32_t ux = static_cast<int32_t>(std::floor(x / 40.0f)), uz = static_cast<int32_t>(std::floor(z / 40.0f));
    if (ux < 0 || ux >= 10 || uz < 0 || uz >= 10) return 9;
    return kFloor[uz][ux];
}

bool needlework_neighbours(int32_t area, int32_t other) {
    // The range checks come first because area 9 would read past the nine masks.
    return area >= 0 && area < 9 && other >= 0 && other < 9 && (kNeighbours[area] >> other) & 1;
}

void needlework_walk_point(int32_t n, float* x, float* z) {
    const int16_t* p = kWalkPoints[n & 15];
    *x = p[0];
    *z = p[1];
}

NeedleworkAreaRule needlework_area_rule(int32_t pa, int32_t oa, float distance, bool close_rows) {
    // This pair of areas means stay at any distance, so it must be tested before the distance.
    if ((pa == 0 || pa == 1) && oa == 1) return kNeedleworkStay;
    if (distance >= (close_rows ? 55.0f : 115.0f)) return pa == oa ? kNeedleworkTurn : kNeedleworkWalk;
    // Being near is not enough: with the actor in area 4 and the player in area 8 at 100 units,
    // the two are not neighbours, so the answer is to walk round.
    return pa == oa || needlework_neighbours(oa, pa) ? kNeedleworkStay : kNeedleworkWalk;
}

// p is the point last used. Most stretches have two ends, and either() sends the clerk to the near
// end first and to the far end once p shows he was there. With own area 3, the player in 7 and p =
// 0, the answers are 4 and then 7, that is (140, 60) and then (340, 60).
int32_t needlework_point_rule(int32_t own, int32_t pa, float px, float pz, int32_t p) {
    const auto either = [p](int32_t when, int32_t then, int32_t otherwise) { return p == when ? then : otherwise; };
    switch (own) {
    case 0: return either(2, 3, 2);
    case 1: return pa == 0 ? 2 : 3;
    case 2: return 12;
    case 3:
        switch (pa) {
        case 0: return either(3, 2, 3);
        case 1: return 3;
        case 2: return 12;
        case 4:
        case 6: return either(6, 10, 6);
        case 5:
            // Three lanes lead from area 3 to area 5, at z 60, 140 and 220; the player's z picks
            // the one that comes out closest to the player.
            if (pz <= 100.0f) return either(4, 7, 4);
            if (pz <= 180.0f) return either(5, 8, 5);
            return either(6, 9, 6);
        case 7: return either(4, 7, 4);
        case 8: return either(5, 8, 5);
        // This takes in the player being in area 3 too, but needlework_area_rule does not answer
        // walk when both are in one area.
        default: return 0;
        }
    case 4:
        if (pa != 6) return px > 200.0f ? 9 : 6;
        return either(10, 11, 10);
    case 5:
        if (pz <= 100.0f) return either(7, 4, 7);
        if (pz <= 180.0f) return either(8, 5, 8);
        // Coming from area 5 the clerk first goes to point 9, and then to 10 for a player in areas
        // 4 or 6, or to 6 for the others.
        if (p != 9) return 9;
        return pa == 4 || pa == 6 ? 10 : 6;
    case 6: return 10;
    // Inside a lane the clerk leaves by the end on the player's side of x = 200.
    case 7: return px > 200.0f ? 7 : 4;
    case 8: return px > 200.0f ? 8 : 5;
    default: return 13;
    }
}

int32_t needlework_mannequin_at(float x, float z) {
    const int32_t ux = static_cast<int32_t>(std::floor(x / 40.0f)), uz = static_cast<int32_t>(std::floor(z / 40.0f));
    // The mannequins stand in columns 4 to 7. Row 2 gives 0 to 3 and row 4 gives 4 to 7, so the
    // column itself is the number there: (210, 170) is column 5, row 4, mannequin 5. Anything else
    // gives -1.
    if (ux < 4 || ux > 7) return -1;
    if (uz == 2) return ux - 4;
    if (uz == 4) return ux;
    return -1;
}

bool needlework_flag_test_set(uint32_t bit) {
    // The old state is read before the bit is set, so the first call for a bit returns false and
    // later ones return true while it stays set.
    const bool was = (common_data.rt.needlework_flags & bit) != 0;
    common_data.rt.needlework_flags |= bit;
    return was;
}

// The profile carries the clerk's name id, but own_think picks the role from the actor's own
// name_id, so one profile serves all the shop's characters.
const ActorProfile needlework_profile = {kNeedleworkProfile,
                                         kPartVillagers,
                                         0,
                                         static_cast<int16_t>(kNeedleworkClerk),
                                         3,
                                         sizeof(NeedleworkClerk),
                                         &construct,
                                         &special_profile_dt,
                                         &special_profile_move,
                                         &special_draw_nothing,
                                         &save};
