// The umbrellas (tool indices 0-39): opening and closing along key curves of the handle and canopy
// scales, a sound at each, and the design umbrellas' canopy from a design record.
#include "actor/tool/held_tool.h"

#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_sound.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"

namespace {

struct CurveKey {
    int32_t frame;
    float x, yz;
};
constexpr CurveKey kOpenHandle[] = {{0, 0, 0}, {7, 0, 0}, {11, 0.5f, 1}, {18, 0.5f, 1}, {22, 1, 1}, {26, 1, 1}};
constexpr CurveKey kOpenCanopy[] = {{0, 3, 0.15f}, {15, 3, 0.15f}, {22, 1, 1}, {26, 0.9f, 1}};
constexpr CurveKey kCloseHandle[] = {{0, 1, 1}, {4, 1, 1}, {12, 0.5f, 1}, {15, 0.5f, 1}, {22, 0, 0}, {30, 0, 0}};
constexpr CurveKey kCloseCanopy[] = {{0, 1, 1}, {4, 1.2f, 1}, {12, 3, 0.15f}, {30, 3, 0.15f}};
constexpr float kTarget[kToolStates] = {0.0f, 26.0f, 30.0f, 30.0f, 26.0f};
constexpr uint16_t kOpenSound = 313, kCloseSound = 270;

template <int N>
void curve_scale(const CurveKey (&keys)[N], float frame, Vec3f* out) {
    const auto f = static_cast<int32_t>(frame);
    int32_t k = 1;
    while (k < N - 1 && keys[k].frame < f) ++k;
    const CurveKey &a = keys[k - 1], &b = keys[k];
    float t = static_cast<float>(f - a.frame) / static_cast<float>(b.frame - a.frame);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    out->x = a.x + (b.x - a.x) * t;
    out->y = out->z = a.yz + (b.yz - a.yz) * t;
}

UmbrellaToolActor* umbrella_of(HeldToolActor* tool) { return reinterpret_cast<UmbrellaToolActor*>(tool); }

void wait_for_draw(HeldToolActor* tool, PlayState*) {
    if (tool->drawn_once == 1) held_tool_set_state(tool, kToolAppear);
}

// The design a design umbrella shows: the player's own design of that number, or for any other
// holder one of the tailor's four umbrella designs.
const original_design* canopy_design(const Actor* holder, int32_t index) {
    if (holder != nullptr && holder->part == kPartPlayer) {
        uint8_t* record = player_current();
        if (record == nullptr) return nullptr;
        return reinterpret_cast<const original_design*>(record + kPrDesigns) + (index & 7);
    }
    return reinterpret_cast<const original_design*>(common_data.save.designs[4 + (index & 3)]);
}

} // namespace

const HeldToolStateProc umbrella_state_table[kToolStates] = {wait_for_draw, held_tool_nothing, held_tool_nothing,
                                                             held_tool_remove, held_tool_nothing};

void umbrella_curve_scales(int32_t closing, float frame, Vec3f* handle, Vec3f* canopy) {
    if (closing) {
        curve_scale(kCloseHandle, frame, handle);
        curve_scale(kCloseCanopy, frame, canopy);
    } else {
        curve_scale(kOpenHandle, frame, handle);
        curve_scale(kOpenCanopy, frame, canopy);
    }
}

void held_tool_umbrella_enter(HeldToolActor* tool, int32_t state) {
    UmbrellaToolActor* u = umbrella_of(tool);
    if (state == kToolAppear) sound_source_se_start(kOpenSound, &tool->head.actor.world.pos);
    if (state == kToolPutAway) sound_source_se_start(kCloseSound, &tool->head.actor.world.pos);
    if (state == kToolHeld) {
        u->frame = 26.0f;
        u->fully_open = 1;
    } else {
        u->frame = 0.0f;
    }
}

// A fixed half frame per move, whatever the frame factor.
void held_tool_umbrella_step(HeldToolActor* tool) {
    UmbrellaToolActor* u = umbrella_of(tool);
    if (tool->state == kToolRemove) return;
    const float next = u->frame + 0.5f;
    u->frame = next < kTarget[tool->state] ? next : kTarget[tool->state];
    if (tool->state == kToolAppear) u->fully_open = u->frame == 26.0f ? 1 : 0;
    const int32_t closing = tool->state == kToolPutAway || tool->state == kToolRemove;
    umbrella_curve_scales(closing, u->frame, &u->handle_scale, &u->canopy_scale);
}

void held_tool_umbrella_draw(Actor* actor, PlayState* play) {
    UmbrellaToolActor* u = reinterpret_cast<UmbrellaToolActor*>(actor);
    // Drawn only with a holder drawn this frame (an umbrella whose holder is gone draws nothing).
    if (actor->parent == nullptr || actor->parent->drawn == 0) return;
    if (!held_tool_take_hand(&u->tool, true)) return;
    // Its first draw by the game's own view opens it (a holder drawn only in a wider window's
    // margins leaves it waiting).
    if (m_actor_in_game_view(actor->parent)) u->tool.drawn_once = 1;
    const int32_t index = u->tool.head.tool_index;
    const HeldToolModels& models = held_tool_models();
    mtxstk_rotate_zyx(0, static_cast<int16_t>(0xC000), 0, kMtxCompose);
    mtxstk_scale(u->handle_scale.x, u->handle_scale.y, u->handle_scale.z, kMtxCompose);
    held_tool_append(play, index >= 0 && index < kToolIndices ? models.model[index] : nullptr);
    mtxstk_translate(4500.0f, 0.0f, 0.0f, kMtxCompose);
    mtxstk_scale(u->canopy_scale.x, u->canopy_scale.y, u->canopy_scale.z, kMtxCompose);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    if (index >= 32 && index < kUmbrellaTools) {
        if (const original_design* d = canopy_design(actor->parent, index)) {
            const uint16_t* palette = design_palette(d->palette);
            gfx_list_append(opaque, 0xDB060020u, gfx_addr32(palette), palette);
            gfx_list_append(opaque, 0xDB060024u, gfx_addr32(d->image), d->image);
        }
    }
    const GfxCommand* canopy = index >= 0 && index < kUmbrellaTools ? models.canopy[index] : nullptr;
    if (canopy != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(canopy), canopy);
}
