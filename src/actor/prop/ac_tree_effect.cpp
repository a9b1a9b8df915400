/*
 * Shows a field tree being shaken or chopped by running a short timed effect in one of three
 * slots. A request reaches tree_effect_request through the service table; young trees get one-shot
 * effects at once, while other trees take a slot. The move step plays the slot's animation and
 * advances its step counter, which times the leaves, the sounds and the end. Drawing also writes
 * the crown's position back into leaf_point, and the next move uses it to throw leaves and to test
 * whether the tree has reached the ground.
 */
#include "actor/prop/ac_tree_effect.h"

#include <cmath>

#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "effect/ef_effect.h"
#include "effect/ef_util.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"
#include <string>

TreeEffectModels tree_effect_models;

namespace {

constexpr uint16_t kYoungAxeSound = 97, kThudSound = 264;
// Indexed by tree size, 0 to 2.
constexpr uint16_t kChopSounds[3] = {99, 101, 103};
// From this step a slot is drawn in the translucent list. Axe hits (98 steps) and the long shake
// (82) get this far; the other actions end earlier.
constexpr int32_t kOpaqueSteps = 70;

TreeEffectActor* tree_actor(Actor* actor) { return reinterpret_cast<TreeEffectActor*>(actor); }

// These codes, apart from -1, are the gaps between the runs in decode_tree, so a code is either a
// young tree or a slot tree, never both.
bool young_tree(int16_t code) { return code == -1 || code == 4 || code == 8 || code == 13; }
int32_t season(void) { return game_clock().season; }
int32_t term(void) { return game_clock().term; }
bool festive_term(void) { return term() == 15 || term() == 16; }

// The leaf and snow effects of one throw: the leaf effect's flags and the snow value by kind, then
// the family's bits.
struct LeafFlags {
    int16_t leaf;
    int16_t snow;
};
// In term 4 the blossom bit, 2, is added to the leaf value, turning 4 into 6 and 5 into 7. A
// palm's burst of kind 1 in that term gives 7 | 0x2000 = 0x2007. Kinds 5 to 7 already hold their
// family bits, so the final OR leaves them as they are.
LeafFlags leaf_flags(int32_t kind, uint16_t family) {
    const bool blossom = term() == 4;
    LeafFlags f{4, 0};
    switch (kind) {
    case 0:
    case 3:
    case 4: f = {static_cast<int16_t>(blossom ? 6 : 4), 1}; break;
    case 2: f.leaf = blossom ? 6 : 4; break;
    case 5: f.leaf = 0x2004; break;
    case 6: f.leaf = 0x4004; break;
    case 7: f.leaf = static_cast<int16_t>(blossom ? 0x6006 : 0x6004); break;
    case 1: f.leaf = blossom ? 7 : 5; break;
    default: break;
    }
    f.leaf = static_cast<int16_t>(f.leaf | family);
    return f;
}

// The family is a two-bit number in bits 13 and 14: 0x6000 is a fourth value, not palm and cedar
// together. Broadleaf trees, decorated or not, give 0.
uint16_t slot_family(const TreeEffectSlot* s) {
    if (s->flags & kTreeFourth) return 0x6000;
    if (s->flags & kTreePalm) return 0x2000;
    if (s->flags & kTreeCedar) return 0x4000;
    return 0;
}
uint16_t young_family(int16_t code) { return code == 13 ? 0x6000 : code == 4 ? 0x2000 : code == 8 ? 0x4000 : 0; }

Vec3f leaf_spot(const Vec3f& p, int32_t kind, float spread) {
    // The young trees' kinds use a fixed spot above the point; the others scatter on all three
    // axes around it.
    if (kind == 2 || kind >= 5) return {p.x, p.y + 60.0f, p.z};
    return {p.x + random_float_centered() * spread, p.y + random_float_centered() * spread,
            p.z + random_float_centered() * spread};
}

// n leaves of a kind at a point, for a tree in a slot or a young tree of a code.
void throw_leaves(PlayState* play, int32_t n, int32_t kind, const Vec3f& p, const TreeEffectSlot* slot,
                  int16_t young_code) {
    const LeafFlags f = leaf_flags(kind, slot != nullptr ? slot_family(slot) : young_family(young_code));
    const float spread = slot != nullptr && (slot->flags & kTreeCedar) && slot->size == 0 ? 30.0f : 40.0f;
    for (int32_t i = 0; i < n; i++) {
        const Vec3f at = leaf_spot(p, kind, spread);
        // Kind 3 throws no leaf, just snow in winter, so in other seasons it shows nothing.
        if (kind != 3) ef_request(TREE_LEAF, &at, 2, 0, play, 0xFFFF, 0, f.leaf);
        if (season() == 3) {
            // Snow draws its own spot, so for the scattered kinds it does not sit exactly on the
            // leaf.
            const Vec3f snow = leaf_spot(p, kind, spread);
            ef_request(WINTER_TWIG, &snow, 2, 0, play, 0xFFFF, 0, f.snow);
        }
    }
}

// Gives 5, 7 or 9 leaves for sizes 0, 1 and 2.
int32_t chop_leaves(const TreeEffectSlot* s) { return 5 + 2 * s->size; }

// The young tree's shake effect, above the tree by its code.
void young_tree_request(PlayState* play, uint16_t action, int16_t code, const Vec3f* p) {
    // Just the two axe actions throw leaves and sound the axe; the shake effect below is requested
    // for every action.
    if (action == 1 || action == 2) {
        const int32_t kind = code == -1 ? 2 : code == 4 ? 5 : code == 8 ? 6 : 7;
        throw_leaves(play, 4, kind, *p, nullptr, code);
        sound_source_se_start(kYoungAxeSound, p);
    }
    // The offsets go into a copy, since the position belongs to the caller.
    Vec3f at = *p;
    int16_t variant = 0;
    switch (code) {
    case -1: at.y += 26.8f; break;
    case 4:
        at.y += 19.0f;
        at.z -= 2.0f;
        variant = 1;
        break;
    case 8:
        at.y += 0.5f;
        at.z -= 2.0f;
        variant = 2;
        break;
    default:
        at.y += 26.8f;
        variant = 3;
        break;
    }
    ef_request(YOUNG_TREE, &at, 2, 0, play, 0xFFFF, static_cast<int16_t>(action), variant);
}

// The family flags and size of a tree code; false for a code that is no tree.
bool decode_tree(int16_t code, uint8_t* flags, int16_t* size) {
    struct Run {
        int16_t first, last;
        uint8_t flags;
    };
    static constexpr Run kRuns[] = {{0, 2, 0},
                                    {3, 3, kTreeDecorated},
                                    {5, 7, kTreePalm},
                                    {9, 11, kTreeCedar},
                                    {12, 12, kTreeDecorated | kTreeCedar},
                                    {14, 16, kTreeFourth}};
    // The runs must not overlap, as the first match wins. Code 10 falls in 9 to 11 and gives a
    // cedar of size 1; code 12 is a run of one and gives a decorated cedar of size 2. When no run
    // matches, the outputs are left untouched.
    for (const Run& r : kRuns) {
        if (code < r.first || code > r.last) continue;
        *flags = r.flags;
        // The decorated trees are of size 2.
        *size = r.first == r.last ? int16_t{2} : static_cast<int16_t>(code - r.first);
        return true;
    }
    return false;
}

// The fourth family has no table of its own and shares the broadleaf ones. Winter is tested before
// term 4, so it wins if both hold.
const TreeModelTable& model_table(uint8_t flags) {
    const bool winter = season() == 3;
    TreeEffectModels& m = tree_effect_models;
    if (flags & kTreePalm) return m.palm[winter ? 1 : 0];
    if (flags & kTreeCedar) return m.cedar[winter ? 1 : 0];
    return m.broadleaf[winter ? 1 : (term() == 4 ? 2 : 0)];
}

int32_t choose_slot(const TreeEffectActor* t) {
    for (int32_t i = 0; i < kTreeEffectSlots; i++)
        if ((t->slots[i].flags & kTreeActive) == 0) return i;
    // With every slot busy, the one furthest along is taken over, and a tie goes to the higher
    // index: steps 10, 40, 40 give slot 2.
    const int16_t c0 = t->slots[0].step, c1 = t->slots[1].step, c2 = t->slots[2].step;
    if (c2 >= c0 && c2 >= c1) return 2;
    if (c1 >= c0) return 1;
    return 0;
}

void start_slot(TreeEffectSlot* s, PlayState*, uint16_t action, int16_t code, const Vec3f* position) {
    uint8_t family = 0;
    int16_t size = 0;
    // Leaving before the slot is touched lets a running effect go on when the request is unusable.
    // The limit on action also keeps the table index in range: size 2 with action 4 is entry 14,
    // the last of 15.
    if (!decode_tree(code, &family, &size) || action > 4) return;
    // A slot taken over while busy starts as a free one: from cleared flags, so the new tree
    // falls, thuds and takes its own textures.
    s->flags = family;
    s->draw_pos = *position;
    // A first guess at the crown, used until the first draw replaces it with the animated
    // position.
    s->leaf_point = {position->x, position->y + 90.0f, position->z};
    const TreeModelTable& table = model_table(family);
    const int32_t entry = size * 5 + action;
    const Skeleton* skeleton = table.skeletons[entry];
    const KeyAnimation* animation = table.animations[entry];
    // The count must stay below the size of the slot's joint tables. Otherwise the animation is
    // cleared, and the slot still runs its leaves and sounds but draws no tree.
    if (skeleton != nullptr && skeleton->joint_count < kTreeJoints) {
        keyframe_skeleton_ct(&s->anime, skeleton, animation, s->joint_table, s->morph_table);
        if (animation != nullptr) keyframe_set_animation(&s->anime, animation, nullptr, 1.0f, 0.5f, 0.0f, 0);
    } else {
        s->anime = {};
    }
    s->flags |= kTreeActive;
    s->action = static_cast<int16_t>(action);
    s->size = size;
    s->end_step = tree_effect_end_step(action);
    s->wobble_angle = 0;
    s->wobble_amplitude = 0;
    if (action == 1 || action == 2) {
        s->draw_pos.y += 2.0f;
        sound_source_se_start(kChopSounds[size], &s->draw_pos);
    } else {
        s->draw_pos.y += 1.0f;
    }
    if (size == 2 && (family & kTreePalm)) s->draw_pos.z -= 2.0f;
    if (size == 2 && (family & kTreeCedar)) {
        s->draw_pos.y += 0.5f;
        s->draw_pos.z += 0.5f;
    }
    s->step = 0;
    s->step_accumulator = 0.0f;
    s->unit_x = s->unit_z = 0;
    // The unit only picks the colour of the lights, so it is looked up just in the terms that show
    // them.
    if (festive_term()) field_pos_to_unit_in_block(&s->unit_x, &s->unit_z, position);
}

void slot_step(TreeEffectSlot* s, PlayState* play) {
    // Once the tree is down, its sway turns about 19 degrees a step, and the cast lets the angle
    // wrap.
    if (s->flags & kTreeFallen) s->wobble_angle = static_cast<int16_t>(s->wobble_angle + 3500);
    const int16_t c = s->step;
    const bool hit = s->action == 1 || s->action == 2;
    const bool shaken = s->action <= 2;
    if (c == kOpaqueSteps) {
        // A chopped tree that slot_move has not yet marked as fallen still gets its burst of
        // leaves and its thud at this step.
        if (hit && (s->flags & kTreeFallen) == 0) {
            throw_leaves(play, chop_leaves(s), 1, s->leaf_point, s, 0);
            sound_source_se_start(kThudSound, &s->draw_pos);
        }
    } else if (c == 2) {
        if (shaken) throw_leaves(play, 3, 0, s->leaf_point, s, 0);
    } else if (c % 16 == 0) {
        if (c > 0 && c < kOpaqueSteps && shaken)
            throw_leaves(play, 1, 0, s->leaf_point, s, 0);
        else if (s->action == 3)
            throw_leaves(play, 1, 3, s->leaf_point, s, 0);
        else if (s->action == 4 && c != 0)
            throw_leaves(play, 1, 4, s->leaf_point, s, 0);
    }
    // The step equal to end_step still runs before the slot is freed. Clearing all the flags also
    // drops the family, so nothing of this tree carries over to the next.
    if (c >= s->end_step)
        s->flags = 0;
    else
        s->step = static_cast<int16_t>(c + 1);
}

void slot_move(TreeEffectSlot* s, PlayState* play) {
    // The ground is tested 21 units to the side the tree falls toward: +x for action 1, -x for
    // action 2.
    Vec3f side = s->leaf_point;
    if (s->action == 1) side.x += 21.0f;
    if (s->action == 2) side.x -= 21.0f;
    const float g = m_collision_bg_ground_height(nullptr, &side, 0.0f);
    // leaf_point comes from the last draw, so this asks whether the crown as shown has sunk below
    // the ground beside it. The fallen flag makes this happen once per slot.
    if ((s->flags & kTreeFallen) == 0 && (s->action == 1 || s->action == 2) && g > s->leaf_point.y) {
        const uint16_t* item = field_item_ptr_at_pos(&side);
        // A blocking item leaves the tree unfallen, and the test is repeated on the next move.
        if (item == nullptr || !tree_effect_blocks_fall(*item)) {
            throw_leaves(play, chop_leaves(s), 1, s->leaf_point, s, 0);
            s->wobble_amplitude = 700;
            sound_source_se_start(kThudSound, &s->draw_pos);
            s->flags |= kTreeFallen;
        }
    }
    // After the fall the animation is held at its last pose, and the sway started at 700 dies away
    // instead.
    if ((s->flags & kTreeFallen) == 0) {
        if (s->anime.skeleton != nullptr && s->anime.animation != nullptr) keyframe_play(&s->anime);
    } else {
        // The fraction is a quarter step of a 10 percent decay: about 0.026 a call, so four calls
        // leave 0.9 of the sway.
        math_ease_angle(&s->wobble_amplitude, 0, 1.0f - std::pow(0.9f, 0.25f), 125, 0);
    }
    const int32_t steps = graph_frame_steps(&play->state, &s->step_accumulator);
    // One move may run several steps or none. The flag is checked again each time because a step
    // can free the slot.
    for (int32_t i = 0; i < steps && (s->flags & kTreeActive); i++) slot_step(s, play);
}

// ---- Draw ----------------------------------------------------------------------------------------
struct SlotDraw {
    TreeEffectSlot* slot;
    bool translucent;
    // Alpha shared with the joint callback, so the lights fade together with the tree.
    uint8_t fade;
};

TwoEndArena* list_of(PlayState* play, bool translucent) {
    return graph_list(play->state.graph, translucent ? kListTranslucent : kListOpaque);
}

// Slots may draw into either list, so state they share has to be set in both.
void both(PlayState* play, uint32_t w0, uint32_t w1, const void* ptr) {
    gfx_list_append(list_of(play, false), w0, w1, ptr);
    gfx_list_append(list_of(play, true), w0, w1, ptr);
}

// A texture of the field's season (a buffer of the field's record).
void segment_both(PlayState* play, uint32_t segment, const void* texture) {
    const GfxCommand command = gfx_segment(segment, texture, sizeof field_info::palette_store[0], GfxShows::data);
    gfx_list_append(list_of(play, false), command);
    gfx_list_append(list_of(play, true), command);
}

uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | a;
}

// The axe animations use skeletons with other joint numbers than the shakes, so the joint depends
// on the action.
int32_t decoration_joint(const TreeEffectSlot* s) { return s->action == 1 || s->action == 2 ? 4 : 2; }

int32_t tree_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                          RotAngles* rotation, Vec3f*) {
    const auto* d = static_cast<const SlotDraw*>(arg);
    const TreeEffectSlot* s = d->slot;
    if (joint == 3) {
        // Sine on one axis and cosine on the other make the crown circle rather than rock. The
        // amplitude stays 0 until the tree falls, so a standing tree is not affected.
        rotation->y = static_cast<int16_t>(rotation->y + s->wobble_amplitude * angle_sin_f32(s->wobble_angle));
        rotation->z = static_cast<int16_t>(rotation->z + s->wobble_amplitude * angle_cos_f32(s->wobble_angle));
    }
    // In winter a tree of size 2 has an extra joint for its decoration. It gets a light colour on
    // decorated trees in the festive terms; otherwise its display list is removed.
    if (joint == decoration_joint(s) && s->size == 2 && season() == 3) {
        if (festive_term() && (s->flags & kTreeDecorated)) {
            static constexpr uint8_t kLights[3][3] = {{255, 255, 100}, {100, 255, 255}, {255, 100, 255}};
            // The colour changes every 32 frames, and the unit makes trees differ. With units 3
            // and 5, frame 70 counts as 64, and 72 % 3 picks colour 0; from frame 96, 104 % 3
            // picks colour 2.
            const uint32_t k =
                ((play->frame_counter & ~31u) + static_cast<uint32_t>(s->unit_x) + static_cast<uint32_t>(s->unit_z)) %
                3;
            const uint8_t* c = kLights[k];
            if (d->translucent)
                gfx_list_append(list_of(play, true), kGfxPrimColour | d->fade, rgba(c[0], c[1], c[2], 0), nullptr);
            else
                gfx_list_append(list_of(play, false), kGfxPrimColour, rgba(c[0], c[1], c[2], 1), nullptr);
        } else {
            *list = nullptr;
        }
    }
    return 1;
}

int32_t tree_after_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                         Vec3f*) {
    TreeEffectSlot* s = static_cast<SlotDraw*>(arg)->slot;
    const int32_t top = s->action == 1 || s->action == 2 ? 3 : 0;
    if (joint == top) {
        // Called while the joint's matrix is current, so an offset along the joint's own x gives
        // the crown's place in the world. At the 0.01 scale set in draw_slot, that is 10 units for
        // a cedar and 20 for the others.
        mtxstk_transform_x_offset((s->flags & kTreeCedar) ? 1000.0f : 2000.0f, &s->leaf_point);
    }
    return 1;
}

void draw_slot(TreeEffectSlot* s, PlayState* play) {
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    mtxstk_translate(s->draw_pos.x, s->draw_pos.y, s->draw_pos.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    SlotDraw d{s, s->step >= kOpaqueSteps, 0xFF};
    TwoEndArena* list = list_of(play, d.translucent);
    if (!d.translucent) {
        gfx_list_append(list, 0xE200001Cu, 0xC8113078u, nullptr);
        gfx_list_append(list, kGfxPrimColour, rgba(255, 255, 255, 1), nullptr);
    } else {
        gfx_list_append(list, 0xE200001Cu, 0xC8104B50u, nullptr);
        if (s->action == 1 || s->action == 2) {
            // Falls from 1 at step 70 to 0 at the end step. With an end of 98, step 84 gives 14 /
            // 28 = 0.5 and an alpha of 127. The divisor is 28 here, as just the axe actions come
            // this way.
            const float left = static_cast<float>(s->end_step - s->step) / static_cast<float>(s->end_step - 70);
            d.fade = static_cast<uint8_t>(static_cast<int32_t>(left * 255.0f) & 0xFF);
            gfx_list_append(list, kGfxPrimColour | d.fade, rgba(255, 255, 255, 0), nullptr);
        } else {
            // The long shake also passes step 70 but stays at full alpha until it ends.
            gfx_list_append(list, kGfxPrimColour | 0xFF, rgba(255, 255, 255, 1), nullptr);
        }
    }
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    if (s->anime.skeleton == nullptr) return;
    // The two matrix sets alternate by frame, so writing this frame's matrices leaves the previous
    // frame's intact.
    keyframe_draw_skeleton(play, &s->anime, s->matrices[play->frame_counter & 1], &tree_before_joint, &tree_after_joint,
                           &d);
}

void tree_effect_ct(Actor* actor, PlayState*) {
    TreeEffectActor* t = tree_actor(actor);
    if (uint8_t** field = field_info_part2()) {
        t->textures[0] = field[0];
        t->textures[1] = field[1];
        t->textures[2] = field[1];
        t->textures[3] = field[2];
    }
    for (TreeEffectSlot& s : t->slots) s = {};
    // From here on the player's calls get through; the destructor withdraws the pointer.
    service_table_pointers().tree_effect_request = &tree_effect_request;
}

void tree_effect_dt(Actor*, PlayState*) { service_table_pointers().tree_effect_request = nullptr; }

void tree_effect_move(Actor* actor, PlayState* play) {
    for (TreeEffectSlot& s : tree_actor(actor)->slots)
        if (s.flags & kTreeActive) slot_move(&s, play);
}

void tree_effect_draw(Actor* actor, PlayState* play) {
    TreeEffectActor* t = tree_actor(actor);
    uint8_t* a = t->textures[0];
    uint8_t* b = t->textures[1];
    uint8_t* c = t->textures[3];
    segment_both(play, 8, a);
    segment_both(play, 9, b);
    both(play, 0xD5020001u, 0, nullptr);
    for (TreeEffectSlot& s : t->slots) {
        if ((s.flags & kTreeActive) == 0) continue;
        // A palm reads its texture from segment 9, the others from segment 8. The segment is set
        // again for each slot because the slot before it may have left another family's texture
        // there.
        if (s.flags & kTreePalm)
            segment_both(play, 9, b);
        else
            segment_both(play, 8, (s.flags & kTreeCedar) ? b : (s.flags & kTreeFourth) ? c : a);
        draw_slot(&s, play);
    }
    both(play, 0xD5020000u, 0, nullptr);
}

// The one live actor, whose slots a request takes.
TreeEffectActor* live_actor = nullptr;

void tree_effect_ct_live(Actor* actor, PlayState* play) {
    // The wrapped constructor clears the slots first, so live_actor never points to an actor whose
    // slots are not ready.
    tree_effect_ct(actor, play);
    live_actor = tree_actor(actor);
}
void tree_effect_dt_live(Actor* actor, PlayState* play) {
    tree_effect_dt(actor, play);
    // Cleared only if it still names this actor, so a newer actor's entry survives the end of an
    // older one.
    if (live_actor == tree_actor(actor)) live_actor = nullptr;
}

} // namespace

const ActorProfile tree_effect_profile = {kTreeEffectProfile,
                                          kPartLights,
                                          0x30u,
                                          0,
                                          3,
                                          sizeof(TreeEffectActor),
                                          &tree_effect_ct_live,
                                          &tree_effect_dt_live,
                                          &tree_effect_move,
                                          &tree_effect_draw,
                                          nullptr};

int16_t tree_effect_end_step(int32_t action) {
    static constexpr int16_t kEnd[5] = {22, 98, 98, 18, 82};
    return action >= 0 && action <= 4 ? kEnd[action] : 0;
}

// Codes outside the listed ranges do not block, including 0x82D, which lies between the last two.
bool tree_effect_blocks_fall(uint16_t code) {
    if (code >= 1 && code <= 4) return true;
    if ((code >= 94 && code <= 97) || code == 105 || (code >= 120 && code <= 122) || (code >= 127 && code <= 130))
        return true;
    if ((code >= 112 && code <= 119) || (code >= 123 && code <= 126)) return true;
    if (code >= 0x801 && code <= 0x82C)
        return code != 0x805 && code != 0x80D && code != 0x815 && code != 0x81D && code != 0x825;
    // The mask holds one bit per code, starting at bit 0 for 0x82E, because 0x82E + 18 is a
    // multiple of 64. Bit 0 is set, so 0x82E blocks; bit 4 is clear, so 0x832 does not. The last
    // code, 0x868, uses bit 58.
    if (code >= 0x82E && code <= 0x868) return ((0x7CF3FBC00003DEFull >> ((code + 18) % 64)) & 1) != 0;
    return false;
}

void tree_effect_request(PlayState* play, uint16_t action, int16_t code, const Vec3f* position) {
    // Young trees are handled before the live actor is checked, since they need no slot.
    if (young_tree(code)) {
        young_tree_request(play, action, code, position);
        return;
    }
    if (live_actor == nullptr) return;
    start_slot(&live_actor->slots[choose_slot(live_actor)], play, action, code, position);
}

int32_t tree_effect_registered(void) { return service_table_pointers().tree_effect_request != nullptr ? 1 : 0; }

void tree_effect_player_request(PlayState* play, int32_t action, int32_t code, const Vec3f* position) {
    // The pointer is read once and tested, so a call made while no actor is live does nothing.
    if (auto* request = service_table_pointers().tree_effect_request)
        request(play, static_cast<uint16_t>(action), static_cast<int16_t>(code), position);
}

void tree_effect_data_tables(void) {
    // The 15 entries are three sizes of five actions, in the order start_slot indexes them. The
    // text must follow the struct's members in order and count.
    data_type<TreeModelTable>("TreeModelTable", "ref:Skeleton[15] ref:KeyAnimation[15]");
    // Each entry's animation is played on the entry's skeleton.
    data_type_check("TreeModelTable", [](const void* record, std::string& reason) {
        const auto& t = *static_cast<const TreeModelTable*>(record);
        // The check stops at the first pair that does not fit and passes on the reason. It uses
        // the same joint limit as the slot tables.
        for (int i = 0; i < 15; i++)
            if (!keyframe_data_pair(t.skeletons[i], t.animations[i], kTreeJoints, reason)) return false;
        return true;
    });
    // The counts 3, 2 and 2 stand for broadleaf, palm and cedar, in the order of the struct's
    // members.
    data_type<TreeEffectModels>("TreeEffectModels", "TreeModelTable[3] TreeModelTable[2] TreeModelTable[2]");
    data_table("tree_effect_models", "TreeEffectModels", tree_effect_models);
}
