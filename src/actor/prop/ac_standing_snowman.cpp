/*
 * Shows a recorded snowman in the field as an actor made of two balls. The constructor turns the
 * actor's name id into a record index and derives sizes, heights and the talk message from that
 * record. Each move runs the push and talk check, and once the snowman no longer stands, its
 * record is cleared, break effects start and the actor is deleted. Drawing reuses the snowball
 * models and wobbles the head by the push value the move step maintains.
 */
#include "actor/prop/ac_standing_snowman.h"

#include "actor/prop/ac_snowman.h"
#include "effect/ef_util.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_player_lib.h"
#include "game/m_roll.h"
#include "game/m_shadow.h"
#include "game/m_snowman.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

// The cast relies on the Actor being at the start of StandingSnowman.
StandingSnowman* of(Actor* actor) { return reinterpret_cast<StandingSnowman*>(actor); }
// Maps a size of 0 to 1 onto a radius of 10 to 30.
float radius_of(float size) { return 10.0f + 20.0f * size; }

void item_talk(Actor* actor, PlayState* play) {
    demo_set_talk_message(of(actor)->message);
    demo_set_talker_ready();
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
}

void standing_snowman_ct(Actor* actor, PlayState*) {
    StandingSnowman* s = of(actor);
    if (actor->name_id < kSnowmanFirst || actor->name_id > kSnowmanLast) {
        m_actor_delete_request(actor);
        return;
    }
    // Three consecutive name ids share one record, so offsets 0 to 2 give index 0 and offset 3
    // gives index 1.
    s->record_index = (actor->name_id - kSnowmanFirst) / 3;
    const uint8_t* record = snowman_record(s->record_index);
    s->head_size = static_cast<float>(record[1]) / 255.0f;
    s->head_scale = 0.01f + 0.02f * s->head_size;
    s->body_size = static_cast<float>(record[2]) / 255.0f;
    s->body_scale = 0.01f + 0.02f * s->body_size;
    const float r_body = radius_of(s->body_size);
    // The factor 0.6 sinks the head into the body: two full-size balls have centres 36 apart, not
    // 60.
    s->head_height = (radius_of(s->head_size) + r_body) * 0.6f;
    actor->scale = {s->body_scale, s->body_scale, s->body_scale};
    // The position is the centre of the body ball, one radius above the ground; the effect heights
    // in the move step depend on this.
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f) + r_body;
    m_actor_set_eye(actor, s->head_height);
    m_actor_shape_init(actor, 0.0f, &shadow_circle, r_body, r_body);
    // Each rating has three consecutive messages. Rating 2, variant 1 and index 1 give 2209 + 6 +
    // 2 = 2217.
    s->message = 2209 + 3 * (record[3] & 3) + (snowman_talk_variant + s->record_index) % 3;
    m_collision_bg_raise_unit(&actor->home.pos, 3, 100);
}

// Undoes the constructor's raise, under the same id range test because a rejected actor never
// raised its unit.
void standing_snowman_dt(Actor* actor, PlayState*) {
    if (actor->name_id >= kSnowmanFirst && actor->name_id <= kSnowmanLast)
        m_collision_bg_raise_unit(&actor->home.pos, 0, 100);
}

void standing_snowman_move(Actor* actor, PlayState* play) {
    StandingSnowman* s = of(actor);
    // The push test measures from the ground; the snowman keeps its height.
    const float y = actor->world.pos.y;
    const bool stands = roll_kick_check(actor, play, &s->push_acc, &item_talk);
    actor->world.pos.y = y;
    if (stands) return;
    // The field takes the item up while its snowman stands: the record goes by the name id, and
    // the item is not written back at the end.
    uint16_t code = actor->name_id;
    uint16_t* item = field_item_ptr_at_pos(&actor->home.pos);
    // Passes the field item only if it still holds this id, otherwise a local copy, so the record
    // is cleared without touching another item.
    snowman_record_clear_for_item(item != nullptr && *item == actor->name_id ? item : &code);
    actor->write_back = 0;
    const Vec3f& p = actor->world.pos;
    // The two effects start at the bottom of each ball, with sizes passed as 0 to 100.
    const Vec3f low = {p.x, p.y - radius_of(s->body_size), p.z};
    const Vec3f high = {p.x, p.y + s->head_height - radius_of(s->head_size), p.z};
    ef_request(99, &low, 1, 0, play, actor->name_id, static_cast<int16_t>(s->body_size * 100.0f), 0);
    ef_request(99, &high, 1, 0, play, actor->name_id, static_cast<int16_t>(s->head_size * 100.0f), 0);
    sound_source_se_start(323, &p);
    errand_object_hook_clear(p.x, p.z);
    m_actor_delete_request(actor);
}

// Loads a matrix taken from the stack, so the caller must set the placement first.
void draw_model(GraphContext* graph, TwoEndArena* list, const GfxCommand* model) {
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
}

void standing_snowman_draw(Actor* actor, PlayState* play) {
    StandingSnowman* s = of(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* list = graph_list(graph, kListOpaque);
    gfx_setup_opaque(graph);
    if (snowball_model_ball != nullptr) draw_model(graph, list, snowball_model_ball);
    mtxstk_push();
    const Vec3f& p = actor->world.pos;
    mtxstk_translate(p.x, p.y + s->head_height, p.z, 0);
    mtxstk_rotate_x(static_cast<int16_t>(0xF380), kMtxCompose);
    mtxstk_scale(s->head_scale, s->head_scale, s->head_scale, kMtxCompose);
    // Comes after the body is drawn and before the pop, so only the head wobbles.
    roll_wobble(&s->wobble_angle, s->push_acc, s->head_size);
    if (snowball_model_head != nullptr) draw_model(graph, list, snowball_model_head);
    mtxstk_pop();
}

} // namespace

const ActorProfile standing_snowman_profile = {kStandingSnowmanProfile,
                                               kPartObjects,
                                               0,
                                               static_cast<int16_t>(kSnowmanFirst),
                                               0x19,
                                               sizeof(StandingSnowman),
                                               &standing_snowman_ct,
                                               &standing_snowman_dt,
                                               &standing_snowman_move,
                                               &standing_snowman_draw,
                                               nullptr};
