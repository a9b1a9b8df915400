/*
 * Runs the exhibit actor from construction to removal. The constructor sets up lights, weeds, the
 * lotus, bubble timers and the donated fish, each through its own init function. museum_fish_move
 * handles lights and plaques once a frame and then runs museum_fish_step as many times as the
 * elapsed time calls for, so the swimming does not depend on the frame rate. A plaque press builds
 * a list of the tank's donated fish, which the talk callbacks then read out one entry at a time.
 */
#include "actor/museum/museum_fish.h"

#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_plaque.h"
#include "effect/ef_service.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_environment.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_museum.h"
#include "game/m_player_lib.h"
#include "game/m_string.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

#include <cmath>
#include <initializer_list>

// Null whenever no exhibit exists, so readers must test it. The constructor sets it.
MuseumFishExhibit* museum_fish_exhibit = nullptr;

const ActorProfile museum_fish_profile = {
    kMuseumFishProfile, kPartObjects,      0x20000030u,       0,       407, kMuseumFishInstanceBytes, &museum_fish_ct,
    &museum_fish_dt,    &museum_fish_move, &museum_fish_draw, nullptr,
};

namespace {

constexpr uint8_t kLightRed = 0, kLightGreen = 150, kLightBlue = 255;

MuseumFishExhibit* exhibit_of(Actor* actor) { return reinterpret_cast<MuseumFishExhibit*>(actor); }
int16_t random_angle() { return static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f)); }

// Without a model the skeleton is left unbuilt, and weeds_step tests for that before playing it.
// Random phases keep neighbouring weeds from swaying in step.
void weed_ct(MuseumWeed* w, const MuseumWeedRow& row) {
    w->model = museum_fish_models.weed_skeleton[row.model];
    if (w->model != nullptr) {
        const KeyAnimation* animation = museum_fish_models.weed_animation[row.model];
        keyframe_skeleton_ct(&w->skeleton, w->model, animation, w->joints, w->morph);
        if (animation != nullptr)
            keyframe_set_animation_loop_speed(&w->skeleton, animation, nullptr, row.tank == 2 ? 1.5f : 0.5f, 0.0f);
        w->skeleton.frame.current = static_cast<float>(row.start_frame);
    }
    w->sway_a = random_angle();
    w->sway_b = random_angle();
}

void weeds_step(MuseumFishExhibit* ex) {
    for (int32_t i = 0; i < kMuseumWeeds; i++) {
        MuseumWeed& w = ex->weeds[i];
        if (w.skeleton.skeleton != nullptr) keyframe_play(&w.skeleton);
        if (museum_weeds[i].tank == 2) {
            // The current in tank 2 pushes its weeds toward a constant lean and keeps their sway
            // target at 637.
            math_ease_f32_simple(&w.bend.x, -4.0f, 0.5f, 0.5f);
            w.sway_target = 637;
        } else {
            // Still water: the target is what a fish's push left since the last step, and it
            // falls back to 0 once used, so these weeds sway only while fish brush them.
            w.bend.x *= 0.98f;
        }
        // The speed is pulled to the target here and back toward 0 after use, so it settles below
        // the target and dies out once the pushes stop.
        math_ease_angle(&w.sway_speed, w.sway_target, 0.025996f, 22, 4);
        w.sway_a = static_cast<int16_t>(w.sway_a + w.sway_speed);
        w.sway_b = static_cast<int16_t>(w.sway_b + (w.sway_speed >> 1));
        w.bend.z *= 0.98f;
        math_ease_angle(&w.sway_speed, 0, 0.025996f, 22, 4);
        if (museum_weeds[i].tank != 2) w.sway_target = 0;
    }
}

// The zone is taken again every 32 steps; true when it was.
bool player_zone(MuseumFishExhibit* ex, PlayState* play) {
    const int16_t before = ex->zone_timer;
    ex->zone_timer = static_cast<int16_t>(ex->zone_timer - 1);
    if (before >= 0) return false;
    ex->zone_timer = 30;
    // Without a player the old tank is kept, though the result is still true.
    const Actor* player = player_lib_get_actor(play);
    if (player != nullptr)
        ex->player_tank = static_cast<int16_t>(museum_fish_zone_of(player->world.pos.x, player->world.pos.z));
    return true;
}

} // namespace

// The strips between the rows, such as z from 80 to 120, give -1. In the far row anything outside
// x 120 to 320 counts as 3: (100, 400) gives 3 and (200, 400) gives 2.
int32_t museum_fish_zone_of(float x, float z) {
    if (z < 80.0f) return 4;
    if (z > 120.0f && z < 320.0f) return x < 320.0f ? 0 : 1;
    if (z > 360.0f && z < 560.0f) return x > 120.0f && x < 320.0f ? 2 : 3;
    return -1;
}

// Copies the parameters, so a fish can change its own without touching the table. The start is the
// tank centre, the height within 5 units of its depth and, with scatter 1, x and z within 45
// units.
void museum_fish_start_fish(MuseumFishExhibit*, MuseumFish* f, PlayState* play, int32_t index, int32_t scatter) {
    const MuseumFishRow& row = museum_fish_table[index];
    f->index = index;
    f->params = row.params;
    f->tank = row.tank;
    f->position = row.tank >= 0 ? museum_tanks[row.tank].centre : Vec3f{0.0f, 0.0f, 0.0f};
    f->position.y = f->params.depth + (random_float01() * 10.0f - 5.0f);
    if (scatter == 1) {
        f->position.x += random_float01() * 90.0f - 45.0f;
        f->position.z += random_float01() * 90.0f - 45.0f;
    }
    // A default that init may replace: bass_init sets its own behaviour, while donko_init leaves
    // this one. It must therefore come before the init call.
    f->behaviour = &museum_fish_cruise;
    museum_fish_process_table.init[index](f, play);
}

void museum_fish_ct(Actor* actor, PlayState* play) {
    MuseumFishExhibit* ex = exhibit_of(actor);
    museum_fish_exhibit = ex;
    ex->zone_timer = 30;
    ex->step_accumulator = 0.0f;
    // Places the lights first, so that they are registered with the right position and brightness.
    for (int32_t k = 0; k < 2; k++) museum_fish_light_place(ex, play, k);
    for (int32_t k = 0; k < 2; k++)
        ex->light_slot[k] = static_cast<int16_t>(
            env_light_add(play, &ex->light_pos[k], kLightRed, kLightGreen, kLightBlue, ex->light_brightness[k]));
    ex->light_phase = 0;
    for (int32_t i = 0; i < kMuseumWeeds; i++) weed_ct(&ex->weeds[i], museum_weeds[i]);
    // A donated fish 33 gets the lotus skeleton through group_b, and this has to happen before the
    // loop below runs its init. Otherwise the lotus is built here as a plant on its own.
    if (museum_donor_40a(33) != 0) {
        ex->fish[33].group_b = &ex->lotus;
    } else if (museum_fish_models.lotus_skeleton != nullptr) {
        keyframe_skeleton_ct(&ex->lotus, museum_fish_models.lotus_skeleton, museum_fish_models.lotus_animation,
                             ex->lotus_joints, ex->lotus_morph);
        if (museum_fish_models.lotus_animation != nullptr)
            keyframe_set_animation_loop_speed(&ex->lotus, museum_fish_models.lotus_animation, nullptr, 0.5f, 0.0f);
    }
    for (int32_t i = 0; i < kMuseumFish; i++) {
        MuseumFish* f = &ex->fish[i];
        f->flags &= ~kFishPresent;
        // No donor means no fish: the slot stays without kFishPresent, and the step and draw loops
        // pass over it.
        if (museum_donor_40a(i) == 0) continue;
        // Model and animation must be in place before museum_fish_start_fish, because its init
        // function builds the skeleton.
        f->model = museum_fish_models.fish_skeleton[i];
        f->animation = museum_fish_models.fish_animation[i];
        f->flags |= kFishPresent;
        museum_fish_start_fish(ex, f, play, i, 1);
    }
    for (int32_t i = 0; i < kMuseumBubbleEmitters; i++) {
        ex->bubble_timer[i] = static_cast<int16_t>(40 + static_cast<int32_t>(random_float01() * 80.0f));
        ex->bubble_burst[i] = static_cast<int16_t>(2 + static_cast<int32_t>(random_float01() * 3.0f));
    }
}

void museum_fish_dt(Actor* actor, PlayState* play) {
    MuseumFishExhibit* ex = exhibit_of(actor);
    // A slot of -1 holds no light. Writing -1 back prevents a second removal.
    for (int16_t& slot : ex->light_slot)
        if (slot != -1) {
            env_light_remove(slot, play);
            slot = -1;
        }
    // Cleared only if it still points here, so a newer exhibit keeps its pointer.
    if (museum_fish_exhibit == ex) museum_fish_exhibit = nullptr;
}

void museum_fish_move(Actor* actor, PlayState* play) {
    MuseumFishExhibit* ex = exhibit_of(actor);
    museum_fish_lights_move(ex, play);
    museum_fish_plaque_talk(ex, play);
    museum_fish_move_steps(ex, play, graph_frame_steps(&play->state, &ex->step_accumulator));
}

// Each pass must look like one full frame to the code it calls. With a total of 100 and 3 steps
// the counter reads 98, 99 and 100, and the frame factor is 1. Both are restored afterwards for
// the rest of the game.
void museum_fish_move_steps(MuseumFishExhibit* ex, PlayState* play, int32_t steps) {
    if (steps <= 0) return;
    GraphContext* graph = play->state.graph;
    const double factor = graph->frame_factor;
    const uint32_t counter = play->frame_counter;
    const auto total = static_cast<int64_t>(graph_total_frames(&play->state));
    graph->frame_factor = 1.0;
    for (int32_t i = 0; i < steps; i++) {
        play->frame_counter = static_cast<uint32_t>(total - steps + 1 + i);
        museum_fish_step(ex, play);
    }
    play->frame_counter = counter;
    graph->frame_factor = factor;
}

// The order matters. Zone changes and pushes come before the fish move, so they take effect in the
// same step. weeds_step comes before museum_fish_weed_push because it clears the sway targets,
// which would wipe out a push made earlier.
void museum_fish_step(MuseumFishExhibit* ex, PlayState* play) {
    museum_fish_player_zone_update(ex, play);
    weeds_step(ex);
    museum_fish_weed_push(ex);
    museum_fish_collide(ex);
    museum_fish_push_big_fish(ex);
    museum_fish_bubbles(ex, play);
    const MuseumFishProcessTable& procs = museum_fish_process_table;
    for (int32_t i = 0; i < kMuseumFish; i++)
        if (ex->fish[i].flags & kFishPresent) procs.move[i](&ex->fish[i], play);
    if (!(ex->fish[33].flags & kFishPresent) && ex->lotus.skeleton != nullptr) keyframe_play(&ex->lotus);
    for (int32_t t = 0; t < kMuseumTanks; t++)
        ex->flow_phase[t] = static_cast<int16_t>(
            ex->flow_phase[t] + (t == 2 ? static_cast<int32_t>((0.5f + random_float01()) * kFishDegree) : 8));
}

// Acts only when the zone was read again and has changed. Shortened timers bring the next decision
// forward, so fish react as the player walks up.
void museum_fish_player_zone_update(MuseumFishExhibit* ex, PlayState* play) {
    const int16_t before = ex->player_tank;
    if (!player_zone(ex, play) || ex->player_tank == before) return;
    const int16_t zone = ex->player_tank;
    if (zone == 3)
        for (int32_t i : {23, 24, 30}) ex->fish[i].timer = 0;
    if (zone == 0)
        for (int32_t i : {2, 3}) ex->fish[i].timer = 20;
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    // Fish of this tank within 60 units get a random timer of 0 to 59, which spreads their
    // reactions and may replace a value set above.
    for (MuseumFish& f : ex->fish)
        if (f.tank == zone && vec3_distance_xz(&player->world.pos, &f.position) < 60.0f)
            f.timer = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 60.0f));
}

void museum_fish_bubbles(MuseumFishExhibit* ex, PlayState* play) {
    for (int32_t i = 0; i < kMuseumBubbleEmitters; i++) {
        ex->bubble_timer[i] = static_cast<int16_t>(ex->bubble_timer[i] - 1);
        if (ex->bubble_timer[i] >= 0) continue;
        // Without the service no bubble appears, but the timers run on as usual.
        if (effect_service_table* effects = service_table_pointers().effect_service)
            effects->make(110, &museum_bubbles[i].position, 2, 0, play, 0xFFFF, museum_bubbles[i].tank, 0);
        // A burst count of 2 gives three bubbles: two that count it down, 2 to 9 steps apart, and
        // one at 0 that starts the long pause of 80 to 239 steps.
        if (ex->bubble_burst[i] > 0) {
            ex->bubble_burst[i] = static_cast<int16_t>(ex->bubble_burst[i] - 1);
            ex->bubble_timer[i] = static_cast<int16_t>(2 + static_cast<int32_t>(random_float01() * 8.0f));
        } else {
            ex->bubble_timer[i] = static_cast<int16_t>(80 + static_cast<int32_t>(random_float01() * 160.0f));
            ex->bubble_burst[i] = static_cast<int16_t>(2 + static_cast<int32_t>(random_float01() * 3.0f));
        }
    }
}

// Keeps each light near the player but inside its tank. Below z 100 both lights share the large
// tank, 20 units to either side; in the other rows light k belongs to the row's tank k. Without a
// player, or at z 100, 340 or from 580 on, the old place and brightness stay.
void museum_fish_light_place(MuseumFishExhibit* ex, PlayState* play, int32_t k) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    const Vec3f& p = player->world.pos;
    Vec3f at{p.x, p.y, p.z};
    if (p.z < 100.0f) {
        const Vec3f& anchor = museum_tanks[4].centre;
        at.x = std::fmin(std::fmax(p.x + (k == 0 ? -20.0f : 20.0f), anchor.x - 200.0f), anchor.x + 200.0f);
        at.z = std::fmin(std::fmax(p.z, anchor.z - 20.0f), anchor.z + 35.0f);
    } else if ((p.z > 100.0f && p.z < 340.0f) || (p.z > 340.0f && p.z < 580.0f)) {
        const Vec3f& anchor = museum_tanks[(p.z < 340.0f ? 0 : 2) + k].centre;
        at.x = std::fmin(std::fmax(p.x, anchor.x - 60.0f), anchor.x + 60.0f);
        at.z = std::fmin(std::fmax(p.z, anchor.z - 60.0f), anchor.z + 60.0f);
    } else {
        return;
    }
    ex->light_pos[k] = at;
    const float d = std::sqrt((at.x - p.x) * (at.x - p.x) + (at.z - p.z) * (at.z - p.z));
    // Brightness falls with the flat distance to the player: 55 at 0 units, 27 at 30 and 0 from 60
    // on.
    ex->light_brightness[k] =
        static_cast<uint8_t>(static_cast<int32_t>((60.0f - std::fmin(std::fmax(d, 0.0f), 60.0f)) / 60.0f * 55.0f));
}

void museum_fish_lights_move(MuseumFishExhibit* ex, PlayState* play) {
    for (int32_t k = 0; k < 2; k++) {
        museum_fish_light_place(ex, play, k);
        env_light_set(ex->light_slot[k], &ex->light_pos[k], kLightRed, kLightGreen, kLightBlue,
                      ex->light_brightness[k]);
    }
    const int16_t p = ex->light_phase;
    // The actor itself circles the room's origin at a radius of 200 and bobs twice per round. A
    // round takes about 240 frames at a factor of 1; the factor is needed because this runs per
    // frame, outside the fixed steps.
    ex->actor.world.pos = {200.0f * angle_sin_f32(p), 10.0f * angle_sin_f32(static_cast<int16_t>(p * 2)),
                           200.0f * angle_cos_f32(p)};
    ex->light_phase = static_cast<int16_t>(p + static_cast<int32_t>(273.0f * math_frame_factor()));
}

bool museum_fish_plaque_in_reach(PlayState* play, int32_t tank) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    const Vec3f& at = museum_tanks[tank].plaque;
    // The cast wraps the difference, so facing 0x8000 gives 0 and 0x9000 gives 0x1000. The player
    // must face that way within 67.5 degrees and stand less than 20 units off on both axes.
    const auto turn = static_cast<int16_t>(player->shape_angle.y - 0x8000);
    return std::fabs(player->world.pos.x - at.x) < 20.0f && std::fabs(player->world.pos.z - at.z) < 20.0f &&
           turn > -0x3000 && turn < 0x3000;
}

// The tank's fish list ends at its first negative entry. Fish without a donor are left out, so an
// empty tank gives a count of 0.
void museum_fish_plaque_list(MuseumFishExhibit* ex, int32_t tank) {
    ex->plaque_count = ex->plaque_next = 0;
    for (int8_t fish : museum_tanks[tank].fish) {
        if (fish < 0) break;
        const int32_t donor = museum_donor_40a(fish);
        if (donor != 0) ex->plaque_list[ex->plaque_count++] = {fish, static_cast<int16_t>(donor)};
    }
}

// Needs plaque_next to be below plaque_count. The names are set before the message is chosen by
// two questions: whether more entries follow, and whether the donor is one of the players 1 to 4.
int32_t museum_fish_plaque_message(MuseumFishExhibit* ex) {
    const MuseumPlaqueEntry& e = ex->plaque_list[ex->plaque_next];
    museum_plaque_name_item(item_code_from_small_index(e.fish));
    museum_plaque_name_donor(e.donor);
    const bool player = e.donor >= 1 && e.donor <= 4;
    if (ex->plaque_next < ex->plaque_count - 1) return player ? 0x2FA2 : 0x2FA3;
    return player ? 0x2F9F : 0x2FA0;
}

// An empty list gets its own message. Otherwise entry 0 is shown here and plaque_next moves on, so
// the continuing talk starts with entry 1.
void museum_fish_plaque_talk_start(Actor* actor, PlayState*) {
    MuseumFishExhibit* ex = exhibit_of(actor);
    int32_t message = 0x2FA1;
    if (ex->plaque_count > 0) {
        message = museum_fish_plaque_message(ex);
        ex->plaque_next++;
    }
    museum_plaque_talk_setup(message);
}

void museum_fish_plaque_talk(MuseumFishExhibit* ex, PlayState* play) {
    // A running talk takes the whole frame, so the button press that advances it cannot open a new
    // one.
    if (museum_plaque_talk_continue(&ex->actor, play, &ex->plaque_next, ex->plaque_count,
                                    [](Actor* a) { return museum_fish_plaque_message(exhibit_of(a)); }))
        return;
    if (!pad_is_pressed(0x8000) || demo_talk_partner() != nullptr) return;
    for (int32_t t = 0; t < kMuseumTanks; t++) {
        if (!museum_fish_plaque_in_reach(play, t)) continue;
        // The list must be ready before the request, because the queued callback reads its count.
        museum_fish_plaque_list(ex, t);
        demo_queue_request(8, &ex->actor, &museum_fish_plaque_talk_start);
    }
}
