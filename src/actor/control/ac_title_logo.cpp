/*
 * Plays the title screen's logo and hands over to the game. The actor goes through a table of
 * actions, each with a set-up and a per-frame procedure: the words are animated, the back plate
 * fades in, the picture settles, the start prompt blinks, and an accepted start waits out a short
 * timer before requesting the scene change. Drawing reads the current action to decide which parts
 * are shown. aHL_title_end, offered through a service record, loads the home town and picks the
 * next scene; the destructor enters a resident as the title's guest.
 */
#include "actor/control/ac_title_logo.h"

#include "assets/data_tables.h"
#include "game/common_block.h"
#include "game/game_data_tables.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_font.h"
#include "game/m_land.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/title.h"
#include "game/two_end_arena.h"
#include "game/villager_record.h"
#include "port/core/globals.h"
#include "port/input/game_pointer.h"
#include "port/save/home_town.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// May be null, when no models have been given; the code that draws the logo tests for that and
// leaves the parts out.
const TitleLogoModels* title_logo_models = nullptr;

namespace {

// The models a game data file gives; installed while it holds any.
TitleLogoModels g_file_models{};

void title_logo_file_models_loaded() {
    game_data_loaded(g_file_models, title_logo_models == &g_file_models,
                     [](const TitleLogoModels* m) { title_logo_models = m; });
}

} // namespace

void title_logo_data_tables(void) {
    data_type<TitleLogoModels>("TitleLogoModels",
                               "ref:Skeleton[3] ref:KeyAnimation[3] ref:GfxCommand ref:GfxCommand "
                               "ref:GfxCommand[4] ref:GfxCommand ref:GfxCommand ref:u8[3] ref:u8[2]");
    // Each word is posed by its own animation into its joints: the first word's 22, the others' 15.
    data_type_check("TitleLogoModels", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const TitleLogoModels*>(record);
        for (int32_t n = 0; n < 3; n++)
            if (!keyframe_data_pair(m.words[n], m.word_animations[n],
                                    n == 0 ? kTitleLogoWord1Entries : kTitleLogoWordEntries, reason))
                return false;
        return true;
    });
    data_table("title_logo_models", "TitleLogoModels", g_file_models, title_logo_file_models_loaded);
}

// In each row the first three numbers are the primary colour and the last three the environment
// colour, as draw_press_start reads them.
const uint8_t title_logo_press_start_colours[5][6] = {
    {70, 40, 40, 255, 90, 30},   {60, 50, 30, 255, 135, 0}, {60, 40, 60, 255, 100, 255},
    {40, 50, 70, 120, 205, 245}, {40, 50, 60, 165, 245, 0},
};

const ActorProfile title_logo_profile = {
    kTitleLogoProfile,
    kPartObjects,
    kActorMoveAlways | kActorDrawAlways,
    0,
    3,
    kTitleLogoBytes,
    &aHL_actor_ct,
    &aHL_actor_dt,
    &aHL_actor_move,
    &aHL_actor_draw,
    nullptr,
};

namespace {

// Kept in static storage: the play state always has the title's end to call.
title_end_record g_title_end_record = {&aHL_title_end};

constexpr uint16_t kStartButtons = 0x9000;
constexpr uint32_t kPointerClicks = 0x5;
constexpr uint16_t kTitleGuestName = 0xD01F;
constexpr uint32_t kSaveAreaResetBytes = 0x26000;
// The colour combiner of the texture pieces: colour env + (prim - env) x texel, alpha prim x texel.
constexpr uint32_t kPieceCombineW0 = 0xFC309661u, kPieceCombineW1 = 0x552EFF7Fu;

TitleLogo* logo_of(Actor* actor) { return reinterpret_cast<TitleLogo*>(actor); }
float frame_factor() { return static_cast<float>(graph_context()->frame_factor); }
bool pad_connected() { return padmgr_pad_connected(0) != 0; }

const Skeleton* word_skeleton(int32_t n) {
    return title_logo_models != nullptr ? title_logo_models->words[n] : nullptr;
}
const KeyAnimation* word_animation(int32_t n) {
    return title_logo_models != nullptr ? title_logo_models->word_animations[n] : nullptr;
}

// A press skips the intro to the settled title (only with a controller on port 0).
bool check_skip(TitleLogo* logo, PlayState* play) {
    if (!pad_connected() || !aHL_start_pressed(play)) return false;
    aHL_setupAction(logo, play, kLogoSettle);
    return true;
}

bool wipe_finished(PlayState* play) {
    const TransitionRecord& r = play->transition;
    // A transition without an is_done procedure counts as finished, so it cannot hold the start
    // back.
    return r.procs.is_done == nullptr || r.procs.is_done(const_cast<void*>(static_cast<const void*>(&r.area))) != 0;
}

void words_init(TitleLogo* logo, PlayState*) {
    for (int32_t n = 0; n < 3; n++) {
        SkeletonAnime& anime = logo->words[n];
        // Without an animation the frame counter alone is set to the same range, so words_proc
        // still has an end to wait for.
        if (const KeyAnimation* animation = word_animation(n))
            keyframe_set_animation_full(&anime, anime.skeleton, animation, 1.0f, kTitleLogoLastFrame, 1.0f, 0.5f, 0.0f,
                                        0, nullptr);
        else
            keyframe_frame_set(&anime.frame, 1.0f, kTitleLogoLastFrame, kTitleLogoLastFrame, 1.0f, 0.5f, 0);
    }
    logo->copyright_opacity = 0.0f;
    logo->press_start_colour = title_demo_index();
    pc_keep_blocks_reset_all();
    rtc_now(&game_clock().now);
    common_data.rt.player_no = 0;
    common_data.rt.start_kind = -1;
}

void words_proc(TitleLogo* logo, PlayState* play) {
    // check_skip has already set up the next action when it returns true; going on would run this
    // action's work on top of it.
    if (check_skip(logo, play)) return;
    // Counted anew each frame: the action changes only when all three words report their end in
    // the same frame, so a word that ends early must keep reporting it.
    int32_t ended = 0;
    for (SkeletonAnime& anime : logo->words)
        if (keyframe_play(&anime) == 1) ended++;
    if (ended == 3) aHL_setupAction(logo, play, kLogoBackFade);
}

void back_fade_init(TitleLogo* logo, PlayState*) { logo->back_opacity = 0.0f; }

void back_fade_proc(TitleLogo* logo, PlayState* play) {
    if (check_skip(logo, play)) return;
    // At frame factor 1 the opacity rises by 20 a frame, reaches 220 on the eleventh and, as the
    // test is strictly greater, changes the action on the twelfth.
    const float opacity = logo->back_opacity + 20.0f * frame_factor();
    if (opacity > 220.0f) {
        aHL_setupAction(logo, play, kLogoSettle);
        logo->back_opacity = 220.0f;
    } else {
        logo->back_opacity = opacity;
    }
}

// Also the landing point of a skipped intro, so it sets the final state itself: the words jump to
// their last frame and are played once to take that pose, and both opacities get their end values.
void settle_init(TitleLogo* logo, PlayState*) {
    for (SkeletonAnime& anime : logo->words) {
        anime.frame.current = anime.frame.end;
        keyframe_play(&anime);
    }
    logo->copyright_opacity = 255.0f;
    logo->back_opacity = 220.0f;
    logo->timer = 60.0f;
}

void settle_proc(TitleLogo* logo, PlayState* play) {
    // Without a controller on port 0 the title stays here, however long the timer has been out.
    if (pad_connected() && logo->timer <= 0.0f) aHL_setupAction(logo, play, kLogoPressStart);
}

void press_start_proc(TitleLogo* logo, PlayState* play) {
    const auto angle = static_cast<int16_t>(static_cast<int32_t>(logo->blink_phase));
    // The phase is a 16-bit angle kept as a float. In the positive half, where the opacity is
    // above 127.5, it moves 32768 / 50 = 655 a frame, else 32768 / 22 = 1489, so the prompt stays
    // bright for about 50 frames and dim for about 22.
    const float step = angle > 0 ? static_cast<float>(32768 / 50) : static_cast<float>(32768 / 22);
    logo->blink_phase += step * frame_factor();
    const float opacity =
        angle_sin_f32(static_cast<int16_t>(static_cast<int32_t>(logo->blink_phase))) * 127.5f + 127.5f;
    logo->press_start_opacity = std::clamp(opacity, 0.0f, 255.0f);
    // Request 10 is tested first and wins over a press in the same frame. A press counts only if
    // the start flag is 1 and the wipe is over at that moment; it is not remembered.
    if (play->transition_request == 10) {
        aHL_setupAction(logo, play, kLogoDemoLeft);
    } else if (aHL_start_pressed(play) && mLd_start_flag() == 1 && wipe_finished(play)) {
        aHL_setupAction(logo, play, kLogoStartAccepted);
    }
}

void start_accepted_init(TitleLogo* logo, PlayState*) {
    sound_system_se_start(0x44D);
    // At frame factor 1, 26 frames pass between the press and the scene request. The blink no
    // longer runs, so the opacity is set to full here and stays there.
    logo->timer = 26.0f;
    logo->press_start_opacity = 255.0f;
}

void request_title_end(PlayState* play) {
    play->transition_request = 8;
    play->transition_type = 3;
    common_data.rt.next_transition = 3;
    bgm_start_kind1(0x1168);
}

void start_accepted_proc(TitleLogo* logo, PlayState* play) {
    if (logo->timer > 0.0f) return;
    request_title_end(play);
    // Moving on to an action that does nothing makes the request a single one.
    aHL_setupAction(logo, play, kLogoWaitClose);
}

void empty_step(TitleLogo*, PlayState*) {}

struct LogoAction {
    TitleLogoProc setup;
    TitleLogoProc proc;
};
// Indexed by the action number, so the order of the rows must follow the kLogo constants.
constexpr LogoAction kActions[] = {
    {&words_init, &words_proc},       {&back_fade_init, &back_fade_proc},           {&settle_init, &settle_proc},
    {&empty_step, &press_start_proc}, {&start_accepted_init, &start_accepted_proc}, {&empty_step, &empty_step},
    {&empty_step, &empty_step},
};

void reset_save_area() {
    // The clearing must come first: the header, the player records and the town's present mark are
    // written over the zeroes.
    std::memset(&common_data.save, 0, kSaveAreaResetBytes);
    common_block_header_reset(&common_data.save);
    for (uint8_t* record : common_data.save.players) player_record_init(record);
    common_data.save.town.present = 1;
}

// No house visited: the current house number and the villager part's copy of it.
void no_house_visited() {
    npc_runtime().visited_house_id = 0xFFFF;
    common_data.rt.house_no = 0xFFFF;
}

// ---- Drawing -----------------------------------------------------------------------------------

void put_matrix(PlayState* play, TwoEndArena* list) {
    // The matrix is taken from the opaque list's tail even when the command goes into another
    // list. If none can be had, the command is not written and the former matrix stays in force.
    auto* m = static_cast<Q64Mtx*>(two_end_arena_take_tail(graph_list(play->state.graph, kListOpaque), sizeof(Q64Mtx)));
    if (m == nullptr) return;
    mtxstk_to_fixed(m);
    gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
}

void draw_back(TitleLogo* logo, PlayState* play, TwoEndArena* overlay) {
    mtxstk_push();
    mtxstk_translate(0.0f, 730.0f, 0.0f, kMtxCompose);
    mtxstk_scale(0.135f, 0.135f, 0.135f, kMtxCompose);
    put_matrix(play, overlay);
    // The low byte is the alpha: 220 is 0xDC and gives 0x503C00DC. The opacity must not pass 255,
    // or it would run into the colour.
    gfx_list_append(overlay, kGfxPrimColour, 0x503C0000u | static_cast<uint32_t>(logo->back_opacity), nullptr);
    if (title_logo_models != nullptr) {
        gfx_list_call(overlay, title_logo_models->plate_setup);
        for (const GfxCommand* piece : title_logo_models->plate_pieces) gfx_list_call(overlay, piece);
    }
    mtxstk_pop();
}

// 64 bytes of joint matrices per drawn joint, from the tail of the opaque list.
Q64Mtx* word_matrices(PlayState* play, const Skeleton* skeleton) {
    uint32_t drawn = 0;
    for (int32_t j = 0; j < skeleton->joint_count; j++)
        if (skeleton->joints[j].list != nullptr) drawn++;
    return static_cast<Q64Mtx*>(
        two_end_arena_take_tail(graph_list(play->state.graph, kListOpaque), drawn * sizeof(Q64Mtx)));
}

void draw_words(TitleLogo* logo, PlayState* play, TwoEndArena* overlay) {
    mtxstk_push();
    mtxstk_translate(0.0f, 730.0f, 0.0f, kMtxCompose);
    mtxstk_scale(0.135f, 0.135f, 0.135f, kMtxCompose);
    put_matrix(play, overlay);
    if (title_logo_models != nullptr) gfx_list_call(overlay, title_logo_models->words_setup);
    GraphContext* graph = play->state.graph;
    for (SkeletonAnime& anime : logo->words) {
        if (anime.skeleton == nullptr) continue;
        // Taken before the opaque list is saved below; restoring a copy saved earlier would put
        // the tail back and hand the same bytes out again.
        Q64Mtx* matrices = word_matrices(play, anime.skeleton);
        if (matrices == nullptr) continue;
        // The skeleton draws into the opaque list: pointed into the overlay list meanwhile.
        const TwoEndArena opaque = graph->lists[kListOpaque];
        graph->lists[kListOpaque] = *overlay;
        keyframe_draw_skeleton(play, &anime, matrices, nullptr, nullptr, logo);
        *overlay = graph->lists[kListOpaque];
        graph->lists[kListOpaque] = opaque;
    }
    mtxstk_pop();
}

// A 64 x 16 intensity-alpha texture loaded into tile 0 and drawn at a quarter-pixel rectangle.
void draw_piece(TwoEndArena* list, const uint8_t* texels, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (texels == nullptr) return;
    gfx_list_append(list, 0xFD700000u, gfx_addr32(texels), texels);
    gfx_list_append(list, 0xF5700000u, 0x07000000u, nullptr);
    gfx_list_append(list, 0xE6000000u, 0, nullptr);
    // The texture goes over as one block: 64 x 16 texels of one byte are 1024 bytes or 512
    // two-byte units, hence the last index 511. 256 is 2048 divided by the 8 eight-byte words of a
    // row.
    gfx_list_append(list, 0xF3000000u, 0x07000000u | 511u << 12 | 256u, nullptr);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, 0xF5681000u, 0, nullptr);
    // Tile sizes are given in quarter texels up to the last texel: 63 x 4 = 252 and 15 x 4 = 60.
    gfx_list_append(list, 0xF2000000u, (63u << 2) << 12 | (15u << 2), nullptr);
    GfxCommand* cursor = gfx_list_cursor(list);
    cursor = gfx_texture_rectangle(cursor, left, top, right, bottom, 0, 0, 0, 1024, 1024);
    list->head = reinterpret_cast<uint8_t*>(cursor);
}

void piece_render_state(TwoEndArena* list, uint32_t primitive, uint32_t environment) {
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, 0xE3000A01u, 0, nullptr); // one cycle
    gfx_list_append(list, 0xE3001201u, 0, nullptr); // point sampling
    gfx_list_append(list, kPieceCombineW0, kPieceCombineW1, nullptr);
    gfx_list_append(list, kGfxPrimColour, primitive, nullptr);
    gfx_list_append(list, 0xFB000000u, environment, nullptr);
}

// The parts are not masked, so each must be 0-255; the two callers keep their opacity in that
// range.
uint32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 |
           static_cast<uint32_t>(a);
}

void draw_copyright(TitleLogo* logo, TwoEndArena* overlay) {
    logo->copyright_opacity = std::min(logo->copyright_opacity + 63.0f * frame_factor(), 255.0f);
    piece_render_state(overlay, rgba(40, 40, 45, static_cast<int32_t>(logo->copyright_opacity)),
                       rgba(210, 210, 215, 0));
    const uint8_t* const* textures = title_logo_models != nullptr ? title_logo_models->copyright : nullptr;
    // The three strips join edge to edge, each 256 quarter pixels or 64 pixels wide: n = 1 covers
    // 500 to 756. A null texture draws nothing.
    for (int32_t n = 0; n < 3; n++)
        draw_piece(overlay, textures != nullptr ? textures[n] : nullptr, 244 + 256 * n, 792, 500 + 256 * n, 856);
}

void draw_trademark(PlayState* play, TwoEndArena* overlay) {
    mtxstk_push();
    mtxstk_translate(1530.0f, 690.0f, 0.0f, kMtxCompose);
    mtxstk_scale(0.16208267f, 0.16208267f, 0.16208267f, kMtxCompose);
    put_matrix(play, overlay);
    if (title_logo_models != nullptr) {
        gfx_list_call(overlay, title_logo_models->trademark_setup);
        gfx_list_call(overlay, title_logo_models->trademark_model);
    }
    mtxstk_pop();
}

void draw_press_start(TitleLogo* logo, TwoEndArena* overlay) {
    const uint8_t* c = title_logo_press_start_colours[std::clamp(logo->press_start_colour, 0, 4)];
    piece_render_state(overlay, rgba(c[0], c[1], c[2], static_cast<int32_t>(logo->press_start_opacity)),
                       rgba(c[3], c[4], c[5], 0));
    const uint8_t* const* textures = title_logo_models != nullptr ? title_logo_models->press_start : nullptr;
    // The two halves meet at 640, which is pixel 160, so the prompt runs from pixel 96 to 224.
    draw_piece(overlay, textures != nullptr ? textures[0] : nullptr, 384, 636, 640, 700);
    draw_piece(overlay, textures != nullptr ? textures[1] : nullptr, 640, 636, 896, 700);
}

} // namespace

bool aHL_start_pressed(PlayState* play) {
    if (play->state.pads[0].on.buttons & kStartButtons) return true;
    const hmts::GamePointerState* pointer = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
    return pointer != nullptr && (pointer->pressed & kPointerClicks) != 0;
}

void aHL_setupAction(TitleLogo* logo, PlayState* play, int32_t action) {
    if (pc_verbose) std::printf("[LOGO] aHL_setupAction: %d -> %d\n", logo->action, action);
    // The set-up runs while action still holds the old number. A set-up must not call
    // aHL_setupAction itself, since the two lines after it would put this action back.
    kActions[action].setup(logo, play);
    logo->action_proc = kActions[action].proc;
    logo->action = action;
}

void aHL_actor_ct(Actor* actor, PlayState* play) {
    TitleLogo* logo = logo_of(actor);
    if (pc_verbose) std::printf("[LOGO] aHL_actor_ct: Hollowmere Logo actor created\n");
    ServiceTablePointers& services = service_table_pointers();
    if (services.title_end_service == nullptr) services.title_end_service = &g_title_end_record;
    RotAngles* joints[3] = {logo->word1_joints, logo->word2_joints, logo->word3_joints};
    RotAngles* morphs[3] = {logo->word1_morph, logo->word2_morph, logo->word3_morph};
    // The skeletons must be built before the first action is set up, because words_init reads
    // them.
    for (int32_t n = 0; n < 3; n++)
        keyframe_skeleton_ct(&logo->words[n], word_skeleton(n), nullptr, joints[n], morphs[n]);
    aHL_setupAction(logo, play, kLogoWords);
}

void aHL_actor_dt(Actor* actor, PlayState*) {
    TitleLogo* logo = logo_of(actor);
    service_table_pointers().title_end_service = nullptr;
    if (event_get_demo_play_no() != -1) event_set_demo_play_no(0);
    for (SkeletonAnime& anime : logo->words) keyframe_skeleton_dt(&anime);
    if (common_block_is_valid()) aHL_register_title_guest();
}

void aHL_actor_move(Actor* actor, PlayState* play) {
    TitleLogo* logo = logo_of(actor);
    // Counted down before the action runs, so the action sees this frame's value. The last step
    // may take it a little below 0, hence the <= 0 tests.
    if (logo->timer > 0.0f) logo->timer -= frame_factor();
    logo->action_proc(logo, play);
}

void aHL_actor_draw(Actor* actor, PlayState* play) {
    TitleLogo* logo = logo_of(actor);
    static uint32_t draws = 0;
    if (pc_verbose && draws % 60 == 0)
        std::printf("[LOGO] draw: action=%d pad_connected=%d back_opacity=%d copyright_opacity=%d "
                    "press_start_opacity=%.0f\n",
                    logo->action, pad_connected() ? 1 : 0, static_cast<int32_t>(logo->back_opacity),
                    static_cast<int32_t>(logo->copyright_opacity), static_cast<double>(logo->press_start_opacity));
    draws++;
    GraphContext* graph = play->state.graph;
    TwoEndArena* overlay = graph_list(graph, kListOverlay);
    font_begin_in(overlay);
    // These tests compare action numbers, so they rely on the kLogo constants following the course
    // of the title.
    if (logo->action >= kLogoBackFade) draw_back(logo, play, overlay);
    draw_words(logo, play, overlay);
    if (logo->action >= kLogoSettle) {
        draw_copyright(logo, overlay);
        draw_trademark(play, overlay);
    }
    font_close_list(overlay);
    if (pad_connected() && logo->action >= kLogoPressStart && logo->action <= kLogoWaitClose)
        draw_press_start(logo, overlay);
    mtxstk_pop();
    game_frame_close_debug(&play->state, graph);
    game_frame_close(graph);
}

void aHL_title_end(PlayState* play) {
    // The load has to come before aHL_next_scene, which reads the mark it leaves and the validity
    // of the common block.
    pc_load_home_town();
    common_data.rt.player_no = 0;
    // The pointer leads into the save area itself, so it still holds after a reset by
    // aHL_next_scene, which clears the area in place.
    common_data.rt.player_record = common_data.save.players[0];
    title_demo_clock_restore_mark();
    clock_flags_clear();
    npc_record_clear(npc_work_record());
    play->next_scene = aHL_next_scene();
    // The year is clamped on the real-time clock itself, whatever clock the game follows.
    GameClock& clock = game_clock();
    const int32_t source = clock.source;
    clock.source = 1;
    clock_clamp_rtc_year();
    clock.source = source;
    event_flags_reset();
    common_data.rt.start_kind = -1;
    scene_pending.scene_plus_1 = 0;
    common_data.rt.submenu_block_request = 1;
}

// The order of the tests decides: a damage mark of 1-9 gives 28 with a fresh save area, a stepping
// clock gives 28 with the save kept, a valid common block gives 27, and anything else gives 19
// with a fresh area. A mark of 2 therefore gives 28 even if the block is valid.
int32_t aHL_next_scene(void) {
    const bool valid = common_block_is_valid();
    // The mark the home-town load leaves in the common block: 0 when the town loaded or no save
    // exists, 2 when it is damaged or unreadable.
    const int32_t status = common_data.rt.damage_mark;
    if (status >= 1 && status <= 9) {
        reset_save_area();
        no_house_visited();
        return 28;
    }
    // The game runs its own time while the debug speed-up steps the clock.
    if (game_clock().stepping == 1) {
        no_house_visited();
        return 28;
    }
    if (valid) return 27;
    reset_save_area();
    no_house_visited();
    return 19;
}

void aHL_register_title_guest(void) {
    // With no resident at all the random pick would never end.
    bool any = false;
    for (const uint8_t* record : common_data.save.villagers) any = any || !npc_record_is_empty(record);
    if (!any) return;
    const uint8_t* resident = nullptr;
    // An empty record makes the loop draw again, so the residents may lie anywhere among the 15
    // places. The clamp covers a random value of exactly 1, which would give index 15.
    while (resident == nullptr) {
        const auto index = static_cast<int32_t>(random_float01() * 15.0f);
        const uint8_t* record = common_data.save.villagers[std::clamp(index, 0, 14)];
        if (!npc_record_is_empty(record)) resident = record;
    }
    const uint16_t id = npc_record_id(resident);
    uint16_t clothing;
    std::memcpy(&clothing, resident + kVrClothing, sizeof clothing);
    npc_event_slot_set(kTitleGuestName, id, id, clothing);
}
