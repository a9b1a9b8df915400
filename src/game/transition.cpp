// Screen transitions: the kind table, the three implementations and the play state's control.
#include "game/m_lib.h"
#include "assets/data_tables.h"
#include "game/transition.h"

#include "game/common_block.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/view.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cstring>

const GfxCommand* transition_wipe_models[3];
const GfxCommand* transition_fan_model;

void transition_data_tables(void) {
    data_table("transition_wipe_models", "ref:GfxCommand", transition_wipe_models);
    data_table("transition_fan_model", "ref:GfxCommand", transition_fan_model);
}
float transition_model_carry;
float transition_fan_carry;
float colour_fade_carry;

namespace {

constexpr int kTypeCount = 16;
// A negative start works as a hold, because colour_fade_update counts progress below 0 as 0 for
// the alpha. With a length of 30, type 6 stays clear for 85 steps and then fades over 30; type 1
// stays opaque for 6.
constexpr int16_t kFadeStartProgress[kTypeCount] = {0, -6, 0, 0, 0, 0, -85, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kFadeStartAlpha[kTypeCount] = {0, 255};
constexpr uint32_t kLoadProjection = 0xDA380007u;
constexpr uint32_t kLoadModelView = 0xDA380005u;
constexpr uint32_t kMultiplyModelView = 0xDA380003u;
constexpr uint32_t kNormalisation = 0xDB0E0000u;

// Integer part of value + carry; the fraction stays in the carry.
int32_t whole_steps(float value, float* carry) {
    // Lets whole-number positions move at fractional speeds without losing time. With 1.5 a call
    // and an empty carry, the first call returns 1 and keeps 0.5, and the second sees 2.0 and
    // returns 2.
    const float total = value + *carry;
    const auto whole = static_cast<int32_t>(total);
    *carry = total - static_cast<float>(whole);
    return whole;
}

GfxCommand* put(GfxCommand* cursor, uint32_t w0, uint32_t w1, const void* ptr = nullptr) {
    *cursor = gfx_command(w0, w1, ptr);
    return cursor + 1;
}

// A matrix copied into the list and a command that loads it.
void put_matrix(GfxCommand** cursor, uint32_t w0, const Q64Mtx* m) {
    // The matrix data goes into the list itself, so the caller's matrix may be a local or change
    // later. The allocation takes the cursor by address, so the load command goes where *cursor
    // stands afterwards.
    auto* copy = static_cast<Q64Mtx*>(gfx_alloc_in_list(cursor, sizeof(Q64Mtx)));
    *copy = *m;
    *cursor = put(*cursor, w0, gfx_addr32(copy), copy);
}

void no_proc(void*) {}

void wipe_camera(Q64Mtx* projection, uint16_t* normalisation, Q64Mtx* look_at) {
    fmtx_perspective(projection, normalisation, 60.0f, 4.0f / 3.0f, 10.0f, 12800.0f, 1.0f);
    fmtx_look_at(look_at, 0.0f, 0.0f, 400.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}

// Model wipe.
void model_init(void* record) { std::memset(record, 0, sizeof(ModelWipe)); }
// The low four bits hold the request, where 1 means not closing, and the two high bits choose the
// model: 0x81 gives variant 1 with closing 0, and 0x43 gives variant 2 with closing 1. Must run
// before model_start, which picks the starting end from closing.
void model_set_type(void* record, int32_t type) {
    auto* w = static_cast<ModelWipe*>(record);
    w->variant = (type & 0x80) ? 1 : (type & 0x40) ? 2 : 0;
    w->closing = (type & 0x0F) != 1;
}
void model_set_colour(void*, uint32_t) {}
void model_start(void* record) {
    auto* w = static_cast<ModelWipe*>(record);
    w->done = 0;
    w->progress = w->closing ? 0 : kModelWipeEnd;
    wipe_camera(&w->projection, &w->normalisation, &w->look_at);
}
void model_update(void* record, int32_t) {
    auto* w = static_cast<ModelWipe*>(record);
    // The speed falls as progress rises: at frame factor 1, variant 0 steps (12 + 16) / 2 = 14 at
    // progress 0 and 16 / 2 = 8 at 548. A closing wipe therefore slows towards its end, and an
    // opening one, running down from 548, speeds up. Variants 1 and 2 are one step slower
    // throughout.
    const float d = (1.0f - static_cast<float>(w->progress) / static_cast<float>(kModelWipeEnd)) * 12.0f;
    const float base = d + (w->variant != 0 ? 14.0f : 16.0f);
    const int32_t step = whole_steps(base * 0.5f * math_frame_factor(), &transition_model_carry);
    if (w->closing) {
        w->progress += step;
        if (w->progress >= kModelWipeEnd) {
            w->progress = kModelWipeEnd;
            w->done = 1;
        }
    } else {
        w->progress -= step;
        if (w->progress <= 0) {
            w->progress = 0;
            w->done = 1;
        }
    }
}
void model_draw(void* record, GfxCommand** cursor) {
    auto* w = static_cast<ModelWipe*>(record);
    *cursor = put(*cursor, kGfxPipeSync, 0);
    // The wipe moves through this tile offset. Segment 9 is pointed at the tile-size commands
    // before the model's list is called, so that list can reach them there.
    GfxCommand* tile = gfx_tile_size_in_list(cursor, w->progress, 0, 16, 4);
    gfx_put(cursor, gfx_segment(9, tile, kGfxTileSizeInListCommands * sizeof(GfxCommand), GfxShows::list));
    put_matrix(cursor, kLoadProjection, &w->projection);
    *cursor = put(*cursor, kNormalisation, w->normalisation);
    put_matrix(cursor, kLoadModelView, &w->look_at);
    Q64Mtx scale;
    fmtx_scale(&scale, 0.019f, 0.019f, 1.0f);
    put_matrix(cursor, kMultiplyModelView, &scale);
    if (const GfxCommand* model = transition_wipe_models[w->variant % 3])
        *cursor = put(*cursor, kGfxCallList, gfx_addr32(model), model);
    *cursor = put(*cursor, kGfxPipeSync, 0);
}
uint8_t model_is_done(void* record) { return static_cast<ModelWipe*>(record)->done; }

// Fan wipe.
void fan_init(void* record) { std::memset(record, 0, sizeof(FanWipe)); }
void fan_set_type(void* record, int32_t type) {
    auto* w = static_cast<FanWipe*>(record);
    w->opening = type == 1;
    w->t = w->opening ? kFanWipeOpen : kFanWipeClosed;
}
void fan_set_colour(void* record, uint32_t colour) {
    auto* w = static_cast<FanWipe*>(record);
    w->red = static_cast<uint8_t>(colour >> 24);
    w->green = static_cast<uint8_t>(colour >> 16);
    w->blue = static_cast<uint8_t>(colour >> 8);
}
void fan_start(void* record) {
    auto* w = static_cast<FanWipe*>(record);
    w->done = 0;
    // Reads opening, so fan_set_type has to come first. Whatever the constant names suggest,
    // opening runs from 333 up to 612 and closing from 612 down to 333.
    w->t = w->opening ? kFanWipeOpen : kFanWipeClosed;
    wipe_camera(&w->projection, &w->normalisation, &w->look_at);
}
void fan_update(void* record, int32_t divisor) {
    auto* w = static_cast<FanWipe*>(record);
    // At wipe_speed 28, divisor 3 and frame factor 1 the step is 84 / 3 = 28, so the 279 units
    // between the ends take ten updates. When opening from an empty carry, the tenth reaches 613
    // and is clamped to 612.
    const float speed = static_cast<float>(common_data.rt.wipe_speed * 3);
    const int32_t step =
        whole_steps(math_frame_factor() * speed / static_cast<float>(std::max(divisor, 1)), &transition_fan_carry);
    int32_t t = w->t;
    if (w->opening) {
        t += step;
        if (t >= kFanWipeClosed) {
            t = kFanWipeClosed;
            w->done = 1;
        }
    } else {
        t -= step;
        if (t <= kFanWipeOpen) {
            t = kFanWipeOpen;
            w->done = 1;
        }
    }
    w->t = static_cast<uint16_t>(t);
}
void fan_draw(void* record, GfxCommand** cursor) {
    auto* w = static_cast<FanWipe*>(record);
    // Alternates between two sets of matrices, so building this frame's set leaves the previous
    // one untouched. The rotation and translation are both by 0, which leaves the 0.56 scale to
    // shape the picture.
    w->matrix_set ^= 1;
    const int set = w->matrix_set;
    fmtx_scale(&w->scale[set], 0.56f, 0.56f, 1.0f);
    fmtx_rotate_axis_degrees(&w->rotation[set], 0.0f, 0.0f, 0.0f, 1.0f);
    fmtx_translate(&w->translation[set], 0.0f, 0.0f, 0.0f);
    *cursor = put(*cursor, kGfxPipeSync, 0);
    GfxCommand* tile = gfx_tile_size_in_list(cursor, w->t, w->t, 0, 0);
    gfx_put(cursor, gfx_segment(8, tile, kGfxTileSizeInListCommands * sizeof(GfxCommand), GfxShows::list));
    *cursor = put(*cursor, kGfxPrimColour | 0x80,
                  static_cast<uint32_t>(w->red) << 24 | static_cast<uint32_t>(w->green) << 16 |
                      static_cast<uint32_t>(w->blue) << 8 | 0xFF);
    put_matrix(cursor, kLoadProjection, &w->projection);
    *cursor = put(*cursor, kNormalisation, w->normalisation);
    put_matrix(cursor, kLoadModelView, &w->look_at);
    put_matrix(cursor, kMultiplyModelView, &w->scale[set]);
    put_matrix(cursor, kMultiplyModelView, &w->rotation[set]);
    put_matrix(cursor, kMultiplyModelView, &w->translation[set]);
    if (transition_fan_model != nullptr)
        *cursor = put(*cursor, kGfxCallList, gfx_addr32(transition_fan_model), transition_fan_model);
    *cursor = put(*cursor, kGfxPipeSync, 0);
}
uint8_t fan_is_done(void* record) { return static_cast<FanWipe*>(record)->done; }

// The request acted on once the transition is done; false while it waits for a timer.
bool ending_timer_done(PlayState* play) {
    // The timer is a time limit: idle music ends the wait early, otherwise it ends at 0. A caller
    // that gets false must return with the request still set, so that the next call asks again.
    play_wait_timer_step(&play->ending_timer, play);
    return sound_music_players_idle() != 0 || play->ending_timer <= 0.0f;
}

} // namespace

// Colour fade.
void colour_fade_init(void* record) { std::memset(record, 0, sizeof(ColourFade)); }
void colour_fade_set_type(void* record, int32_t type) { static_cast<ColourFade*>(record)->type = type & 0xFF; }
void colour_fade_set_colour(void* record, uint32_t colour) {
    auto* f = static_cast<ColourFade*>(record);
    for (int i = 0; i < 4; i++) f->colour[i] = static_cast<uint8_t>(colour >> (24 - 8 * i));
}
void colour_fade_start(void* record) {
    auto* f = static_cast<ColourFade*>(record);
    // The remainder keeps the index inside the 16-entry tables, as type can be as high as 255.
    const int type = f->type % kTypeCount;
    f->done = 0;
    f->colour[3] = kFadeStartAlpha[type];
    f->progress = kFadeStartProgress[type];
    if (f->type == 1) f->delay = 10;
}
void colour_fade_update(void* record, int32_t divisor) {
    auto* f = static_cast<ColourFade*>(record);
    // The delay counts by the frame factor alone, without the divisor, and the alpha from
    // colour_fade_start stays as it is meanwhile. Type 1 thus stays opaque through 10 units of
    // delay before its negative progress begins to count.
    if (f->delay > 0) {
        const int32_t steps = whole_steps(math_frame_factor(), &colour_fade_carry);
        f->delay = static_cast<uint16_t>(std::max<int32_t>(f->delay - steps, 0));
        return;
    }
    // Type 7 keeps the alpha it started with, and no update marks it done.
    if (f->type == 7) return;
    const int32_t length = std::max<int32_t>(common_data.rt.fade_length, 1);
    int32_t progress = f->progress + whole_steps(static_cast<float>(divisor) * math_frame_factor(), &colour_fade_carry);
    if (progress >= length) {
        progress = length;
        f->done = 1;
    }
    f->progress = static_cast<int16_t>(progress);
    // Progress 15 of 30 gives 15 * 255 / 30 = 127 in whole numbers; type 1 runs the other way and
    // gets 128. At full length the alpha is exactly 255, or 0 for type 1.
    const int32_t alpha = std::max(progress, 0) * 255 / length;
    f->colour[3] = static_cast<uint8_t>(f->type == 1 ? 255 - alpha : alpha);
}
void colour_fade_draw(void* record, GfxCommand** cursor) {
    auto* f = static_cast<ColourFade*>(record);
    if (f->colour[3] == 0) return;
    *cursor = put(*cursor, kGfxCallList, gfx_addr32(gfx_list_common), gfx_list_common);
    uint32_t colour = 0;
    std::memcpy(&colour, f->colour, 4);
    *cursor = put(*cursor, kGfxPrimColour,
                  static_cast<uint32_t>(f->colour[0]) << 24 | static_cast<uint32_t>(f->colour[1]) << 16 |
                      static_cast<uint32_t>(f->colour[2]) << 8 | f->colour[3]);
    *cursor = put(*cursor, 0xF6A00780u, 0);
    *cursor = put(*cursor, kGfxPipeSync, 0);
}
uint8_t colour_fade_is_done(void* record) { return static_cast<ColourFade*>(record)->done; }

const TransitionProcs transition_fan_procs = {fan_init,     no_proc,        fan_update, fan_draw,    fan_start,
                                              fan_set_type, fan_set_colour, no_proc,    fan_is_done, no_proc};
const TransitionProcs transition_model_procs = {model_init,    no_proc,        model_update,     model_draw,
                                                model_start,   model_set_type, model_set_colour, no_proc,
                                                model_is_done, no_proc};
const TransitionProcs transition_fade_procs = {
    colour_fade_init,       no_proc, colour_fade_update,  colour_fade_draw, colour_fade_start, colour_fade_set_type,
    colour_fade_set_colour, no_proc, colour_fade_is_done, no_proc};
// Indexed by kind. Kinds 1, 4 and 5 share the model procedures and are told apart by the type bits
// that play_transition_start adds; kinds 2, 3 and 6 use the same fade procedures.
const TransitionProcs* const transition_kind_table[kTransitionKinds] = {
    &transition_fan_procs,   &transition_model_procs, &transition_fade_procs, &transition_fade_procs,
    &transition_model_procs, &transition_model_procs, &transition_fade_procs};

int32_t transition_kind_of_type(uint8_t type) { return type >= kTransitionKinds ? 1 : type; }

void play_wait_timer_step(float* timer, PlayState*) {
    if (*timer > 0.0f) *timer = std::max(*timer - math_frame_factor(), 0.0f);
}

void play_transition_setup(PlayState* play) {
    TransitionRecord& r = play->transition;
    const int32_t kind = transition_kind_of_type(play->transition_type);
    // Has to come before the kind and procedures are stored, because it clears them too.
    std::memset(&r, 0, sizeof(r));
    r.kind = kind;
    const TransitionProcs& p = *transition_kind_table[kind];
    r.procs = p;
    r.procs.unused7 = nullptr;
    r.procs.unused9 = nullptr;
}

// Needs play_transition_setup to have filled in the procedures. The order counts: init zeroes the
// area, set_colour and set_type fill it, and start reads the type to choose the starting end. For
// the fade, start must also follow set_colour, because it replaces the alpha.
void play_transition_start(PlayState* play) {
    TransitionRecord& r = play->transition;
    r.procs.init(&r.area);
    common_data.rt.fade_length = 30;
    common_data.rt.wipe_speed = 28;
    r.procs.set_colour(&r.area, 0);
    int32_t type = play->transition_request;
    if (r.kind == 4) type += 0x80;
    if (r.kind == 5) type += 0x40;
    r.procs.set_type(&r.area, type);
    r.procs.start(&r.area);
    play->transition_state = 3;
    // Time limits for the two waits in play_transition_run. An ending_timer still at 120 also
    // tells requests 4 and 6 that their wait has not begun.
    play->mute_timer = 120.0f;
    play->ending_timer = 120.0f;
}

void play_transition_setup_start(PlayState* play) {
    play_transition_setup(play);
    play_transition_start(play);
}

void play_transition_end(PlayState* play) {
    TransitionRecord& r = play->transition;
    if (r.procs.end != nullptr) r.procs.end(&r.area);
    play->transition_state = 0;
    r.kind = -1;
}

void play_transition_opened(PlayState* play) {
    play_transition_end(play);
    if (play->capture_state == 3) {
        gfx_image_pair_release(&play->capture_image);
        play->capture_state = 0;
        game_set_frame_divisor(3);
    }
}

void play_goto_title(PlayState* play) { game_end_state(&play->state, trademark_init, kTitleStateSize); }
void play_goto_8bit(PlayState* play) { game_goto_8bit(&play->state); }

void play_transition_run(PlayState* play) {
    TransitionRecord& r = play->transition;
    if (r.kind < 0) return;
    // The call that sets done returns straight after the update, so the request is acted on in a
    // later call and the end position can be drawn first.
    if (r.procs.is_done(&r.area) == 0) {
        r.procs.update(&r.area, game_frame_divisor());
        return;
    }
    const uint8_t request = play->transition_request;
    if (request == 11) {
        sound_set_mute_flag(2);
    } else if (request != 1) {
        // Waits for the sound slots to fall idle, at most until mute_timer runs out. Returning
        // early keeps the request, so the next call comes back here. Request 11 skips this wait,
        // and request 1 neither waits nor mutes.
        play_wait_timer_step(&play->mute_timer, play);
        if (sound_all_slots_idle() == 0 && play->mute_timer > 0.0f) return;
        sound_set_mute_flag(1);
    }
    switch (request) {
    case 1: play_transition_opened(play); break;
    case 3:
        if (!ending_timer_done(play)) return;
        play_goto_8bit(play);
        break;
    case 4:
    case 6:
        // Holds on the first pass, before ending_timer_done takes the timer below 120. Without the
        // test the music would be started again on each call of the wait.
        if (play->ending_timer >= 120.0f) bgm_start_kind1(360);
        [[fallthrough]];
    case 5:
    case 10:
        if (!ending_timer_done(play)) return;
        play_goto_title(play);
        break;
    case 8:
        if (!ending_timer_done(play)) return;
        if (title_end_record* title_end = service_table_pointers().title_end_service) {
            title_end->title_end(play);
            play_goto_next_scene(play);
        }
        break;
    case 11:
    case 12: play_goto_next_scene(play); break;
    default:
        if (!ending_timer_done(play)) return;
        play_goto_next_scene(play);
        break;
    }
    play->transition_request = 0;
}

void play_capture_step(PlayState*) {}
void play_capture_grid_draw(PlayState*) {}
void play_capture_grid_free(PlayState*) {}

// States 0 and 1 set up and start within one call, and the start moves to state 3, so the first
// update comes with the next call. State 2 starts again with the procedures already in the record.
void play_transition_step(PlayState* play) {
    switch (play->transition_state) {
    case 0:
        if (play->transition_request == 0) return;
        play->transition_state = 1;
        [[fallthrough]];
    case 1: play_transition_setup_start(play); break;
    case 2: play_transition_start(play); break;
    case 3: play_transition_run(play); break;
    default: break;
    }
}

// A running transition draws over the whole 320 by 240 screen with a view of its own: the
// full-screen scissor, viewport and orthographic projection first.
void play_transition_draw(PlayState* play, GfxCommand** cursor) {
    TransitionRecord& r = play->transition;
    if (play->transition_state != 3) return;
    View view;
    view_ct(&view, play->state.graph);
    // Assigned, not added, which drops the look-at and projection flags raised by view_ct, so no
    // camera is written. Mode 15 forces nothing, as its high four bits are 0.
    view.flags = kViewViewportChanged | kViewOrtho;
    const ViewRect screen{0, 240, 0, 320};
    view_set_viewport(&view, &screen);
    view_apply_to_list(&view, 15, cursor);
    if (r.kind >= 0) r.procs.draw(&r.area, cursor);
}
