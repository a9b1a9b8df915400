/*
 * Runs a drum that turns on request and drops a coloured ball into a tray, on month-end shop days.
 * The constructor publishes a service whose calls leave a request in the actor or clear the ball.
 * lottery_drum_move picks the request up at the start of a step, plays the turn, launches the ball
 * partway through and queues the return to rest. The ball has its own small simulation, stepped
 * before the drum's action, and lottery_drum_draw shows it while its state is not 0.
 */
#include "actor/shop/lottery_drum.h"

#include <cstring>

#include "assets/data_file.h"
#include "game/file_models.h"
#include "actor/shop/shop_goods_control.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"
#include <string>

namespace {

LotteryDrumModels g_models{};
constexpr uint16_t kTurnSound = 4177;
// Compared before step_count is raised, and the count starts at 0, so the ball leaves on the 47th
// step of a turn.
constexpr int32_t kLaunchStep = 46;

// The cast relies on the Actor lying at the very start of LotteryDrumActor.
LotteryDrumActor* drum_of(Actor* actor) { return reinterpret_cast<LotteryDrumActor*>(actor); }
LotteryDrumActor* owner() {
    lottery_service_table* s = service_table_pointers().lottery_service;
    return s != nullptr && s->owner != nullptr ? drum_of(s->owner) : nullptr;
}

// Only records the request and returns 0 when no drum is registered. A call during a turn starts
// the turn again from step 0. The colour is masked to 0-3 to stay within the four ball textures.
int32_t spin(int32_t colour) {
    LotteryDrumActor* drum = owner();
    if (drum == nullptr) return 0;
    drum->pending = 1;
    drum->pending_action = 1;
    drum->colour = colour & 3;
    return 1;
}
// State 0 is enough to remove the ball, since both the step and the draw skip it;
// lottery_ball_launch resets the other fields.
void clear_ball() {
    if (LotteryDrumActor* drum = owner()) drum->ball.state = 0;
}

// The turning animation (or, without one, its frames alone) from the first frame at a speed.
void start_animation(LotteryDrumActor* drum, float speed, int32_t once) {
    // Without an animation the range shrinks to the single frame 1, so the frame counter still has
    // valid bounds.
    const KeyAnimation* a = g_models.turning;
    const float end = a != nullptr ? static_cast<float>(a->frame_count) : 1.0f;
    if (a != nullptr && g_models.drum != nullptr)
        keyframe_set_animation_full(&drum->anime, g_models.drum, a, 1.0f, end, 1.0f, speed, 0.0f, once ? 0 : 1,
                                    nullptr);
    else
        keyframe_frame_set(&drum->anime.frame, 1.0f, end, end, 1.0f, speed, once ? 0 : 1);
}
int32_t play_animation(LotteryDrumActor* drum) {
    if (drum->anime.skeleton != nullptr && drum->anime.animation != nullptr) return keyframe_play(&drum->anime);
    return keyframe_frame_step(&drum->anime.frame);
}

// Action 1 turns at half speed with the sound; action 0 uses speed 0 to hold the drum on its first
// frame.
void set_up(LotteryDrumActor* drum, int32_t action) {
    if (action == 1) {
        start_animation(drum, 0.5f, 1);
        sound_source_se_start(kTurnSound, &drum->actor.world.pos);
    } else {
        start_animation(drum, 0.0f, 1);
    }
}

void action_step(LotteryDrumActor* drum) {
    if (drum->action != 1) {
        play_animation(drum);
        return;
    }
    // The test is for equality, so a turn launches one ball. The tray centre is the drum's own
    // position, and the ball starts 10 above it, which is 8 above the tray floor.
    if (drum->step_count == kLaunchStep) {
        const Vec3f& p = drum->actor.world.pos;
        const Vec3f from = {p.x + 10.0f, p.y + 10.0f, p.z};
        lottery_ball_launch(&drum->ball, &from, drum->colour, &p);
    }
    // The return to rest goes through the same pending request as a spin, so set_up runs on the
    // next step. A spin called before that step replaces it.
    if (play_animation(drum) != 0) {
        drum->pending = 1;
        drum->pending_action = 0;
    }
}

// Keeps the ball in a box 40 wide in x and 14 in z around the tray centre, with its floor 2 above
// it. The flags set here are read by the next lottery_ball_step, and was_on_tray lets that step
// tell landing from rolling.
void tray_bounds(LotteryBall* b) {
    b->was_on_tray = b->on_tray;
    b->on_tray = 0;
    b->wall_hit = 0;
    const Vec3f& c = b->tray_centre;
    if (b->position.y < c.y + 2.0f) {
        b->position.y = c.y + 2.0f;
        b->on_tray = 1;
    }
    if (b->position.x > c.x + 20.0f) {
        b->position.x = c.x + 20.0f;
        b->wall_hit = 1;
        b->wall_direction = static_cast<int16_t>(0xC000);
    } else if (b->position.x < c.x - 20.0f) {
        b->position.x = c.x - 20.0f;
        b->wall_hit = 1;
        b->wall_direction = 0x4000;
    }
    if (b->position.z > c.z + 7.0f) {
        b->position.z = c.z + 7.0f;
        b->wall_hit = 1;
        b->wall_direction = static_cast<int16_t>(0x8000);
    } else if (b->position.z < c.z - 7.0f) {
        b->position.z = c.z - 7.0f;
        b->wall_hit = 1;
        b->wall_direction = 0;
    }
}

void ball_move(LotteryBall* b) {
    // Speeds are negative downwards, so max_fall is a lower bound: a ball launched at -0.15
    // reaches the limit of -1 on its sixth step.
    b->vertical_speed += b->gravity;
    if (b->vertical_speed < b->max_fall) b->vertical_speed = b->max_fall;
    b->position.y += b->vertical_speed;
    b->position.x += angle_sin_f32(b->direction) * b->horizontal_speed;
    b->position.z += angle_cos_f32(b->direction) * b->horizontal_speed;
    tray_bounds(b);
}

} // namespace

// The move and draw given here do nothing; the constructor replaces them only when the drum is
// active, so on other days the actor stands idle.
const ActorProfile lottery_drum_profile = {kLotteryDrumActorProfile,
                                           kPartScenery,
                                           0x30u,
                                           0,
                                           3,
                                           sizeof(LotteryDrumActor),
                                           &lottery_drum_ct,
                                           &lottery_drum_dt,
                                           [](Actor*, PlayState*) {},
                                           [](Actor*, PlayState*) {},
                                           nullptr};

void lottery_drum_set_models(const LotteryDrumModels* models) {
    g_models = models != nullptr ? *models : LotteryDrumModels{};
}

void lottery_drum_ct(Actor* actor, PlayState*) {
    LotteryDrumActor* drum = drum_of(actor);
    drum->active = shop_day_kind == kShopDayMonthEnd ? 1 : 0;
    // Registered before the active test, so the service exists on every day kind. It points into
    // this actor, which is why the destructor must withdraw it.
    drum->service = {actor, &spin, &clear_ball};
    service_table_pointers().lottery_service = &drum->service;
    if (!drum->active) return;
    if (g_models.drum != nullptr && g_models.turning != nullptr)
        keyframe_skeleton_ct(&drum->anime, g_models.drum, g_models.turning, drum->joints, drum->morph);
    start_animation(drum, 0.0f, 1);
    actor->move = &lottery_drum_move;
    actor->draw = &lottery_drum_draw;
    drum->step_acc = 0.0f;
}

void lottery_drum_dt(Actor* actor, PlayState*) {
    LotteryDrumActor* drum = drum_of(actor);
    // Withdraws only its own registration, so a drum created later keeps its service.
    if (service_table_pointers().lottery_service == &drum->service) service_table_pointers().lottery_service = nullptr;
}

void lottery_drum_move(Actor* actor, PlayState* play) {
    LotteryDrumActor* drum = drum_of(actor);
    GraphContext* graph = play->state.graph;
    const int32_t n = graph_frame_steps(&play->state, &drum->step_acc);
    const double factor = graph->frame_factor;
    // The loop runs whole steps, so the frame factor is held at 1 meanwhile and restored
    // afterwards for the graph's other users.
    graph->frame_factor = 1.0;
    for (int32_t i = 0; i < n; ++i) {
        lottery_ball_step(&drum->ball);
        // Requests are taken before the action runs, so the new action's first step sees
        // step_count 0. If a frame has no steps, the request waits.
        if (drum->pending) {
            drum->pending = 0;
            const int16_t next = drum->pending_action > 1 ? 0 : drum->pending_action;
            set_up(drum, next);
            drum->action = next;
            drum->step_count = 0;
        }
        if (drum->action > 1) drum->action = 0;
        action_step(drum);
        drum->step_count += 1;
    }
    graph->frame_factor = factor;
}

void lottery_drum_draw(Actor* actor, PlayState* play) {
    LotteryDrumActor* drum = drum_of(actor);
    if (!drum->active) return;
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_setup_opaque(graph);
    const Vec3f& p = actor->world.pos;
    mtxstk_translate(p.x, p.y, p.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    // The two matrix sets alternate by frame, so this frame does not overwrite the set used for
    // the previous one.
    if (drum->anime.skeleton != nullptr)
        keyframe_draw_skeleton(play, &drum->anime, drum->matrices[play->frame_counter & 1], nullptr, nullptr, nullptr);
    const LotteryBall& b = drum->ball;
    if (b.state == 0) return;
    // The ball's position is already in world coordinates, so it is placed without adding the
    // drum's.
    mtxstk_translate(b.position.x, b.position.y, b.position.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    // The ball turns to face the camera.
    if (play->billboard_fixed != nullptr) gfx_list_append(opaque, 0xDA380001u, 0, play->billboard_fixed);
    const void* texture = g_models.ball_texture[b.colour & 3];
    gfx_list_append(opaque, gfx_segment(8, texture, data_file_bytes_at(texture), GfxShows::data));
    if (g_models.ball != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(g_models.ball), g_models.ball);
}

// The memset drops the flags of an earlier ball. It runs before from and tray_centre are read, so
// neither may point into b.
void lottery_ball_launch(LotteryBall* b, const Vec3f* from, int32_t colour, const Vec3f* tray_centre) {
    std::memset(b, 0, sizeof *b);
    b->position = b->last_position = *from;
    b->colour = colour;
    b->state = 1;
    b->vertical_speed = -0.15f - 0.1f * random_float01();
    b->gravity = -0.15f;
    b->max_fall = -1.0f;
    b->horizontal_speed = 0.225f + 0.1f * random_float01();
    // Angle 0 is +z and 0x4000 is +x, so the ball heads towards +x, up to 2048 units (11.25
    // degrees) to either side.
    b->direction = static_cast<int16_t>(0x4000 + static_cast<int32_t>(4096.0f * random_float01() - 2048.0f));
    b->tray_centre = *tray_centre;
}

void lottery_ball_step(LotteryBall* b) {
    switch (b->state) {
    case 1:
        b->state = 2;
        ball_move(b);
        break;
    case 2:
        if (b->wall_hit) {
            b->direction = static_cast<int16_t>(b->wall_direction + 0x8000);
            b->horizontal_speed *= 0.985f;
        }
        // Landing reverses the fall at 0.4 of its speed, while staying down slows the roll by 1
        // percent a step. A landing at -0.3 gives 0.12, which gravity turns into -0.03, so the
        // ball stays down and rolls from then on.
        if (b->on_tray) {
            if (b->was_on_tray)
                b->horizontal_speed *= 0.99f;
            else
                b->vertical_speed *= -0.4f;
        }
        ball_move(b);
        break;
    default: return;
    }
    b->last_position = b->position;
}

namespace {

FileModels<LotteryDrumModels> lottery_drum_file_models;

void lottery_drum_models_loaded() { file_models_loaded(lottery_drum_file_models, g_models, &lottery_drum_set_models); }

} // namespace

// The layout string has to follow the fields of LotteryDrumModels in order. The check tests the
// skeleton and animation as a pair against the drum's joint count, and the table's callback passes
// loaded models on to lottery_drum_set_models.
void lottery_drum_data_tables(void) {
    data_type<LotteryDrumModels>("LotteryDrumModels", "ref:Skeleton ref:KeyAnimation ref:GfxCommand ref[4]");
    data_type_check("LotteryDrumModels", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const LotteryDrumModels*>(record);
        return keyframe_data_pair(m.drum, m.turning, kDrumJoints + 1, reason);
    });
    data_table("lottery_drum_file_models", "LotteryDrumModels", lottery_drum_file_models.file,
               &lottery_drum_models_loaded);
}
