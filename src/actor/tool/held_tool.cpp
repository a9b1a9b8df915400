/*
 * Runs the state machine, the drawing and the registration shared by the tools a holder carries.
 * The holder stores its hand matrix with held_tool_take_matrix and may change the requested state
 * in the head; held_tool_move turns a changed request into a state entry through
 * held_tool_set_state, then steps the family and calls the state's procedure. Drawing consumes the
 * matrix by clearing matrix_written, so one written matrix serves one draw. Lists and textures
 * come from g_models, which stays empty until held_tool_set_models fills it.
 */
#include "actor/tool/held_tool.h"

#include <cstring>

#include "assets/data_file.h"
#include "game/file_models.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/texanim.h"
#include "static/gamemath/gamemath.h"
#include <iterator>
#include <string>
#include <vector>

namespace {

HeldToolModels g_models{};

HeldToolActor* tool_of(Actor* actor) { return reinterpret_cast<HeldToolActor*>(actor); }
// Falls back to 1 without a play state or graph, so a chase still advances by its base step.
float frame_factor(PlayState* play) {
    return play != nullptr && play->state.graph != nullptr ? static_cast<float>(play->state.graph->frame_factor) : 1.0f;
}

// ---- Grow family: fans, popper, pistol, paper cup ------------------------------------------------
constexpr float kGrowScale[kToolStates] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

// Only x is chased, with a step of 0.05 times the frame factor (0.1 at factor 2); y and z are
// copied from it so the scale stays uniform.
void grow_chase(HeldToolActor* tool, PlayState* play, float target) {
    Actor& a = tool->head.actor;
    math_chase_f32(&a.scale.x, target, 0.05f * frame_factor(play));
    a.scale.y = a.scale.z = a.scale.x;
}
void grow_in(HeldToolActor* tool, PlayState* play) { grow_chase(tool, play, 1.0f); }
void grow_out(HeldToolActor* tool, PlayState* play) { grow_chase(tool, play, 0.0f); }
// Neither chase changes the state when it reaches its target: the tool keeps that scale until
// another state is requested.
constexpr HeldToolStateProc kGrowTable[kToolStates] = {held_tool_nothing, grow_in, grow_out, held_tool_remove,
                                                       held_tool_nothing};

void grow_draw(Actor* actor, PlayState* play) {
    HeldToolActor* tool = tool_of(actor);
    // The fallback matrix already carries a scale of 0.01, and the actor's grow scale below
    // multiplies it; with a hand matrix it multiplies the hand's own scale.
    if (!held_tool_take_hand(tool, false)) held_tool_world_matrix(tool);
    mtxstk_scale(actor->scale.x, actor->scale.y, actor->scale.z, kMtxCompose);
    held_tool_append(play, g_models.model[tool->head.tool_index]);
}

// ---- Plain family: the decorations ---------------------------------------------------------------
constexpr HeldToolStateProc kPlainTable[kToolStates] = {held_tool_nothing, held_tool_nothing, held_tool_nothing,
                                                        held_tool_remove, held_tool_nothing};

void plain_draw(Actor* actor, PlayState* play) {
    HeldToolActor* tool = tool_of(actor);
    // Unlike the grow family there is no world-position fallback: a decoration without a fresh
    // hand matrix is not drawn.
    if (held_tool_take_hand(tool, false)) held_tool_append(play, g_models.model[tool->head.tool_index]);
}

// ---- Fishing rod ---------------------------------------------------------------------------------
constexpr HeldToolStateProc kRodTable[kToolStates] = {held_tool_nothing, held_tool_nothing, held_tool_nothing,
                                                      held_tool_remove, held_tool_nothing};

// The float bobs in front of the holder; without a holder it stays where it was.
void rod_place_float(RodToolActor* rod) {
    const Actor* holder = rod->tool.head.actor.parent;
    if (holder == nullptr) return;
    // A random value of 0.5 gives 256 * 5 = 1280 angle units for this move. The 16-bit phase wraps
    // at 65536, one full turn, so the sine below runs on without a jump.
    rod->bob_phase = static_cast<uint16_t>(rod->bob_phase + 256 * static_cast<int32_t>(random_float01() * 6.0f + 2.0f));
    const int16_t facing = holder->shape_angle.y;
    // The float sits 100 units ahead along the holder's facing (facing 0 puts all of it on z) and
    // 20 below the holder, swaying 1.5 up and down.
    rod->float_pos.x = holder->world.pos.x + angle_sin_f32(facing) * 100.0f;
    rod->float_pos.y = holder->world.pos.y - 20.0f + angle_sin_f32(static_cast<int16_t>(rod->bob_phase)) * 1.5f;
    rod->float_pos.z = holder->world.pos.z + angle_cos_f32(facing) * 100.0f;
}

void rod_draw(Actor* actor, PlayState* play) {
    auto* rod = reinterpret_cast<RodToolActor*>(actor);
    if (!held_tool_take_hand(&rod->tool, false)) held_tool_world_matrix(&rod->tool);
    held_tool_append(play, g_models.model[rod->tool.head.tool_index]);
    // Mode 0 replaces the current matrix instead of composing with it, because float_pos is a
    // world position and must not inherit the hand's or rod's transform.
    mtxstk_translate(rod->float_pos.x, rod->float_pos.y, rod->float_pos.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    held_tool_append(play, g_models.rod_float);
}

// ---- Ball toss: balls and baskets (draw only) ----------------------------------------------------
void ball_toss_draw(Actor* actor, PlayState* play) {
    HeldToolActor* tool = tool_of(actor);
    const int32_t index = tool->head.tool_index;
    // Variants 1-3 have textures; nothing else is drawn.
    if (tool->variant < 1 || tool->variant > 3 || tool->matrix_written != 1) return;
    float scale;
    // The balls take the whole hand matrix, rotation included.
    if (index == 48 || index == 49) {
        mtxstk_load(&tool->hand);
        scale = 0.5f;
    } else if (index == 50 || index == 51) {
        const Actor* holder = actor->parent;
        if (holder == nullptr) return; // the basket sits beside its holder
        Vec3f offset, hand;
        // Turns the offset (6, 3, 3) by the holder's facing less a quarter turn, then reads back
        // the result as a world-space offset.
        mtxstk_rotate_y(static_cast<int16_t>(holder->shape_angle.y - 0x4000), 0);
        mtxstk_translate(6.0f, 3.0f, 3.0f, kMtxCompose);
        mtxstk_translation(&offset);
        mtxstk_load(&tool->hand);
        mtxstk_translation(&hand);
        // Only the hand's translation is used, so the basket follows the hand's position but not
        // its rotation.
        mtxstk_translate(hand.x + offset.x, hand.y + offset.y, hand.z + offset.z, 0);
        scale = 0.01f;
    } else {
        return;
    }
    mtxstk_scale(scale, scale, scale, kMtxCompose);
    // This draw bypasses held_tool_take_hand, so it must clear the flag itself; world.pos is not
    // updated here.
    tool->matrix_written = 0;
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_setup_opaque_prim(graph);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    // Tools 48-51 map to rows 0-3 and variants 1-3 to columns 0-2: tool 50 with variant 2 reads
    // [2][1]. The checks above keep both indices in range.
    const void* texture = g_models.ball_texture[index - 48][tool->variant - 1];
    // The segment is set before the list is called, so that the list finds this variant's texture
    // in it.
    gfx_list_append(opaque, gfx_segment(8, texture, data_file_bytes_at(texture), GfxShows::data));
    const GfxCommand* list = g_models.model[index];
    if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
}

void nothing_proc(Actor*, PlayState*) {}

// The flag and the ball toss have no table; the null makes held_tool_set_state return without
// touching them.
const HeldToolStateProc* state_table(HeldToolFamily family) {
    switch (family) {
    case kFamilyUmbrella: return umbrella_state_table;
    case kFamilyPhone: return phone_state_table;
    case kFamilyGrow: return kGrowTable;
    case kFamilyRod: return kRodTable;
    case kFamilyPlain: return kPlainTable;
    default: return nullptr;
    }
}

// The type must be the struct that the procedures cast the actor to, since its size goes into the
// profile: rod_place_float, for one, writes fields that lie beyond HeldToolActor.
#define TOOL_PROFILE(id, bank, type, ct, move, draw)                                                                   \
    ActorProfile { id, kPartObjects, 0x30u, 0, bank, sizeof(type), ct, &nothing_proc, move, draw, nullptr }
#define PLAIN(id) TOOL_PROFILE(id, 16, HeldToolActor, &held_tool_ct, &held_tool_move, &plain_draw)
#define GROW(id, bank) TOOL_PROFILE(id, bank, HeldToolActor, &held_tool_ct, &held_tool_move, &grow_draw)

} // namespace

// An id added here also needs a case in held_tool_family unless it is a plain decoration, because
// unknown ids fall into the plain family and get its state table.
const ActorProfile held_tool_profiles[26] = {
    TOOL_PROFILE(47, 28, UmbrellaToolActor, &held_tool_ct, &held_tool_move, &held_tool_umbrella_draw),
    TOOL_PROFILE(20, 45, PhoneToolActor, &held_tool_phone_ct, &held_tool_move, &held_tool_phone_draw),
    GROW(87, 53),
    GROW(94, 53),
    GROW(136, 395),
    GROW(138, 16),
    TOOL_PROFILE(139, 6, FlagToolActor, &nothing_proc, &nothing_proc, &held_tool_flag_draw),
    GROW(140, 371),
    TOOL_PROFILE(109, 370, RodToolActor, &held_tool_ct, &held_tool_move, &rod_draw),
    TOOL_PROFILE(13, 391, HeldToolActor, &nothing_proc, &nothing_proc, &ball_toss_draw),
    PLAIN(212),
    PLAIN(226),
    PLAIN(227),
    PLAIN(213),
    PLAIN(214),
    PLAIN(218),
    PLAIN(219),
    PLAIN(215),
    PLAIN(216),
    PLAIN(221),
    PLAIN(222),
    PLAIN(223),
    PLAIN(224),
    PLAIN(217),
    PLAIN(220),
    PLAIN(229),
};

void install_held_tool_actors(void) {
    // The loop must go by reference: the address of each array element is registered, and a copy's
    // address would dangle after its iteration.
    for (const ActorProfile& p : held_tool_profiles) m_actor_register_profile(p.id, &p);
}

// The record is copied, but the lists and textures it points to are not, so they must outlive its
// use. Null resets every entry to empty.
void held_tool_set_models(const HeldToolModels* models) { g_models = models != nullptr ? *models : HeldToolModels{}; }
const HeldToolModels& held_tool_models(void) { return g_models; }

HeldToolFamily held_tool_family(int16_t profile) {
    switch (profile) {
    case 47: return kFamilyUmbrella;
    case 20: return kFamilyPhone;
    case 87:
    case 94:
    case 136:
    case 138:
    case 140: return kFamilyGrow;
    case 139: return kFamilyFlag;
    case 109: return kFamilyRod;
    case 13: return kFamilyBallToss;
    default: return kFamilyPlain;
    }
}

int32_t held_tool_ct_state(int16_t profile) {
    switch (held_tool_family(profile)) {
    case kFamilyUmbrella: return kToolIdle; // the requested state, still 0 during the spawn
    case kFamilyPhone:
    case kFamilyGrow:
    case kFamilyRod: return kToolAppear;
    case kFamilyPlain: return kToolHeld;
    default: return -1;
    }
}

// Entering the state a tool is already in restarts it, resetting its scale or frame. A state
// outside 0-4 changes nothing.
void held_tool_set_state(HeldToolActor* tool, int32_t state) {
    const HeldToolFamily family = held_tool_family(tool->head.actor.profile_id);
    const HeldToolStateProc* table = state_table(family);
    if (table == nullptr || state < 0 || state >= kToolStates) return;
    // Writing the request together with the current state keeps held_tool_move from seeing a
    // difference and entering the state again.
    tool->state = tool->head.tool_state = state;
    tool->state_proc = table[state];
    switch (family) {
    case kFamilyGrow: {
        Actor& a = tool->head.actor;
        // The scale jumps to the state's starting value: putting away starts from 1 even if the
        // tool had only grown to 0.4.
        a.scale.x = a.scale.y = a.scale.z = kGrowScale[state];
        break;
    }
    case kFamilyUmbrella: held_tool_umbrella_enter(tool, state); break;
    case kFamilyPhone: held_tool_phone_enter(tool, state); break;
    default: break;
    }
}

void held_tool_ct(Actor* actor, PlayState*) {
    HeldToolActor* tool = tool_of(actor);
    const int32_t state = held_tool_ct_state(actor->profile_id);
    // An idle result means that the head's request decides, so an umbrella made with request 0
    // waits for its draw, while a fan enters state 1 whatever its head holds.
    held_tool_set_state(tool, state == kToolIdle ? tool->head.tool_state : state);
}

void held_tool_move(Actor* actor, PlayState* play) {
    HeldToolActor* tool = tool_of(actor);
    // A request outside the five states is not a state of the table: it is left alone.
    const int32_t requested = tool->head.tool_state;
    // The request is handled first, so a new state gets its first step and procedure call within
    // the same move.
    if (requested != tool->state && requested >= 0 && requested < kToolStates) held_tool_set_state(tool, requested);
    const HeldToolFamily family = held_tool_family(actor->profile_id);
    // The family step comes before the state procedure because the phone's procedures compute
    // their scale from the frame that the step has just advanced.
    if (family == kFamilyUmbrella) held_tool_umbrella_step(tool);
    if (family == kFamilyPhone) held_tool_phone_step(tool);
    if (tool->state_proc != nullptr) tool->state_proc(tool, play);
    if (family == kFamilyRod) rod_place_float(reinterpret_cast<RodToolActor*>(actor));
}

bool held_tool_take_hand(HeldToolActor* tool, bool any_nonzero) {
    // With any_nonzero a flag value of 2 would be accepted; without it only exactly 1 counts.
    if (any_nonzero ? tool->matrix_written == 0 : tool->matrix_written != 1) return false;
    mtxstk_load(&tool->hand);
    // Keeping the hand's position in world.pos gives held_tool_world_matrix a place to draw at
    // when a later frame brings no matrix, and places the umbrella's sounds.
    mtxstk_translation(&tool->head.actor.world.pos);
    tool->matrix_written = 0;
    return true;
}

void held_tool_world_matrix(HeldToolActor* tool) {
    const Vec3f& p = tool->head.actor.world.pos;
    mtxstk_translate(p.x, p.y, p.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
}

void held_tool_append(PlayState* play, const GfxCommand* list) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_setup_opaque_prim(graph);
    // The matrix is taken from the top of the stack, so callers must finish their transforms
    // first. A null list still leaves the matrix load in the frame.
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
}

// This only requests the deletion: held_tool_move goes on using the actor after the call, as when
// it places a rod's float.
void held_tool_remove(HeldToolActor* tool, PlayState*) { m_actor_delete_request(&tool->head.actor); }
void held_tool_nothing(HeldToolActor*, PlayState*) {}

void held_tool_take_matrix(Actor* actor, const Matrix4f* matrix) {
    if (actor == nullptr || matrix == nullptr) return;
    HeldToolActor* tool = tool_of(actor);
    // Copied, so the holder may reuse its matrix at once.
    tool->hand = *matrix;
    tool->matrix_written = 1;
}

void held_tool_set_variant(Actor* actor, int32_t variant) {
    if (actor != nullptr) tool_of(actor)->variant = variant;
}

// A null tool reads as 0, the same value as kToolIdle.
int32_t held_tool_state(Actor* actor) { return actor != nullptr ? tool_of(actor)->state : 0; }
int32_t held_tool_index(Actor* actor) { return actor != nullptr ? tool_of(actor)->head.tool_index : -1; }

int32_t held_tool_busy(Actor* actor) {
    // The family is checked before the cast because fully_open exists only in the umbrella's
    // record.
    if (actor == nullptr || held_tool_family(actor->profile_id) != kFamilyUmbrella) return 0;
    return reinterpret_cast<UmbrellaToolActor*>(actor)->fully_open;
}

namespace {

FileModels<HeldToolModels> held_tool_file_models;

void held_tool_models_loaded() { file_models_loaded(held_tool_file_models, g_models, &held_tool_set_models); }

} // namespace

void held_tool_data_tables(void) {
    // The string lists the fields of HeldToolModels in declaration order, so a change to the
    // struct must be made here too.
    data_type<HeldToolModels>("HeldToolModels",
                              "ref:GfxCommand[68] ref:GfxCommand[40] ref:GfxCommand ref:GfxCommand "
                              "ref:GfxVertex ref:TexAnimEntry ref:Skeleton ref:KeyAnimation[2] ref[4][3]");
    // The phone's skeleton is posed by either of its animations.
    data_type_check("HeldToolModels", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const HeldToolModels*>(record);
        for (const KeyAnimation* a : m.phone_animation)
            if (!keyframe_data_pair(m.phone_skeleton, a, kPhoneJoints + 1, reason)) return false;
        // The flag's animation sets its segments for the tools' lists.
        std::vector<const GfxCommand*> lists(std::begin(m.model), std::end(m.model));
        // Together with the float and the cloth this makes 68 + 40 + 2 = 110 entries, and tool
        // indices without a model go in as null.
        lists.insert(lists.end(), std::begin(m.canopy), std::end(m.canopy));
        lists.push_back(m.rod_float);
        lists.push_back(m.flag_cloth);
        return texanim_lists_call_no_texture(m.flag_texanim, lists, reason);
    });
    data_table("held_tool_file_models", "HeldToolModels", held_tool_file_models.file, &held_tool_models_loaded);
}
