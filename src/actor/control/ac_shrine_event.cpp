/*
 * Runs the player's offering as nine steps, 0 to 8, and supplies the procedures by which the
 * event's villagers walk, pose and talk. Each frame shrine_event_move calls the step procedure
 * last stored by go; after set-up the steps wait for the serve bit, ask for the offering, then
 * follow a refused path (4, 5, 6) or a paid path (7, 8, 6) back to step 1. The villagers' side is
 * reached through the table the constructor publishes and works from the rows of
 * shrine_think_table. Both sides share the event slot.
 */
#include "actor/control/ac_shrine_event.h"

#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_event_file.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_player.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cstdlib>

namespace {

constexpr uint32_t kShrineEventColour = demo_window_rgba(255, 60, 40, 255);

ShrineEventControl* control_of(Actor* actor) { return reinterpret_cast<ShrineEventControl*>(actor); }

void go(ShrineEventControl* c, int32_t step);

// ---- The offering talk and the player's walk -----------------------------------------------

bool demo_runs(ShrineEventControl* c) { return demo_is_running(8, &c->actor) != 0; }

void step0(ShrineEventControl* c, PlayState*) {
    const ShrineEventSlot* slot = shrine_event_slot();
    if (slot == nullptr || slot->setup != 1) return;
    c->actor.world.pos = {static_cast<float>(slot->x + 20), static_cast<float>(slot->y),
                          static_cast<float>(slot->z + 40)};
    go(c, 1);
}
void step1(ShrineEventControl* c, PlayState*) {
    const ShrineEventSlot* slot = shrine_event_slot();
    if (slot != nullptr && (slot->bits_a & kShrineServeBit) != 0) go(c, 2);
}
void step2(ShrineEventControl* c, PlayState*) {
    // The talk request is repeated each frame until the talk runs, and is held back while there is
    // a talk partner. The money test is made once the talk runs: 4396 leads to the choice in step
    // 3, 4398 goes past it to step 4.
    if (demo_runs(c)) {
        const bool afford = player_can_afford(kShrineEventOffering);
        demo_set_talk_message(afford ? 4396 : 4398);
        go(c, afford ? 3 : 4);
    } else if (demo_talk_partner() == nullptr) {
        demo_queue_request(8, &c->actor, &shrine_event_talk_start);
    }
}
void step3(ShrineEventControl* c, PlayState*) {
    message_window* w = mMsg_get_window();
    if (!mMsg_is_waiting_at_continue(w)) return;
    const bool yes = choice_selected_answer(choice_get_window()) == 0;
    mMsg_set_next_message(w, yes ? 4397 : 4398);
    go(c, yes ? 7 : 4);
}
void step4(ShrineEventControl* c, PlayState*) {
    if (!demo_runs(c)) go(c, 5);
}
Vec3f offering_spot() {
    const ShrineEventSlot* slot = shrine_event_slot();
    if (slot == nullptr) return {};
    return {static_cast<float>(slot->x + 20), static_cast<float>(slot->y), static_cast<float>(slot->z + 85)};
}
// The scene is requested again each frame until the player's action reads 88; step 8 does the same
// with its own request and action 87. Both then leave the wait for action 74 to step 6.
void step5(ShrineEventControl* c, PlayState* play) {
    if (player_lib_action(play) == 88) {
        go(c, 6);
        return;
    }
    const Vec3f spot = offering_spot();
    player_lib_request_house_scene(play, &spot, 0x8000);
}
void step6(ShrineEventControl* c, PlayState* play) {
    if (player_lib_action(play) != 74) return;
    // The serve bit is cleared in the same call that goes back to step 1. Left set, it would make
    // step 1 start the offering talk again on the next frame.
    go(c, 1);
    if (ShrineEventSlot* slot = shrine_event_slot()) slot->bits_a &= static_cast<uint16_t>(~kShrineServeBit);
}
void step7(ShrineEventControl* c, PlayState*) {
    if (demo_runs(c)) return;
    // The step changes in the same call as the payment, so the 50 is taken once and not on each
    // frame of the wait.
    go(c, 8);
    player_pay(kShrineEventOffering);
}
void step8(ShrineEventControl* c, PlayState* play) {
    if (player_lib_action(play) == 87) {
        go(c, 6);
        return;
    }
    const Vec3f spot = offering_spot();
    player_lib_request_house_enter_scene(play, &spot, 0x8000);
}

constexpr ShrineEventStep kSteps[9] = {&step0, &step1, &step2, &step3, &step4, &step5, &step6, &step7, &step8};

// Changes step by storing the number and its procedure together; the number must be 0-8, as the
// table is read without a check. The new procedure first runs on the next move, since a move calls
// just one.
void go(ShrineEventControl* c, int32_t step) {
    c->step = step;
    c->step_proc = kSteps[step];
}

// ---- The villagers' routine ----------------------------------------------------------------

struct TalkRow {
    // mode picks the formula in shrine_event_talk_message. proc becomes the villager's talk_proc:
    // 0 nothing, 1 wait for the talk's end, 2 wait for an answer.
    int32_t mode, proc;
};
// By flag (0, 1) and talk kind 0-3.
constexpr TalkRow kTalkRows[2][4] = {{{1, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 2}, {0, 2}, {2, 0}, {2, 0}}};

constexpr int16_t kSpots[9][2] = {{20, 75},  {0, 160},   {40, 160}, {0, 200},  {40, 200},
                                  {-60, 75}, {-60, 200}, {100, 75}, {100, 200}};
// Ten walk places over nine spots, as two loops of five that both begin at spot 0: places 0-4 run
// round the low x side, 5-9 round the high x side. Place 6, for example, is spot 7, offset (100,
// 75). shrine_event_next_spot keeps a walker in its loop.
constexpr int32_t kSpotOrder[10] = {0, 5, 6, 3, 1, 0, 7, 8, 4, 2};
constexpr int16_t kPlayerWalk[4][2] = {{20, 120}, {20, 85}, {-80, 85}, {120, 85}};
constexpr int16_t kPlacement[5][2] = {{20, -10}, {40, 40}, {-40, 40}, {40, 0}, {-40, 0}};
constexpr uint8_t kPlacementByte[5] = {0, 4, 9, 3, 8};

NpcEventActor* villager_of(Actor* actor) { return npc_event_of(actor); }

void shrine_event_draw(Actor*, PlayState*) {}

void order(NpcEventActor* e, uint8_t kind, uint8_t mode, uint16_t value, int16_t x, int16_t z) {
    npc_request_argument arg{};
    arg.value = value;
    arg.x = x;
    arg.z = z;
    npc_request_action(&e->npc, 4, kind, mode, &arg);
}

void animate(NpcEventActor* e, int32_t animation) {
    if (npc_service_table* t = service_table_pointers().npc; t != nullptr && t->set_animation != nullptr)
        t->set_animation(npc_base(&e->npc), animation, 0);
}

void pose(NpcEventActor* e) {
    static constexpr int32_t kPose[6] = {11, 10, 11, 10, 12, 13};
    const int32_t kind = npc_actor_kind(&e->npc);
    if (kind >= 0 && kind < 6) animate(e, kPose[kind]);
}

void set_bits_a(uint16_t set, uint16_t clear) {
    if (ShrineEventSlot* slot = shrine_event_slot())
        slot->bits_a = static_cast<uint16_t>((slot->bits_a & ~clear) | set);
}

// Carries out one procedure of a think row. Some procedures build on others by calling run_proc
// again: 5, 6 and 8 begin with 1, and 12 ends with 7. A number outside 1-12 does nothing.
void run_proc(NpcEventActor* e, int32_t proc) {
    Actor* a = npc_base(&e->npc);
    NpcShrineRoutine& r = e->shrine;
    const ShrineEventSlot* slot = shrine_event_slot();
    const auto x = static_cast<int16_t>(a->world.pos.x), z = static_cast<int16_t>(a->world.pos.z);
    switch (proc) {
    case 1: order(e, 0, 0, 0, 0, 0); break;
    case 2:
        // walk_x and walk_z are not set here; procedures 6 and 12 store them, so one of the two
        // must have run first.
        order(e, 2, 3, 0, r.walk_x, r.walk_z);
        r.walk_state = 20;
        r.display = 254;
        break;
    case 3: order(e, 3, 3, 0, x, static_cast<int16_t>(z - 10)); break;
    case 4:
        // The think_index values tested here and in procedure 6 are row numbers of
        // shrine_think_table: rows 4 and 5 are its two rows with procedure 4. Inserting or moving
        // rows means changing these numbers too.
        if (r.think_index == 4) animate(e, 70);
        if (r.think_index == 5) {
            animate(e, 71);
            if (shrine_record* shrine = service_table_pointers().shrine_service;
                shrine != nullptr && shrine->notify != nullptr)
                shrine->notify();
        }
        r.anim_flag = 0;
        break;
    case 5:
        run_proc(e, 1);
        animate(e, 5);
        r.walk_state = 120;
        break;
    case 6: {
        run_proc(e, 1);
        const int32_t next = shrine_event_next_spot(r.target_index);
        r.target_index = static_cast<uint8_t>(next);
        int16_t dx = 0, dz = 0;
        shrine_event_spot_offset(next, &dx, &dz);
        if (slot != nullptr) {
            r.walk_x = static_cast<int16_t>(slot->x + dx);
            r.walk_z = static_cast<int16_t>(slot->z + dz);
        }
        r.walk_state = 0;
        // Even and odd name ids get separate bits: row 24 sets 1 or 2, row 29 sets 4 or 8, row 10
        // sets 16 or 32. An odd id in row 29 thus sets 4 << 1 = 8.
        const int32_t p = a->name_id & 1;
        const int32_t bit = r.think_index == 24 ? 1 : r.think_index == 29 ? 4 : r.think_index == 10 ? 16 : 0;
        if (bit != 0)
            if (ShrineEventSlot* s = shrine_event_slot()) s->bits_b = static_cast<uint16_t>(s->bits_b | bit << p);
        break;
    }
    case 7: order(e, 3, 3, 0, r.walk_x, r.walk_z); break;
    case 8:
        run_proc(e, 1);
        animate(e, 5);
        break;
    case 9:
        // An odd name id steps 10 units up in x and an even one 10 units down. Procedure 10 clears
        // bit 0x1000 again, together with the 0x2000 of procedure 11.
        order(e, 3, 3, 0, static_cast<int16_t>((a->name_id & 1) != 0 ? x + 10 : x - 10), z);
        set_bits_a(0x1000, 0);
        break;
    case 10:
        pose(e);
        set_bits_a(0, 0x3000);
        break;
    case 11:
        pose(e);
        set_bits_a(0x2000, 0);
        break;
    case 12:
        if (slot != nullptr) {
            r.walk_x = static_cast<int16_t>(slot->x + 20);
            r.walk_z = static_cast<int16_t>(slot->z + 115);
        }
        run_proc(e, 7);
        break;
    default: break;
    }
}

void talk_wait(NpcEventActor* e) {
    Actor* a = npc_base(&e->npc);
    if (demo_is_running(7, a) || demo_is_running(8, a)) return;
    e->shrine.talk_proc = 0;
}

void talk_answer(NpcEventActor* e) {
    message_window* w = mMsg_get_window();
    if (!mMsg_is_waiting_at_continue(w)) return;
    // Answer 0 goes on with message + 1 and hands over to talk_wait; other answers take message +
    // 2 and finish the procedure at once. The wait value 34 overwrites the field that
    // shrine_event_think_select fills.
    if (choice_selected_answer(choice_get_window()) == 0) {
        e->shrine.talk_proc = 1;
        mMsg_set_next_message(w, e->message + 1);
        e->shrine.wait_value = 34;
        e->shrine.end_value = 0;
        demo_set_talk_end_mode(1);
    } else {
        e->shrine.talk_proc = 0;
        mMsg_set_next_message(w, e->message + 2);
    }
}

} // namespace

const ShrineThinkRecord shrine_think_table[kShrineThinkRecords] = {
    {2, 1, 0, 0, 0},   {3, 1, 0, 0, 1},   {4, 3, 0, 0, 2},   {5, 1, 1, 0, 2},   {7, 4, 0, 0, 4},   {6, 4, 0, 0, 5},
    {8, 5, 1, 1, 7},   {8, 6, 0, 0, 7},   {4, 7, 0, 0, 8},   {9, 2, 0, 0, 8},   {8, 6, 0, 0, 10},  {4, 7, 0, 0, 11},
    {9, 2, 0, 0, 12},  {5, 1, 0, 0, 13},  {8, 6, 0, 0, 14},  {4, 7, 0, 0, 15},  {9, 2, 0, 0, 15},  {4, 9, 0, 0, 17},
    {11, 1, 0, 0, 18}, {6, 10, 0, 0, 19}, {4, 3, 0, 0, 20},  {12, 1, 1, 2, 20}, {4, 9, 0, 0, 22},  {6, 11, 0, 0, 23},
    {8, 6, 0, 0, 24},  {4, 7, 0, 0, 25},  {9, 2, 0, 0, 25},  {4, 3, 0, 0, 27},  {5, 1, 1, 3, 27},  {8, 6, 0, 0, 29},
    {4, 7, 0, 0, 30},  {9, 2, 0, 0, 30},  {13, 1, 0, 0, 32}, {10, 8, 0, 0, 33}, {14, 1, 0, 0, 34}, {15, 1, 0, 0, 35},
    {8, 6, 0, 0, 36},  {4, 7, 0, 0, 37},  {9, 2, 0, 0, 38},  {14, 1, 0, 0, 39}, {15, 1, 0, 0, 40}, {16, 1, 0, 0, 41},
    {17, 1, 0, 0, 42}, {4, 12, 0, 0, 43}, {9, 2, 0, 0, 44},  {0, 1, 2, 0, 29},
};

const ActorProfile shrine_event_profile = {
    kShrineEventProfile,
    kPartControllers,
    kActorMoveAlways,
    0,
    3,
    sizeof(ShrineEventControl),
    &shrine_event_ct,
    &shrine_event_dt,
    &shrine_event_move,
    &shrine_event_draw,
    nullptr,
};

ShrineEventSlot* shrine_event_slot(void) { return reinterpret_cast<ShrineEventSlot*>(event_slot_data(1, 7)); }

void shrine_event_ct(Actor* actor, PlayState*) {
    ShrineEventControl* c = control_of(actor);
    c->table = {&shrine_event_talk_start_villager, &shrine_event_think_select, &shrine_event_place_villager,
                &shrine_event_walk_player, &shrine_event_face_player};
    // The published pointer leads into this actor's own memory, so the destructor must take it
    // back before the actor goes.
    service_table_pointers().shrine_event = &c->table;
    go(c, 0);
}

void shrine_event_dt(Actor* actor, PlayState*) {
    service_table_pointers().shrine_event = nullptr;
    event_slot_c_store_position(1, actor);
}

void shrine_event_move(Actor* actor, PlayState* play) {
    ShrineEventControl* c = control_of(actor);
    if (c->step_proc != nullptr) c->step_proc(c, play);
}

void shrine_event_talk_start(Actor*, PlayState*) {
    demo_set_talker_ready();
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    demo_set_talk_window_colour(&kShrineEventColour);
}

// Masking with 3 also works for a negative difference, -1 giving 3. Id 0xD058 with facing 1 gives
// 0xD057 & 3 = 3, hence 9, and with r = 2 the message is base + 11.
int32_t shrine_event_talk_message(int32_t mode, int32_t base, uint16_t name_id, int32_t facing, int32_t r) {
    if (mode == 1) return base + 15 + r;
    if (mode != 2) return base;
    static constexpr int32_t kByQuarter[4] = {12, 3, 6, 9};
    return base + kByQuarter[(name_id - facing) & 3] + r;
}

void shrine_event_talk_start_villager(Actor* villager, int32_t flag) {
    NpcEventActor* e = villager_of(villager);
    const TalkRow& row = kTalkRows[flag != 0 ? 1 : 0][e->shrine.talk_kind & 3];
    const ShrineEventSlot* slot = shrine_event_slot();
    const int32_t facing = slot != nullptr ? slot->facing : 0;
    // The r < 3 test below covers a random value of exactly 1, which would give 3.
    const auto r = static_cast<int32_t>(random_float01() * 3.0f);
    demo_set_talk_message(shrine_event_talk_message(row.mode, e->message, villager->name_id, facing, r < 3 ? r : 2));
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    e->shrine.talk_proc = static_cast<uint8_t>(row.proc);
}

// Loads the villager's fields from its row, runs the row's procedure and returns the end value. An
// index of 46 or more wraps round, so the table read stays in range; end_flag is the reverse of
// the end value, 1 when that is 0.
int32_t shrine_event_think_select(Actor* villager) {
    NpcEventActor* e = villager_of(villager);
    const ShrineThinkRecord& rec = shrine_think_table[e->shrine.think_index % kShrineThinkRecords];
    e->shrine.wait_value = rec.wait;
    e->shrine.talk_kind = rec.talk_kind;
    e->shrine.next_value = rec.next;
    run_proc(e, rec.proc);
    e->shrine.end_flag = rec.end == 0 ? 1 : 0;
    return rec.end;
}

// Shifts the position it finds, so a second call would shift it again. Ids 0xD058-0xD05C are
// moved; others stay put and return 0, which is also the byte of the first id.
int32_t shrine_event_place_villager(Actor* villager) {
    const int32_t i = villager->name_id - 0xD058;
    if (i < 0 || i >= 5) return 0;
    villager->world.pos.x += kPlacement[i][0];
    villager->world.pos.z += kPlacement[i][1];
    return kPlacementByte[i];
}

int32_t shrine_event_walk_player(PlayState* play, int32_t index) {
    if (player_lib_action(play) == 75) return 1;
    const ShrineEventSlot* slot = shrine_event_slot();
    if (slot == nullptr) return 0;
    const int32_t i = index & 3;
    // The walk ends in the player's talk, which the villager's next rows wait for.
    player_lib_request_75(play, static_cast<float>(slot->x + kPlayerWalk[i][0]),
                          static_cast<float>(slot->z + kPlayerWalk[i][1]), 2.0f, 0);
    return 0;
}

int32_t shrine_event_face_player(Actor* villager) {
    NpcEventActor* e = villager_of(villager);
    if (e->npc.action_state != kNpcNone) return 0;
    PlayState* play = reinterpret_cast<PlayState*>(game_current_state);
    const PlayerActor* p = play != nullptr ? player_lib_player(play) : nullptr;
    const Actor* player = p != nullptr ? &p->actor : nullptr;
    if (player == nullptr) return 0;
    const int16_t to_player = vec3_angle_y_to(&villager->world.pos, &player->world.pos);
    // The difference is cut to 16 bits, so it is measured the short way round: 0x7000 against
    // -0x7000 gives 0xE000, read as -0x2000. 0x3000 is 67.5 degrees; inside that, order kind 0 is
    // sent, outside it kind 3.
    const bool facing = std::abs(static_cast<int16_t>(to_player - villager->shape_angle.y)) <= 0x3000;
    order(e, facing ? 0 : 3, 2, 1, 0, 0);
    return 0;
}

int32_t shrine_event_next_spot(int32_t t) {
    if (t == 9) return 5;
    if (t == 4) return 0;
    return t + 1;
}

void shrine_event_spot_offset(int32_t index, int16_t* dx, int16_t* dz) {
    const int32_t spot = kSpotOrder[index >= 0 && index < 10 ? index : 0];
    *dx = kSpots[spot][0];
    *dz = kSpots[spot][1];
}

void shrine_event_villager_talk(NpcEventActor* e) {
    // talk_wait is tried first, so an answer given in this frame starts its wait in the next one.
    if (e->shrine.talk_proc == 1) talk_wait(e);
    if (e->shrine.talk_proc == 2) talk_answer(e);
}
