// Cicadas and the bee (kinds 4 to 8): sitting upright on a trunk, the cicadas singing and
// trembling while calm, flying off in an accelerating climb when startled; the bee buzzes in flight.
#include "actor/creature/ac_ins_lib.h"
#include "game/m_sound.h"
#include "game/play.h"

namespace {

// Fear works at two levels while the insect sits: from 50 up the song stops and a new wait is set,
// and above 90 it takes off. Fleeing and leaving share one flight step and differ only in their
// setup. For an insect on a trunk, home.pos is fixed in init and then serves twice, as the anchor
// for the trembling and as the unit that must be left before the collision mode changes.
struct CicadaWork {
    float song_pause;
    int32_t netted;
};
CicadaWork& W(InsectRecord* r) { return insect_work<CicadaWork>(r); }

constexpr uint16_t kSong[4] = {155, 154, 152, 151};

extern const InsectAction cicada_actions[3];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, cicada_actions, action);
}

void cry(InsectRecord* r) {
    if (r->kind <= 7) sound_source_se_start(277, &r->actor.world.pos);
}

void flight_move(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    ins_animate(r, 0.5f);
    ins_climb(r);
    if (r->collision_mode == 0 && !ins_same_unit(a.world.pos, a.home.pos)) r->collision_mode = 2;
    if (r->kind == 8) sound_source_level_start(r, 38, &a.world.pos);
}

void fleeing_setup(InsectRecord* r, PlayState*) {
    ins_flight_setup(r);
    r->actor.shadow_on |= 1;
    ins_face(r, ins_flee_heading());
    r->insect_flags |= kInsectNotNetted;
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    ins_fly_away(r, play);
    r->actor.shadow_on |= 1;
}

void sitting_setup(InsectRecord* r, PlayState*) { r->actor.shape_angle.y = static_cast<int16_t>(0x8000); }

void sitting_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    CicadaWork& w = W(r);
    ins_tree_scare(r, play, &w.netted);
    if (r->fear > 90.0f) {
        cry(r);
        set_action(r, play, 0);
        return;
    }
    // This return also keeps kind 8 away from kSong, whose four entries cover kinds 4 to 7 only.
    if (r->kind == 8 || w.netted != 0) return;
    if (r->fear >= 50.0f) {
        w.song_pause = 60.0f;
        return;
    }
    w.song_pause -= ins_factor();
    if (w.song_pause < 0.0f && ins_weather() != 1) {
        // From 0 the pause drops below zero again on the next call, so the song is renewed
        // continuously while the insect stays calm.
        w.song_pause = 0.0f;
        sound_source_level_start(r, kSong[r->kind - 4], &a.world.pos);
        // Taken from home each time, so the shaking stays within 0.4 and does not drift.
        a.world.pos.x = a.home.pos.x + 0.4f * random_float01();
    }
}

const InsectAction cicada_actions[3] = {
    {&fleeing_setup, &flight_move},
    {&leaving_setup, &flight_move},
    {&sitting_setup, &sitting_move},
};

void dispatch(InsectRecord* r, PlayState* play) { ins_dispatch(r, play, cicada_actions, 1, false); }

} // namespace

void insect_cicada_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->behaviour = &dispatch;
    r->item = static_cast<int16_t>(kInsectItemBase + r->kind);
    if (a.argument != 0) {
        cry(r);
        set_action(r, play, 1);
        return;
    }
    ins_place_on_trunk(r);
    // Taken after the trunk placement so that it holds the final perch.
    a.home.pos = a.world.pos;
    a.shadow_on &= ~1;
    a.shape_angle.x = 0x4000;
    set_action(r, play, 2);
}
