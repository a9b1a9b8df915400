// The fish control's pool of two records: starting a fish, the service procedures, the fixed
// 60 Hz steps of the frame with culling and ending, and the draw of the water shadow or the
// caught model.
#include "actor/creature/ac_gyo_control.h"

#include <cmath>
#include <cstring>

#include "assets/data_tables.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_shadow.h"
#include "game/play.h"
#include "game/service_tables.h"

// Keeps up to two fish alive inside one controller actor and draws them. Constructing the control
// publishes this pointer and the service table, through which other code starts, scares, finds and
// releases fish. Starting a fish claims a record whose live is 0; from then on each 60 Hz step of
// the move procedure moves it, runs its behaviour module and decides whether it ends. Flags on the
// record carry events between the behaviour and the step, and draw_mode picks what is drawn. The
// services that search the pool do it through this pointer, and with it null they do nothing or
// report no fish.
FishControl* fish_control_current = nullptr;

namespace {

void proc_none(Actor*, PlayState*) {}
void fish_state_none(FishRecord*, PlayState*) {}

fish_service_table fish_table;
// The actor inside a record is set up with procedures that do nothing, because the control's own
// move and draw do that work for it.
const ActorProfile fish_record_profile = {
    kFishControlProfile, kPartObjects, 0x30,       0,          3,      sizeof(Actor),
    &proc_none,          &proc_none,   &proc_none, &proc_none, nullptr};
ActorProfileSlot fish_record_slot = {0, nullptr, &fish_record_profile, 0, 0, {0, 0}};

// Both cycles play the frames 1, 0, 2, 0. They differ in how long a frame is held, two steps here
// and four in kCycle16, so a swim of type 2 takes twice as long.
constexpr uint8_t kCycle8[8] = {1, 1, 0, 0, 2, 2, 0, 0};
constexpr uint8_t kCycle16[16] = {1, 1, 1, 1, 0, 0, 0, 0, 2, 2, 2, 2, 0, 0, 0, 0};

float dist3(const Vec3f& a, const Vec3f& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One 60 Hz step of one fish. Movement and the wall push come before the behaviour, so it decides
// from the settled position, and the view test comes last, so it sees where the fish ended up.
void record_frame(FishControl* c, FishRecord& r, PlayState* play) {
    Actor& a = r.actor;
    a.flags &= ~kActorMovedBit;
    // With neither of these bits set the fish does not move and its behaviour does not run, but
    // the view test and the ending below still do.
    if ((a.flags & 0x50u) != 0) {
        fish_record_step(&r, play);
        if ((r.bg_check & 1u) != 0) {
            Vec3f push{};
            m_collision_bg_check_actor(&push, &a, r.wall_radius, 0.0f, 1, 0, 1);
        }
        // Tells this fish whether one of the two, itself included, is approaching. The records run
        // in order, so the second sees a change made by the first in the same step, while the
        // first sees one made by the second a step later.
        bool any = false;
        for (const FishRecord& o : c->records)
            if (o.live == 1 && (o.fish_flags & kFishApproaching) != 0) any = true;
        if (any)
            r.fish_flags |= kFishSomeApproach;
        else
            r.fish_flags &= ~kFishSomeApproach;
        if ((r.fish_flags & kFishCaught) != 0) {
            // The caught flag is used up here and the lasting kFishShownCaught takes its place, so
            // the switch to the model happens once per catch.
            r.fish_flags = static_cast<uint16_t>((r.fish_flags & ~kFishCaught) | kFishShownCaught);
            for (FishRecord& o : c->records)
                if ((o.fish_flags & kFishShownCaught) != 0) {
                    o.draw_mode = 1;
                    break;
                }
        }
        if (r.behaviour != nullptr) r.behaviour(&r, play);
        m_actor_set_eye(&a, 0.0f);
    }
    // A record released during the step above must not be projected or culled, since it may be
    // claimed anew at any later call of fish_make.
    if (r.live != 1) return;
    mtx_transform_point_w(&play->view_projection[0], &a.world.pos, &a.projected, &a.projected_w);
    a.in_wide_view = m_actor_in_wide_view(&a, &a.projected, a.projected_w) != 0 ? 1 : 0;
    if (m_actor_in_view(&a, &a.projected, a.projected_w)) {
        a.flags |= kActorInView;
    } else {
        a.flags &= ~kActorInView;
        const Actor* player = play->actors.lists[kPartPlayer].head;
        const float d = player != nullptr ? vec3_distance(&a.world.pos, &player->world.pos) : 0.0f;
        // Off screen, a fish goes only when it is both over 600 units from the player and in
        // another block: at 700 units in the player's own block it stays. Without a player the
        // distance counts as 0, so it stays too.
        if (d > 600.0f && (a.block_x != play->player_block_x || a.block_z != play->player_block_z)) {
            fish_release(&r, play);
            return;
        }
    }
    // The end flag is acted on last, so whoever sets it during the step can still finish its work
    // on a valid record.
    if ((r.fish_flags & kFishEnd) != 0) {
        r.fish_flags &= ~kFishEnd;
        fish_release(&r, play);
    }
}

// The tail and the turns step (with their random draws) only for a fish the game's own view draws;
// one drawn only in a wider window's margins is drawn as it stands.
void model_draw(FishRecord& r, PlayState* play) {
    GraphContext* graph = play->state.graph;
    Actor& a = r.actor;
    const int32_t kind = r.kind >= 0 && r.kind < kFishKinds ? r.kind : 0;
    const int32_t type = fish_swim_type[kind];
    int32_t k = 0;
    // Turns the real frame's length into whole 60 Hz steps and keeps the fraction: at a factor of
    // 0.5 every second draw makes one step. Steps beyond four are dropped, so a long stall does
    // not fast-forward the tail. Out of view k stays 0 and nothing below advances.
    if ((a.flags & kActorInView) != 0) {
        r.tail_accumulator += static_cast<float>(graph->frame_factor);
        k = static_cast<int32_t>(r.tail_accumulator);
        r.tail_accumulator -= static_cast<float>(k);
        if (k > 4) k = 4;
    }
    mtxstk_translate(a.world.pos.x, a.world.pos.y - fish_model_y_offset[kind], a.world.pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    const bool flapping = (r.fish_flags & kFishFlapping) != 0;
    if (kind < 41 && flapping) {
        for (int i = 0; i < k; ++i) {
            if (r.tail_steps > 0) {
                --r.tail_steps;
                // One swing is half a sine wave, out to one side and back to the middle: 9 steps
                // of 3640 or 12 of 2730 both make 32760, just short of the half turn 0x8000.
                r.tail_phase = static_cast<int16_t>(r.tail_phase + (type == 1 ? 3640 : 2730));
            } else if (--r.tail_pause <= 0) {
                // The pause drawn here is counted down after the new swing, not before it.
                // Starting the phase at 0 or 0x8000 picks the side the tail swings to.
                r.tail_pause = static_cast<int16_t>(random_float01() * 15.0f);
                r.tail_steps = static_cast<int16_t>(type == 1 ? 9 : 12);
                r.tail_phase = static_cast<int16_t>(2.0f * random_float01() < 1.0f ? 0 : 0x8000);
            }
        }
        // 182.04445 is the number of angle units in a degree (65536 / 360), so the swing reaches
        // 13 degrees to either side.
        r.tail_yaw = static_cast<int16_t>(angle_sin_f32(r.tail_phase) * 13.0f * 182.04445f);
        mtxstk_rotate_y(r.tail_yaw, kMtxCompose);
    }
    mtxstk_scale(a.scale.x, a.scale.y, a.scale.z, kMtxCompose);
    int32_t frame = 0;
    // While flapping, the fish alternates between rest and swimming. At rest the frame stays 0 and
    // turn_target counts down around 15 steps; then turn_step holds how many whole swim cycles to
    // play, and each finished cycle takes one off. Without flapping the cycle runs on without
    // rests.
    if (flapping && r.turn_step <= 0) {
        for (int i = 0; i < k; ++i)
            if (--r.turn_target <= 0) {
                r.turn_step = static_cast<int16_t>(1 + static_cast<int32_t>(random_float01() * 3.0f));
                r.turn_target = static_cast<int16_t>(15 + static_cast<int32_t>(random_float_centered() * 10.0f));
            }
    } else if (type != 0) {
        const int32_t length = fish_cycle_length(type);
        for (int i = 0; i < k; ++i)
            if (++r.cycle_step >= length) {
                r.cycle_step = 0;
                if (flapping) --r.turn_step;
            }
        frame = fish_cycle_frame(type, r.cycle_step);
    }
    TwoEndArena* list = graph_list(graph, kListOpaque);
    gfx_list_append(list, 0xDA380003u, 0, mtxstk_alloc_fixed(graph));
    // Halving and cutting off maps the frames 0, 1, 2 to the lists 0, 0, 1. A fish of swim type 1
    // therefore shows list 1 for two of its eight steps and list 0 for the other six.
    const GfxCommand* model = fish_kind_models[kind][static_cast<int32_t>(static_cast<float>(frame) * 0.5f)];
    if (model != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
    const Vec3f ground = {0.0f, 0.0f, 0.0f};
    shadow_oval_at(&a, play, &ground);
}

} // namespace

const ActorProfile fish_control_profile = {
    kFishControlProfile, kPartControllers,   0x30,   0, 3, sizeof(FishControl), &fish_control_ct, &fish_control_dt,
    &fish_control_move,  &fish_control_draw, nullptr};

// clang-format off
const FishKindRow fish_kind_table[kFishKinds] = {
    {1, 3, 4, 0}, {2, 3, 2, 0}, {4, 2, 3, 0}, {4, 2, 3, 0}, {4, 3, 4, 0}, {1, 3, 3, 0}, {3, 2, 2, 0}, {4, 1, 1, 0},
    {1, 4, 4, 0}, {5, 2, 4, 0}, {5, 2, 1, 0}, {4, 2, 3, 0}, {3, 3, 3, 0}, {1, 3, 3, 0}, {0, 2, 1, 0}, {0, 3, 3, 0},
    {0, 3, 3, 0}, {1, 2, 1, 0}, {1, 1, 1, 0}, {4, 1, 1, 0}, {3, 2, 2, 0}, {5, 1, 1, 0}, {4, 2, 1, 0}, {0, 2, 3, 0},
    {1, 4, 3, 0}, {3, 3, 2, 0}, {2, 1, 1, 0}, {1, 2, 4, 0}, {1, 2, 2, 0}, {0, 2, 3, 0}, {0, 2, 3, 0}, {5, 2, 0, 0},
    {1, 4, 4, 0}, {0, 4, 3, 0}, {0, 2, 2, 0}, {3, 2, 4, 0}, {4, 3, 2, 0}, {4, 2, 1, 0}, {4, 2, 0, 0}, {6, 1, 1, 0},
    {7, 1, 1, 0}, {0, 1, 3, 0}, {3, 2, 4, 0}, {4, 2, 4, 0}, {4, 2, 1, 0},
};
// Kinds 0 to 39 follow kFishItemBase + kind. Kind 40 repeats the item of kind 39, kinds 41 to 43
// have items outside that run, and kind 44 repeats the item of kind 22, the kind it is turned into
// when started.
const uint16_t fish_kind_items[kFishKinds] = {
    0x2300, 0x2301, 0x2302, 0x2303, 0x2304, 0x2305, 0x2306, 0x2307, 0x2308, 0x2309, 0x230a, 0x230b, 0x230c, 0x230d,
    0x230e, 0x230f, 0x2310, 0x2311, 0x2312, 0x2313, 0x2314, 0x2315, 0x2316, 0x2317, 0x2318, 0x2319, 0x231a, 0x231b,
    0x231c, 0x231d, 0x231e, 0x231f, 0x2320, 0x2321, 0x2322, 0x2323, 0x2324, 0x2325, 0x2326, 0x2327, 0x2327, 0x250e,
    0x250f, 0x2510, 0x2316,
};
// Type 0, held by the kinds from 40 up, has no swim cycle and stays on frame 0.
const uint8_t fish_swim_type[kFishKinds] = {
    1, 2, 2, 2, 2, 1, 2, 2, 1, 2, 2, 2, 2, 1, 1, 2, 1, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1, 2,
    2, 2, 2, 2, 0, 0, 0, 0, 0,
};
const float fish_model_y_offset[kFishKinds] = {
    0, 0, 2.2f, 2.2f, 2.2f, 0, 1.5f, 2.2f, 0, 2.2f, 2.2f, 2.2f, 1.5f, 0, 0, 0, 0, 0, 0, 2.2f, 1.5f, 2.2f, 1.5f,
    0, 0, 2.2f, 2.2f, 0, 0, 0, 0, 2.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// The two textures blended at each of the 20 shadow steps. The timer runs down, so the first
// texture changes on reaching step 14 or 4, where fish_shadow_wave is 255, and the second on
// reaching 19 or 9, where it is 0. The two tables must keep this alignment if either is edited.
const uint8_t fish_shadow_layers[20][2] = {
    {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3},
    {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1},
};
const uint8_t fish_shadow_wave[20] = {51, 102, 153, 204, 255, 204, 153, 102, 51, 0,
                                      51, 102, 153, 204, 255, 204, 153, 102, 51, 0};
// clang-format on
const float fish_timer_rate[8] = {1, 1, 1, 1, 1, 1, 1, 0};
const GfxCommand* fish_kind_models[kFishKinds][3] = {};
const GfxCommand* fish_shadow_model = nullptr;
const void* fish_shadow_textures[4] = {};

// Type 0 has length 1 rather than 0, so a step taken modulo the length stays defined.
int32_t fish_cycle_length(int32_t swim_type) { return swim_type == 1 ? 8 : (swim_type == 2 ? 16 : 1); }
int32_t fish_cycle_frame(int32_t swim_type, int32_t step) {
    if (swim_type == 1) return kCycle8[step & 7];
    if (swim_type == 2) return kCycle16[step & 15];
    return 0;
}

// ---- Actor procedures ----------------------------------------------------------------------------
void fish_control_ct(Actor* actor, PlayState*) {
    auto* c = reinterpret_cast<FishControl*>(actor);
    fish_control_current = c;
    for (FishRecord& r : c->records) r.live = 0;
    // Emptying the table first leaves the slot named unused null. The pointer is published last,
    // when the procedures are filled in and the records are marked free.
    fish_table = fish_service_table{};
    fish_table.make_fish = &fish_make;
    fish_table.release_fish = &fish_release;
    fish_table.scare_fish = &fish_scare;
    fish_table.disturb_fish = &fish_disturb;
    fish_table.fish_in_block = &fish_in_block;
    fish_table.nearest_fish = &fish_nearest;
    service_table_pointers().fish = &fish_table;
}

void fish_control_dt(Actor* actor, PlayState*) {
    service_table_pointers().fish = nullptr;
    // Cleared only while it still points at this control, so that a control constructed in the
    // meantime keeps its pool.
    if (fish_control_current == reinterpret_cast<FishControl*>(actor)) fish_control_current = nullptr;
}

void fish_control_move(Actor* actor, PlayState* play) {
    auto* c = reinterpret_cast<FishControl*>(actor);
    const int32_t n = graph_frame_steps(&play->state, &c->step_accumulator);
    GraphContext* graph = play->state.graph;
    const double seconds = graph->frame_seconds, factor = graph->frame_factor;
    // For the length of the loop the graph reports exact 60 Hz steps, because the fish code reads
    // its step from there. The real values must be put back afterwards: model_draw and the rest of
    // the frame depend on them.
    graph->frame_seconds = 1.0 / 60.0;
    graph->frame_factor = 1.0;
    // Steps are the outer loop, so both fish advance together and can react to each other between
    // steps. Testing live inside it stops a fish released in one step from running in the next.
    for (int32_t step = 0; step < n; ++step)
        for (FishRecord& r : c->records)
            if (r.live == 1) record_frame(c, r, play);
    graph->frame_seconds = seconds;
    graph->frame_factor = factor;
}

void fish_control_draw(Actor* actor, PlayState* play) {
    auto* c = reinterpret_cast<FishControl*>(actor);
    mtxstk_push();
    gfx_setup_opaque(play->state.graph);
    gfx_setup_translucent(play->state.graph);
    for (FishRecord& r : c->records) {
        if (r.live != 1 || r.constructed == 0 || !m_actor_drawn_in_view(&r.actor)) continue;
        if (r.draw_mode == 1) {
            model_draw(r, play);
        } else {
            // The timer is cut to a whole number and clamped because it indexes the 20-row shadow
            // tables.
            int32_t i = static_cast<int32_t>(r.shadow_timer);
            i = i < 0 ? 0 : (i > 19 ? 19 : i);
            if ((r.fish_flags & kFishOutOfWater) != 0) {
                // Out of the water the shadow fades with the counter: 30 gives the usual 120, and
                // from 10 downwards it is 0. The result is stored, so it stays on the record
                // afterwards.
                const int32_t alpha = 6 * r.counter - 60;
                r.shadow_alpha = alpha > 0 ? alpha : 0;
            }
            fish_shadow_emit(&r.actor, play, i, r.shadow_alpha);
        }
    }
    mtxstk_pop();
}

// The caller keeps i within 0 to 19 and has the matrix stack pushed. The matrix, textures, blend
// weight and colour go into the list before the model call, which is drawn with them.
void fish_shadow_emit(Actor* a, PlayState* play, int32_t i, int32_t alpha) {
    GraphContext* graph = play->state.graph;
    mtxstk_translate(a->world.pos.x, a->world.pos.y, a->world.pos.z, 0);
    mtxstk_rotate_x(a->shape_angle.x, kMtxCompose);
    mtxstk_rotate_y(static_cast<int16_t>(a->shape_angle.y + 0x8000), kMtxCompose);
    mtxstk_scale(a->scale.x * 0.4f, a->scale.y, a->scale.z, kMtxCompose);
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    gfx_list_append(list, 0xDA380003u, 0, mtxstk_alloc_fixed(graph));
    const void* t0 = fish_shadow_textures[fish_shadow_layers[i][0]];
    const void* t1 = fish_shadow_textures[fish_shadow_layers[i][1]];
    gfx_list_append(list, 0xDB060020u, gfx_addr32(t0), t0);
    gfx_list_append(list, 0xDB060024u, gfx_addr32(t1), t1);
    // The colour word holds only the alpha in its lowest byte, which leaves the shadow black: 120
    // becomes 0x00000078.
    gfx_list_append(list, kGfxPrimColour | fish_shadow_wave[i], static_cast<uint32_t>(alpha) & 0xFFu, nullptr);
    if (fish_shadow_model != nullptr)
        gfx_list_append(list, kGfxCallList, gfx_addr32(fish_shadow_model), fish_shadow_model);
}

// ---- Starting and stepping a fish ----------------------------------------------------------------------
void fish_record_start(const FishSpawnRequest* request, int32_t index) {
    // Needs a constructed control and a free record, both of which fish_make has checked.
    FishRecord& r = fish_control_current->records[index];
    // Wipes whatever the last fish left behind, as fish_release clears only live and the flags.
    // All settings must therefore come after this line.
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.live = 1;
    r.draw_mode = 0;
    r.bg_check = 1u;
    r.kind = request->kind;
    r.wall_radius = 40.0f;
    r.state_proc = &fish_state_none;
    PlayState* play = request->play;
    Actor& a = r.actor;
    // The fish is entered in the block where the player stands, not one worked out from its
    // position. Without a play state it gets block 0, 0.
    const uint8_t bx = play != nullptr ? static_cast<uint8_t>(play->player_block_x) : 0;
    const uint8_t bz = play != nullptr ? static_cast<uint8_t>(play->player_block_z) : 0;
    m_actor_init_common(&a, &fish_record_slot, play, request->x, request->y, request->z, 0, 0, 0, bx, bz, -1, 0, 0, -1);
    m_actor_shape_init(&a, 0.0f, &shadow_circle, 5.0f, 5.0f);
    a.shadow_alpha_scale = 0.6f;
    a.world = a.home;
    a.shape_angle = a.world.angle;
    m_actor_set_eye(&a, 0.0f);
    a.last_pos = a.world.pos;
    a.scale = {0.01f, 0.01f, 0.01f};
    a.max_fall = -20.0f;
    a.cull_width = 350.0f;
    a.cull_down = 700.0f;
    a.cull_forward = 1000.0f;
    a.cull_up = 350.0f;
    // In blocks with this flag the fish starts with its wall push in record_frame switched off.
    if ((field_block_kind_flags(bx, bz) & 0x400000u) != 0) r.bg_check &= ~1u;
    if (r.kind == 40) {
        a.cull_width = a.cull_up = 450.0f;
        r.shadow_alpha = 50;
    } else {
        r.shadow_alpha = 120;
    }
    const int32_t k = r.kind;
    if (k == 31 || (k >= 35 && k <= 38) || k == 40) {
        r.behaviour = &fish_kaseki_entry;
    } else if (k == 44) {
        // Kind 44 takes the tables and model of kind 22 but keeps the sea behaviour, whereas a
        // request for kind 22 itself gets the other module. The choice is made on the copy k,
        // before the kind is rewritten.
        r.kind = 22;
        r.behaviour = &fish_kaseki_entry;
    } else {
        r.behaviour = &fish_test_entry;
    }
    r.constructed = 1;
}

// Runs with a frame factor of 1 under the control's move. The shadow timer loses 0.5 a step, so 19
// lasts 38 steps, and one more step wraps it. Size class 7 has rate 0: its timer jumps to 19 once
// and its shadow no longer ripples.
void fish_record_step(FishRecord* fish, PlayState* play) {
    Actor& a = fish->actor;
    const float k = static_cast<float>(graph_context()->frame_factor);
    a.last_pos = a.world.pos;
    if (fish->shadow_timer <= 0.0f)
        fish->shadow_timer += 19.0f;
    else
        fish->shadow_timer -= fish_timer_rate[fish->size_class & 7] * 0.5f * k;
    math_chase_f32(&a.speed, fish->target_speed, fish->speed_rate * 0.5f * k);
    m_actor_move_by_speed(&a, play);
}

// ---- Service procedures -----------------------------------------------------------------------------
int32_t fish_make(const FishSpawnRequest* request) {
    FishControl* c = fish_control_current;
    if (c == nullptr || request == nullptr) return 0;
    // The first free record wins. With both in use the result is 0 and the request is dropped.
    for (int32_t i = 0; i < kFishRecords; ++i)
        if (c->records[i].live == 0) {
            fish_record_start(request, i);
            return 1;
        }
    return 0;
}

void fish_release(FishRecord* fish, PlayState*) {
    fish->live = 0;
    // The search for kFishShownCaught in record_frame does not test live, so a freed record must
    // not keep its flags.
    fish->fish_flags = 0;
}

// Sets disturbed afresh on both live fish, so one that is out of reach has an earlier disturbance
// cancelled. The size argument is ignored; only kind 0 has the long reach.
void fish_scare(const Vec3f* position, float, int32_t kind) {
    FishControl* c = fish_control_current;
    if (c == nullptr) return;
    const float reach = kind == 0 ? 150.0f : 30.0f;
    for (FishRecord& r : c->records) {
        if (r.live != 1) continue;
        r.disturbed = 0;
        if (dist3(r.actor.world.pos, *position) < reach) r.disturbed = 1;
    }
}

// Unlike fish_scare this only adds: a fish out of reach keeps the state it had. The reach grows
// with the size class, 70 for class 0, 85 for 1 to 3 and 100 for the others.
void fish_disturb(const Vec3f* position, int32_t size_class) {
    FishControl* c = fish_control_current;
    if (c == nullptr) return;
    const float reach = size_class == 0 ? 70.0f : (size_class >= 1 && size_class <= 3 ? 85.0f : 100.0f);
    for (FishRecord& r : c->records)
        if (r.live == 1 && r.disturbed != 1 && dist3(r.actor.world.pos, *position) < reach) r.disturbed = 1;
}

int32_t fish_in_block(int32_t block_x, int32_t block_z) {
    FishControl* c = fish_control_current;
    if (c == nullptr) return 0;
    for (const FishRecord& r : c->records)
        if (r.live == 1 && r.actor.block_x == block_x && r.actor.block_z == block_z) return 1;
    return 0;
}

FishRecord* fish_nearest(float x, float z) {
    FishControl* c = fish_control_current;
    if (c == nullptr) return nullptr;
    FishRecord* best = nullptr;
    // A squared distance, so fish about 905 units away or farther are not found and the result can
    // be null even with live fish. Height is left out.
    float best_d = 819200.0f;
    for (FishRecord& r : c->records) {
        if (r.live != 1) continue;
        const float dx = r.actor.world.pos.x - x, dz = r.actor.world.pos.z - z;
        const float d = dx * dx + dz * dz;
        if (d < best_d) {
            best_d = d;
            best = &r;
        }
    }
    return best;
}

void fish_control_data_tables(void) {
    // Declared as one flat run of 135 entries, list i of a kind sitting at kind * 3 + i, so list 1
    // of kind 2 is entry 7.
    data_table_declare("fish_kind_models", "ref:GfxCommand", fish_kind_models, kFishKinds * 3, nullptr);
    data_table("fish_shadow_model", "ref:GfxCommand", fish_shadow_model);
    data_table("fish_shadow_textures", "ref", fish_shadow_textures);
}
