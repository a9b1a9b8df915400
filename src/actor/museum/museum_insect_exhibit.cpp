/*
 * Owns the insect records of the room: it builds them from the donations, runs their kind routines
 * in fixed steps, draws them and answers at the plaques. A frame's move runs zero or more whole
 * steps, each saving current to previous first, and draw blends the two by what is left in
 * step_accumulator. The constructor sets the insect_exhibit pointer through which the kinds share
 * perch and flower claims, and the destructor clears it. At a plaque spot a button press builds
 * the list of donated insects, and the talk then walks through it entry by entry.
 */
#include "actor/museum/museum_insect.h"

#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"
#include "actor/museum/museum_plaque.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_environment.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_museum.h"
#include "game/m_sound.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "game/texanim.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

InsectExhibit* insect_exhibit = nullptr;
// This and the next pointer refer to stack arrays of insect_exhibit_draw while it draws, and it
// sets them to null when done.
ExhibitInsect* insect_exhibit_firefly_view = nullptr;
ExhibitInsect* insect_exhibit_ant_view = nullptr;

const ActorProfile insect_exhibit_profile = {
    kInsectExhibitProfile,
    kPartObjects,
    0x20000030u,
    0,
    408,
    kInsectExhibitInstanceBytes,
    &insect_exhibit_ct,
    &insect_exhibit_dt,
    &insect_exhibit_move,
    &insect_exhibit_draw,
    nullptr,
};

namespace {

constexpr int32_t kPlaqueLast = 12191, kPlaqueEmpty = 12193, kPlaqueMore = 12194;
constexpr uint16_t kExhibitItemBase = 11520;

InsectExhibit* exhibit_of(Actor* actor) { return reinterpret_cast<InsectExhibit*>(actor); }

bool in_use(const ExhibitInsect& r) { return (r.flags & kInsectInUse) != 0; }

// Kind 6's window by the time of construction.
void evening_cicada_window(int32_t t, int32_t* from, int32_t* until) {
    // Times are seconds of the day. One from/until pair has to stand for two spans, 4:00 to 8:00
    // and 16:00 to 19:00, so it takes the edges that matter next: at 6:00 it gives 16:00 to 8:00,
    // which wraps past midnight, keeps the insect active until 8:00 and wakes it again at 16:00.
    // Each threshold lies 121 seconds before an edge, just outside the random shift that
    // insect_exhibit_schedule_init adds.
    if (t <= 14279) {
        *from = 14400, *until = 28800;
    } else if (t <= 28679) {
        *from = 57600, *until = 28800;
    } else if (t <= 57479) {
        *from = 57600, *until = 68400;
    } else if (t <= 68279) {
        *from = 14400, *until = 68400;
    } else {
        *from = 14400, *until = 28800;
    }
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3f lerp(const Vec3f& a, const Vec3f& b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t)};
}
int16_t lerp_angle(int16_t a, int16_t b, float t) {
    // Casting the difference to 16 bits takes the short way round: from 32000 to -32000 it is
    // 1536, so halfway is 768 further on, which wraps to -32768.
    return static_cast<int16_t>(a + static_cast<int32_t>(static_cast<float>(static_cast<int16_t>(b - a)) * t));
}

bool interpolated_kind(int32_t kind) {
    return (kind >= 0 && kind <= 12) || kind == 27 || kind == 35 || kind == 37 || kind == 39;
}

// The sound keeper's level sound at the record, heard within a distance of the player.
void keep_sound(const ExhibitInsect& r, PlayState* play, uint16_t sound, float within) {
    if (insect_player_distance_xz(play, &r.pos) < within) sound_source_level_start(&r, sound, &r.pos);
}

} // namespace

bool insect_player_pos(PlayState* play, Vec3f* out) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    *out = player->world.pos;
    return true;
}

float insect_player_distance_xz(PlayState* play, const Vec3f* at) {
    Vec3f p;
    // Without a player the distance is so large that the hearing tests fail.
    if (!insect_player_pos(play, &p)) return 1.0e9f;
    return vec3_distance_xz(&p, at);
}

int32_t insect_exhibit_time(void) { return game_clock().day_seconds; }

void insect_exhibit_schedule_init(ExhibitInsect* r) {
    int32_t from = insect_exhibit_active_from[r->kind], until = insect_exhibit_active_until[r->kind];
    if (r->kind == 6) evening_cicada_window(insect_exhibit_time(), &from, &until);
    // Two zeros mean always active and must stay exact, so a pair with a zero in it is not
    // shifted. Other edges move by up to about two minutes either way.
    if (from != 0 && until != 0) {
        from -= static_cast<int32_t>(random_float_centered() * -240.0f);
        until -= static_cast<int32_t>(random_float_centered() * -240.0f);
    }
    r->active_from = from;
    r->active_until = until;
    r->awake = insect_exhibit_in_window(r) ? 1 : 0;
}

bool insect_exhibit_in_window(const ExhibitInsect* r) {
    const int32_t from = r->active_from, until = r->active_until, t = insect_exhibit_time();
    if (from == 0 && until == 0) return true;
    // The start is included and the end is not. When from is later than until, the window spans
    // midnight: 57600 to 28800 holds at 3600 but not at 40000.
    if (from < until) return t >= from && t < until;
    return t < until || t >= from;
}

void insect_exhibit_ct(Actor* actor, PlayState* play) {
    InsectExhibit* ex = exhibit_of(actor);
    // Set before the init routines run, since some claim flowers and perches through it.
    insect_exhibit = ex;
    ex->step_accumulator = 0.0f;
    ex->flower_taken = ex->unused_a = ex->perch_taken = 0;
    ex->unused_b[0] = ex->unused_b[1] = 0;
    // -1 marks no light; slot 0 would count as held in the destructor.
    for (ExhibitInsect& r : ex->current) r.light_slot = -1;
    for (int32_t i = 0; i < kExhibitKinds; i++) {
        ExhibitInsect& r = ex->current[i];
        if (museum_donor_40b(i) == 0) continue;
        r.flags |= kInsectInUse;
        // Must come before the next calls, because the schedule and the init routines look up
        // their tables by kind.
        r.kind = i;
        r.scale = insect_exhibit_scales[i];
        insect_exhibit_schedule_init(&r);
        if (insect_exhibit_procs[i].init != nullptr) insect_exhibit_procs[i].init(&r, play);
    }
    // Gives the first draw two equal states, so it has nothing stale to blend from.
    std::memcpy(static_cast<void*>(ex->previous), ex->current, sizeof ex->current);
}

// The lights the fireflies hold go back with the room.
void insect_exhibit_dt(Actor* actor, PlayState* play) {
    InsectExhibit* ex = exhibit_of(actor);
    for (ExhibitInsect& r : ex->current)
        if ((r.flags & kInsectInUse) && r.light_slot >= 0) {
            env_light_remove(r.light_slot, play);
            r.light_slot = -1;
        }
    // Leaves the pointer alone if another exhibit has set it since.
    if (insect_exhibit == ex) insect_exhibit = nullptr;
}

void insect_exhibit_move(Actor* actor, PlayState* play) {
    InsectExhibit* ex = exhibit_of(actor);
    ex->actor.world.pos.y = 4000.0f;
    insect_exhibit_plaque_step(ex, play);
    insect_exhibit_move_steps(ex, play, graph_frame_steps(&play->state, &ex->step_accumulator));
}

void insect_exhibit_move_steps(InsectExhibit* ex, PlayState* play, int32_t steps) {
    if (steps <= 0) {
        // The move routines start level sounds themselves; on a frame without a step this does it
        // in their place.
        insect_exhibit_sound_keeper(ex, play);
        return;
    }
    GraphContext* graph = play->state.graph;
    const double factor = graph->frame_factor;
    // Each pass is one full step, so code that reads the factor must see 1 meanwhile; the frame's
    // own value is put back afterwards.
    graph->frame_factor = 1.0;
    for (int32_t i = 0; i < steps; i++) insect_exhibit_step(ex, play);
    graph->frame_factor = factor;
}

void insect_exhibit_step(InsectExhibit* ex, PlayState* play) {
    // Copied on each step, so after several steps in one frame previous is one step behind, not
    // one frame.
    std::memcpy(static_cast<void*>(ex->previous), ex->current, sizeof ex->current);
    for (int32_t i = 0; i < kExhibitKinds; i++) {
        ExhibitInsect& r = ex->current[i];
        if (in_use(r) && insect_exhibit_procs[i].move != nullptr) insect_exhibit_procs[i].move(&r, play);
    }
}

void insect_exhibit_sound_keeper(InsectExhibit* ex, PlayState* play) {
    // These tests and songs repeat what the move routines decide, so the two must change together:
    // this list matches kSongs in the cicada file.
    static constexpr uint16_t kCicadaSongs[4] = {155, 154, 152, 151};
    static constexpr uint16_t kHopperSongs[4] = {159, 158, 160, 157};
    const ExhibitInsect* c = ex->current;
    const ExhibitInsect& runner = c[28];
    if (in_use(runner) && runner.work[1] == 0 && runner.speed > 0.0f)
        sound_source_level_start(&runner, 168, &runner.pos);
    if (in_use(c[39])) keep_sound(c[39], play, 207, 300.0f);
    const ExhibitInsect& burrower = c[33];
    if (in_use(burrower)) {
        if (burrower.proc == &burrower_under)
            keep_sound(burrower, play, 68, 200.0f);
        else if (burrower.proc == &burrower_hop)
            keep_sound(burrower, play, 69, 200.0f);
    }
    // A cicada is heard with its abdomen at the singing angle; a disturbed one holds it at rest
    // (its wanted angle 0) and stays silent.
    static constexpr int16_t kSingingAngle = -1820;
    for (int32_t k = 4; k <= 7; k++) {
        const ExhibitInsect& r = c[k];
        if (in_use(r) && r.awake != 0 && r.work[4] == 1 && r.work[2] == kSingingAngle && r.work[1] == r.work[2])
            keep_sound(r, play, kCicadaSongs[k - 4], 200.0f);
    }
    for (int32_t k = 15; k <= 18; k++) {
        const ExhibitInsect& r = c[k];
        if (!in_use(r) || r.proc == &hopper_air) continue;
        const bool resting = r.proc == &hopper_rest;
        // An awake one is heard when it is not resting, a sleeping one when it is.
        if ((r.awake != 0 && !resting) || (r.awake == 0 && resting)) keep_sound(r, play, kHopperSongs[k - 15], 200.0f);
    }
}

ExhibitInsect insect_exhibit_lerp_record(const ExhibitInsect* previous, const ExhibitInsect* current, float a) {
    ExhibitInsect r = *current;
    if (!in_use(*previous) || !in_use(*current) || !interpolated_kind(current->kind)) return r;
    r.pos = lerp(previous->pos, current->pos, a);
    r.pos2 = lerp(previous->pos2, current->pos2, a);
    r.vel = lerp(previous->vel, current->vel, a);
    r.accel = lerp(previous->accel, current->accel, a);
    r.rot.x = lerp_angle(previous->rot.x, current->rot.x, a);
    r.rot.y = lerp_angle(previous->rot.y, current->rot.y, a);
    r.rot.z = lerp_angle(previous->rot.z, current->rot.z, a);
    r.value_a = lerp(previous->value_a, current->value_a, a);
    r.value_c = lerp(previous->value_c, current->value_c, a);
    // Kind 27 blends its frame and three angles in work but not value_b. For the others frame and
    // work stay at their current values.
    if (current->kind == 27) {
        r.frame = lerp(previous->frame, current->frame, a);
        for (int32_t k : {3, 5, 7}) r.work[k] = lerp_angle(previous->work[k], current->work[k], a);
    } else {
        r.value_b = lerp(previous->value_b, current->value_b, a);
    }
    return r;
}

void insect_exhibit_draw(Actor* actor, PlayState* play) {
    InsectExhibit* ex = exhibit_of(actor);
    // 0 shows the previous state and 1 the current one.
    const float a = std::fmin(std::fmax(ex->step_accumulator, 0.0f), 1.0f);
    GraphContext* graph = play->state.graph;
    gfx_setup_translucent(graph);
    if (insect_exhibit_models.water_scroll != nullptr) texanim_set_segments(play, insect_exhibit_models.water_scroll);
    mtxstk_push();
    mtxstk_translate(100.0f, 0.0f, 0.0f, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    insect_draw_matrix(play, kListTranslucent);
    insect_draw_list(play, kListTranslucent, insect_exhibit_models.water);
    mtxstk_pop();
    ExhibitInsect fireflies[kInsectFireflies];
    ExhibitInsect ants[kInsectAnts];
    for (int32_t i = 0; i < kInsectFireflies; i++) {
        const int32_t n = kInsectFirstFirefly + i;
        fireflies[i] = insect_exhibit_lerp_record(&ex->previous[n], &ex->current[n], a);
    }
    for (int32_t i = 0; i < kInsectAnts; i++) ants[i] = ex->current[kInsectFirstAnt + i];
    insect_exhibit_firefly_view = fireflies;
    insect_exhibit_ant_view = ants;
    for (int32_t i = 0; i < kExhibitKinds; i++) {
        if (!in_use(ex->current[i]) || insect_exhibit_procs[i].draw == nullptr) continue;
        // A copy, so what a draw routine writes to the record does not reach the simulation.
        ExhibitInsect r = insect_exhibit_lerp_record(&ex->previous[i], &ex->current[i], a);
        if (insect_reg(3456) == i + 1)
            r.scale = static_cast<float>(insect_reg(3457)) * 0.0001f + insect_exhibit_scales[i];
        insect_exhibit_procs[i].draw(&r, play);
    }
    // The arrays end with this call, so the pointers must not outlive it.
    insect_exhibit_firefly_view = nullptr;
    insect_exhibit_ant_view = nullptr;
}

bool insect_exhibit_at_spot(PlayState* play, int32_t spot) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return false;
    const Vec3f& at = insect_exhibit_spots[spot];
    // Facing is measured from 0x8000 with 16-bit wrap; the limit of 0x3000 allows 67.5 degrees to
    // either side.
    const auto turn = static_cast<int16_t>(player->world.angle.y - 0x8000);
    return std::fabs(player->world.pos.x - at.x) < 20.0f && std::fabs(player->world.pos.z - at.z) < 20.0f &&
           turn > -0x3000 && turn < 0x3000;
}

void insect_exhibit_plaque_list(InsectExhibit* ex, int32_t spot) {
    ex->plaque_count = ex->plaque_next = 0;
    for (int8_t kind : insect_exhibit_groups[spot]) {
        if (kind < 0) break;
        const int32_t donor = museum_donor_40b(kind);
        if (donor != 0) ex->plaque_list[ex->plaque_count++] = {kind, static_cast<int16_t>(donor)};
    }
}

int32_t insect_exhibit_plaque_message(InsectExhibit* ex) {
    const MuseumPlaqueEntry& e = ex->plaque_list[ex->plaque_next];
    // The entry's fish field carries the insect kind here.
    museum_plaque_name_item(static_cast<uint16_t>(kExhibitItemBase + e.fish));
    museum_plaque_name_donor(e.donor);
    // With three entries the first two use 12194 and the last 12191, and a donor outside 1 to 4
    // moves either up by one, to 12195 or 12192. plaque_next must be below plaque_count.
    const int32_t base = ex->plaque_next < ex->plaque_count - 1 ? kPlaqueMore : kPlaqueLast;
    return e.donor >= 1 && e.donor <= 4 ? base : base + 1;
}

void insect_exhibit_plaque_talk_start(Actor* actor, PlayState*) {
    InsectExhibit* ex = exhibit_of(actor);
    int32_t message = kPlaqueEmpty;
    if (ex->plaque_count > 0) {
        message = insect_exhibit_plaque_message(ex);
        // Moved on after the message is chosen, so the continuing talk finds the next entry.
        ex->plaque_next++;
    }
    museum_plaque_talk_setup(message);
}

void insect_exhibit_plaque_step(InsectExhibit* ex, PlayState* play) {
    // A running talk comes first: while this returns true, a press does not open another.
    if (museum_plaque_talk_continue(&ex->actor, play, &ex->plaque_next, ex->plaque_count,
                                    [](Actor* a) { return insect_exhibit_plaque_message(exhibit_of(a)); }))
        return;
    if (!pad_is_pressed(0x8000) || demo_talk_partner() != nullptr) return;
    for (int32_t s = 0; s < kInsectCases; s++) {
        if (!insect_exhibit_at_spot(play, s)) continue;
        // The list has to be ready before the request, because the talk start reads plaque_count.
        insect_exhibit_plaque_list(ex, s);
        demo_queue_request(8, &ex->actor, &insect_exhibit_plaque_talk_start);
    }
}
