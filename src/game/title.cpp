// The initial, title and pre-reset states and the empty memory-pak routines.
#include "game/title.h"
#include "game/m_lib.h"
#include "game/m_field_near.h"

#include "game/boot.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_rumble.h"
#include "game/m_bgm.h"
#include "game/m_island.h"
#include "game/m_save_check.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/m_house.h"
#include "game/m_notice.h"
#include "game/mail_letter.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_audio.h"
#include "game/svc_disc.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "console/os/retrace.h"
#include "console/os/system_calls.h"
#include "console/vi/vi.h"
#include "port/input/game_pointer.h"
#include "static/gamemath/matrix.h"

#include <cstring>

// Runs the states that come before play and around a reset. The initial state waits for the sound
// start-up and ends into the title state, which shows the logo, fades out and goes to play with a
// demo town; the pre-reset state counts down and returns to the initial state. Each init function
// installs its main and cleanup on the GameState, and main then advances the state one frame per
// call. trademark_init picks the demo through title_demo_next, and trademark_goto_play later loads
// the town, clock and villagers of that same title_demo_counter.
uint8_t initial_sound_stage, initial_pad_seen, initial_frame_count;
uint8_t title_first_visit = 1;

namespace {

// Levels are 256 times the drawn value, so 65,280 / 256 gives 255, the largest value a byte holds.
constexpr float kLevelFull = 65280.0f;
// 8.5 drawn units per frame factor of 1: 30 such steps (30 * 2,176 = 65,280) take a level from 0
// to full.
constexpr float kLevelStep = 2176.0f;

void close_frame(GameState* state) {
    game_frame_close_debug(state, state->graph);
    game_frame_close(state->graph);
}

// A skip is accepted only while the logo is held at full level, and not at all while startup_byte
// is 0. It leaves step alone: title_step sees the flag and raises the overlay as in a normal
// fade-out.
void title_skip_check(TitleState* t) {
    if (t->skip || t->step != kTitleLogoHeld || common_data.rt.startup_byte == 0) return;
    const uint32_t pointer = hmts::GamePointer::instance().game_state()->pressed;
    if ((t->state.pads[0].on.buttons & kPadStart) || (pointer & 0x05) != 0) t->skip = 1;
}

void title_step(TitleState* t) {
    if (t->step == kTitleStart) {
        const int32_t index = title_demo_index();
        bgm_start_kind3(title_demo_music[index % kTitleDemoCount], 360);
        t->overlay_level = 0.0f;
        t->step = kTitleWaiting;
    }
    // The first frame passes here too, so the wait of 16 already loses one frame factor on the
    // frame that starts the music.
    if (t->step == kTitleStart || t->step == kTitleWaiting) {
        t->start_wait -= math_frame_factor();
        if (t->start_wait <= 0.0f) t->step = kTitleLogoRising;
    }
    // Either condition adds the step once per frame, so a hold timer that runs out during a
    // skipped fade does not double its speed. The level is cut back to full before the step
    // becomes done, so the drawn value stays within 255.
    if (t->step == kTitleFadingOut || t->skip) {
        t->overlay_level += kLevelStep * math_frame_factor();
        t->fading_out = 1;
        if (t->overlay_level >= kLevelFull) {
            t->overlay_level = kLevelFull;
            t->step = kTitleDone;
        }
    }
}

// Moves the logo through its rise and hold. It runs from title_draw, after title_step, so a frame
// that sets kTitleLogoRising there already gets its first rise here: 2,176 / 256 draws the logo at
// 8.
void title_logo_step(TitleState* t) {
    if (t->step == kTitleLogoRising) {
        t->logo_level += kLevelStep * math_frame_factor();
        if (t->logo_level >= kLevelFull) {
            t->logo_level = kLevelFull;
            t->step = kTitleLogoHeld;
        }
    } else if (t->step == kTitleLogoHeld) {
        t->hold_timer -= math_frame_factor();
        if (t->hold_timer <= 0.0f) t->step = kTitleFadingOut;
    }
}

void title_draw(TitleState* t) {
    GraphContext* graph = t->state.graph;
    gfx_list_append(graph_list(graph, kListOpaque), gfx_segment(0, nullptr, 0, GfxShows::data));
    gfx_frame_setup(graph, 0, 0, 0);
    title_logo_step(t);
    // On the first visit the step is done from the start and the overlay level full; returning
    // here leaves out both logo and overlay while the frame is still set up and closed.
    if (title_first_visit) return;
    // The logo stays drawn under the growing overlay, and is left out on the frame that reaches
    // done, when the overlay is at 255.
    if (t->step >= kTitleLogoRising && t->step != kTitleDone)
        bootscreen_logo_draw(graph_list(graph, kListOpaque), static_cast<int32_t>(t->logo_level / 256.0f));
    TwoEndArena* list = graph_list(graph, kListTranslucent);
    GfxCommand* cursor = gfx_list_cursor(list);
    gfx_set_fade_colour_at(&cursor, static_cast<uint32_t>(t->overlay_level / 256.0f) & 0xFF);
    // The commands were written through a copy of the list's position; without storing it back,
    // the next append would overwrite them.
    list->head = reinterpret_cast<uint8_t*>(cursor);
}

} // namespace

// Initial state.

void initial_state_init(GameState* state) {
    // The screen goes black before the restart: the video interface takes the setting up at a
    // retrace after the flush, hence the wait. A request of 4 restarts the boot, any other above 2
    // asks for a system reset.
    if (zazivuve_flag && reset_watch_request() > 2) {
        vi_set_black(1);
        vi_flush();
        vi_wait_for_retrace();
        if (reset_watch_request() == 4)
            boot_restart();
        else
            os_request_reset(1);
    }
    if ((boot_flags() & 0x200) != 0 || !disc_services().dvd_disc_ready()) os_request_reset(1);
    initial_sound_stage = 0;
    state->main = initial_state_main;
    state->cleanup = initial_state_cleanup;
    initial_pad_seen = 1;
    initial_frame_count = 0;
    random_seed_from_clock();
    engine_services().reset_watch_init();
}

// The stage tests follow one another without else, so one call can go from stage 0 to the next
// state if the sound start-up reports done at once. Until it does, the state stays at stage 1 and
// asks again each frame.
void initial_state_main(GameState* state) {
    if (initial_sound_stage == 0) {
        initial_sound_stage = 1;
        Vx_Stop();
    }
    if (initial_sound_stage == 1 && Vx_StartupDone() == 1) initial_sound_stage = 2;
    if (initial_sound_stage == 2) {
        Vx_StartStep();
        if (padmgr_pad_connected(0)) initial_pad_seen = 1;
        if (initial_pad_seen || initial_frame_count > 3) game_end_state(state, trademark_init, kTitleStateSize);
    }
    initial_frame_count++;
}

// Hands the pad flag on in startup_byte, which title_skip_check reads before it accepts a skip.
void initial_state_cleanup(GameState*) { common_data.rt.startup_byte = initial_pad_seen; }

// Title state.

void trademark_init(GameState* state) {
    auto* t = reinterpret_cast<TitleState*>(state);
    os_trace_report("[PC] trademark_init: enter\n");
    common_block_clear();
    field_set_place_state(0);
    state->main = trademark_main;
    state->cleanup = trademark_cleanup;
    view_ct(&t->view, state->graph);
    mtxstk_init(state);
    t->overlay_level = kLevelFull;
    t->hold_timer = 60.0f;
    t->logo_level = 0.0f;
    t->start_wait = 16.0f;
    t->word_13d0 = 0x13D0;
    t->spare_a = t->spare_b = 0;
    // Starting at done makes the first trademark_main call go straight to play; later visits begin
    // with the music and the wait.
    t->step = title_first_visit ? kTitleDone : kTitleStart;
    t->skip = 0;
    t->fading_out = 0;
    game_set_frame_divisor(1);
    engine_services().QW_SetFullFrame(1);
    text_archives_init();
    common_data.rt.house_no = 0;
    common_data.rt.start_kind = -1;
    npc_work_record_clear();
    npc_departed_record_clear();
    npc_event_slots_clear();
    npc_special_slots_clear();
    quest_reset_current();
    // The board's session words (its position, run time and updated flag) start a new session.
    board_runtime_reset();
    pc_save_transfer_reset();
    island_backup_clear();
    bgm_reset();
    rumble_clear();
    save_error_clear();
    // Advances the demo counter once per visit, before title_step picks the music by it and
    // trademark_goto_play the town.
    const int32_t demo = title_demo_next();
    event_set_demo_play_no(demo);
    OSReport("[PC] title demo %d\n", static_cast<int>(demo));
}

void trademark_main(GameState* state) {
    auto* t = reinterpret_cast<TitleState*>(state);
    random_float01();
    title_skip_check(t);
    title_step(t);
    title_draw(t);
    close_frame(state);
    if (t->step == kTitleDone) {
        // Step returns to start before play is requested, so a further call of this main would not
        // find done and set up the town again.
        t->step = kTitleStart;
        trademark_goto_play(t);
        title_first_visit = 0;
    }
}

// Prepares the save area for the demo town and requests the play state. An invalid common block is
// first rebuilt from zero with four fresh player records; a valid one is kept and only partly
// overwritten by the demo's data.
void trademark_goto_play(TitleState* t) {
    pak_reset(0);
    common_data.rt.player_no = 0;
    common_data.rt.player_record = player_record(0);
    if (!common_block_is_valid()) {
        std::memset(&common_data.save, 0, sizeof(SaveArea));
        common_block_header_reset(&common_data.save);
        for (int32_t n = 0; n < 4; n++) player_record_init(player_record(n));
        common_data.save.town.present = 1;
    }
    event_flags_reset();
    const int32_t demo = title_demo_counter;
    const TitleDemoData* data = demo >= 1 && demo <= kTitleDemoCount ? title_demo_data[demo - 1] : nullptr;
    if (demo >= 1) {
        // The demo's record covers the header up to the scene word.
        if (data != nullptr && data->town != nullptr) {
            // Reads the bytes before the scene word from the town record, whose length
            // title_demo_data_tables checks. The scene itself is set below, for every path.
            std::memcpy(&common_data.save.header, data->town, offsetof(CommonHeader, scene));
            common_data.save.header.save_word += 1;
        }
        title_demo_set_clock(demo);
        // The demo's player: a random sex, clothing and face.
        player_randomise_current();
        npc_clear_slots(0, 15);
        npc_records_from_list(data != nullptr ? data->villagers : nullptr);
        npc_home_positions();
        common_data.rt.next_transition = 3;
    }
    common_data.save.header.scene = 33;
    clock_update();
    game_goto_play(&t->state);
}

void trademark_cleanup(GameState*) {
    // The houses' mailboxes of the demo town start empty.
    for (int32_t house = 0; house < 4; house++) mail_clear_all(house_mailbox(house), kHouseMailboxLetters);
    engine_services().QW_SetFullFrame(0);
    // Leaving the title arms the graph's reset check; pre_reset_cleanup disarms it again.
    graph_reset_check_armed = 1;
}

// Pre-reset state.

void pre_reset_init(GameState* state) {
    auto* p = reinterpret_cast<PreResetState*>(state);
    p->countdown = 30.0f;
    state->main = pre_reset_main;
    state->cleanup = pre_reset_cleanup;
    game_set_frame_divisor(1);
}

void pre_reset_main(GameState* state) {
    auto* p = reinterpret_cast<PreResetState*>(state);
    state->own_reset = 1;
    // The countdown runs 30 units of frame factor, and a reset phase of 2 ends it early. The
    // closing branch clears the phase and time before the initial state starts, and still draws
    // this last frame.
    if (graph_reset_phase != 2 && p->countdown > 0.0f) {
        p->countdown -= math_frame_factor();
    } else {
        state->own_reset = 0;
        graph_reset_phase = 0;
        graph_reset_time = 0;
        game_end_state(state, initial_state_init, kInitialStateSize);
    }
    GraphContext* graph = state->graph;
    gfx_frame_setup(graph, 0, 0, 0);
    // x goes from 0 to about 1 as the countdown runs out, and drives both the colour's low byte
    // (250 down to 10) and the line's height (127 up to 112). At a countdown of 15, x is 0.5,
    // giving 130 and 119.
    const float x = 1.0f - p->countdown / 30.0f;
    TwoEndArena* list = graph_list(graph, kListOpaque);
    GfxCommand* cursor = gfx_list_cursor(list);
    const auto put = [&cursor](uint32_t w0, uint32_t w1) { *cursor++ = gfx_command(w0, w1, nullptr); };
    put(kGfxPipeSync, 0);
    put(0xEF000C30u, 0x00504244u);
    put(0xFCFFFFFFu, 0xFFFDF6FBu);
    put(0xFA000000u, 0xFFFFFF00u | (static_cast<uint32_t>(static_cast<int32_t>(250.0f - 240.0f * x)) & 0xFF));
    const auto y = static_cast<int32_t>(127.0f - 15.0f * x);
    cursor = gfx_fill_rect_inclusive(cursor, 0, y, 320, y + 1);
    put(kGfxPipeSync, 0);
    list->head = reinterpret_cast<uint8_t*>(cursor);
    close_frame(state);
}

void pre_reset_cleanup(GameState*) { graph_reset_check_armed = 0; }

// Memory pak: always empty.
int32_t pak_reset(int32_t) { return 0; }
void* pak_check(void*) { return nullptr; }
int32_t pak_status(void) { return 0; }
const void* pak_record(void) {
    // Static, so the returned pointer stays valid after the call; all callers share the same 32
    // zero bytes.
    static const uint8_t record[32] = {};
    return record;
}
