// The spirit of the town event 114 (kind 40): it drifts in slow arcs around the centre of its
// block while the event runs, lights up when netted or let go, and when it escapes the event is
// given a new block to show it in.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/play.h"

namespace {

// The sign of turn_rate is the direction of the arc, and turn_time is how many moves remain before
// it changes.
struct SpiritWork {
    int32_t turn_rate;
    int32_t turn_time;
    int16_t bob;
    float home_x, home_z;
};
SpiritWork& W(InsectRecord* r) { return insect_work<SpiritWork>(r); }

constexpr int32_t kTurnRates[4] = {40, 56, 80, 104};
constexpr int32_t kTurnTimes[4] = {240, 360, 480, 600};
// The event's place list lives in its runtime slot (second set): block x of five places, then
// block z of the same places.
constexpr int32_t kSpiritEvent = 114;
constexpr int32_t kPlaceSlot = 55;
constexpr int kPlaces = 5;
constexpr uint8_t kEmpty = 255;

extern const InsectAction spirit_actions[3];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, spirit_actions, action);
}

// The direction flips on each call, and a fresh record with rate 0 starts positive. The frame
// counter picks the rest: at frame 22, 22 % 4 = 2 gives rate 80 and 22 / 4 % 4 = 1 gives 360
// moves.
void new_turn(InsectRecord* r, PlayState* play) {
    SpiritWork& w = W(r);
    const uint32_t c = play != nullptr ? play->frame_counter : 0;
    w.turn_rate = w.turn_rate <= 0 ? kTurnRates[c % 4] : -kTurnRates[c % 4];
    w.turn_time = kTurnTimes[(c / 4) % 4];
}

void bob(InsectRecord* r, bool leaving) {
    Actor& a = r->actor;
    SpiritWork& w = W(r);
    const int32_t step = leaving ? 1024 : 256 + static_cast<int32_t>(std::floor(768.0f * random_float01()));
    const float amplitude = leaving ? 13.0f : 10.0f;
    const int16_t before = w.bob;
    w.bob = static_cast<int16_t>(w.bob + static_cast<int32_t>(static_cast<float>(step) * ins_factor()));
    // The speed is the difference between two points of the wave, so no base height is needed.
    // While drifting both amplitudes are 10 and the height returns to where it began; when
    // leaving, the growing gravity carries the spirit up.
    a.velocity.y = amplitude * angle_sin_f32(w.bob) - 10.0f * angle_sin_f32(before) + a.gravity;
}

void steer(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    SpiritWork& w = W(r);
    const float dx = a.world.pos.x - w.home_x, dz = a.world.pos.z - w.home_z;
    // Farther than 160 from home the arc is reversed if the heading is within 22.5 degrees of
    // straight outward. Otherwise the current arc goes on, since it may already be bringing the
    // spirit back, and turn_time stands still.
    if (dx * dx + dz * dz > 160.0f * 160.0f) {
        const auto outward = static_cast<int16_t>(angle_atan2_s16(dz, dx));
        if (std::abs(static_cast<int16_t>(a.world.angle.y - outward)) <= 4096) new_turn(r, play);
    } else if (--w.turn_time < 0) {
        new_turn(r, play);
    }
    a.world.angle.y = static_cast<int16_t>(a.world.angle.y + w.turn_rate);
}

void leave_setup(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    ins_start_leaving(r);
    a.shape_angle.x = 0;
    a.speed = 1.5f;
    // Taken on the first leaving alone, as the flag is set just below. The heading lies within
    // about 60 degrees of the player's facing: a random value of 0 adds 10922 and one near 1
    // subtracts as much.
    if ((r->insect_flags & kInsectNotNetted) == 0 && ins_player(play) != nullptr)
        a.world.angle.y = static_cast<int16_t>(ins_player_facing(play) -
                                               static_cast<int32_t>(std::floor(21844.0f * random_float01())) + 10922);
    r->insect_flags |= kInsectNotNetted;
    W(r).bob = 0;
    a.shadow_on |= 1;
}

void let_go_setup(InsectRecord* r, PlayState* play) {
    leave_setup(r, play);
    r->alpha = 255;
    r->anime_frame = 0.0f;
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    leave_setup(r, play);
    r->insect_flags |= kInsectFreeOfBlock;
}

void leaving_move(InsectRecord* r, PlayState*) {
    bob(r, true);
    // Raised after bob has used it, so the added lift shows from the next move on.
    r->actor.gravity += 0.1f * ins_factor();
}

void drifting_setup(InsectRecord* r, PlayState*) { r->actor.world.angle.x = 0; }

void drifting_move(InsectRecord* r, PlayState* play) {
    r->actor.scale = {0.01f, 0.01f, 0.01f};
    // A low target speed with small turn rates gives the wide, slow arcs.
    r->target_speed = 0.3f;
    r->speed_step = 0.1f;
    bob(r, false);
    steer(r, play);
}

// Indexed by action number: 0 let go from the pockets, 1 leaving the block, 2 drifting.
const InsectAction spirit_actions[3] = {
    {&let_go_setup, &leaving_move},
    {&leaving_setup, &leaving_move},
    {&drifting_setup, &drifting_move},
};

void dispatch(InsectRecord* r, PlayState* play) {
    ins_update_light(r, play);
    if (ins_player_action(play) != 48) ins_animate(r, 0.5f);
    // Tested first, so a spirit caught in the net leaves through action 1 whether or not the event
    // is still running.
    if (ins_is_net_catch(r, play)) {
        set_action(r, play, 1);
        return;
    }
    // The end of the event is passed on as an end of life, set before ins_dispatch so that it can
    // act on it in the same frame.
    if (event_is_flagged(kSpiritEvent, 16) == 0) r->insect_flags |= kInsectLifeOver;
    ins_dispatch(r, play, spirit_actions, 1, false);
}

// x and z must match at the same index; an x from one place and a z from another do not count.
bool listed(const uint8_t* places, int32_t x, int32_t z) {
    for (int i = 0; i < kPlaces; ++i)
        if (places[i] == x && places[kPlaces + i] == z) return true;
    return false;
}

} // namespace

void insect_spirit_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->behaviour = &dispatch;
    r->collision_mode = 2;
    r->collision_radius = 20.0f;
    r->item = 0x2D28;
    // A spirit let go this way leaves at once and does not touch the event's list.
    if (a.argument != 0) {
        set_action(r, play, 0);
        return;
    }
    // The start height is taken from the water surface where there is water, as the ground height
    // would be that of the bed.
    if (m_collision_bg_attr_is_water(m_collision_bg_attr_at(&a.world.pos)))
        a.world.pos.y = m_collision_bg_water_height(&a.world.pos) + 40.0f;
    else
        a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, -40.0f);
    a.world.angle.y = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f));
    // Gives the first arc a rate and a length; with both at 0 steer would begin without a curve.
    new_turn(r, play);
    SpiritWork& w = W(r);
    w.bob = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f));
    ins_block_centre(r, &w.home_x, &w.home_z);
    if (uint8_t* places = event_slot_b_data(kSpiritEvent, kPlaceSlot)) {
        for (int i = 0; i < kPlaces; ++i) {
            if (places[i] == static_cast<uint8_t>(a.block_x) &&
                places[kPlaces + i] == static_cast<uint8_t>(a.block_z)) {
                // The block is struck from the list once its spirit has appeared. The freed pair
                // is what insect_spirit_new_place looks for when the spirit escapes.
                places[i] = places[kPlaces + i] = kEmpty;
                break;
            }
        }
    }
    set_action(r, play, 2);
}

// A spirit that escapes gives the event a new place, unless the list is full. Let go from the
// pockets outside the event, the spirit has no list: then nothing is placed.
void insect_spirit_new_place(InsectRecord* r, PlayState*) {
    uint8_t* places = event_slot_b_data(kSpiritEvent, kPlaceSlot);
    if (places == nullptr) return;
    int free_place = -1;
    for (int i = 0; i < kPlaces && free_place < 0; ++i)
        if (places[i] == kEmpty && places[kPlaces + i] == kEmpty) free_place = i;
    if (free_place < 0) return;
    int32_t x, z;
    // Draws x from 1 to 5 and z from 1 to 6 until the block is neither the present one nor listed.
    // With one pair free, at most four places are listed, so at most 5 of the 30 blocks are barred
    // and a draw can succeed.
    do {
        x = 1 + static_cast<int32_t>(std::floor(5.0f * random_float01()));
        z = 1 + static_cast<int32_t>(std::floor(6.0f * random_float01()));
    } while ((x == r->actor.block_x && z == r->actor.block_z) || listed(places, x, z));
    places[free_place] = static_cast<uint8_t>(x);
    places[kPlaces + free_place] = static_cast<uint8_t>(z);
}
