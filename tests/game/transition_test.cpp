// Screen transitions: colour fade, model wipe and fan wipe progress per frame at frame factors
// 1 and 2, the kind table, and the control that waits for the sound and chooses the successor.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/game.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace orv::game_test;

class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_core();
        common_block_clear();
        common_data.rt.fade_length = 30;
        common_data.rt.wipe_speed = 28;
        transition_model_carry = transition_fan_carry = colour_fade_carry = 0.0f;
    }
    FakeNeighbours fakes;
};

ColourFade started_fade(int type) {
    ColourFade f{};
    colour_fade_init(&f);
    colour_fade_set_type(&f, type);
    colour_fade_set_colour(&f, 0x102030FFu);
    colour_fade_start(&f);
    return f;
}

// The alpha of a fade of length 30 at a progress.
int expected_alpha(int progress, bool inverted) {
    const int a = std::max(progress, 0) * 255 / 30;
    return inverted ? 255 - a : a;
}

TEST_F(TransitionTest, StoredTypesSelectKinds) {
    const struct {
        uint8_t type;
        int32_t kind;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 1}, {9, 1}, {255, 1}};
    for (const auto& c : cases) EXPECT_EQ(transition_kind_of_type(c.type), c.kind) << int(c.type);
    EXPECT_EQ(transition_kind_table[1], &transition_model_procs);
    EXPECT_EQ(transition_kind_table[0], &transition_fan_procs);
    for (int k : {2, 3, 6}) EXPECT_EQ(transition_kind_table[k], &transition_fade_procs);
}

// Type 1: 10 frames of delay at full alpha, then from -6 to 30 with the alpha inverted; type 6
// holds alpha 0 for 85 steps; type 3 runs 0..30 plainly. Frame by frame at F 1 and 2.
TEST_F(TransitionTest, ColourFadeRunsFrameByFrame) {
    const struct {
        int type;
        double factor;
        int delay_frames;
        int start;
        bool inverted;
    } cases[] = {{1, 1.0, 10, -6, true},  {1, 2.0, 5, -6, true}, {6, 1.0, 0, -85, false},
                 {6, 2.0, 0, -85, false}, {3, 1.0, 0, 0, false}, {3, 2.0, 0, 0, false}};
    for (const auto& c : cases) {
        StateShell shell(c.factor);
        colour_fade_carry = 0.0f;
        ColourFade f = started_fade(c.type);
        EXPECT_EQ(f.colour[3], c.inverted ? 255 : 0);
        for (int i = 0; i < c.delay_frames; i++) {
            colour_fade_update(&f, 1);
            EXPECT_EQ(f.progress, c.start) << c.type;
            EXPECT_EQ(f.colour[3], 255);
        }
        const int step = static_cast<int>(c.factor);
        int progress = c.start, frames = 0;
        while (!colour_fade_is_done(&f)) {
            ASSERT_LT(frames++, 200);
            colour_fade_update(&f, 1);
            progress = std::min(progress + step, 30);
            ASSERT_EQ(f.progress, progress) << "type " << c.type << " F " << c.factor;
            ASSERT_EQ(f.colour[3], expected_alpha(progress, c.inverted));
        }
        EXPECT_EQ(frames, (30 - c.start + step - 1) / step);
        EXPECT_EQ(f.colour[3], c.inverted ? 0 : 255);
        EXPECT_EQ(f.colour[0], 0x10);
    }
}

TEST_F(TransitionTest, FadeOfTypeSevenNeverChangesOrDraws) {
    StateShell shell(1.0);
    ColourFade f = started_fade(7);
    for (int i = 0; i < 100; i++) colour_fade_update(&f, 1);
    EXPECT_EQ(f.progress, 0);
    EXPECT_EQ(f.colour[3], 0);
    EXPECT_EQ(colour_fade_is_done(&f), 0);
    GfxCommand buffer[16]{};
    GfxCommand* cursor = buffer;
    colour_fade_draw(&f, &cursor);
    EXPECT_EQ(cursor, buffer);
}

TEST_F(TransitionTest, ColourFadeDrawsFillOverScreen) {
    StateShell shell(1.0);
    ColourFade f = started_fade(1);
    GfxCommand buffer[16]{};
    GfxCommand* cursor = buffer;
    colour_fade_draw(&f, &cursor);
    ASSERT_EQ(cursor - buffer, 4);
    EXPECT_EQ(buffer[0].w0, 0xDE000000u);
    EXPECT_EQ(buffer[1].w0, 0xFA000000u);
    EXPECT_EQ(buffer[1].w1, 0x102030FFu);
    EXPECT_EQ(buffer[2].w0, 0xF6A00780u);
    EXPECT_EQ(buffer[2].w1, 0u);
    EXPECT_EQ(buffer[3].w0, 0xE7000000u);
}

// Model wipe: step = (d + 16, or d + 14 for variants 1 and 2) x 0.5 x F with d = (1 - p/548) x 12.
TEST_F(TransitionTest, ModelWipeStepsAndEndsExactly) {
    const struct {
        int type;
        double factor;
        int variant;
        bool closing;
        int first;
    } cases[] = {{2, 1.0, 0, true, 14},    {2, 2.0, 0, true, 28},          {1, 1.0, 0, false, 548 - 8},
                 {0x82, 1.0, 1, true, 13}, {0x41, 1.0, 2, false, 548 - 7}, {2, 4.0, 0, true, 56}};
    for (const auto& c : cases) {
        StateShell shell(c.factor);
        transition_model_carry = 0.0f;
        TransitionRecord r{};
        transition_model_procs.init(&r.area);
        transition_model_procs.set_type(&r.area, c.type);
        transition_model_procs.start(&r.area);
        EXPECT_EQ(r.area.model.variant, c.variant);
        EXPECT_EQ(r.area.model.closing, c.closing ? 1 : 0);
        EXPECT_EQ(r.area.model.progress, c.closing ? 0 : 548);
        transition_model_procs.update(&r.area, 1);
        EXPECT_EQ(r.area.model.progress, c.first) << c.type << " F " << c.factor;
        int frames = 0;
        while (!transition_model_procs.is_done(&r.area)) {
            const int before = r.area.model.progress;
            transition_model_procs.update(&r.area, 1);
            ASSERT_TRUE(c.closing ? r.area.model.progress > before : r.area.model.progress < before);
            ASSERT_LT(frames++, 200);
        }
        EXPECT_EQ(r.area.model.progress, c.closing ? 548 : 0);
    }
}

// Fan wipe: position moves by F x 84 / divisor between 333 and 612.
TEST_F(TransitionTest, FanWipeMovesByWipeSpeed) {
    const struct {
        int type;
        double factor;
        int divisor;
        int first;
    } cases[] = {{1, 1.0, 1, 333 + 84}, {1, 2.0, 1, 333 + 168}, {1, 1.0, 2, 333 + 42}, {2, 1.0, 1, 612 - 84}};
    for (const auto& c : cases) {
        StateShell shell(c.factor);
        transition_fan_carry = 0.0f;
        TransitionRecord r{};
        transition_fan_procs.init(&r.area);
        transition_fan_procs.set_colour(&r.area, 0x11223344u);
        transition_fan_procs.set_type(&r.area, c.type);
        transition_fan_procs.start(&r.area);
        transition_fan_procs.update(&r.area, c.divisor);
        EXPECT_EQ(r.area.fan.t, c.first);
        EXPECT_EQ(r.area.fan.red, 0x11);
        EXPECT_EQ(r.area.fan.blue, 0x33);
        for (int i = 0; i < 20; i++) transition_fan_procs.update(&r.area, c.divisor);
        EXPECT_EQ(r.area.fan.t, c.type == 1 ? 612 : 333);
        EXPECT_EQ(transition_fan_procs.is_done(&r.area), 1);
    }
}

// The play state's control over a shell: request, type and the timers.
class TransitionControlTest : public TransitionTest {
protected:
    void SetUp() override {
        TransitionTest::SetUp();
        play_ = std::make_unique<PlayShell>(1.0);
        play()->state.running = 1;
        play()->transition.kind = -1;
        play()->next_scene = 7;
        game_set_frame_divisor(1);
    }
    PlayState* play() { return play_->play(); }
    // Frames until the state ends (or the limit).
    int frames_until_end(int limit) {
        for (int i = 1; i <= limit; i++) {
            play_transition_step(play());
            if (!play()->state.running) return i;
        }
        return -1;
    }
    std::unique_ptr<PlayShell> play_;
};

TEST_F(TransitionControlTest, OpeningRequestEndsTransition) {
    play()->transition_request = 1;
    play()->transition_type = 9;
    play_transition_step(play());
    EXPECT_EQ(play()->transition_state, 3);
    EXPECT_EQ(play()->transition.kind, 1);
    EXPECT_EQ(play()->transition.area.model.closing, 0);
    EXPECT_EQ(common_data.rt.fade_length, 30);
    EXPECT_EQ(play()->ending_timer, 120.0f);
    for (int i = 0; i < 200 && play()->transition_state != 0; i++) play_transition_step(play());
    EXPECT_EQ(play()->transition_state, 0);
    EXPECT_EQ(play()->transition.kind, -1);
    EXPECT_EQ(play()->transition_request, 0);
    EXPECT_EQ(play()->state.running, 1);
}

// A closing fade (started in frame 1 with the request as its type, 30 steps) is done in frame 32;
// then the mute timer waits for quiet object sounds (or 120 frames), the ending timer for idle
// music (or 120 frames, counted from the frame the mute happens).
TEST_F(TransitionControlTest, MuteAndEndingTimersWaitForSound) {
    const struct {
        int quiet, music_idle;
        int frames;
    } cases[] = {{1, 1, 32}, {0, 1, 32 + 119}, {1, 0, 32 + 119}, {0, 0, 32 + 119 + 119}};
    for (const auto& c : cases) {
        SetUp();
        fakes.all_slots_idle = c.quiet;
        fakes.all_players_idle = 0; // busy sequence players hold nothing back
        fakes.music_players_idle = c.music_idle;
        sound_set_mute_flag(0);
        play()->transition_request = 2;
        play()->transition_type = 3;
        EXPECT_EQ(frames_until_end(400), c.frames) << c.quiet << c.music_idle;
        EXPECT_EQ(sound_mute_flag(), 1);
        EXPECT_EQ(play()->state.next_init, play_init);
    }
}

TEST_F(TransitionControlTest, RequestsChooseSuccessor) {
    fakes.all_slots_idle = fakes.music_players_idle = 1;
    const struct {
        uint8_t request;
        GameStateProc next;
        int mute;
    } cases[] = {{5, trademark_init, 1}, {10, trademark_init, 1}, {4, trademark_init, 1},
                 {11, play_init, 2},     {12, play_init, 1},      {9, play_init, 1}};
    for (const auto& c : cases) {
        SetUp();
        fakes.all_slots_idle = fakes.music_players_idle = 1;
        play()->transition_request = c.request;
        play()->transition_type = 2;
        EXPECT_GT(frames_until_end(100), 0) << int(c.request);
        EXPECT_EQ(play()->state.next_init, c.next) << int(c.request);
        EXPECT_EQ(sound_mute_flag(), c.mute) << int(c.request);
        EXPECT_EQ(play()->transition_request, 0);
    }
}

// A running transition draws at the cursor it is given with a full-screen view of its own: a pipe
// sync, the scissor of the whole screen, the viewport of 320 by 240 and an orthographic
// projection, then the wipe's own commands.
TEST_F(TransitionControlTest, RunningTransitionDrawsWithAFullScreenViewOfItsOwn) {
    play()->transition_request = 1;
    play()->transition_type = 0; // fan wipe
    play_transition_step(play());
    ASSERT_EQ(play()->transition_state, 3);
    ASSERT_EQ(play()->transition.kind, 0);
    TwoEndArena* overlay = graph_list(play()->state.graph, kListOverlay);
    GfxCommand* cursor = gfx_list_cursor(overlay);
    const GfxCommand* first = cursor;
    play_transition_draw(play(), &cursor);
    const GfxCommand* end = cursor;
    ASSERT_GE(end - first, 5);
    EXPECT_EQ(first[0].w0, 0xE7000000u);
    EXPECT_EQ(first[1].w0, 0xED000000u); // (0, 0)-(640, 480) in quarter pixels
    EXPECT_EQ(first[1].w1, (2560u << 12) | 1920u);
    EXPECT_EQ(first[2].w0, 0xDC080008u);
    const auto* viewport = reinterpret_cast<const int16_t*>(first[2].ptr);
    ASSERT_NE(viewport, nullptr);
    const int16_t expected_viewport[8] = {1280, 960, 511, 0, 1280, 960, 511, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(viewport[i], expected_viewport[i]) << i;
    EXPECT_EQ(first[3].w0, 0xDA380007u); // orthographic: no normalisation before it
    EXPECT_EQ(first[4].w0, 0xE7000000u); // the fan wipe's own first command

    // Without a running transition nothing is written.
    play()->transition_state = 0;
    GfxCommand* before = cursor;
    play_transition_draw(play(), &cursor);
    EXPECT_EQ(cursor, before);
}

int g_exit_calls = 0;
title_end_record g_count_exit{[](PlayState*) { g_exit_calls++; }};

TEST_F(TransitionControlTest, SceneExitRequestWithAndWithoutProcedure) {
    fakes.all_slots_idle = 1;
    fakes.music_players_idle = 0;
    // Without a title-end procedure the request is dropped, then the last row's action follows once the
    // ending timer has run out.
    play()->transition_request = 8;
    play()->transition_type = 2;
    int frames = 0;
    while (play()->transition_request != 0 && frames < 400) {
        play_transition_step(play());
        frames++;
    }
    EXPECT_EQ(frames, 32 + 119);
    EXPECT_EQ(play()->state.running, 1);
    EXPECT_EQ(frames_until_end(200), 1);
    EXPECT_EQ(common_data.save.header.scene, 7u);

    SetUp();
    g_exit_calls = 0;
    fakes.music_players_idle = 1;
    service_table_pointers().title_end_service = &g_count_exit;
    play()->transition_request = 8;
    play()->transition_type = 2;
    EXPECT_EQ(frames_until_end(100), 32);
    EXPECT_EQ(g_exit_calls, 1);
    service_table_pointers().title_end_service = nullptr;
}

TEST_F(TransitionTest, TheDataFileGivesTheWipeModelsByVariant) {
    orv::game_test::GameDataFile game_data("orvelan-game-data 1\n"
                                           "record wipes GfxCommand 6\n"
                                           "  0xE0000000 0x71 -  0xDF000000 0 -\n"
                                           "  0xE0000000 0x72 -  0xDF000000 0 -\n"
                                           "  0xE0000000 0x73 -  0xDF000000 0 -\n"
                                           "end\n"
                                           "table transition_wipe_models\n  @wipes[0] @wipes[2] @wipes[4]\nend\n");
    ASSERT_TRUE(game_data.applied());
    // Types 2, 0x82 and 0x41 are variants 0, 1 and 2.
    const struct {
        int type;
        uint32_t tag;
    } cases[] = {{2, 0x71}, {0x82, 0x72}, {0x41, 0x73}};
    for (const auto& c : cases) {
        StateShell shell(1.0);
        TransitionRecord r{};
        transition_model_procs.init(&r.area);
        transition_model_procs.set_type(&r.area, c.type);
        transition_model_procs.start(&r.area);
        std::vector<GfxCommand> cmds(256);
        GfxCommand* cursor = cmds.data();
        transition_model_procs.draw(&r.area, &cursor);
        std::vector<uint32_t> tags;
        for (GfxCommand* k = cmds.data(); k != cursor; k++)
            if (k->w0 == kGfxCallList) tags.push_back(reinterpret_cast<const GfxCommand*>(k->ptr)->w1);
        EXPECT_EQ(tags, std::vector<uint32_t>{c.tag}) << c.type;
    }
}

} // namespace
