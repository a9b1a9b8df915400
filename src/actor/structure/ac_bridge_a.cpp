/*
 * Runs a bridge that lies diagonally across the map units and sways under a moving player. The
 * constructor picks the season's animation, turns the model by item id and sets the ground heights
 * of its units. On each move the player's speed feeds an amplitude, which drives the animation
 * speed, and a blend, which the draw uses to mix the animated joint angles with fixed rest angles.
 * Once the blend is back at 0, the move rewinds the animation.
 */
#include "actor/structure/ac_bridge_a.h"

#include "game/debug_registers.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"

// The first row serves kBridgeItem, the second the turned bridge. The centre must stay at index 0,
// because bridge_set_units treats that entry differently.
const BridgeUnit bridge_units[2][kBridgeUnits] = {
    {{0, 0, 0}, {0, 1, -1}, {-1, 1, 0}, {1, 3, 0}, {0, 3, 1}, {1, 5, -1}, {-1, 5, 1}},
    {{0, 0, 0}, {0, 4, -1}, {1, 4, 0}, {-1, 2, 0}, {0, 2, 1}, {-1, 5, -1}, {1, 5, 1}},
};

const StructureUnitHeights bridge_unit_heights[6] = {
    {31, 4, 4, 4, 4, 4, 0}, {27, 4, 0, 4, 4, 4, 1}, {28, 4, 4, 0, 4, 4, 1},
    {29, 4, 4, 4, 0, 4, 1}, {30, 4, 4, 4, 4, 0, 1}, {31, 0, 0, 0, 0, 0, 0},
};

namespace {

constexpr int16_t kBridgeRestAngles[4] = {-8246, 16438, -16329, 8137}; // joints 2-5
constexpr int kBridgeCornerRecord = 5;

// A tuning register of the debug block in hundredths (0 in normal play).
float bridge_tuning(int32_t n) {
    // With no debug block each tuning term is 0 and the constants added to it stand alone; a
    // register of 25 would add 0.25.
    if (debug_registers == nullptr) return 0.0f;
    return static_cast<float>(debug_reg(n / kDebugRegistersPerGroup, n % kDebugRegistersPerGroup)) * 0.01f;
}

bool bridge_turned(const BridgeActor* b) { return b->structure.actor.name_id != kBridgeItem; }

const KeyAnimation* bridge_season_animation(const StructureActor* s) {
    const StructureModels* models = structure_models_of(s);
    return models != nullptr ? models->animation[s->season == 3 ? 1 : 0][0] : nullptr;
}

void bridge_settle_blend(BridgeActor* b) {
    // A larger amplitude settles faster: without tuning the fraction is 0.032 at amplitude 0 and
    // 0.064 at 4.
    const float fraction = (bridge_tuning(3477) + 0.08f) * (b->amplitude * 0.1f + 0.4f);
    math_ease_f32(&b->blend, 0.0f, fraction, 0.1f, 0.01f);
}

int32_t bridge_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                            RotAngles* rotation, Vec3f*) {
    const auto* b = static_cast<const BridgeActor*>(arg);
    if (joint > 1) rotation->z = bridge_blended_angle(joint, rotation->z, b->blend);
    return 1;
}

void bridge_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&bridge_of(actor)->structure, play, kBridgeMarker, &bridge_move);
}

} // namespace

const ActorProfile bridge_profile = {
    kBridgeProfile,
    kPartStructures,
    0x800,
    static_cast<int16_t>(kBridgeItem),
    3,
    sizeof(BridgeActor),
    &bridge_ct,
    &bridge_dt,
    &bridge_first_move,
    &bridge_draw,
    nullptr,
};

int16_t bridge_rest_angle(int32_t joint) { return joint >= 2 && joint <= 5 ? kBridgeRestAngles[joint - 2] : 0; }

int16_t bridge_blended_angle(int32_t joint, int16_t animated, float blend) {
    const float rest = static_cast<float>(bridge_rest_angle(joint));
    // For joint 3, at rest 16438, an animated 17438 with blend 0.25 gives 12328.5 + 4359.5 =
    // 16688. Going through int32_t keeps the float conversion defined if tuning pushes the result
    // past 16 bits.
    return static_cast<int16_t>(static_cast<int32_t>(rest * (1.0f - blend) + static_cast<float>(animated) * blend));
}

void bridge_set_units(BridgeActor* b) {
    const Actor& a = b->structure.actor;
    const float base = m_collision_bg_ground_height_flat(&a.world.pos, 0.0f);
    const BridgeUnit* units = bridge_units[bridge_turned(b) ? 1 : 0];
    for (int i = 0; i < kBridgeUnits; i++) {
        const Vec3f at{a.world.pos.x + 40.0f * units[i].dx, a.world.pos.y, a.world.pos.z + 40.0f * units[i].dz};
        int32_t record = units[i].record;
        // An end unit whose ground is level with the centre's takes the centre's record 0 instead
        // of 5. The base is read before the loop sets any heights.
        if (record == kBridgeCornerRecord && m_collision_bg_ground_height_flat(&at, 0.0f) == base) record = 0;
        m_collision_bg_set_unit_heights(&at, bridge_unit_heights[record], __FILE__, __LINE__);
        if (i > 0) field_set_item_at_pos(0xFFFF, &at, 0);
    }
}

void bridge_sway(BridgeActor* b, PlayState* play) {
    const Actor* player = structure_player(play);
    const Actor& a = b->structure.actor;
    bool on_deck = false;
    float speed = 0.0f;
    if (player != nullptr) {
        const float dx = player->world.pos.x - a.world.pos.x, dz = player->world.pos.z - a.world.pos.z;
        // The sums turn the offset onto the bridge's diagonal without scaling, so the limits are
        // 1.41 times the real distances: 40 across is about 28 units, 80 along about 57.
        const float across = bridge_turned(b) ? dx - dz : dz + dx;
        const float along = bridge_turned(b) ? dx + dz : dx - dz;
        on_deck = across > -40.0f && across < 40.0f && along > -80.0f && along < 80.0f;
        speed = player->speed;
    }
    if (on_deck) {
        const float s = (bridge_tuning(3479) + 0.75f) * speed;
        // Speed 4 gives s = 3 without tuning. A smaller amplitude jumps to 3 at once, and the
        // fresh blend already settles a little below. A larger one eases down to 3 and returns,
        // which skips the settling. Standing still or off the deck, only the blend falls.
        if (b->amplitude < s) {
            b->amplitude = s;
            b->blend = bridge_tuning(3476) + 1.0f;
        } else if (s > 0.1f) {
            math_ease_f32(&b->amplitude, s, bridge_tuning(3478) + 0.1f, 0.1f, 0.01f);
            math_ease_f32(&b->blend, 1.0f, bridge_tuning(3480) + 0.1f, 0.1f, 0.01f);
            return;
        }
    }
    bridge_settle_blend(b);
}

void bridge_ct(Actor* actor, PlayState*) {
    BridgeActor* b = bridge_of(actor);
    StructureActor* s = &b->structure;
    structure_ct_skeleton(s);
    actor->world.pos.y += 1.5f;
    if (const KeyAnimation* animation = bridge_season_animation(s))
        keyframe_set_animation_loop(&s->anime, animation, nullptr);
    s->anime_result = keyframe_play(&s->anime);
    actor->shape_angle.y = bridge_turned(b) ? static_cast<int16_t>(0xC000) : int16_t{0};
    bridge_set_units(b);
    b->amplitude = 0.0f;
    b->blend = 0.0f;
    // The address of this actor's own position is handed over, so bridge_dt clears the point when
    // the bridge goes.
    sound_marked_point_set(&actor->world.pos);
}

void bridge_dt(Actor*, PlayState*) { sound_marked_point_clear(); }

void bridge_move(Actor* actor, PlayState* play) {
    BridgeActor* b = bridge_of(actor);
    SkeletonAnime& anime = b->structure.anime;
    bridge_sway(b, play);
    anime.frame.speed = b->amplitude * 0.5f;
    b->structure.anime_result = keyframe_play(&anime);
    // At blend 0 the drawn joints 2 to 5 hold their rest angles whatever the frame, so the rewind
    // does not make them jump.
    if (b->blend == 0.0f) {
        b->amplitude = 0.0f;
        b->blend = 0.0f;
        anime.frame.current = 0.0f;
    }
}

void bridge_draw(Actor* actor, PlayState* play) {
    BridgeActor* b = bridge_of(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &b->structure.anime);
    if (matrices == nullptr) return;
    gfx_setup_opaque(play->state.graph);
    keyframe_draw_skeleton(play, &b->structure.anime, matrices, &bridge_before_joint, nullptr, b);
}
