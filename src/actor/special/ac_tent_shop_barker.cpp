/*
 * Drives the barker beside the sale's stall as a small set of modes run under the shared
 * special-actor think and action steps. barker_ct leaves the first mode in next_mode, the start of
 * the action hands it to barker_set_mode, and a mode's step sets done to 255 when it has finished.
 * barker_think_step reads that mark, or the end of an action, and takes him from the talk through
 * the turn and the walk to hiding. barker_move deletes him once the stall has gone.
 */
#include "actor/special/ac_tent_shop_barker.h"

#include <algorithm>
#include <cstring>

#include "actor/special/special_frame.h"
#include "actor/special/special_profiles.h"
#include "actor/special/special_think.h"
#include "actor/special/tent_shop_record.h"
#include "actor/structure/ac_br_shop.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_lib.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"

namespace {

constexpr int32_t kSaleEvent = 75;

tent_shop_barker* barker(Actor* actor) { return barker_of(actor); }
Actor* base(tent_shop_barker* b) { return &b->npc.head.actor; }
npc_service_table* npc() { return service_table_pointers().npc; }

void play_animation(tent_shop_barker* b, int32_t animation) {
    // step_face_south calls this on every step, so a request goes out just when the animation
    // differs.
    if (b->npc.animation == animation) return;
    if (npc_service_table* t = npc()) t->set_animation(base(b), animation, 0);
}

void step_face_south(tent_shop_barker* b, PlayState*) {
    Actor* a = base(b);
    // The floor of 1 matters for small frame factors, whose product would truncate to 0 and stop
    // the turn.
    const auto step = static_cast<int16_t>(std::max(1.0f, 1024.0f * math_frame_factor()));
    math_chase_angle(&a->shape_angle.y, 0, step);
    a->world.angle.y = a->shape_angle.y;
    play_animation(b, a->shape_angle.y != 0 ? 1 : 5);
}
// This checks the turn and does not make it: barker_think_step set the target facing and the turn
// speed beforehand.
void step_turn_about(tent_shop_barker* b, PlayState*) {
    if (base(b)->shape_angle.y == b->npc.target_facing) b->done = 255;
}
void step_walk_in(tent_shop_barker* b, PlayState*) {
    const Actor* a = base(b);
    // He walks toward smaller z, so from a home z of 500 the walk ends once he is below 440.
    if (a->home.pos.z - a->world.pos.z > 60.0f) b->done = 255;
}
void step_idle(tent_shop_barker*, PlayState*) {}

struct ModeRow {
    int32_t animation;
    void (*step)(tent_shop_barker* b, PlayState* play);
};
// The rows stand in the order of the mode enumerators, because barker_set_mode indexes them by
// mode.
constexpr ModeRow kModes[kBarkerModes] = {
    {5, &step_face_south}, {1, &step_turn_about}, {1, &step_walk_in}, {5, &step_idle}};

void write_request(Actor* actor) { special_write_request(actor, 4, 22, 2, 0, 0, 0); }

// Phase 0 starts whatever next_mode holds, so a new mode must be stored there before the action
// begins. Phases past 1 run the mode's step.
void own_action(Actor* actor, PlayState* play, int32_t phase) {
    tent_shop_barker* b = barker(actor);
    switch (phase) {
    case 0:
        b->npc.action_state = 0;
        barker_set_mode(b, b->next_mode);
        break;
    case 1: b->npc.target_kind = 1; break;
    default:
        if (b->step != nullptr) b->step(b, play);
        break;
    }
}

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    tent_shop_barker* b = barker(actor);
    if (phase == 0) {
        b->npc.think_timer = 0.0f;
        b->npc.own_action = reinterpret_cast<void*>(&own_action);
        write_request(actor);
        return;
    }
    barker_think_step(b, play);
}

// His mode start leaves the hidden flag as the ct chose it: after the player came out of the
// room he stays hidden.
void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think),
                           special_own_think_process(kBarkerProfile));
}

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &barker_talk_start); }

int32_t talk_ready(Actor* actor, PlayState*) {
    // From here he carries the same talk request that barker_ct gives an idle barker.
    barker(actor)->npc.talk_request = &special_no_talk;
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) { return demo_is_running(7, actor) ? 0 : 1; }

// The standard step, then the stall watch: gone with the stall.
void barker_move(Actor* actor, PlayState* play) {
    special_main_move(actor, play);
    tent_shop_barker* b = barker(actor);
    // The search is repeated until a stall is found, and without one he is not deleted.
    if (b->stall == nullptr) b->stall = m_actor_find_profile(&play->actors, kBrShopProfile, kPartStructures);
    if (b->stall != nullptr &&
        (b->stall->profile_id != kBrShopProfile || (b->stall->move == nullptr && b->stall->draw == nullptr)))
        m_actor_delete_request(actor);
}

const npc_ct_record kRecord = {&barker_move, &special_main_draw, 5, &talk_offer, &talk_ready, &talk_step};

bool goods_remain() {
    for (int32_t i = 0; i < 3; i++)
        if (sale_stock_items()[i] != 0) return true;
    return false;
}

bool crowded(Actor* actor, PlayState* play) {
    for (int32_t part : {kPartVillagers, kPartObjects})
        for (Actor* other = play->actors.lists[part].head; other != nullptr; other = other->next) {
            if (other == actor) continue;
            // The limit is 40 units, compared squared: 39 gives 1521 and counts as crowded, 40
            // gives 1600 and does not.
            const float d = vec3_distance_xz(&other->world.pos, &actor->world.pos);
            if (d * d < 1600.0f) return true;
        }
    return false;
}

void barker_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    tent_shop_barker* b = barker(actor);
    actor->collision.weight = 254;
    b->stall = nullptr;
    b->held = 0;
    // He faces south just when goods remain, nobody is close and the exit mark is not 1; every
    // other case ends idle without a talk.
    if (goods_remain() && !crowded(actor, play)) {
        const uint8_t exit = tent_visitor()->exit;
        b->npc.hidden = b->npc.requested_hidden = exit;
        if (exit != 1) {
            b->next_mode = kBarkerFaceSouth;
            return;
        }
    }
    b->next_mode = kBarkerIdle;
    b->npc.talk_request = &special_no_talk;
}

void barker_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    // Cleared so that the mark hides him for one lifetime of the actor and not for the next.
    tent_visitor()->exit = 0;
    event_slot_c_store_position(kSaleEvent, actor);
}

} // namespace

const ActorProfile barker_profile = {
    kBarkerProfile,           kPartVillagers, 0x30,       static_cast<int16_t>(kBarkerId), 3,
    sizeof(tent_shop_barker), &barker_ct,     &barker_dt, &special_profile_move,           &special_draw_nothing,
    &special_profile_save};

void install_barker(void) { m_actor_register_profile(kBarkerProfile, &barker_profile); }

// A mode outside the table is ignored and the running one goes on.
void barker_set_mode(tent_shop_barker* b, int32_t mode) {
    if (mode < 0 || mode >= kBarkerModes) return;
    b->mode = mode;
    // Without this reset the 255 of the finished mode would end the new one at the next think
    // step.
    b->done = 0;
    b->step = kModes[mode].step;
    if (npc_service_table* t = npc()) t->set_animation(base(b), kModes[mode].animation, 0);
    const bool walk = mode == kBarkerWalkIn;
    b->npc.target_speed = walk ? 1.0f : 0.0f;
    b->npc.acceleration = walk ? 0.1f : 0.0f;
    b->npc.deceleration = walk ? 0.1f : 0.0f;
    if (!walk) base(b)->speed = 0.0f;
}

void barker_think_step(tent_shop_barker* b, PlayState* play) {
    // When an action has ended a new one is requested first. Unless it was a talk (kind 8),
    // next_mode is unchanged and the same mode starts over.
    if (b->npc.action_state == 255) {
        write_request(base(b));
        if (b->npc.action_kind == 8) {
            // 0x8000 is half a turn from the south facing of 0, so he ends with his back to where
            // he looked.
            b->npc.target_facing = static_cast<int16_t>(0x8000);
            b->npc.turn_speed = 0x0800;
            b->next_mode = kBarkerTurnAbout;
            player_lib_request_74(play, 0, nullptr);
        }
        return;
    }
    if (b->done != 255) return;
    // These changes of mode happen inside the running action, so barker_set_mode is called
    // directly and next_mode is left alone.
    if (b->mode == kBarkerTurnAbout) {
        b->npc.flags = 1023;
        barker_set_mode(b, kBarkerWalkIn);
    } else if (b->mode == kBarkerWalkIn) {
        b->npc.hidden = b->npc.requested_hidden = 1;
        player_lib_request_4(play);
        barker_set_held(b, play, 0);
        barker_set_mode(b, kBarkerIdle);
    }
}

void barker_talk_start(Actor* actor, PlayState* play) {
    tent_shop_barker* b = barker(actor);
    const uint8_t* me = player_current();
    const tent_shop_record* r = tent_shop();
    int32_t buyer = -1;
    // The loop has no early exit, so with both entries matching buyer ends as 1.
    for (int32_t i = 0; i < 2; i++)
        if (me != nullptr && std::memcmp(r->buyer[i], me, 20) == 0) buyer = i;
    if (buyer >= 0) {
        demo_set_talk_message(1930);
        special_insert_item_name(2, r->bought[buyer]);
    } else if (me != nullptr && std::memcmp(tent_visitor()->identity, me, 20) == 0) {
        demo_set_talk_message(1929);
    } else {
        demo_set_talk_message(1928);
    }
    barker_set_held(b, play, 1);
}

// Calls the player library just on a change; a value of 1 hands over the barker's pointer and any
// other value a null one.
void barker_set_held(tent_shop_barker* b, PlayState* play, uint8_t value) {
    if (value == b->held) return;
    player_lib_set_held_pointer(play, value == 1 ? base(b) : nullptr);
    b->held = value;
}
