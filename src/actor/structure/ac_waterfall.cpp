/*
 * Draws both kinds of waterfall and requests their sound on each move; the constructor and
 * destructor slots are empty because nothing is kept between frames. The fall goes into the
 * translucent list with its scrolling textures, and while env_rainbow_level is above 0 the shine
 * follows it in the same list. The profile picks the model and the item picks the mirroring, so
 * the mirrored fall is the diagonal model under a matrix that negates x.
 */
#include "actor/structure/ac_waterfall.h"

#include "actor/structure/structure_actor.h"
#include "assets/data_tables.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_sound.h"
#include "game/m_weather.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

constexpr uint32_t kWaterfallRenderMode = 0xE200001Cu; // other-mode low, shift 3, 29 bits
constexpr uint32_t kWaterfallShineRenderMode = 0xC8104240u;
constexpr uint32_t kWaterfallEnvColour = 0xFB000000u;
constexpr uint32_t kWaterfallGeometryMode = 0xD9000000u;  // every bit cleared, then set
// No face culling bit is set again after the clear, so the shine shows from both sides, even when
// mirroring reverses its winding.
constexpr uint32_t kWaterfallShineGeometry = 0x00210004u; // shade, fog, smooth shading
// As a signed 16-bit angle this is -0x2000, an eighth of a turn backwards.
constexpr int16_t kWaterfallDiagonalTurn = static_cast<int16_t>(0xE000);

constexpr TexAnimScroll2 kWaterfallScrolls[4] = {
    {{{0, 0, 32, 32}, {0, 2, 16, 16}}},
    {{{0, -3, 32, 32}, {0, -8, 32, 32}}},
    {{{0, -8, 32, 32}, {0, 0, 32, 32}}},
    {{{-1, 1, 32, 32}, {0, 0, 16, 16}}},
};

bool waterfall_is_mirrored(const Actor* actor) { return actor->name_id == kWaterfallMirroredItem; }

const WaterfallModels& waterfall_models_of(const Actor* actor) {
    return waterfall_models[actor->profile_id == kWaterfallDiagonalProfile ? 1 : 0];
}

// Builds the shine's own matrix from the actor's position, the camera rotation and the scale. When
// the camera axis is parallel to z there is no rotation axis, and the shine is left out for that
// frame.
void waterfall_draw_shine(Actor* actor, PlayState* play, float level) {
    Vec3f d{play->billboard.m[2][0], play->billboard.m[2][1], play->billboard.m[2][2]};
    const bool mirrored = waterfall_is_mirrored(actor);
    // The mirror matrix below negates x again, so the rotation is worked out in mirrored space;
    // otherwise the mirrored shine would turn to the wrong side of the camera.
    if (mirrored) d.x = -d.x;
    Vec3f axis;
    int16_t angle;
    if (!waterfall_shine_rotation(d, &axis, &angle)) return;
    const Vec3f& at = actor->world.pos;
    mtxstk_translate(at.x, at.y, at.z, 0);
    if (mirrored) mtxstk_multiply(&waterfall_mirror_matrix, kMtxCompose);
    mtxstk_rotate_axis(angle, &axis, kMtxCompose);
    if (actor->profile_id == kWaterfallDiagonalProfile) mtxstk_rotate_y(kWaterfallDiagonalTurn, kMtxCompose);
    mtxstk_scale(actor->scale.x, actor->scale.y, actor->scale.z, kMtxCompose);
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return;
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    gfx_list_append(list, kWaterfallRenderMode, kWaterfallShineRenderMode, nullptr);
    gfx_list_append(list, kWaterfallEnvColour, structure_rgba(255, 255, 255, waterfall_shine_alpha(level)), nullptr);
    gfx_list_append(list, kWaterfallGeometryMode, kWaterfallShineGeometry, nullptr);
    const GfxCommand* shine = waterfall_models_of(actor).shine;
    if (shine != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(shine), shine);
}

} // namespace

WaterfallModels waterfall_models[2];

void waterfall_data_tables(void) {
    data_type<WaterfallModels>("WaterfallModels", "ref:GfxCommand ref:GfxCommand");
    data_table("waterfall_models", "WaterfallModels", waterfall_models);
}

const TexAnimEntry waterfall_texanim[4] = {
    {1, 1, &kWaterfallScrolls[0]},
    {2, 1, &kWaterfallScrolls[1]},
    {3, 1, &kWaterfallScrolls[2]},
    {-4, 1, &kWaterfallScrolls[3]},
};

const Matrix4f waterfall_mirror_matrix = {{
    {-1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 1.0f},
}};

const ActorProfile waterfall_profile = {
    kWaterfallProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kWaterfallItem),
    3,
    kWaterfallInstanceBytes,
    &structure_proc_empty,
    &structure_proc_empty,
    &waterfall_move,
    &waterfall_draw,
    nullptr,
};

const ActorProfile waterfall_diagonal_profile = {
    kWaterfallDiagonalProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kWaterfallDiagonalItem),
    3,
    kWaterfallInstanceBytes,
    &structure_proc_empty,
    &structure_proc_empty,
    &waterfall_move,
    &waterfall_draw,
    nullptr,
};

uint8_t waterfall_shine_alpha(float level) {
    // 0.5 gives 128; 1.0 gives 256, which is held at 255 because it would wrap to 0 in a byte.
    const auto alpha = static_cast<int32_t>(level * 256.0f);
    return static_cast<uint8_t>(alpha > 255 ? 255 : (alpha < 0 ? 0 : alpha));
}

// For d = (1, 0, 0) the axis is (0, 1, 0) and the angle about 16384, a quarter turn. On false,
// axis and angle are left unwritten.
bool waterfall_shine_rotation(const Vec3f& d, Vec3f* axis, int16_t* angle) {
    // (0, 0, 1) x d
    Vec3f a{-d.y, d.x, 0.0f};
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (length < 1e-7f) return false;
    a.x /= length;
    a.y /= length;
    *axis = a;
    // Rounding can push z just past 1, where acos gives NaN.
    const float z = d.z > 1.0f ? 1.0f : (d.z < -1.0f ? -1.0f : d.z);
    *angle = static_cast<int16_t>(static_cast<int32_t>(std::acos(z) * 10430.378f));
    return true;
}

void waterfall_move(Actor* actor, PlayState*) {
    // The sound comes from 40 units above the actor's position.
    const Vec3f at{actor->world.pos.x, actor->world.pos.y + 40.0f, actor->world.pos.z};
    sound_source_level_start(actor, kWaterfallSound, &at);
}

void waterfall_draw(Actor* actor, PlayState* play) {
    GraphContext* graph = play->state.graph;
    gfx_setup_translucent(graph);
    // The mirroring has to be on the stack before the fall's matrix is made from it.
    if (waterfall_is_mirrored(actor)) mtxstk_multiply(&waterfall_mirror_matrix, kMtxCompose);
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return;
    texanim_set_segments(play, waterfall_texanim);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const GfxCommand* fall = waterfall_models_of(actor).fall;
    if (fall != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(fall), fall);
    if (env_rainbow_level > 0.0f) waterfall_draw_shine(actor, play, env_rainbow_level);
}
