// The play state: init over the state heap, one frame of move then draw, and cleanup. The
// modules of later parts (field, environment, camera, collision, transitions, HUD, clock
// window, post office, train, balloons, board, link image, houses) join its steps as they land.
#include "game/play.h"

#include "game/camera_field.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/game_arena.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_lib.h"
#include "game/m_rumble.h"
#include "game/m_sound.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_port.h"
#include "game/m_weather.h"
#include "game/texanim.h"
#include "game/title.h"
#include "static/gamemath/matrix.h"

#include <cstring>

const SceneTableRow* play_scene_table[kSceneCount];
uint8_t play_scene_status[kSceneCount][4];

namespace {

constexpr uint16_t kPadDownButton = 0x0400;

void close_frame(GameState* state) {
    game_frame_close_debug(state, state->graph);
    game_frame_close(state->graph);
}

// The frame's combined viewing-and-projection matrix (culling, screen positions) and the billboard
// matrix, the view's rotation without its translation, set as segment 7.
void play_view_matrices(PlayState* play) {
    const View& v = play->view;
    Matrix4f viewing, projection;
    uint16_t normalisation;
    mtxf_look_at(&viewing, v.eye.x, v.eye.y, v.eye.z, v.center.x, v.center.y, v.center.z, v.up.x, v.up.y, v.up.z);
    const float aspect =
        static_cast<float>(v.rect.right - v.rect.left) / static_cast<float>(v.rect.bottom - v.rect.top);
    mtxf_perspective(&projection, &normalisation, v.fovy, aspect, v.near_z, v.far_z, v.scale);
    mtx_multiply(&projection, &viewing, &play->view_projection[0]);
    Matrix4f& billboard = play->view_projection[1];
    billboard = viewing;
    billboard.m[3][0] = billboard.m[3][1] = billboard.m[3][2] = 0.0f;
    GraphContext* graph = play->state.graph;
    auto* fixed = static_cast<Q64Mtx*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), sizeof(Q64Mtx)));
    if (fixed == nullptr) return;
    mtxf_to_fixed(&billboard, fixed);
    gfx_list_append(graph_list(graph, kListPreShadow), kGfxMoveWordSegment0 | 0x1C, gfx_addr32(fixed), fixed);
    gfx_list_append(graph_list(graph, kListOpaque), kGfxMoveWordSegment0 | 0x1C, gfx_addr32(fixed), fixed);
}

// The transition and the colour fade over everything else.
void play_draw_overlay(PlayState* play) {
    play_transition_draw(play);
    TwoEndArena* list = graph_list(play->state.graph, kListOverlay);
    GfxCommand* cursor = gfx_list_cursor(list);
    colour_fade_draw(&play->fade_overlay, &cursor);
    list->head = reinterpret_cast<uint8_t*>(cursor);
}

void pad_play_update(PlayState* play) {
    pad_stick_process(&play->stick, static_cast<float>(pad_stick_x()), static_cast<float>(pad_stick_y()));
}

} // namespace

uint8_t play_scene_sound_kind(int32_t scene) {
    switch (scene) {
    case 6:
    case 9:
    case 12:
    case 14:
    case 18:
    case 21:
    case 31:
    case 41:
    case 51: return 2;
    case 17:
    case 22:
    case 23:
    case 24:
    case 25:
    case 29:
    case 40:
    case 47: return 3;
    case 20: return 1;
    default: return 0;
    }
}

void play_scene_reset(PlayState* play) {
    play->placement = {};
    play->bank_count = 0;
    play->bank_fixed = 0;
}

void play_set_scene(PlayState* play, int32_t scene) {
    play->scene = static_cast<int16_t>(scene);
    const bool known = scene >= 0 && scene < kSceneCount;
    play->scene_status = known ? play_scene_status[scene] : nullptr;
    if (play->scene_status != nullptr) play->scene_status[3] = 0;
    play->scene_data = known ? play_scene_table[scene] : nullptr;
    play_scene_reset(play);
    // Until the scene data's commands land, a row gives the placement directly.
    if (play->scene_data != nullptr) {
        play->placement.player = play->scene_data->player;
        play->placement.entries = play->scene_data->entries;
        play->placement.entry_count = play->scene_data->entry_count;
    }
    sound_set_scene_mode(play_scene_sound_kind(scene));
    // Every scene starts with its main light on.
    common_data.rt.main_light_switch = 1;
}

void play_pause_clear(PlayPause* pause) { *pause = {}; }

int32_t play_pause_check(PlayPause* pause, const GamePad* pad) {
    const uint16_t held = pad->now.buttons, pressed = pad->on.buttons;
    if ((held & kPadR) && (pressed & kPadDownButton)) pause->paused = !pause->paused;
    const bool z_and_r = (held & kPadZ) && (held & kPadR);
    if (z_and_r && !(pressed & kPadR)) pause->timer += static_cast<float>(graph_context()->frame_factor);
    if (!pause->paused) {
        pause->timer = 0.0f;
        return 1;
    }
    if (!(held & kPadZ)) return 0;
    if (pressed & kPadR) {
        pause->timer = 0.0f;
        return 1;
    }
    if (z_and_r && pause->timer > 8.0f) {
        pause->timer = 0.0f;
        return 1;
    }
    return 0;
}

void play_move_world(PlayState* play) {
    if (play->menu_open) {
        rumble_pause(kRumbleStopMenu);
        return;
    }
    play->frame_counter++;
    rumble_update(kRumbleStopMenu);
    play->state.debug_progress = 0x9000;
    m_actor_move_all(play, &play->actors);
    colour_fade_update(&play->fade_overlay, game_frame_divisor());
}

void play_move(PlayState* play) {
    if (host_menu_open) return;
    bool may_move = true;
    if (zazivuve_flag >= 2) may_move = play_pause_check(&play->pause, &play->state.pads[1]) != 0;
    if (may_move) {
        play_transition_step(play);
        if (play->capture_state != 3) play_move_world(play);
    }
    if (!play->menu_open) {
        texanim_counter_step(play);
        play->state.debug_progress = 0x9201;
        play_camera_step(play);
        env_room_light_move(play);
    }
    play->state.debug_progress = 0x9300;
    env_move(play, &play->env);
    wind_move();
    title_demo_step(play);
    play->state.debug_progress = 0x9500;
}

void play_draw(PlayState* play) {
    const uint8_t* clear = play->env.current.clear_colour;
    const bool outdoors = camera_field_kind() == 0 && event_get_demo_play_no() != -9;
    GraphContext* graph = play->state.graph;
    if (outdoors)
        gfx_frame_setup(graph, clear[0], clear[1], clear[2]);
    else
        gfx_frame_setup(graph, 0, 0, 0);
    if (debug_reg(21, 80) == 10 && debug_reg(21, 82) == 0) return;
    for (GraphList l : {kListOpaque, kListTranslucent, kListPreShadow, kListPostShadow}) {
        TwoEndArena* list = graph_list(graph, l);
        list->head = reinterpret_cast<uint8_t*>(play_list_setup(play, gfx_list_cursor(list)));
    }
    view_apply(&play->view, 15);
    play_view_matrices(play);
    if (play->capture_state == 3 || play->menu_capture_state == 3) return;
    m_actor_draw_all(play, &play->actors);
    camera_draw_debug();
    play_draw_overlay(play);
}

void play_main(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    state->debug_progress = 0x6E00;
    random_float01();
    state->debug_progress = 0x7800;
    pad_play_update(play);
    state->debug_progress = 0x8C00;
    play_move(play);
    state->debug_progress = 0xAA00;
    play_draw(play);
    state->debug_progress = 0xB400;
    close_frame(state);
    state->debug_progress = 0xBE00;
}

void play_env_init(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    env_init(play, &play->env);
}

GfxCommand* play_list_setup(PlayState* play, GfxCommand* cursor) {
    const LightContext& l = play->lights;
    return gfx_set_fog(cursor, l.fog_colour[0], l.fog_colour[1], l.fog_colour[2], 0, l.fog_near, l.fog_far);
}

void play_goto_next_scene(PlayState* play) {
    common_data.rt.previous_scene = static_cast<int32_t>(common_data.save.header.scene);
    common_data.save.header.scene = static_cast<uint32_t>(play->next_scene);
    game_goto_play(&play->state);
}

void play_init(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    game_heap_resize(state, -256000);
    clock_init();
    sound_set_mute_flag(0);
    clock_update_term();
    view_ct(&play->view, state->graph);
    camera_ct(play);
    play->reset_byte = 0xFF;
    play_set_scene(play, static_cast<int32_t>(common_data.save.header.scene));
    play->menu_capture_state = 0;
    gfx_image_pair_clear(&play->capture_image);
    gfx_image_desc_init(&play->capture_image, 640, 480, nullptr, 0);
    gfx_image_desc_init_b(&play->capture_image, 640, 480, nullptr, 0, 0);
    play->capture_state = 0;
    play->transition_state = 0;
    play->transition_request = 1;
    const uint8_t next = common_data.rt.next_transition;
    play->transition_type = next == 0xFF ? 1 : next;
    common_data.rt.next_transition = 0xFF;
    play->transition.kind = -1;
    colour_fade_init(&play->fade_overlay);
    colour_fade_set_type(&play->fade_overlay, 7);
    colour_fade_set_colour(&play->fade_overlay, 0xA0A0A0FFu);
    colour_fade_start(&play->fade_overlay);
    play_pause_clear(&play->pause);
    mtxstk_init(state);
    state->main = play_main;
    state->cleanup = play_cleanup;
    // The game arena takes the rest of the state heap.
    const int32_t rest = game_heap_free_bytes(state);
    if (rest > 16) {
        auto* base = static_cast<uint8_t*>(two_end_arena_alloc_tail(&state->heap, static_cast<uint32_t>(rest)));
        if (base != nullptr) {
            auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + 15) & ~uintptr_t{15});
            game_arena_init(aligned, static_cast<uint32_t>(rest - (aligned - base)));
        }
    }
    play_running = play;
    light_context_init(&play->lights);
    play_env_init(state);
    m_actor_lists_ct(play, &play->actors, play->placement.player);
    title_demo_setup(play);
}

void play_cleanup(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    play->menu_capture_state = 0;
    gfx_image_pair_release(&play->capture_image);
    if (play->transition_state == 3) play_transition_end(play);
    m_actor_delete_all(&play->actors, play);
    play->reset_byte = 0xFF;
    if (play_running == play) play_running = nullptr;
    game_arena_cleanup();
}
