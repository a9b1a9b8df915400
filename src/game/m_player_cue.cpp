// The player's action cues: the sounds, effects, rumbles and small world reactions of the frames
// that an action's main animation passes, the body collider step, the tree effects, the lift of a
// picked item, the clothes a reaction puts on and the gesture input history.
#include "game/m_player_check.h"
#include "game/m_player_item.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/camera.h"
#include "game/common_block.h"
#include "game/m_player_frame.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_island.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_sound.h"
#include "game/m_player_tools.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/player_records.h"

// The villager schedules' note that the player is present (declared here: its header's villager
// record clashes with the one the field headers bring in).
void npc_mark_present(void);

namespace {

// store_clothing compares against this code; a match makes the pattern number, not just the item,
// go into the record.
constexpr uint16_t kDesignClothing = 0xFE20;

// The bundle handed to the helpers below, built on the stack in m_player_cue_step for a single
// call. It borrows both pointers, and its const methods and helpers may still change the player
// through p.
struct Cue {
    PlayerActor* p;
    PlayState* play;
    // Helpers ask for the same frame several times within one step (axe_field_hit tests 15 twice,
    // and strike_puff tests it again), so the answer must stay the same until the animation next
    // moves.
    bool at(float frame) const { return m_player_anime_frame_passed(&p->anime_main.frame, frame); }
    int32_t anime() const { return p->anime_main_index; }
    // The mask keeps six bits of the collision flags, so the ground attribute is 0 to 63.
    int32_t surface() const { return static_cast<int32_t>((p->actor.bg.flags >> kBgAttrShift) & 0x3F); }
    // A negative kind is replaced by the ground attribute under the player. The angle is used only
    // with own_angle false; otherwise the effect takes the body's facing and a passed angle is
    // ignored. The foot effects therefore pass false along with the foot's own angle.
    void effect(int32_t type, const Vec3f* at, int32_t value, int32_t kind = -1, int16_t angle = 0,
                bool own_angle = true) const {
        player_neighbours.effect_make(type, at, 2, own_angle ? p->actor.shape_angle.y : angle, play, -1,
                                      kind < 0 ? surface() : kind, value);
    }
    void sound(uint16_t number) const { m_player_sound(p, number); }
};

// ---- Feet ---------------------------------------------------------------------------------------
// The ground contacts of this step: bit 0 foot A, bit 1 foot B.
int32_t contacts(const Cue& c) {
    // Both feet are tested independently, so a step that covers both contacts returns 3.
    const FrameControl& f = c.p->anime_main.frame;
    int32_t m = 0;
    if (m_player_anime_step_frame_a(f.current, f.speed, f.end, c.anime())) m |= 1;
    if (m_player_anime_step_frame_b(f.current, f.speed, f.end, c.anime())) m |= 2;
    return m;
}

// With quiet set only the dust is left out: the contact is still returned, so the callers can
// still play the step sound.
bool foot_dust(const Cue& c, bool quiet) {
    const int32_t m = contacts(c);
    if (!quiet) {
        if (m & 1) c.effect(44, &c.p->foot_a_position, 0, -1, c.p->foot_a_angle.y, false);
        if (m & 2) c.effect(44, &c.p->foot_b_position, 0, -1, c.p->foot_b_angle.y, false);
    }
    return m != 0;
}

// foot_dust has to stay first in the condition, because it also makes the dust; behind the sound
// test it would be skipped for animations without a step sound.
void steps(const Cue& c, bool quiet = false, bool mute = false) {
    if (foot_dust(c, quiet) && !mute && m_player_anime_step_sound_of(c.p)) m_player_step_sound_auto(c.p);
}

// Same order as in steps, but with the sound number given by the caller instead of chosen
// automatically.
void steps_with_sound(const Cue& c, bool quiet, uint16_t sound) {
    if (foot_dust(c, quiet) && m_player_anime_step_sound_of(c.p)) m_player_step_sound(c.p, sound);
}

// The grass of the unit under the player reacts one time in four instead of a foot puff.
bool grass_reaction(const Cue& c) {
    uint16_t* item = field_item_ptr_at_pos(&c.p->actor.world.pos);
    // The draw comes before the item test, so a call uses up one random number even where no grass
    // grows. A draw of 0.2 gives 0.8 and goes on; 0.25 gives 1.0 and returns false, leaving the
    // ordinary puff to the caller.
    if (random_float01() * 4.0f >= 1.0f) return false;
    if (item == nullptr || !act_in_range(*item, 2108, 2125)) return false;
    int32_t ux, uz;
    Vec3f centre;
    if (!field_pos_to_unit(&ux, &uz, &c.p->actor.world.pos) || !field_unit_to_pos(&centre, ux, uz)) return false;
    centre.y = m_collision_bg_ground_height_flat(&centre, 0.0f);
    // Copied out of the unit, so the effect and the field call get the same code even if the
    // unit's item changes between them.
    const uint16_t code = *item;
    c.effect(108, &centre, 0, code);
    player_neighbours.field_grass(code, &c.p->actor.world.pos);
    activity_count(16);
    activity_count(32);
    return true;
}

// Frame a belongs to foot B and frame b to foot A. When one step passes both, a wins and only one
// puff appears. The grass is rolled only on such a contact, and its reaction replaces the puff.
void foot_puffs(const Cue& c, float a, float b) {
    const bool first = c.at(a);
    if (!first && !c.at(b)) return;
    if (grass_reaction(c)) return;
    if (first)
        c.effect(31, &c.p->foot_b_position, 0, -1, c.p->foot_b_angle.y, false);
    else
        c.effect(31, &c.p->foot_a_position, 0, -1, c.p->foot_a_angle.y, false);
}

// The same pairing of frames and feet as in foot_puffs, but without the grass roll.
void foot_splash(const Cue& c, float a, float b) {
    if (c.at(a))
        c.effect(68, &c.p->foot_b_position, 0, -1, c.p->foot_b_angle.y, false);
    else if (c.at(b))
        c.effect(68, &c.p->foot_a_position, 0, -1, c.p->foot_a_angle.y, false);
}

// ---- Strikes --------------------------------------------------------------------------------
void puff(const Cue& c) {
    // Effect 62 tells the strikes apart by its value: 1 here at the player's position, 0 or 2 from
    // strike_puff for a struck unit or a struck actor, and 3 from landing_puff.
    if (c.at(12.0f)) c.effect(62, &c.p->actor.world.pos, 1);
}

void strike_puff(const Cue& c, int32_t value) {
    if (!c.at(15.0f)) return;
    static constexpr Vec3f kOffset = {-7.0f, 20.0f, 24.0f};
    // The offset is rotated by the movement angle. At angle 0 the puff sits at x - 7, z + 24; at a
    // quarter turn (0x4000, sine 1) it sits at x + 24, z + 7. The height is 20 above the player
    // either way.
    const int16_t a = c.p->actor.world.angle.y;
    const float co = angle_cos_f32(a), si = angle_sin_f32(a);
    const Vec3f& pos = c.p->actor.world.pos;
    const Vec3f at = {pos.x + kOffset.x * co + kOffset.z * si, pos.y + kOffset.y,
                      pos.z + kOffset.z * co - kOffset.x * si};
    c.effect(62, &at, value);
}

void landing_puff(const Cue& c) {
    if (c.at(15.0f)) c.effect(62, &c.p->actor.world.pos, 3);
}

// Only the movement direction turns, so the player slides backward while still facing what was
// struck. The half turn is taken from shape_angle and wraps in 16 bits (0x1000 becomes 0x9000);
// since shape_angle is left alone, a second call gives the same direction rather than turning it
// back.
void bounce_back(const Cue& c, float frame) {
    if (!c.at(frame)) return;
    c.p->actor.speed = 4.8f;
    c.p->actor.world.angle.y = static_cast<int16_t>(c.p->actor.shape_angle.y - 0x8000);
}

// The unit reported is the one of the work point, not the player's own. The callers pass kind 1
// for the axe, 2 for the shovel's strike of action 60 and 3 for the digging of action 58.
void insect_disturbance(const Cue& c, int32_t kind, float frame) {
    if (!c.at(frame) || !player_neighbours.insect_disturbance_offered()) return;
    const Vec3f point = act_get<Vec3f>(c.p->action_work, 0);
    int32_t ux = 0, uz = 0;
    field_pos_to_unit(&ux, &uz, &point);
    player_neighbours.insect_set_disturbance(kind, ux, uz);
}

// The work point of the dig and fill cues and the item at it.
Vec3f work_point(const Cue& c) { return act_get<Vec3f>(c.p->action_work, 0); }
// The item follows directly after the three floats of the point, hence offset 12. The dig, fill,
// shake and strike cues all rely on this common start of the action work; the lifts keep their
// item elsewhere.
uint16_t work_item(const Cue& c) { return act_get<uint16_t>(c.p->action_work, 12); }

int32_t surface_at(const Vec3f& point) {
    const uint32_t* attr = field_unit_attr_at_pos(&point);
    // A point without a unit attribute counts as attribute 0, so callers need no check of their
    // own.
    return attr != nullptr ? static_cast<int32_t>(bg_word_attr(*attr)) : 0;
}

void dig_dirt(const Cue& c) {
    const Vec3f point = work_point(c);
    const int32_t kind = surface_at(point);
    // The value of the closing effect 83: 3 when action 62 digs something up, 0 for the other
    // digging.
    const int32_t last = c.p->action == 62 ? 3 : 0;
    if (c.anime() == 88) {
        if (c.at(42.0f)) c.effect(83, &point, last, kind);
        return;
    }
    // Three bursts at frames 14, 15 and 16 with values 0, 1 and 2. The return allows one burst a
    // step, so when the animation passes two of these frames at once the later one is dropped.
    for (int32_t i = 0; i < 3; ++i)
        if (c.at(14.0f + static_cast<float>(i))) {
            c.effect(82, &point, i, kind);
            return;
        }
    if (c.at(22.0f)) c.effect(83, &point, last, kind);
}

// The shovel's hit (frame 20, 40 in the plant dig) changes the field: once the field opens the
// hole at the work point, a temporary obstacle grows there (radius 0 to 19 over 12 frames) and a dug
// item other than 0 and the buried mark flies off along the facing.
constexpr uint16_t kBuriedMark = 92;
void dig_hole(const Cue& c) {
    if (!c.at(c.anime() == 88 ? 40.0f : 20.0f)) return;
    const Vec3f point = work_point(c);
    // The item comes from the action work, as recorded for this action, not from the field at the
    // moment of the hit.
    const uint16_t item = work_item(c);
    if (!player_neighbours.field_dig_test(item, &point)) return;
    m_collision_bg_add_temp_obstacle(&point, 0.0f, 19.0f, 12);
    if (item != 0 && item != kBuriedMark) player_neighbours.field_dig(item, &point, c.p->actor.shape_angle.y);
}

// Digging up leaves the same obstacle at frame 20 while the field's items are there.
void dig_up_obstacle(const Cue& c) {
    if (!c.at(20.0f) || !player_neighbours.field_items_present()) return;
    const Vec3f point = work_point(c);
    m_collision_bg_add_temp_obstacle(&point, 0.0f, 19.0f, 12);
}

void fill_dirt(const Cue& c) {
    const Vec3f point = work_point(c);
    // Animation 89 runs the same sequence seven frames later: bursts at 20, 26 and 32 instead of
    // 13, 19 and 25, and the closing effect at 47 instead of 40. The burst values 3 to 5 continue
    // after the 0 to 2 of dig_dirt.
    const float a = c.anime() == 89 ? 7.0f : 0.0f;
    for (int32_t i = 0; i < 3; ++i)
        if (c.at(a + 13.0f + 6.0f * static_cast<float>(i))) {
            c.effect(82, &point, 3 + i, surface_at(point));
            return;
        }
    if (c.at(a + 40.0f)) c.effect(83, &point, 2, surface_at(point));
}

void shovel_sounds(const Cue& c) {
    if (c.anime() == 88) {
        if (c.at(35.0f)) c.sound(329);
        if (c.at(15.0f)) {
            c.sound(328);
            m_player_rumble_dig_end();
        }
        return;
    }
    if (c.at(15.0f)) {
        c.sound(286);
        m_player_rumble_dig();
    }
    if (c.anime() == 86 && c.at(21.0f)) c.sound(87);
}

void fill_sounds(const Cue& c) {
    // 18 against 11 is the same seven-frame delay of animation 89 as in fill_dirt; the frames of
    // the two functions must move together.
    if (!c.at(c.anime() == 89 ? 18.0f : 11.0f)) return;
    c.sound(288);
    m_player_rumble_fill();
}

// ---- Trees ------------------------------------------------------------------------------------
// The shake of action 89: the tree in the work area (point, code, unit x and z, drop countdown).
void tree_shake(const Cue& c) {
    if (!c.at(10.0f)) return;
    const uint16_t code = work_item(c);
    const int32_t ux = act_get<int32_t>(c.p->action_work, 16), uz = act_get<int32_t>(c.p->action_work, 20);
    if (!m_player_is_tree_code(code) || ux < 0 || uz < 0) return;
    // A tree the cooldown refuses gives no reaction at all: neither sound, rumble nor field shake
    // follows. Registering is therefore the last test before the first visible result.
    if (!m_player_cooldown_register(c.p, c.play, code, ux, uz, 0)) return;
    const Vec3f point = work_point(c);
    m_player_tree_sound_309(&point);
    m_player_rumble_tree_shake();
    if (!player_neighbours.field_items_present()) return;
    // These three codes are not passed to the field's shake. In free play they start the drop
    // countdown at offset 24 with 5; outside free play they only get the sound and rumble above.
    if (code != 94 && code != 122 && code != 129)
        player_neighbours.field_shake(code, ux, uz);
    else if (player_lib_free_play())
        act_put(c.p->action_work, 24, 5.0f);
}

// Bees that came out of the shaken tree (the drop flag of 89's work) silence the music at frame 18.
void tree_drop(const Cue& c) {
    if (c.at(18.0f) && act_get<int32_t>(c.p->action_work, offsetof(PlayerShakeWork, drop_flag)) != 0)
        player_tool_neighbours.bgm_start_kind2(0);
}

// ---- Axe --------------------------------------------------------------------------------------
// The swing that struck a unit: the puffs, the felling reaction at frame 15, the swing and unit
// sounds, the steps (the axe's wear is the action's own step).
void axe_field_hit(const Cue& c) {
    strike_puff(c, 0);
    puff(c);
    if (c.at(15.0f)) m_player_dig_result(c.p, c.play);
    if (c.at(10.0f)) c.sound(90);
    if (c.at(15.0f)) {
        const Vec3f point = work_point(c);
        m_player_unit_sound_1054(c.p, &point);
    }
    steps(c);
}

// The shovel's strike at frame 13: an actor answers with the light hit (not the kind-27 one), a
// unit by its ground and item.
void shovel_strike(const Cue& c) {
    if (!c.at(13.0f)) return;
    // A struck actor settles the answer before any ground or item is looked at. One of profile 27
    // ends it without a sound or rumble.
    if (const auto* actor = act_get<Actor*>(c.p->action_work, offsetof(PlayerDigWork, actor))) {
        if (actor->profile_id == 27) return;
        m_player_rumble_light_hit();
        c.sound(1097);
        return;
    }
    const Vec3f point = work_point(c);
    if (surface_at(point) == 9) {
        c.sound(1025);
        m_player_rumble_light_hit();
        return;
    }
    // Without a unit the item counts as 0. Codes 0x1000 to 0x3FFF have a top digit of 1 to 3 and
    // get the light answer; trees, an empty unit and the remaining codes fall through to the hard
    // one.
    const uint16_t* at = field_item_ptr_at_pos(&point);
    const uint16_t item = at != nullptr ? *at : 0;
    const int32_t kind = item >> 12;
    if (!m_player_is_tree_code(item) && item != 0xF102 && kind >= 1 && kind <= 3) {
        c.sound(1097);
        m_player_rumble_light_hit();
        return;
    }
    c.sound(1096);
    m_player_rumble_hard_hit();
}

// The swing that struck an actor (or a hard unit): the puffs, the bounce, the struck actor's
// marks or hit count at frame 15 (a hard unit of 106-111 gets the field's hit), the sounds and
// rumbles, the steps and the insects' disturbance.
void axe_actor_hit(const Cue& c) {
    // The puff is placed by the movement angle, which bounce_back reverses at the same frame 15,
    // so it comes before the bounce.
    strike_puff(c, 2);
    puff(c);
    bounce_back(c, 15.0f);
    const Vec3f point = work_point(c);
    Actor* actor = act_get<Actor*>(c.p->action_work, offsetof(PlayerAxeWork, target));
    if (c.at(15.0f)) {
        // A null target means that a unit was struck, and the item in the work decides whether the
        // field is told. The sounds below split on the same pointer, so both blocks must read it
        // the same way.
        if (actor == nullptr) {
            const uint16_t item = act_get<uint16_t>(c.p->action_work, offsetof(PlayerAxeWork, item));
            if (item >= 106 && item <= 111) player_neighbours.field_hit(item, &point, c.p->actor.shape_angle.y);
        } else if (actor->profile_id == 9) {
            player_tool_neighbours.actor_hit_mark(actor, 8);
        } else if (actor->profile_id == 27) {
            player_tool_neighbours.actor_hit_mark(actor, 2);
        } else {
            m_player_npc_hit(actor);
        }
    }
    if (c.at(10.0f)) c.sound(90);
    if (c.at(15.0f)) {
        if (actor == nullptr) {
            m_player_unit_sound_1053(c.p, &point);
            m_player_rumble_hard_hit();
        } else if (actor->profile_id != 27) {
            m_player_rumble_light_hit();
            c.sound(1097);
        }
    }
    steps(c);
    insect_disturbance(c, 1, 15.0f);
}

// The shovel's dust at frame 13: a struck tree shakes its leaves (tree effect 3), a struck 106-111
// item gets the field's hit, struck actors are marked; the dust takes the ground of what was struck
// (7) or of the spot ahead, none for furniture and goods.
void shovel_dust(const Cue& c) {
    if (!c.at(13.0f)) return;
    PlayerActor* p = c.p;
    const Vec3f point = work_point(c);
    const uint16_t item = work_item(c);
    // -1 means not decided yet. A tree or a 106-111 item sets 7; what is still negative further
    // down takes the ground at the dust, or gets no dust at all.
    int32_t value = -1;
    int32_t ux = 0, uz = 0;
    if (m_player_is_tree_code(item)) {
        if (field_pos_to_unit(&ux, &uz, &point)) m_player_tree_effect(c.play, item, 3, ux, uz);
        value = 7;
    } else if (item >= 106 && item <= 111) {
        player_neighbours.field_hit(item, &point, p->actor.shape_angle.y);
        value = 7;
    }
    if (auto* actor = act_get<Actor*>(p->action_work, offsetof(PlayerDigWork, actor))) {
        if (actor->profile_id == 9) player_tool_neighbours.actor_hit_mark(actor, 4);
        if (actor->profile_id == 27) player_tool_neighbours.actor_hit_mark(actor, 2);
    }
    const int16_t g = p->actor.shape_angle.y;
    const float co = angle_cos_f32(g), si = angle_sin_f32(g);
    const Vec3f& at = p->actor.world.pos;
    // The dust lies 37 ahead and 2 to the side of the player: at facing 0 that is x + 2, z + 37,
    // at a quarter turn x + 37, z - 2. The ground is read at this spot and not at the work point.
    const Vec3f dust = {at.x + 2.0f * co + 37.0f * si, at.y, at.z + 37.0f * co - 2.0f * si};
    if (value < 0) {
        const int32_t kind = item >> 12;
        if (kind >= 1 && kind <= 3) return;
        value = surface_at(dust);
    }
    c.effect(83, &dust, 1, value);
}

// ---- Lifts of a picked item -----------------------------------------------------------------
void lift_30(const Cue& c) {
    PlayerActor* p = c.p;
    const float counter = act_get<float>(p->action_work, 36);
    // A counter of exactly 0 marks the first step, so the action must start with 0 at offset 36.
    // The distance from hand to item is stored now because the point at offset 0 is overwritten
    // from this step on.
    if (counter == 0.0f) {
        const Vec3f point = act_get<Vec3f>(p->action_work, 0);
        act_put(p->action_work, 48,
                Vec3f{point.x - p->hand_position.x, point.y - p->hand_position.y, point.z - p->hand_position.z});
    }
    float next = counter + act_frame_factor();
    // At the cap of 40 the blend below is 0, so the item stays at the player's position with scale
    // 0 however long the action goes on.
    if (next > 40.0f) next = 40.0f;
    act_put(p->action_work, 36, next);
    const Vec3f offset = act_get<Vec3f>(p->action_work, 48);
    const Vec3f held = {p->hand_position.x + offset.x, p->hand_position.y + offset.y, p->hand_position.z + offset.z};
    // For the first 20 frames of the counter the item simply follows the hand at its original
    // distance, and the scale is left as it is.
    if (next < 20.0f) {
        act_put(p->action_work, 0, held);
        return;
    }
    // From 20 to 40 the blend falls from 1 to 0. At 30 it is 0.5: the item is halfway between its
    // held place and the player's position, at scale 0.005.
    float b = 1.0f - (next - 20.0f) / 20.0f;
    b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
    const Vec3f& at = p->actor.world.pos;
    act_put(p->action_work, 0,
            Vec3f{at.x + (held.x - at.x) * b, at.y + (held.y - at.y) * b, at.z + (held.z - at.z) * b});
    act_put(p->action_work, 24, 0.01f * b);
}

// The lift of a furniture item: until `first` the point the furniture service reports, then on to
// the hand by `factor` a frame, shrinking to `mid` at `second` and to 0 at `last`.
void lift_furniture(const Cue& c, float first, float second, float last, float factor, float mid, bool asked) {
    PlayerActor* p = c.p;
    const float f = p->anime_main.frame.current;
    const auto item = act_get<uint16_t>(p->action_work, 28);
    Vec3f point = act_get<Vec3f>(p->action_work, 0);
    float scale;
    // While the service reports the item, its point is stored at offset 0. When it does not, or
    // asked is false, the point already stored there is used.
    if (f <= first) {
        Vec3f reported;
        if (asked && player_neighbours.furniture_item_taken(c.play, item, &reported)) {
            point = reported;
            act_put(p->action_work, 0, point);
        }
        scale = 0.01f;
    } else if (f <= second) {
        // The blended point is not written back, so each frame starts again from the last stored
        // point. For action 31 at frame 13 the weight is 1 - 2 * 0.2 = 0.6 and the scale 0.01 -
        // 0.0025 * 2 / 5 = 0.009. The factor must be 1 / (second - first) for the point to reach
        // the hand exactly at second.
        const float w = 1.0f - (f - first) * factor;
        point = {p->hand_position.x + (point.x - p->hand_position.x) * w,
                 p->hand_position.y + (point.y - p->hand_position.y) * w,
                 p->hand_position.z + (point.z - p->hand_position.z) * w};
        scale = 0.01f - (0.01f - mid) * (f - first) / (second - first);
    } else {
        point = p->hand_position;
        const float rest = (last - f) / (last - second);
        // For action 31 at frame 23, rest is 7 / 14 and the scale 0.00375. Action 32 passes the
        // same frame for second and last, so there the test for last gives 0 and rest is not used.
        scale = f >= last ? 0.0f : mid * (rest < 0.0f ? 0.0f : rest);
    }
    act_put(p->action_work, 24, scale);
    Vec3f dummy;
    // Asked again in every phase, since the service may stop reporting the item during the lift.
    // The returned point is dropped here, because the service is now told the point rather than
    // asked for it.
    if (asked && player_neighbours.furniture_item_taken(c.play, item, &dummy))
        player_neighbours.furniture_item_lift(c.play, item, &point, scale);
}

// ---- Talk reaction --------------------------------------------------------------------------
// The clothes put on in a reaction (101) go into the current record: the item and its cloth index,
// which for a design is the design's pattern (256 + slot) the player now wears.
void store_clothing(uint16_t item, uint16_t pattern) {
    uint8_t* record = common_data.rt.player_record;
    if (record == nullptr) return;
    player_lib_set_player_cloth(record, item);
    // Comes after the general store so that the pattern is what remains in the record. The copy
    // goes through memcpy because the record is plain bytes, addressed by offset.
    if (item == kDesignClothing) std::memcpy(record + kPrClothing, &pattern, sizeof pattern);
    player_catalog_mark(item);
}

void head_effect_at_5(const Cue& c, int32_t value) {
    if (c.at(5.0f)) c.p->head_effect = value;
}

// Getting into bed: over frames 4-19 the body leans back flat and turns a quarter to the side
// the animation lies down to (41 one way, the other animations the other).
void bed_lean_in(const Cue& c) {
    PlayerActor* p = c.p;
    // The square root makes the motion quick at first: a ratio of 0.25 already gives half of the
    // quarter turn, 0x2000. The shape angles are then eased toward this moving target rather than
    // set to it.
    const float r = math_ramp_ratio(19, 4, static_cast<int32_t>(p->anime_main.frame.current));
    const float s = std::sqrt(r);
    const auto turn = static_cast<int16_t>(0x4000 * s);
    const auto lean = static_cast<int16_t>(-0x4000 * s);
    // Measured from the movement angle, which stays as the fixed reference while shape_angle
    // turns; measuring from shape_angle would add the turn again every step.
    const auto facing = static_cast<int16_t>(p->actor.world.angle.y + (c.anime() == 41 ? turn : -turn));
    math_ease_angle(&p->actor.shape_angle.x, lean, 0.29289323f, 1820, 50);
    math_ease_angle(&p->actor.shape_angle.y, facing, 0.29289323f, 1820, 50);
}

// One action's cue parts.
void cue_parts(const Cue& c) {
    // The parts of a case run in the order written, and several of them can fire in the same step.
    // An action without a case has no cues.
    PlayerActor* p = c.p;
    switch (p->action) {
    case 8:
    case 9:
    case 43:
    case 102:
        steps(c);
        foot_splash(c, 1.0f, 9.0f);
        break;
    case 10:
        steps(c);
        foot_puffs(c, 1.0f, 9.0f);
        break;
    case 11:
        if (c.at(10.0f)) m_player_rumble_trip();
        if (c.at(15.0f)) m_player_trip_puff(p, c.play, 1);
        if (c.at(17.0f)) c.effect(54, &p->actor.world.pos, 0);
        break;
    case 20:
    case 21:
    case 23:
    case 25:
    case 44:
    case 45:
    case 49:
    case 53:
    case 55:
    case 56:
    case 57:
    case 63:
    case 72:
    case 73: steps(c); break;
    case 26:
        m_player_shadow_shrink(p, 0.0f, 15.0f);
        bed_lean_in(c);
        if (c.at(20.0f)) c.sound(1045);
        break;
    case 29:
    case 36:
        m_player_shadow_grow(p, 12.0f, 8.0f);
        if (c.at(p->action == 29 ? 23.0f : 17.0f)) c.sound(1067);
        break;
    case 34:
        if (c.at(18.0f)) m_player_furniture_open_sound(p, act_get<int32_t>(p->action_work, 0));
        m_player_shadow_shrink(p, 0.0f, 15.0f);
        break;
    case 95: m_player_shadow_grow(p, 12.0f, 44.0f); break;
    case 30:
        if (c.at(10.0f)) c.sound(64);
        if (c.at(20.0f)) c.sound(105);
        steps(c);
        break;
    case 32:
        if (c.at(10.0f)) c.sound(64);
        if (c.at(20.0f)) c.sound(105);
        steps(c);
        break;
    case 37: axe_field_hit(c); break;
    case 39: axe_actor_hit(c); break;
    case 40:
        if (c.anime() != 141) break;
        // The action tells its two outcomes apart by actor_mark. axe_actor_hit brings its own
        // bounce, so only the other branch calls bounce_back itself.
        if (act_get<int32_t>(p->action_work, offsetof(PlayerAxeWork, actor_mark)) != 0) {
            axe_actor_hit(c);
        } else {
            bounce_back(c, 15.0f);
            axe_field_hit(c);
        }
        landing_puff(c);
        break;
    case 38:
        puff(c);
        if (c.at(10.0f)) c.sound(90);
        steps(c);
        break;
    case 50:
        if (c.at(20.0f)) c.sound(265);
        steps(c);
        break;
    case 51:
        if (c.at(20.0f)) c.sound(1093);
        steps(c);
        break;
    case 58:
        dig_dirt(c);
        dig_hole(c);
        shovel_sounds(c);
        steps(c);
        insect_disturbance(c, 3, 14.0f);
        break;
    case 59:
        // Seven frames later for animation 89, matching the delay in fill_dirt and fill_sounds.
        if (c.at(c.anime() == 89 ? 25.0f : 18.0f)) {
            const Vec3f point = work_point(c);
            player_neighbours.field_fill(&point, 46);
        }
        fill_dirt(c);
        fill_sounds(c);
        steps(c);
        break;
    case 60:
        shovel_dust(c);
        bounce_back(c, 13.0f);
        if (c.at(13.0f))
            if (auto* actor = act_get<Actor*>(p->action_work, offsetof(PlayerDigWork, actor))) m_player_npc_hit(actor);
        shovel_strike(c);
        steps(c);
        insect_disturbance(c, 2, 13.0f);
        break;
    case 61:
        if (c.at(13.0f)) c.sound(1082);
        steps(c);
        break;
    case 62:
        dig_dirt(c);
        dig_up_obstacle(c);
        shovel_sounds(c);
        steps(c);
        break;
    case 64:
        fill_dirt(c);
        fill_sounds(c);
        steps(c);
        break;
    case 65:
    case 74:
    case 99:
        if (c.anime() == 110) head_effect_at_5(c, 1);
        break;
    case 75:
        // Animation 0 is left out here, so this action makes no steps or splashes while it plays.
        if (c.anime() != 0) {
            steps(c);
            foot_splash(c, 1.0f, 9.0f);
        }
        break;
    case 76: steps_with_sound(c, true, 16900); break;
    case 78: steps(c, true); break;
    case 85:
        if (c.at(10.0f)) {
            m_player_sound_344_346(p);
            c.effect(1, &p->hand_position, 0);
        }
        break;
    case 101: {
        const bool spin = c.anime() == 73;
        if (spin && c.at(16.0f)) {
            c.sound(284);
            c.effect(85, &p->hand_position, 0);
        }
        // Both animations change the cloth being worn, at frame 36 for 73 and at 18 otherwise, but
        // only the second kind also writes it to the record.
        if (c.at(spin ? 36.0f : 18.0f)) {
            const auto pattern = act_get<uint16_t>(p->action_work, 18);
            if (!spin) store_clothing(act_get<uint16_t>(p->action_work, 16), pattern);
            player_lib_change_cloth(c.play, pattern);
        }
        break;
    }
    case 87:
        if (c.at(9.0f)) c.sound(1125);
        if (c.at(33.0f)) c.effect(118, &p->actor.world.pos, 0);
        break;
    case 89:
        tree_shake(c);
        tree_drop(c);
        break;
    case 92: head_effect_at_5(c, 31); break;
    case 96:
        if (c.anime() == 120 && c.at(21.0f)) {
            // The mark is already set when the face textures are loaded; keep this order so that
            // the load comes after the change of state.
            npc_mark_present();
            common_data.rt.player.player_stung_mark = 1;
            player_lib_load_face_textures(c.play);
        }
        break;
    case 98: m_player_pull_up_throw(p, c.play); break;
    case 100:
        if (c.at(13.0f) || c.at(20.0f)) c.sound(330);
        break;
    case 109:
        if (c.at(1.5f)) c.sound(359);
        break;
    case 112:
    case 113:
        if (c.at(15.0f)) c.sound(1066);
        if (p->action == 112) m_player_shadow_shrink(p, 10.0f, 19.0f);
        if (p->action == 113 && c.at(28.0f)) c.sound(1056);
        break;
    case 116:
        if (c.at(6.0f)) c.sound(1059);
        if (c.at(21.0f)) c.sound(1067);
        break;
    case 117:
        if (c.at(15.0f)) c.sound(1067);
        m_player_shadow_grow(p, 8.0f, 16.0f);
        break;
    default: break;
    }
}

// The per-action steps that run every frame, also while the animation holds.
void every_frame(const Cue& c) {
    PlayerActor* p = c.p;
    switch (p->action) {
    case 30: lift_30(c); break;
    // Action 31 consults the furniture service only if the flag at offset 40 is set. Without it
    // the item still moves to the hand and shrinks, from the point stored in the work.
    case 31: lift_furniture(c, 11.0f, 16.0f, 30.0f, 0.2f, 0.0075f, act_get<int32_t>(p->action_work, 40) != 0); break;
    case 32: lift_furniture(c, 10.0f, 20.0f, 20.0f, 0.1f, 0.0f, true); break;
    default: break;
    }
}

// The stamp of the last frame whose cues ran (frame counter + 1; 0: none).
PlayerActor* cued_player = nullptr;
uint32_t cued_stamp = 0;

} // namespace

void m_player_cue_step(PlayerActor* p, PlayState* play, float frame_before) {
    // The added 1 keeps frame 0 apart from the initial stamp 0, so the very first frame still gets
    // its cues.
    const uint32_t stamp = static_cast<uint32_t>(p->frame_count) + 1;
    // The player is compared as well as the stamp, so a different player object in the same frame
    // is not skipped. The stamp is taken even if the animation holds, so a second call in that
    // frame does nothing whatever frame_before it brings.
    if (cued_player == p && cued_stamp == stamp) return;
    cued_player = p;
    cued_stamp = stamp;
    const Cue c{p, play};
    every_frame(c);
    // The lifts above have their own counters and phases and must go on during a hold, while the
    // cues would fire again on a frame that does not move.
    if (m_player_anime_frame_is(p, frame_before)) return;
    cue_parts(c);
}

// The listed actions leave the body collider as it is. An action without a case gets the ordinary
// update, so a new action that needs none has to be added to the list.
void m_player_collider_step(PlayerActor* p, PlayState* play) {
    switch (p->action) {
    case 0:
    case 26:
    case 27:
    case 28:
    case 35:
    case 76:
    case 77:
    case 78:
    case 79:
    case 81:
    case 84:
    case 102:
    case 104:
    case 113:
    case 114:
    case 115: return;
    case 65:
    case 74: m_player_collider_update_weighted(p, play); return;
    case 17: m_player_collider_update_root(p, play); return;
    default: m_player_collider_update(p, play); return;
    }
}

void m_player_turn_smoothing(PlayerActor* p) { math_ease_angle(&p->actor.shape_angle.x, 0, kActTurnFraction, 1820, 1); }

void m_player_lean_to_point(PlayerActor* p, const Vec3f* point, float limit) {
    // The target stays level from the limit frame on, and the same ease then straightens the body.
    // It also stays level when the point is exactly above or below the player, where there is no
    // horizontal distance to form an angle with.
    int16_t target = 0;
    if (p->anime_main.frame.current < limit) {
        const Vec3f& at = p->actor.world.pos;
        const float dx = point->x - at.x, dz = point->z - at.z;
        if (dx != 0.0f || dz != 0.0f)
            target = static_cast<int16_t>(angle_atan2_s16(std::sqrt(dx * dx + dz * dz), at.y - point->y));
    }
    math_ease_angle(&p->actor.shape_angle.x, target, kActTurnFraction, 273, 0);
}

// ---- Tree codes and effects -------------------------------------------------------------------
namespace {
// Both ends belong to the run.
struct Run {
    uint16_t first, last;
};
// The place of a code within its run matters, not just its membership: m_player_tree_effect_kind
// counts from first. Splitting or joining runs therefore changes the effects.
constexpr Run kTreeRuns[] = {{2049, 2052}, {2054, 2060}, {2062, 2068}, {2070, 2076}, {2078, 2084},
                             {2086, 2092}, {2094, 2097}, {2099, 2102}, {2104, 2107}, {2128, 2131},
                             {2133, 2139}, {2142, 2145}, {2148, 2152}};
// Tree codes outside the runs. Having no place in a run, they keep the default place 3 for the
// effect, apart from 96 and 130.
constexpr uint16_t kTreeCodes[] = {94, 95, 96, 97, 105, 120, 121, 122, 127, 128, 129, 130};
} // namespace

bool m_player_is_tree_code(uint16_t code) {
    for (const Run& r : kTreeRuns)
        if (code >= r.first && code <= r.last) return true;
    for (uint16_t t : kTreeCodes)
        if (code == t) return true;
    return false;
}

int32_t m_player_tree_effect_kind(uint16_t code) {
    const int32_t k = item_stage_class(code);
    // The results 12 and 3 belong to these two codes alone; the ranges computed below leave
    // exactly these numbers out.
    if (code == 96 || code == 130) return k == 2 ? 12 : 3;
    int32_t place = 3;
    for (const Run& r : kTreeRuns)
        if (code >= r.first && code <= r.last) {
            // The fourth and later codes of a run share place 3: 2054 gives 0, 2056 gives 2, and
            // 2057 to 2060 all give 3.
            const int32_t i = code - r.first;
            place = i < 3 ? i : 3;
            break;
        }
    // Each class has its own block of four results: -1 to 2, 4 to 7, 8 to 11 and, for the
    // remaining classes, 13 to 16. Code 2056 with place 2 becomes 6 in class 1 and 10 in class 2.
    switch (k) {
    case 0: return place - 1;
    case 1: return place + 4;
    case 2: return place + 8;
    default: return place + 13;
    }
}

void m_player_tree_effect(PlayState* play, uint16_t code, int32_t mode, int32_t ux, int32_t uz) {
    Vec3f point;
    // Serves as the check that the unit exists; x and z are then set again from the unit numbers.
    if (!field_unit_to_pos(&point, ux, uz)) return;
    // A unit is 40 wide and the effect stands in its middle: unit 3 gives 140. Both coordinates
    // must be set before the ground height is read at the point.
    point.x = static_cast<float>(ux * 40 + 20);
    point.z = static_cast<float>(uz * 40 + 20);
    point.y = m_collision_bg_ground_height_flat(&point, 0.0f);
    if (!player_neighbours.tree_effect_registered()) return;
    player_neighbours.tree_effect_request(play, mode, m_player_tree_effect_kind(code), &point);
}

// ---- Gesture input history --------------------------------------------------------------------
void m_player_record_gesture_input(PlayerActor* p, PlayState* play, int32_t suppress) {
    // 255 is kept when input is not taken. Stored in the signed 8-bit history it becomes -1, the
    // same as a blocked stick.
    int32_t code = 255;
    if (suppress == 0 && m_player_gesture_place(p) && !player_lib_item_shown()) code = m_player_stick_sector(play);
    const int32_t newest = p->gesture_inputs[p->gesture_pos];
    // A repeated sector only lengthens the newest entry. After 50 repeats the next equal input
    // writes a new entry, so one entry covers at most 51 calls. Blocked or suppressed input is
    // outside 0 to 127 and is written every time, so eight such calls clear the history of
    // gestures.
    if (code >= 0 && code <= 127 && code == newest && p->gesture_hold < 50) {
        p->gesture_hold++;
        return;
    }
    // Adding 7 modulo 8 steps backward (0 to 7, 7 to 6), so the newest input is at gesture_pos and
    // older ones follow at rising positions, wrapping at 8.
    p->gesture_pos = (p->gesture_pos + 7) % 8;
    p->gesture_inputs[p->gesture_pos] = static_cast<int8_t>(code);
    p->gesture_hold = 0;
}

// ---- Fishing camera ---------------------------------------------------------------------------
void m_player_camera_fishing_reset(PlayerActor*, PlayState* play) {
    camera_set_request_priority(play, 0);
    camera_request_mode(play, 0, 5);
}

void m_player_camera_look_float(PlayerActor* p, PlayState* play) {
    // Leaves before the priority is cleared, so without a float a standing camera request is not
    // disturbed.
    if (p->float_actor == nullptr) return;
    camera_set_request_priority(play, 0);
    camera_request_look_point(play, &p->actor, &p->float_actor->world.pos, 5);
}

void m_player_camera_look_player(PlayerActor* p, PlayState* play) {
    camera_set_request_priority(play, 0);
    camera_request_look_actor(play, &p->actor, nullptr, 5);
}
