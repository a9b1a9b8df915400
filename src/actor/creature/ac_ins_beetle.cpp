// Tree beetles (kinds 19 to 23 and 29 to 31): sitting upright on a trunk, wiggling in short
// bursts, flying off buzzing when startled, netted, let go or at the end of their life.
#include "actor/creature/ac_ins_lib.h"
#include "game/m_sound.h"
#include "game/play.h"

namespace {

// Sitting alternates a pause with a burst of small swings, each timed by a whole count with a
// fraction carried beside it. Fear above 90 ends it and starts a flight; entries 0 and 1 of the
// action table share the same flight code, so startled and departing beetles move alike. Init
// clears the shadow bit for a beetle on a trunk, and flight_setup sets it again.
struct BeetleWork {
    int32_t pause;
    float pause_fraction;
    int32_t wiggles;
    int32_t wiggle_time;
    float wiggle_fraction;
};
BeetleWork& W(InsectRecord* r) { return insect_work<BeetleWork>(r); }

constexpr int16_t kWiggleTarget[2] = {32000, -32000};

extern const InsectAction beetle_actions[3];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, beetle_actions, action);
}

void flight_setup(InsectRecord* r, PlayState* play) {
    ins_fly_away(r, play);
    r->actor.shadow_on |= 1;
}

void flight_move(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    ins_animate(r, 0.5f);
    ins_climb(r);
    sound_source_level_start(r, 37, &a.world.pos);
    // The mode changes only after the beetle has left the unit of its home position.
    if (r->collision_mode != 2 && !ins_same_unit(a.world.pos, a.home.pos)) r->collision_mode = 2;
}

void sitting_setup(InsectRecord* r, PlayState*) { r->actor.shape_angle.y = static_cast<int16_t>(0x8000); }

void sitting_move(InsectRecord* r, PlayState* play) {
    BeetleWork& w = W(r);
    ins_tree_scare(r, play, nullptr);
    if (r->fear > 90.0f) {
        set_action(r, play, 0);
        return;
    }
    if (w.pause > 0) {
        ins_count_down(&w.pause, &w.pause_fraction);
        return;
    }
    // The sitting angle 0x8000 is -32768, so 32000 and -32000 both lie 768 units (about 4 degrees)
    // from it, one on each side of the wrap.
    ins_turn_toward(&r->actor.shape_angle.y, kWiggleTarget[w.wiggles % 2], 128.0f);
    if (w.wiggle_time > 0) ins_count_down(&w.wiggle_time, &w.wiggle_fraction);
    if (w.wiggle_time != 0) return;
    if (w.wiggles > 0) {
        // A burst has one swing more than the number drawn: 3 gives swings at 3, 2, 1 and 0, and
        // the parity picks the side.
        w.wiggles--;
    } else {
        w.pause = static_cast<int32_t>(2.0f * (10.0f + 10.0f * random_float01()));
        w.wiggles = random_float01() < 0.5f ? 3 : 4;
    }
    w.wiggle_time = 30;
}

const InsectAction beetle_actions[3] = {
    {&flight_setup, &flight_move},
    {&flight_setup, &flight_move},
    {&sitting_setup, &sitting_move},
};

void dispatch(InsectRecord* r, PlayState* play) { ins_dispatch(r, play, beetle_actions, 1, false); }

} // namespace

void insect_beetle_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->item = static_cast<int16_t>(kInsectItemBase + r->kind);
    r->behaviour = &dispatch;
    if (a.argument != 0) {
        set_action(r, play, 1);
        return;
    }
    ins_place_on_trunk(r);
    a.shadow_on &= ~1;
    a.shape_angle.x = 0x4000;
    set_action(r, play, 2);
}
