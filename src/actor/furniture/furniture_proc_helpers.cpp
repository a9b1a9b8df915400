// The helpers the furniture procedure sets share: joint callbacks (clock hands, hidden parts drawn
// by hand, camera-facing parts, spinning and counter-turning joints, blur discs and glows), the
// lamp palette blend, the house palette choice, scroll and colour lists, switch and object sounds.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "actor/furniture/furniture_manager.h"
#include "actor/furniture/furniture_proc_kinds.h"
#include "actor/furniture/furniture_procs.h"
#include "assets/data_tables.h"
#include "console/os/system_calls.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

const FurnitureProcModel kNoModel{};
const FurnitureProcShared kNoShared{};
const FurnitureProcModel* const* g_models = nullptr;
const FurnitureProcShared* g_shared = nullptr;
const FurnitureProcHooks* g_hooks = nullptr;

constexpr uint32_t kEnvColour = 0xFB000000u;

// Turns degrees into 16-bit angles, where a full circle is 65536 and 90 degrees comes to about
// 0x4000. The step through int32_t lets larger angles wrap: 270 degrees, about 49152, becomes
// about -16384.
int16_t degrees_to_angle(float degrees) {
    return static_cast<int16_t>(static_cast<int32_t>(degrees * 0.017453292f * 10430.378f));
}

GraphContext* graph_of(PlayState* play) { return play->state.graph; }

// Loads a fixed-point copy of the current matrix, so it has to run before the matching pop. If no
// memory is left, no load command is added and the list keeps the matrix it had.
void put_matrix(GraphContext* graph, TwoEndArena* list) {
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
}
// The joint-callback copies: which family runs before and after, and on which joints.
enum class Before : uint8_t { Noop, TurnHands, Hide, CounterTurn, Spin };
enum class After : uint8_t { Noop, DrawHands, ExtraDl, Billboard, FanBlur, Glow };
// One row covers a range of furniture numbers. The position of a joint in joints is also the index
// of the model part drawn for it, so reordering that list swaps the parts.
struct JointCopy {
    uint16_t first, last; // furniture numbers
    Before before;
    int8_t hidden[3]; // hidden joints, or hour and minute joints of turn_hands (-1 none)
    After after;
    int8_t joints[3]; // hour, minute, glass for draw_hands; the listed joints otherwise (-1 none)
    uint8_t translucent;
};
constexpr int8_t N = -1;
// The ranges do not overlap, so row order does not matter. CounterTurn, Spin, FanBlur and Glow
// test fixed joint numbers in their callbacks, and changing the joints in those rows alone does
// not move the effect. For 341 and 907 the glass joint lies between the hands' joints in number,
// hence the different order in the two lists.
constexpr JointCopy kCopies[] = {
    {193, 193, Before::Hide, {7, 8, N}, After::DrawHands, {7, 8, N}, 0},
    {1127, 1127, Before::Hide, {2, N, N}, After::ExtraDl, {2, N, N}, 1},
    {1212, 1212, Before::TurnHands, {3, 4, N}, After::Noop, {N, N, N}, 0},
    {154, 154, Before::TurnHands, {3, 4, N}, After::ExtraDl, {3, 4, N}, 0},
    {941, 942, Before::Hide, {1, N, N}, After::Billboard, {1, N, N}, 0},
    {95, 95, Before::TurnHands, {5, 7, N}, After::Noop, {N, N, N}, 0},
    {1066, 1080, Before::TurnHands, {3, 4, N}, After::Noop, {N, N, N}, 0},
    {1239, 1240, Before::Hide, {2, N, N}, After::Billboard, {2, N, N}, 1},
    {944, 944, Before::TurnHands, {3, 4, N}, After::Noop, {N, N, N}, 0},
    {914, 914, Before::TurnHands, {4, 3, N}, After::Noop, {N, N, N}, 0},
    {341, 341, Before::Hide, {5, 6, 7}, After::DrawHands, {5, 7, 6}, 0},
    {1049, 1049, Before::CounterTurn, {3, N, N}, After::Noop, {N, N, N}, 0},
    {907, 907, Before::Hide, {3, 6, 7}, After::DrawHands, {3, 7, 6}, 0},
    {1131, 1131, Before::Hide, {3, 4, N}, After::FanBlur, {3, 4, N}, 1},
    {1063, 1063, Before::Spin, {1, N, N}, After::Noop, {N, N, N}, 0},
    {915, 915, Before::TurnHands, {3, 5, N}, After::Noop, {N, N, N}, 0},
    {920, 920, Before::TurnHands, {3, 5, N}, After::Noop, {N, N, N}, 0},
    {923, 923, Before::TurnHands, {3, 5, N}, After::Noop, {N, N, N}, 0},
    {916, 916, Before::TurnHands, {5, 7, N}, After::Noop, {N, N, N}, 0},
    {913, 913, Before::TurnHands, {3, 4, N}, After::Noop, {N, N, N}, 0},
    {922, 922, Before::TurnHands, {3, 4, N}, After::Noop, {N, N, N}, 0},
    {1052, 1052, Before::Hide, {3, 7, N}, After::Glow, {3, 7, N}, 1},
    {924, 924, Before::TurnHands, {3, 6, N}, After::Noop, {N, N, N}, 0},
    {990, 990, Before::TurnHands, {6, 7, N}, After::ExtraDl, {6, 7, N}, 0},
    {321, 321, Before::Hide, {3, 4, N}, After::DrawHands, {3, 4, N}, 0},
    {921, 921, Before::TurnHands, {2, N, N}, After::Noop, {N, N, N}, 0},
    {1020, 1027, Before::Noop, {N, N, N}, After::Noop, {N, N, N}, 0},
    {1177, 1177, Before::Hide, {2, N, N}, After::Billboard, {2, N, N}, 1},
};

const JointCopy* copy_of(uint16_t number) {
    for (const JointCopy& c : kCopies)
        if (number >= c.first && number <= c.last) return &c;
    return nullptr;
}
// The callbacks' arg is the furniture slot being drawn. A null arg or a number without a row gives
// null, which the callbacks take as nothing to do.
const JointCopy* copy_of_arg(void* arg) {
    return arg != nullptr ? copy_of(static_cast<const FurnitureSlot*>(arg)->furniture) : nullptr;
}
// Returns the place in the list, which joint_extra_dl uses as a part index. Entries of -1 are
// skipped, so they never match a joint.
int32_t listed(const int8_t* joints, int32_t joint) {
    for (int32_t i = 0; i < 3; i++)
        if (joints[i] >= 0 && joints[i] == joint) return i;
    return -1;
}

int32_t joint_noop(PlayState*, SkeletonAnime*, int32_t, const GfxCommand**, uint8_t*, void*, RotAngles*, Vec3f*) {
    return 1;
}

// Subtracts the clock angles from the animated z rotation, so a pose in the animation still counts
// as the zero position. Number 921 lists one joint and therefore turns only an hour hand.
int32_t joint_turn_hands(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                         RotAngles* rotation, Vec3f*) {
    const JointCopy* c = copy_of_arg(arg);
    if (c == nullptr) return 1;
    if (joint == c->hidden[0]) rotation->z = static_cast<int16_t>(rotation->z - clock_hour_angle());
    if (c->hidden[1] >= 0 && joint == c->hidden[1])
        rotation->z = static_cast<int16_t>(rotation->z - clock_minute_angle());
    return 1;
}

// Clears the joint's display list pointer so that its own shape is not drawn; the after callback
// of the same row draws a part in its place.
int32_t joint_hide(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg, RotAngles*,
                   Vec3f*) {
    const JointCopy* c = copy_of_arg(arg);
    if (c != nullptr && listed(c->hidden, joint) >= 0) *list = nullptr;
    return 1;
}

// Takes the furniture's facing and any turn from being carried out of the joint's y rotation, so
// the joint does not follow them. What remains is the turn by proc_phase_timer, here in degrees.
// Sums past 16 bits wrap, as angles should.
int32_t joint_counter_turn(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                           RotAngles* rotation, Vec3f*) {
    if (joint != 3 || arg == nullptr) return 1;
    const auto* s = static_cast<const FurnitureSlot*>(arg);
    const int16_t t = degrees_to_angle(s->proc_phase_timer);
    rotation->y = static_cast<int16_t>(rotation->y - (t + s->angle + furniture_proc_carried_turn(s)));
    return 1;
}

int32_t joint_spin(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                   RotAngles* rotation, Vec3f*) {
    if (joint != 1 || arg == nullptr) return 1;
    const auto* s = static_cast<const FurnitureSlot*>(arg);
    // Here proc_phase_timer already holds a 16-bit angle, not degrees as in joint_counter_turn.
    // The cast by way of int32_t wraps it after a full turn.
    rotation->z = static_cast<int16_t>(rotation->z + static_cast<int16_t>(static_cast<int32_t>(s->proc_phase_timer)));
    return 1;
}

// Push, and the current matrix replaced by a translation to the joint's world position.
void push_at_joint() {
    // Sending the origin through the current matrix yields just the joint's position. Its rotation
    // and scale are lost, so callers add facing and scale again, and they must pop the matrix
    // afterwards.
    const Vec3f origin{};
    Vec3f at{};
    mtxstk_transform_point(&origin, &at);
    mtxstk_push();
    mtxstk_translate(at.x, at.y, at.z, 0);
}
void compose_scale(const FurnitureSlot* s) {
    mtxstk_scale(s->scale_xyz[0] * 0.01f, s->scale_xyz[1] * 0.01f, s->scale_xyz[2] * 0.01f, kMtxCompose);
}

// Builds the hand's matrix from the joint's position, the furniture's facing and the clock angle.
// An angle of 0 gives a z turn of 0x4000, and growing angles turn it down from there. The shift of
// 1 along z comes before the scale, so it is not shrunk with the model.
void draw_hand(GraphContext* graph, const FurnitureSlot* s, int16_t hand, const GfxCommand* part) {
    push_at_joint();
    mtxstk_rotate_y(degrees_to_angle(s->angle_deg), kMtxCompose);
    mtxstk_rotate_z(static_cast<int16_t>(0x4000 - hand), kMtxCompose);
    mtxstk_translate(0.0f, 0.0f, 1.0f, kMtxCompose);
    compose_scale(s);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    put_matrix(graph, list);
    mtxstk_pop();
    gfx_list_call(list, part);
}

// Translucent setup and lights must be in place before the part is called. The z turn is that of a
// hand at angle 0, so the glass stays put while the hands move.
void draw_glass(PlayState* play, const FurnitureSlot* s, const GfxCommand* part) {
    GraphContext* graph = graph_of(play);
    gfx_setup_translucent(graph);
    m_actor_lights_translucent(&s->position, play);
    push_at_joint();
    mtxstk_rotate_y(degrees_to_angle(s->angle_deg), kMtxCompose);
    mtxstk_rotate_z(0x4000, kMtxCompose);
    compose_scale(s);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    put_matrix(graph, list);
    mtxstk_pop();
    gfx_list_call(list, part);
}

// Runs after joint_hide has suppressed the same joints, so each part appears once. Parts 0, 1 and
// 2 are the hour hand, the minute hand and the glass; rows without a glass have -1 and skip the
// last case.
int32_t joint_draw_hands(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                         RotAngles*, Vec3f*) {
    const JointCopy* c = copy_of_arg(arg);
    if (c == nullptr) return 1;
    const auto* s = static_cast<const FurnitureSlot*>(arg);
    const FurnitureProcModel* model = furniture_proc_model(s->furniture);
    if (joint == c->joints[0])
        draw_hand(graph_of(play), s, clock_hour_angle(), model->parts[0]);
    else if (joint == c->joints[1])
        draw_hand(graph_of(play), s, clock_minute_angle(), model->parts[1]);
    else if (c->joints[2] >= 0 && joint == c->joints[2])
        draw_glass(play, s, model->parts[2]);
    return 1;
}

int32_t joint_billboard(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                        RotAngles*, Vec3f*) {
    const JointCopy* c = copy_of_arg(arg);
    if (c == nullptr || joint != c->joints[0]) return 1;
    const auto* s = static_cast<const FurnitureSlot*>(arg);
    GraphContext* graph = graph_of(play);
    push_at_joint();
    // The joint's own rotation has been dropped, so the view's billboard matrix alone decides the
    // facing. The quarter turn after it goes one way for translucent rows and the other way for
    // opaque ones.
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_rotate_y(static_cast<int16_t>(c->translucent ? 0x4000 : -0x4000), kMtxCompose);
    compose_scale(s);
    TwoEndArena* list = graph_list(graph, c->translucent ? kListTranslucent : kListOpaque);
    put_matrix(graph, list);
    mtxstk_pop();
    gfx_list_call(list, furniture_proc_model(s->furniture)->parts[0]);
    return 1;
}

// Draws the extra part with the joint's matrix as it stands, so it follows any turn
// joint_turn_hands has given the joint. For 154, joint 3 draws part 0 and joint 4 part 1.
int32_t joint_extra_dl(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                       RotAngles*, Vec3f*) {
    const JointCopy* c = copy_of_arg(arg);
    const int32_t k = c != nullptr ? listed(c->joints, joint) : -1;
    if (k < 0) return 1;
    const auto* s = static_cast<const FurnitureSlot*>(arg);
    GraphContext* graph = graph_of(play);
    TwoEndArena* list = graph_list(graph, c->translucent ? kListTranslucent : kListOpaque);
    put_matrix(graph, list);
    gfx_list_call(list, furniture_proc_model(s->furniture)->parts[k]);
    return 1;
}

int32_t joint_fan_blur(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                       RotAngles*, Vec3f*) {
    if (arg == nullptr) return 1;
    const auto* s = static_cast<const FurnitureSlot*>(arg);
    const FurnitureProcModel* model = furniture_proc_model(s->furniture);
    GraphContext* graph = graph_of(play);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    if (joint == 3) {
        put_matrix(graph, list);
        gfx_list_call(list, model->parts[0]);
    } else if (joint == 4) {
        GfxCommand* scroll = furniture_tile_scroll_8x32(0, static_cast<int32_t>(s->proc_phase_timer) * 8, 0, 0, play);
        // Without the scroll list segment 9 would not be set for the disc, so the disc is left out
        // for this draw.
        if (scroll == nullptr) return 1;
        put_matrix(graph, list);
        // The disc grows more opaque with the animation speed: 0.25 gives 127 and 0.5 gives 255.
        // Only the low byte is kept, so 0.5 is the highest speed that does not wrap.
        const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(anime->frame.speed * 2.0f * 255.0f) & 0xFF);
        gfx_list_append(list, 0xFA0000FFu, 0xFFFFFF00u | alpha, nullptr);
        gfx_list_append(list, gfx_segment(9, scroll, kGfxTwoTileScrollCommands * sizeof(GfxCommand), GfxShows::list));
        gfx_list_call(list, model->parts[1]);
    }
    return 1;
}

int32_t joint_glow(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                   Vec3f*) {
    if (arg == nullptr) return 1;
    const auto* s = static_cast<const FurnitureSlot*>(arg);
    const FurnitureProcModel* model = furniture_proc_model(s->furniture);
    GraphContext* graph = graph_of(play);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    if (joint == 3) {
        put_matrix(graph, list);
        gfx_list_call(list, model->parts[0]);
    } else if (joint == 7) {
        // The glow's strength travels in the low byte of the primitive colour command, while the
        // colour itself stays fixed. A proc_value of 0.5 gives 127; values from 0 to 1 fit the
        // byte.
        const auto lod = static_cast<uint32_t>(static_cast<int32_t>(s->proc_value * 255.0f) & 0xFF);
        gfx_list_append(list, kGfxPrimColour | lod, 0xFFFF96FFu, nullptr);
        put_matrix(graph, list);
        gfx_list_call(list, model->parts[1]);
    }
    return 1;
}

KeyframeJointCallback before_of(Before b) {
    switch (b) {
    case Before::TurnHands: return &joint_turn_hands;
    case Before::Hide: return &joint_hide;
    case Before::CounterTurn: return &joint_counter_turn;
    case Before::Spin: return &joint_spin;
    default: return &joint_noop;
    }
}
KeyframeJointCallback after_of(After a) {
    switch (a) {
    case After::DrawHands: return &joint_draw_hands;
    case After::ExtraDl: return &joint_extra_dl;
    case After::Billboard: return &joint_billboard;
    case After::FanBlur: return &joint_fan_blur;
    case After::Glow: return &joint_glow;
    default: return &joint_noop;
    }
}

// Fills in tile 0 and tile 1 for the size variants below. The result can be null, as
// joint_fan_blur allows for, so callers have to check it before using it as a segment.
GfxCommand* scroll(PlayState* play, int32_t x0, int32_t y0, int32_t w0, int32_t h0, int32_t x1, int32_t y1, int32_t w1,
                   int32_t h1) {
    return gfx_two_tile_scroll(graph_of(play), 0, x0, y0, w0, h0, 1, x1, y1, w1, h1);
}

} // namespace

void furniture_proc_models_install(const FurnitureProcModel* const* models, const FurnitureProcShared* shared) {
    g_models = models;
    g_shared = shared;
}
const FurnitureProcModel* furniture_proc_model(uint16_t number) {
    if (g_models == nullptr || number >= kFurnitureNumbers || g_models[number] == nullptr) return &kNoModel;
    return g_models[number];
}
const FurnitureProcShared* furniture_proc_shared(void) { return g_shared != nullptr ? g_shared : &kNoShared; }

int16_t clock_minute_angle(void) { return static_cast<int16_t>(game_clock().minute_hand); }
int16_t clock_hour_angle(void) { return static_cast<int16_t>(game_clock().hour_hand); }

// The hook table is kept by pointer and must stay alive. The wrappers below check the table, the
// single hook and, where they need it, the service's owner, and otherwise return a neutral value.
void furniture_procs_set_hooks(const FurnitureProcHooks* hooks) { g_hooks = hooks; }
const FurnitureProcHooks& furniture_procs_hooks(void) {
    static const FurnitureProcHooks kNone{};
    return g_hooks != nullptr ? *g_hooks : kNone;
}
FurnitureSlot* furniture_proc_carrier(const FurnitureSlot* slot) {
    furniture_service_table* service = furniture_service();
    if (g_hooks == nullptr || g_hooks->carrier == nullptr || service == nullptr || service->owner == nullptr)
        return nullptr;
    // A carry_slot of -1 means nothing is being carried, so the hook is not asked.
    if (service->owner->carry_slot == -1) return nullptr;
    return g_hooks->carrier(slot, service->owner);
}
int32_t furniture_proc_contact_side(void) {
    furniture_service_table* service = furniture_service();
    if (g_hooks == nullptr || g_hooks->contact_side == nullptr || service == nullptr || service->owner == nullptr)
        return -1;
    return g_hooks->contact_side(service->owner);
}
bool furniture_proc_env_value_reached(void) {
    return g_hooks != nullptr && g_hooks->env_value_reached != nullptr && g_hooks->env_value_reached();
}
// Returns 0 when there is no hook or owner, which leaves the counter-turn in joint_counter_turn to
// the furniture's own facing.
uint16_t furniture_proc_carried_turn(const FurnitureSlot* slot) {
    furniture_service_table* service = furniture_service();
    if (g_hooks == nullptr || g_hooks->carried_turn == nullptr || service == nullptr || service->owner == nullptr)
        return 0;
    return g_hooks->carried_turn(slot, service->owner);
}

// Numbers without a row get two null callbacks. Numbers 1020 to 1027 have a row with no effect and
// so get real callbacks that change nothing.
FurnitureJointPair furniture_joint_pair(uint16_t number) {
    const JointCopy* c = copy_of(number);
    if (c == nullptr) return {nullptr, nullptr};
    return {before_of(c->before), after_of(c->after)};
}

// Each call moves proc_value by 0.1 towards 1 when switched on or 0 when off, then mixes the
// palettes by it; a full change takes about ten calls. The step is taken even when a palette is
// null, so the value stays in time with the switch.
void furniture_palette_blend(uint16_t* palette, const uint16_t* off, const uint16_t* on, FurnitureSlot* s) {
    const float target = s->switch_on == 1 ? 1.0f : 0.0f;
    if (s->proc_value > target) {
        s->proc_value -= 0.1f;
        // Steps of 0.1 do not add up exactly in floating point; the clamp makes the value land on
        // its target instead of swinging around it.
        if (s->proc_value < target) s->proc_value = target;
    } else if (s->proc_value < target) {
        s->proc_value += 0.1f;
        if (s->proc_value > target) s->proc_value = target;
    }
    if (palette == nullptr || off == nullptr || on == nullptr) return;
    for (int32_t i = 0; i < 16; i++) {
        const uint16_t o = off[i], n = on[i];
        // The top bit comes from the off palette and is not blended. The three 5-bit channels are
        // mixed one by one and cut to whole numbers: 4 and 24 at 0.5 give 14.
        uint16_t out = o & 0x8000u;
        for (int32_t shift : {10, 5, 0}) {
            const int32_t a = (o >> shift) & 31, b = (n >> shift) & 31;
            const int32_t v = static_cast<int32_t>(static_cast<float>(b - a) * s->proc_value + static_cast<float>(a));
            out = static_cast<uint16_t>(out | (v & 31) << shift);
        }
        palette[i] = out;
    }
    // The colours were written through the processor's cache, so they must be stored to memory
    // before the graphics hardware reads them. Sixteen colours of two bytes make the 32.
    os_dcache_store_range_no_sync(palette, 32);
}

// Jumps straight to the end value, so the blend takes no step and writes the full on or off
// palette with no fade.
void furniture_palette_init(uint16_t* palette, const uint16_t* off, const uint16_t* on, FurnitureSlot* s) {
    s->proc_value = s->switch_on == 1 ? 1.0f : 0.0f;
    furniture_palette_blend(palette, off, on, s);
}

// The house's colour indexes the tables of 12 (pair 0 outside a player's house).
int32_t furniture_house_palette_index(const FurnitureSlot* s) {
    const uint8_t* house = nullptr;
    // With in_use at 1 the house comes from the current field: the id's top four bits must be 6
    // and its low two bits pick the house, so 0x6002 means house 2. Otherwise it is the current
    // player's house, and player numbers from 4 up fall back to 0.
    if (s->in_use == 1) {
        if (common_data.save.header.scene == 47 || field_current == nullptr) return 0;
        const uint16_t id = field_current_id();
        if ((id >> 12) != 6) return 0;
        house = house_record(id & 3);
    } else {
        const int32_t player = common_data.rt.player_no;
        if (player >= 4) return 0;
        house = house_record(house_of_player(player));
    }
    return house != nullptr ? house_look_colour(house) : 0;
}

GfxCommand* furniture_tile_scroll_32x32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play) {
    return scroll(play, x0, y0, 32, 32, x1, y1, 32, 32);
}
GfxCommand* furniture_tile_scroll_32x32_32x64(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play) {
    return scroll(play, x0, y0, 32, 32, x1, y1, 32, 64);
}
GfxCommand* furniture_tile_scroll_32x64_64x32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play) {
    return scroll(play, x0, y0, 32, 64, x1, y1, 64, 32);
}
GfxCommand* furniture_tile_scroll_32x64_32x32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play) {
    return scroll(play, x0, y0, 32, 64, x1, y1, 32, 32);
}
GfxCommand* furniture_tile_scroll_16x16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play) {
    return scroll(play, x0, y0, 16, 16, x1, y1, 16, 16);
}
GfxCommand* furniture_tile_scroll_8x32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play) {
    return scroll(play, x0, y0, 8, 32, x1, y1, 8, 32);
}
GfxCommand* furniture_tile_scroll_8x8(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PlayState* play) {
    return scroll(play, x0, y0, 8, 8, x1, y1, 8, 8);
}
// Only tile 0 scrolls; tile 1 is given zero offset and size.
GfxCommand* furniture_tile_scroll_16_one(int32_t x0, int32_t y0, PlayState* play) {
    return scroll(play, x0, y0, 16, 16, 0, 0, 0, 0);
}
// The offset follows from the slot's age, so no scroll state is stored. With a step of 2, age 10
// and phase 5 it is -(2 * 15) = -30. Different phases keep scrolls of the same slot apart.
GfxCommand* furniture_tile_scroll_by_age(int32_t width0, int32_t height0, int32_t step_x0, int32_t step_y0,
                                         int32_t width1, int32_t height1, int32_t step_x1, int32_t step_y1,
                                         PlayState* play, const FurnitureSlot* slot, int32_t phase) {
    const int32_t m = static_cast<int32_t>(slot->age) + phase;
    return scroll(play, -(step_x0 * m), -(step_y0 * m), width0, height0, -(step_x1 * m), -(step_y1 * m), width1,
                  height1);
}

GfxCommand* furniture_prim_env_colour_dl(PlayState* play, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha,
                                         uint8_t lod, uint8_t env_red, uint8_t env_green, uint8_t env_blue,
                                         uint8_t env_alpha) {
    // The memory comes from the tail of the opaque list's arena, so the caller does not free it.
    // The list is only built here; the caller has to call it or bind it, and gets null when the
    // arena is full.
    auto* list = static_cast<GfxCommand*>(two_end_arena_take_tail(graph_list(graph_of(play), kListOpaque),
                                                                  kFurnitureColourListCommands * sizeof(GfxCommand)));
    if (list == nullptr) return nullptr;
    auto colour = [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // Red ends up in the top byte and alpha in the lowest: 0x11, 0x22, 0x33, 0x44 become
        // 0x11223344.
        return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | a;
    };
    // The pipe sync comes first so that drawing already under way is finished before the colours
    // change. The four commands must fit in kFurnitureColourListCommands.
    list[0] = {kGfxPipeSync, 0, 0};
    list[1] = {kGfxPrimColour | lod, colour(red, green, blue, alpha), 0};
    list[2] = {kEnvColour, colour(env_red, env_green, env_blue, env_alpha), 0};
    list[3] = {kGfxEndList, 0, 0};
    return list;
}

// Silent unless listening is set. Sounds 22 and 23 are the same on and off pair the music players
// use.
void furniture_switch_sound(FurnitureSlot* s) {
    if (s->listening) sound_source_se_start(s->switch_on != 0 ? 22 : 23, &s->position);
}

// Kind is sent one higher, so kind 0 goes out as 1. The mode and timer are reset together with the
// sound, so whatever they drive starts afresh with it.
void furniture_object_sound_start(FurnitureSlot* s, int32_t kind, int32_t parameter) {
    sound_object_sound_start(s, static_cast<uint8_t>(kind + 1), static_cast<uint8_t>(parameter));
    s->proc_mode = 0;
    s->proc_phase_timer = 0.0f;
}

// The speed is written after the animation is set and before the first play, so that play already
// uses it. Without a skeleton or an animation nothing changes.
void furniture_play_once_at_speed(SkeletonAnime* anime, const KeyAnimation* animation, float speed) {
    if (anime->skeleton == nullptr || animation == nullptr) return;
    keyframe_set_animation_once(anime, animation, nullptr);
    anime->frame.speed = speed;
    keyframe_play(anime);
}

// States 8 and 10 reset the count, and 9 and 11 raise it on each call. The kick comes once, on the
// eighth call, when the old count is 7: -45 for state 9 and 45 for state 11. The count then runs
// on, so another kick needs a reset first.
void furniture_turn_swing_kick(const FurnitureSlot* turning, FurnitureSlot* s) {
    switch (turning->state) {
    case 8:
    case 10: s->proc_count = 0; break;
    case 9:
    case 11:
        if (s->proc_count++ == 7) {
            s->proc_timer = 0.0f;
            s->proc_value = turning->state == 9 ? -45.0f : 45.0f;
        }
        break;
    default: break;
    }
}

// Height is ignored: a move of 3 in x and 4 in z gives 5 whatever y did.
float furniture_moved_distance_xz(const FurnitureSlot* s) {
    const float dx = s->position.x - s->last_position.x, dz = s->position.z - s->last_position.z;
    return std::sqrt(dx * dx + dz * dz);
}

uint8_t sound_object_report(const FurnitureSlot* s) { return sound_object_sound_state(s); }
void sound_object_update(const FurnitureSlot* s, int32_t sound, const Vec3f* position) {
    sound_object_sound_move(s, sound, position);
}
float sound_object_progress(const FurnitureSlot* s) { return sound_object_sound_level(s); }
void sound_object_stop(const FurnitureSlot* s) { sound_object_sound_stop(s); }

namespace {

// The data file's per-number model data and shared data, and what the hook installed from them.
const FurnitureProcModel* furniture_proc_models[kFurnitureNumbers];
FurnitureProcShared furniture_proc_shared_data;
// Remembers what was last installed from the data file, so that emptied tables take away only that
// and not models installed by someone else.
const FurnitureProcModel* const* g_file_models = nullptr;
const FurnitureProcShared* g_file_shared = nullptr;
bool g_file_in_place = false;

// Registered for both tables, so it may run more than once; each run works out the state again
// from the current contents. A table counts as present when one model pointer is set or when the
// shared record differs from an empty one.
void furniture_proc_data_loaded() {
    bool models = false;
    for (int32_t n = 0; n < kFurnitureNumbers && !models; n++) models = furniture_proc_models[n] != nullptr;
    static const FurnitureProcShared kEmpty{};
    const bool shared = std::memcmp(&furniture_proc_shared_data, &kEmpty, sizeof kEmpty) != 0;
    if (models || shared) {
        g_file_models = models ? furniture_proc_models : nullptr;
        g_file_shared = shared ? &furniture_proc_shared_data : nullptr;
        furniture_proc_models_install(g_file_models, g_file_shared);
        g_file_in_place = true;
    } else if (g_file_in_place) {
        // Both pointers must still be the file's own; if another install has replaced either, it
        // is left in place.
        if (g_models == g_file_models && g_shared == g_file_shared) furniture_proc_models_install(nullptr, nullptr);
        g_file_in_place = false;
    }
}

} // namespace

// Registers both record types ahead of the tables that name them. The layout strings describe the
// structures member by member, so a changed member needs its string changed too.
void furniture_proc_data_tables(void) {
    data_type<FurnitureProcModel>("FurnitureProcModel",
                                  "ref:Skeleton ref:KeyAnimation ref:KeyAnimation ref:GfxCommand[5] "
                                  "ref:GfxCommand[4] ref:ref i32#5 ref:u16[2] i32");
    // The texture count counts the textures; both animations pose the set's skeleton.
    data_type_check("FurnitureProcModel", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const FurnitureProcModel*>(record);
        // Both animations are checked against the one skeleton and the joint limit, and a record
        // fails if either does not fit.
        return keyframe_data_pair(m.skeleton, m.animation, kFurnitureJoints, reason) &&
               keyframe_data_pair(m.skeleton, m.animation_b, kFurnitureJoints, reason);
    });
    data_type<FurnitureProcShared>("FurnitureProcShared", "ref[10] ref:u16[2][12] ref:KeyAnimation");
    data_table("furniture_proc_models", "ref:FurnitureProcModel", furniture_proc_models, &furniture_proc_data_loaded);
    data_table("furniture_proc_shared_data", "FurnitureProcShared", furniture_proc_shared_data,
               &furniture_proc_data_loaded);
}
