/*
 * Runs a single item hand-over at a time, driven by the state number in one static service table.
 * A giver claims the table with begin, sets states with set_state, and loses that right when the
 * receiver swaps. Each move notices a changed state, restarts the clock and reads the item's
 * offset and scale from key lists chosen by variant and state; draw then places the model relative
 * to the giver's hand matrix. The hand-over closes itself when a state ends with the item shrunk
 * to nothing, which also unlocks the message window locked by begin.
 */
#include "actor/control/ac_handover.h"

#include <cmath>
#include <cstring>

#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/keyframe.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_messages.h"

namespace {

handover_service_table g_table;

// The public wrappers look the table up here, so they answer 0 once it is withdrawn, while the
// procedures stored in it work on g_table directly.
handover_service_table* table() { return service_table_pointers().handover; }
handover_actor* handover_of(Actor* actor) { return reinterpret_cast<handover_actor*>(actor); }

// ---- Key-frame tables ---------------------------------------------------------------------------
constexpr float kEnd[2][12] = {{1, 39, 17, 11, 11, 59, 57, 31, 17, 11, 1, 81},
                               {1, 38, 1, 12, 18, 59, 57, 29, 17, 29, 1, 81}};

#define P0                                                                                                             \
    { 0.0f, 0.0f, 0.0f }
#define P1                                                                                                             \
    { 9.0f, 0.0f, 0.0f }
#define PA                                                                                                             \
    { 14.0f, -9.5f, 6.0f }
#define PB                                                                                                             \
    { 14.0f, -3.0f, 1.0f }
#define PC                                                                                                             \
    { 10.0f, -0.5f, 5.0f }
#define PD                                                                                                             \
    { 24.0f, -3.0f, 2.5f }
#define PE                                                                                                             \
    { 31.5f, -4.0f, 2.0f }
#define PF                                                                                                             \
    { 17.5f, -1.5f, 0.75f }

struct KeyList {
    const handover_key* keys;
    int32_t n; // keys - 1
};
// Two equal keys, because handover_key_value needs at least one segment; times after 1 stay on the
// last key, so the item holds still however long the state lasts.
#define HOLD(P)                                                                                                        \
    {0.0f, P}, { 1.0f, P }

constexpr handover_key kHold0[] = {HOLD(P0)}, kHoldA[] = {HOLD(PA)}, kHoldB[] = {HOLD(PB)}, kHoldD[] = {HOLD(PD)},
                       kHoldE[] = {HOLD(PE)};
constexpr handover_key kAppearA[] = {{0, P1}, {17, P1}, {31, PA}, {39, PA}};
constexpr handover_key kAppearB[] = {{0, P1}, {17, P1}, {31, PB}, {39, PB}};
constexpr handover_key kAppearD[] = {{0, P1}, {17, P1}, {38, PD}};
constexpr handover_key kEaseEF[] = {{0, PE}, {13, PF}};
constexpr handover_key kPutAway5[] = {{0, PB}, {10, PB}, {28, PC}, {59, PC}};
constexpr handover_key kPutAway6[] = {{0, PA}, {8, P1}, {57, P1}};
constexpr handover_key kPutAway7A[] = {{0, PA}, {13, P1}, {31, P1}};
constexpr handover_key kPutAway7B[] = {{0, PB}, {13, P1}, {31, P1}};
constexpr handover_key kBackFE[] = {{0, PF}, {5, PF}, {18, PE}};

// Takes a real array, not a pointer, since the count comes from sizeof; the four keys of kAppearA
// give n = 3, the index of the last key.
#define L(a)                                                                                                           \
    { a, static_cast<int32_t>(sizeof(a) / sizeof(a[0])) - 1 }
// One row per variant and one column per state. A new state needs a column here, in kScales and in
// kEnd, and a higher limit in clamp_state.
constexpr KeyList kOffsets[3][12] = {
    {L(kHold0), L(kAppearA), L(kHoldA), L(kHoldA), L(kHoldA), L(kPutAway5), L(kPutAway6), L(kPutAway7A), L(kHoldA),
     L(kHoldA), L(kHoldA), L(kHoldB)},
    {L(kHold0), L(kAppearB), L(kHoldB), L(kHoldB), L(kHoldB), L(kPutAway5), L(kPutAway6), L(kPutAway7B), L(kHoldB),
     L(kHoldB), L(kHoldB), L(kHoldB)},
    {L(kHold0), L(kAppearD), L(kHoldD), L(kHoldE), L(kEaseEF), L(kPutAway5), L(kPutAway6), L(kBackFE), L(kHoldB),
     L(kBackFE), L(kHoldE), L(kHoldB)},
};

constexpr handover_key kScale0[] = {{0, {0}}, {1, {0}}}, kScale1[] = {{0, {1}}, {1, {1}}};
constexpr handover_key kScaleAppear[] = {{0, {0}}, {17, {0}}, {35, {1}}}, kScaleAppear2[] = {{0, {0}}, {38, {1}}};
constexpr handover_key kScaleAway[] = {{0, {1}}, {28, {0}}};
constexpr handover_key kScaleAway7[] = {{0, {1}}, {13, {0}}}, kScaleAway7v2[] = {{0, {1}}, {5, {1}}, {18, {0}}};
// Rows follow end_row, as in kEnd. Among the states after 0 only 5, 6 and 7 finish at scale 0, and
// that is what lets handover_move close the hand-over there.
constexpr KeyList kScales[2][12] = {
    {L(kScale0), L(kScaleAppear), L(kScale1), L(kScale1), L(kScale1), L(kScaleAway), L(kScaleAway), L(kScaleAway7),
     L(kScale1), L(kScale1), L(kScale1), L(kScale1)},
    {L(kScale0), L(kScaleAppear2), L(kScale1), L(kScale1), L(kScale1), L(kScaleAway), L(kScaleAway), L(kScaleAway7v2),
     L(kScale1), L(kScale1), L(kScale1), L(kScale1)},
};
#undef L
#undef HOLD

// A state outside 0 to 11 plays as state 0, whose constant scale of 0 brings the hand-over to its
// end.
int32_t clamp_state(int32_t state) { return state >= 0 && state < 12 ? state : 0; }
int32_t end_row(int32_t variant) { return variant == 2 ? 1 : 0; }

// ---- Service procedures -------------------------------------------------------------------------
Actor* begin(uint16_t item, int32_t kind, int32_t value, Actor* giver) {
    handover_service_table* t = &g_table;
    Actor* player = nullptr;
    Actor* partner = nullptr;
    // A non-null giver marks the table as busy, so a second begin is refused until the running
    // hand-over closes; a begin without two talking actors is refused as well.
    if (t->giver != nullptr || demo_talk_actors(&player, &partner) == 0) return nullptr;
    // The state is left as it was, so the giver has to set state 1 before this actor's next move.
    // In state 0 the scale is 0 and the idle clock rests at its end, which that move would take as
    // a finished hand-over.
    t->giver = giver;
    t->receiver = giver == player ? partner : player;
    t->item = item;
    // Kinds 5 to 8 are kept and others become 7, so 9 is stored as 7.
    t->kind = static_cast<uint8_t>(kind >= 5 && kind <= 8 ? kind : 7);
    t->value = static_cast<uint8_t>(value);
    t->swapped = 0;
    if (message_window* w = mMsg_get_window()) mMsg_lock_advance(w);
    return t->owner;
}

Actor* swap(Actor* actor) {
    handover_service_table* t = &g_table;
    // Only the receiver may take the item, and only in state 2 or 10. The roles then change
    // places, so from here on set_state obeys the taker and refuses the former giver.
    if (actor != t->receiver || (t->state != 2 && t->state != 10)) return nullptr;
    t->receiver = t->giver;
    t->giver = actor;
    t->state = 3;
    t->swapped = 1;
    return t->owner;
}

int32_t set_state(Actor* actor, int32_t state) {
    if (actor != g_table.giver) return 0;
    g_table.state = static_cast<uint8_t>(state);
    return 1;
}

// ---- Actor --------------------------------------------------------------------------------------
void handover_ct(Actor* actor, PlayState*) {
    ServiceTablePointers& p = service_table_pointers();
    // The first actor keeps the table; a later one never becomes owner and its move returns at
    // once.
    if (p.handover != nullptr) return;
    p.handover = &g_table;
    // The clearing has to come before the procedures and owner are filled in, or it would wipe
    // them.
    std::memset(&g_table, 0, sizeof g_table);
    g_table.begin = &begin;
    g_table.swap = &swap;
    g_table.set_state = &set_state;
    g_table.owner = actor;
}

// Only the table this actor installed is withdrawn.
void handover_dt(Actor* actor, PlayState*) {
    ServiceTablePointers& p = service_table_pointers();
    if (p.handover == &g_table && g_table.owner == actor) p.handover = nullptr;
}

void state_change(handover_actor* h, PlayState* play, handover_service_table* t) {
    switch (t->state) {
    case 1:
        // The item is copied at state 1 and later states use the copy, so the model and variant
        // stay fixed for the whole hand-over.
        h->item = t->item;
        if (t->value == 1) {
            h->model_kind = 14;
            h->variant = 0;
        } else {
            h->model_kind = static_cast<uint8_t>(item_icon_kind(t->item));
            if (t->item == 0x2513 || common_data.save.header.scene == 14)
                h->variant = 2;
            else if ((t->item >> 12) == 2 && ((t->item >> 8) & 0xF) == 3)
                h->variant = 1;
            else
                h->variant = 0;
        }
        // Nothing is drawn until a new matrix arrives, so the item does not flash up at the hand
        // used last time.
        h->hand_matrix_valid = 0;
        h->sound_pending = 1;
        h->ease = 0;
        break;
    case 2:
    case 10:
        // Only a player receiver is asked to play the exchange; another receiver has to call swap
        // without this request.
        if (t->receiver != nullptr && t->receiver->part == kPartPlayer)
            player_lib_request_exchange(play, static_cast<uint16_t>(h->item), h->variant == 2 ? 1 : 0);
        break;
    // From state 4 the item glides to its place from where it was last drawn instead of jumping
    // there.
    case 4: h->ease = 1; break;
    default: break;
    }
    h->last_state = t->state;
    h->clock = 0.0f;
}

void handover_move(Actor* actor, PlayState* play) {
    handover_actor* h = handover_of(actor);
    handover_service_table* t = &g_table;
    if (t->owner != actor) return;
    if (t->state != h->last_state) state_change(h, play, t);
    const int32_t state = clamp_state(t->state);
    // The sound plays once per state 1, with the item already part grown: at time 24 the scale is
    // 7/18 in variants 0 and 1, and 24/38 in variant 2.
    if (state == 1 && h->clock > 24.0f && h->sound_pending) {
        if (t->giver != nullptr) sound_source_se_start(86, &t->giver->world.pos);
        h->sound_pending = 0;
    }
    const float end = handover_end_time(h->variant, state);
    // Capping at the end value itself makes the exact comparison with end below dependable. A
    // frame factor of 2 advances the clock by one unit.
    h->clock = std::fmin(end, h->clock + 0.5f * static_cast<float>(graph_context()->frame_factor));
    const KeyList& o = kOffsets[h->variant <= 2 ? h->variant : 0][state];
    float offset[3];
    handover_key_value(o.keys, o.n, h->clock, 3, offset);
    h->offset = {offset[0], offset[1], offset[2]};
    const KeyList& s = kScales[end_row(h->variant)][state];
    handover_key_value(s.keys, s.n, h->clock, 1, &h->scale);
    // Both tests are needed: scale is also 0 at the start of state 1, and the clock also reaches
    // the end of states that hold the item. In state 5 of variant 0 the scale is 0 from time 28,
    // but the close waits for 59.
    if (std::fabs(h->scale) < 0.008f && h->clock == end && t->giver != nullptr) {
        t->giver = nullptr;
        t->state = 0;
        h->last_state = 0;
        h->model_kind = 0;
        if (message_window* w = mMsg_get_window()) mMsg_unlock_advance(w);
    }
}

void handover_draw(Actor* actor, PlayState* play) {
    handover_actor* h = handover_of(actor);
    handover_service_table* t = &g_table;
    if (h->model_kind == 0 || t->giver == nullptr || h->hand_matrix_valid == 0) {
        // Dropping the latch while nothing is shown lets the next fish pick its own model.
        h->fish_latch = 0;
        return;
    }
    // Turns the offset with the giver. At yaw 0 the sine is -1 and the cosine 0, so offset.x is
    // added to world z and offset.z is taken from world x.
    const int16_t turn = static_cast<int16_t>(t->giver->shape_angle.y - 0x4000);
    const float sn = angle_sin_f32(turn), cs = angle_cos_f32(turn);
    const Vec3f target = {h->hand_matrix.m[3][0] + h->offset.x * cs + h->offset.z * sn,
                          h->hand_matrix.m[3][1] + h->offset.y,
                          h->hand_matrix.m[3][2] - h->offset.x * sn + h->offset.z * cs};
    Vec3f& pos = actor->world.pos;
    if (!h->ease) {
        pos = target;
    } else {
        // Each axis gets its share of the step from the direction to the target, at most 1 unit
        // per draw. Easing stops only when all three chases report success in the same draw, after
        // which the item snaps to the hand again.
        const float dx = pos.x - target.x, dy = pos.y - target.y, dz = pos.z - target.z;
        const int16_t a = static_cast<int16_t>(angle_atan2_s16(dy, dz));
        const int16_t b = static_cast<int16_t>(angle_atan2_s16(dz, dx));
        const int32_t x = math_chase_f32(&pos.x, target.x, std::fabs(angle_sin_f32(b) * angle_sin_f32(a)));
        const int32_t y = math_chase_f32(&pos.y, target.y, std::fabs(angle_cos_f32(a)));
        const int32_t z = math_chase_f32(&pos.z, target.z, std::fabs(angle_cos_f32(b) * angle_sin_f32(a)));
        if (x && y && z) h->ease = 0;
    }
    if (h->variant == 1 && !h->fish_latch) {
        h->fish_model = h->item & 0xFF;
        h->fish_latch = 1;
    }
    // A key-framed scale of 1 is an actor scale of 0.01.
    const float scale = h->scale * 0.01f;
    actor->scale = {scale, scale, scale};
    // The model at the item's place, at its key-framed size.
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    mtxstk_translate(pos.x, pos.y, pos.z, 0);
    gfx_setup_opaque(graph);
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    // The model tables are empty by default, so a null list is skipped.
    auto call = [opaque](const GfxCommand* list) {
        if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    };
    auto load_matrix = [graph, opaque] {
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    };
    if (h->variant == 1) {
        // The index is the item's low byte and can exceed the table: 0x2330 gives 48, past the 44
        // models, and draws nothing.
        if (h->fish_model < 0 || h->fish_model >= kHandoverFishModels) return;
        load_matrix();
        call(handover_fish_models[h->fish_model].lists[0]);
        return;
    }
    if (h->model_kind >= kHandoverModelKinds) return;
    const HandoverIconModel& model = handover_icon_models[h->model_kind];
    call(model.setup);
    load_matrix();
    call(model.shape);
}

} // namespace

// Walks back from the last key to the segment holding t and interpolates in it. For kAppearA at t
// = 24 that is the segment from 17 to 31, so halfway, and x is 9 + 0.5 * 5 = 11.5. It needs n of
// at least 1 and rising key times, or the division has no span.
void handover_key_value(const handover_key* keys, int32_t n, float t, int32_t components, float* out) {
    int32_t i = n;
    while (i > 0 && t <= keys[i].time) i--;
    // t lies past the last key: the last segment is used with t pulled back to its end, which
    // gives the last key's value.
    if (i == n) {
        i = n - 1;
        t = keys[n].time;
    }
    const handover_key& a = keys[i];
    const handover_key& b = keys[i + 1];
    for (int32_t c = 0; c < components; c++)
        out[c] = a.value[c] + (t - a.time) * (b.value[c] - a.value[c]) / (b.time - a.time);
}

float handover_end_time(int32_t variant, int32_t state) { return kEnd[end_row(variant)][clamp_state(state)]; }

int32_t handover_has_giver(void) {
    const handover_service_table* t = table();
    return t != nullptr && t->giver != nullptr ? 1 : 0;
}

int32_t handover_player_state(void) {
    const handover_service_table* t = table();
    return t != nullptr ? t->state : 0;
}
int32_t handover_player_swap(Actor* player) {
    handover_service_table* t = table();
    return t != nullptr && t->swap(player) != nullptr ? 1 : 0;
}
void handover_player_set_state(Actor* player, int32_t state) {
    if (handover_service_table* t = table()) t->set_state(player, state);
}
void handover_take_matrix(Actor* owner, const Matrix4f* matrix) {
    const handover_service_table* t = table();
    // The owner check also makes the cast valid, as only the table's owner is known to be a
    // handover_actor.
    if (t == nullptr || owner == nullptr || owner != t->owner || matrix == nullptr) return;
    handover_actor* h = handover_of(owner);
    h->hand_matrix = *matrix;
    h->hand_matrix_valid = 1;
}
void handover_player_take_matrix(const Matrix4f* matrix) {
    const handover_service_table* t = table();
    if (t != nullptr) handover_take_matrix(t->owner, matrix);
}
int32_t handover_player_begin(Actor* player, uint16_t item, int32_t kind, int32_t value) {
    handover_service_table* t = table();
    return t != nullptr && t->begin(item, kind, value, player) != nullptr ? 1 : 0;
}
int32_t handover_player_keeps(Actor* player) {
    const handover_service_table* t = table();
    // A swap ends this twice over, by changing the giver and by moving to state 3. State 10 can be
    // swapped too, but is not counted here.
    return t != nullptr && t->giver == player && t->state == 2 ? 1 : 0;
}

HandoverIconModel handover_icon_models[kHandoverModelKinds] = {};
HandoverFishModel handover_fish_models[kHandoverFishModels] = {};

void handover_data_tables(void) {
    // The type strings list the struct's fields in order, so a change to either struct has to be
    // made here as well.
    data_type<HandoverIconModel>("HandoverIconModel", "ref:GfxCommand ref:GfxCommand");
    data_type<HandoverFishModel>("HandoverFishModel", "ref:GfxCommand[3]");
    data_table("handover_icon_models", "HandoverIconModel", handover_icon_models);
    data_table("handover_fish_models", "HandoverFishModel", handover_fish_models);
}

const ActorProfile handover_profile = {
    kHandoverProfile, kPartObjects,   0x20000030,     0,      3, sizeof(handover_actor), &handover_ct,
    &handover_dt,     &handover_move, &handover_draw, nullptr};
