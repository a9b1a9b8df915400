// The pad manager's game words and pressed/released bookkeeping, the pad-0 helpers' demo lock,
// the stick record, and the rumble envelopes with their refusals and the strongest choice.
#include "support/game/game_harness.h"

#include "game/m_field_info.h"
#include "game/m_rumble.h"
#include "game/padmgr.h"
#include "port/ui/game_flags.h"
#include "game/play.h"
#include "game/svc_port.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

class Pads : public ::testing::Test {
public:
    void SetUp() override {
        padmgr_init();
        rumble_clear();
        common_block_clear();
        host_menu_open = 0;
        host_release_hold = 0;
        game_current_state = nullptr;
    }
    void TearDown() override {
        host_menu_open = 0;
        host_release_hold = 0;
        game_current_state = nullptr;
    }
    FakeNeighbours fakes;
    GamePad pads[4] = {};
};

TEST_F(Pads, CreationStartsTheResetWatchAndTheOlderPadLayer) {
    fakes.log.clear();
    padmgr_Create(nullptr, 0, 0, nullptr);
    const std::vector<std::string> expected = {"reset_watch_start", "reset_watch_set_mode(4)", "pad_compat_init",
                                               "pad_compat_set_port_count(4)"};
    std::vector<std::string> seen;
    for (const std::string& call : fakes.log.all())
        if (call.rfind("reset_watch", 0) == 0 || call.rfind("pad_compat", 0) == 0) seen.push_back(call);
    EXPECT_EQ(seen, expected);
}

TEST_F(Pads, ConsoleButtonsAndTheSecondStick) {
    const struct {
        uint16_t console;
        int8_t cx, cy;
        uint16_t game;
    } rows[] = {
        {0x0100, 0, 0, 0x8000}, {0x0200, 0, 0, 0x4000}, {0x0010, 0, 0, 0x2000}, {0x1000, 0, 0, 0x1000},
        {0x0008, 0, 0, 0x0800}, {0x0004, 0, 0, 0x0400}, {0x0001, 0, 0, 0x0200}, {0x0002, 0, 0, 0x0100},
        {0x0800, 0, 0, 0x0080}, {0x0400, 0, 0, 0x0040}, {0x0040, 0, 0, 0x0020}, {0x0020, 0, 0, 0x0010},
        {0, 28, 28, 0},         {0, 29, 0, 0x0001},     {0, -29, 0, 0x0002},    {0, 0, 29, 0x0008},
        {0, 0, -29, 0x0004},    {0, -28, -28, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(padmgr_game_buttons(row.console, row.cx, row.cy), row.game) << std::hex << row.console;
}

TEST_F(Pads, PressesBetweenReadsAreKeptInPadMode1) {
    fakes.set_pad(0, 0x0100, 10, -20);
    padmgr_poll();
    fakes.set_pad(0, 0x0000, 10, -20);
    padmgr_poll();
    padmgr_convert_to_game(pads, 1);
    EXPECT_EQ(pads[0].now.buttons, 0);
    EXPECT_EQ(pads[0].on.buttons, 0x8000);
    EXPECT_EQ(pads[0].off.buttons, 0x8000);
    EXPECT_EQ(pads[0].on.stick_x, 10);
    EXPECT_EQ(pads[0].off.stick_y, -16); // -20 x 60 / 72
    padmgr_poll();
    padmgr_convert_to_game(pads, 1);
    EXPECT_EQ(pads[0].on.buttons, 0); // taken by the last read
    // Pads 1 to 3 give no input.
    fakes.set_pad(1, 0x0100);
    padmgr_poll();
    padmgr_convert_to_game(pads, 1);
    EXPECT_EQ(pads[1].now.buttons, 0);
    EXPECT_EQ(padmgr_pad_connected(0), 1);
    EXPECT_EQ(padmgr_pad_connected(1), 0);
    // The repeat mask counts a held button as pressed again.
    fakes.set_pad(0, 0x0200);
    padmgr_poll();
    padmgr_convert_to_game(pads, 1);
    fakes.repeat_mask[0] = 0x4000;
    padmgr_poll();
    padmgr_convert_to_game(pads, 1);
    EXPECT_EQ(pads[0].on.buttons, 0x4000);
}

TEST_F(Pads, Mode0ComparesWithTheGameSPreviousRead) {
    fakes.set_pad(0, 0x0100);
    padmgr_poll();
    padmgr_convert_to_game(pads, 0);
    EXPECT_EQ(pads[0].on.buttons, 0x8000);
    padmgr_poll();
    padmgr_convert_to_game(pads, 0);
    EXPECT_EQ(pads[0].on.buttons, 0);
    fakes.set_pad(0, 0);
    padmgr_poll();
    padmgr_convert_to_game(pads, 0);
    EXPECT_EQ(pads[0].off.buttons, 0x8000);
}

TEST_F(Pads, HostMenuAndReleaseHoldSilenceThePads) {
    fakes.set_pad(0, 0x0100, 40, 0);
    // The interface host writes its own names of the two flags.
    gameplay_paused = 1;
    padmgr_poll();
    padmgr_convert_to_game(pads, 0);
    EXPECT_EQ(pads[0].now.buttons, 0);
    EXPECT_EQ(pads[0].now.stick_x, 0);
    gameplay_paused = 0;
    pad_release_pending = 1;
    padmgr_poll();
    padmgr_convert_to_game(pads, 0);
    EXPECT_EQ(pads[0].now.buttons, 0);
    EXPECT_EQ(host_release_hold, 1);
    fakes.set_pad(0, 0);
    padmgr_poll();
    EXPECT_EQ(pad_release_pending, 0);
    fakes.set_pad(0, 0x0100);
    padmgr_poll();
    padmgr_convert_to_game(pads, 0);
    EXPECT_EQ(pads[0].now.buttons, 0x8000);
}

TEST_F(Pads, HelpersAreLockedWhileADemoPlays) {
    StateShell shell;
    game_current_state = shell.state();
    GamePad& p = shell.state()->pads[0];
    p.now = {0x8010, 50, -30, 0, 0};
    p.on = {0x0010, 0, 0, 0, 0};
    EXPECT_EQ(pad_held_buttons(), 0x8010);
    EXPECT_EQ(pad_is_held(0x8010), 1);
    EXPECT_EQ(pad_is_pressed(0x0010), 1);
    EXPECT_EQ(pad_is_pressed(0x8000), 0);
    EXPECT_EQ(pad_stick_x(), 50);
    EXPECT_EQ(pad_stick_y(), -30);
    fakes.demo_play_no = 1;
    EXPECT_EQ(pad_held_buttons(), 0);
    EXPECT_EQ(pad_pressed_buttons(), 0);
    EXPECT_EQ(pad_is_held(0), 0);
    EXPECT_EQ(pad_stick_x(), 0);
    EXPECT_EQ(pad_stick_y(), 0);
    fakes.demo_play_no = -9;
    EXPECT_EQ(pad_stick_x(), 50);
}

TEST_F(Pads, StickRecord) {
    PlayStick s{};
    s.angle = 1234;
    pad_stick_process(&s, 7, 7); // on the dead-zone radius
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.strength, 0.0f);
    EXPECT_EQ(s.x2, 0.0f);
    EXPECT_EQ(s.angle, 1234);
    pad_stick_process(&s, 8, 7);
    EXPECT_EQ(s.x, 0.0f); // each axis lies inside the ramp's dead zone
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_NEAR(s.strength, std::sqrt(113.0f) / 61.0f, 1e-6f);
    EXPECT_GT(s.strength2, 0.0f);
    EXPECT_NEAR(s.strength2, (std::sqrt(113.0f) - 9.899495f) * 0.019569278f, 1e-6f);
    EXPECT_EQ(s.last_angle, 1234);
    pad_stick_process(&s, 80, 0);
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    EXPECT_FLOAT_EQ(s.strength, 1.0f);
    EXPECT_FLOAT_EQ(s.x2, 1.0f);
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(s.angle, 0);
    EXPECT_NEAR(s.last_strength, std::sqrt(113.0f) / 61.0f, 1e-6f);
}

TEST_F(Pads, RumbleRefusalsAndDistance) {
    rumble_request_one_kind(100, 1, 0, 0, 0, 100.0f); // all frame counts 0
    EXPECT_EQ(rumble.count, 0);
    rumble_request_one_kind(100, 1, 0, 5, 0, 640.0f);
    EXPECT_EQ(rumble.count, 0);
    for (int i = 0; i < 5; i++) rumble_request_one_kind(50 + i, 1, 0, 5, 0, 639.0f);
    EXPECT_EQ(rumble.count, 4);
    EXPECT_FLOAT_EQ(rumble.envelopes[3].strength, 0.53f);
    rumble_clear();
    rumble_request_one_kind(100, 1, 0, 5, 0, 140.0f);
    EXPECT_FLOAT_EQ(rumble.envelopes[0].distance_factor, 0.01f);
    EXPECT_EQ(rumble.envelopes[0].phase, 1); // no attack: starts in the hold
    rumble_request_one_kind(100, 1, 0, 0, 5, 20.0f);
    EXPECT_FLOAT_EQ(rumble.envelopes[1].distance_factor, 1.0f);
    EXPECT_EQ(rumble.envelopes[1].phase, 2);
    EXPECT_FLOAT_EQ(rumble.envelopes[1].phases[1].reciprocal, -1.0f);
}

TEST_F(Pads, PatternOutputsAndPhases) {
    // Full strength: every step 1 runs the motor; pattern 6 is 1 1 1 1 1 2 2 2.
    rumble_request_one_kind(100, 6, 0, 8, 0, 0.0f);
    std::vector<int32_t> outputs;
    for (int i = 0; i < 8; i++) {
        rumble_envelope_step(&rumble.envelopes[0]);
        outputs.push_back(rumble.envelopes[0].output);
    }
    EXPECT_EQ(outputs, (std::vector<int32_t>{1, 1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(rumble.envelopes[0].phase, 3); // the empty release is passed over
    // Half strength on pattern 1: the accumulator reaches 1 every second frame.
    rumble_clear();
    rumble_request_one_kind(50, 1, 0, 4, 0, 0.0f);
    outputs.clear();
    for (int i = 0; i < 4; i++) {
        rumble_envelope_step(&rumble.envelopes[0]);
        outputs.push_back(rumble.envelopes[0].output);
    }
    EXPECT_EQ(outputs, (std::vector<int32_t>{0, 1, 0, 1}));
    // Attack ramps the power by count / frames; release by (frames - count) / frames.
    rumble_clear();
    rumble_request(100, 1, 1, 1, 4, 0, 4, 0.0f);
    rumble_envelope_step(&rumble.envelopes[0]);
    EXPECT_FLOAT_EQ(rumble.envelopes[0].power, 0.25f);
    EXPECT_EQ(rumble_pattern_length(8), 66); // 10 + 8 x 6 + 8 steps as listed
    EXPECT_EQ(rumble_pattern_length(10), 36);
    EXPECT_EQ(rumble_pattern_step(10, 35), 1);
    EXPECT_EQ(rumble_pattern_step(8, 65), 2);
}

TEST_F(Pads, TheStrongestEnvelopeDrivesTheMotor) {
    rumble_request_one_kind(30, 1, 0, 10, 0, 0.0f);
    rumble_request_one_kind(100, 6, 0, 2, 0, 0.0f);
    rumble_request_one_kind(100, 0, 0, 10, 0, 100.0f);
    rumble_frame_hook(nullptr);
    EXPECT_EQ(rumble.chosen, &rumble.envelopes[1]);
    EXPECT_EQ(padmgr.motor[0], 1);
    rumble_frame_hook(nullptr); // the second finishes and is removed
    EXPECT_EQ(rumble.count, 2);
    EXPECT_EQ(rumble.chosen, &rumble.envelopes[0]);
    EXPECT_FLOAT_EQ(rumble.envelopes[1].distance_factor, 1.0f / 60.0f);
    // The rumble option stops the motor updates and turns the command word on.
    common_data.save.options[2] = 1;
    padmgr.motor[0] = 7;
    rumble_frame_hook(nullptr);
    EXPECT_EQ(rumble.stop_bits, kRumbleStopOption);
    EXPECT_EQ(padmgr.rumble_command, 4u);
    EXPECT_EQ(padmgr.motor[0], 7);
    common_data.save.options[2] = 0;
    rumble_frame_hook(nullptr);
    EXPECT_EQ(padmgr.rumble_command, 0u);
    rumble_pause_all();
    EXPECT_EQ(rumble.stop_bits, kRumbleStopReset);
    rumble_hook_install();
    EXPECT_NE(padmgr.callbacks[0].proc, nullptr);
    rumble_hook_remove();
    EXPECT_EQ(padmgr.callbacks[0].proc, nullptr);
}

TEST_F(Pads, ARecordedTitleDemoOutdoorsStopsTheRumbleAtEachPoll) {
    // The rumble step runs from the pad manager's poll once a state has hooked it in.
    rumble_hook_install();
    field_info* const saved_field = field_current;
    field_info outdoor{}, shop{};
    shop.id = 0x3001;
    struct Case {
        const char* what;
        field_info* field;
        int32_t demo;
        bool stopped;
    };
    const Case cases[] = {
        {"demo in the town", &outdoor, 1, true},          {"demo indoors", &shop, 1, false},
        {"demo without a field", nullptr, 1, false},      {"play in the town", &outdoor, 0, false},
        {"the start-up demo value", &outdoor, -9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rumble_clear();
        padmgr.rumble_command = 0;
        padmgr.motor[0] = 7;
        field_current = c.field;
        fakes.demo_play_no = c.demo;
        rumble_request_one_kind(100, 1, 0, 10, 0, 0.0f);
        padmgr_poll();
        EXPECT_EQ((rumble.stop_bits & kRumbleStopDemo) != 0, c.stopped);
        EXPECT_EQ(padmgr.rumble_command, c.stopped ? 4u : 0u);
        EXPECT_EQ(padmgr.motor[0], c.stopped ? 7 : 1); // a stopped rumble leaves the motor alone
    }
    // The demo ends: the next poll clears the reason and the motor follows the envelope again.
    field_current = &outdoor;
    fakes.demo_play_no = 1;
    padmgr_poll();
    fakes.demo_play_no = 0;
    padmgr_poll();
    EXPECT_EQ(rumble.stop_bits, 0u);
    EXPECT_EQ(padmgr.rumble_command, 0u);
    field_current = saved_field;
    rumble_hook_remove();
}

} // namespace

namespace {

// A running play state whose player stands at the origin under a top-down view: world x maps to
// screen x (1.6 pixels per unit) and world z to screen y (1.2 pixels per unit) about the centre.
class Touch : public Pads {
public:
    void SetUp() override {
        Pads::SetUp();
        reset_game_core();
        std::memset(&play_, 0, sizeof play_);
        play_.state.graph = graph_context();
        play_.frame_counter = 1;
        play_.view_projection[0].m[0][0] = 0.01f;
        play_.view_projection[0].m[2][1] = -0.01f;
        play_.view_projection[0].m[3][3] = 1.0f;
        player_ = {};
        play_.actors.lists[kPartPlayer].head = &player_;
        game_current_state = &play_.state;
        play_running = &play_;
        fakes.pointer.recent = 1;
        fakes.pointer.x = 160.0f;
        fakes.pointer.y = 120.0f;
        pad_touch = {0, 0, 0, 0, 0, -1.0f};
    }
    void TearDown() override {
        play_running = nullptr;
        Pads::TearDown();
    }
    void pointer(float x, float y, uint32_t held, uint32_t pressed) {
        fakes.pointer.x = x;
        fakes.pointer.y = y;
        fakes.pointer.held = held;
        fakes.pointer.pressed = pressed;
    }
    alignas(16) PlayState play_;
    Actor player_{};
};

TEST_F(Touch, ActiveOnlyWhileThePlayStateCanTakeIt) {
    EXPECT_EQ(pad_touch_active(), 1);
    const struct {
        const char* what;
        void (*spoil)(Touch&);
    } rows[] = {
        {"pointer not used lately", [](Touch& t) { t.fakes.pointer.recent = 0; }},
        {"no world step yet", [](Touch& t) { t.play_.frame_counter = 0; }},
        {"paused", [](Touch& t) { t.play_.pause.paused = 1; }},
        {"scene change asked", [](Touch& t) { t.play_.scene_change_request[1] = 1; }},
        {"menu open", [](Touch& t) { t.play_.submenu.process_state = 1; }},
        {"message window open", [](Touch& t) { t.fakes.message_closed = 0; }},
        {"title demo", [](Touch& t) { t.fakes.demo_play_no = 2; }},
        {"another state runs", [](Touch& t) { game_current_state = nullptr; }},
    };
    for (const auto& row : rows) {
        SetUp();
        row.spoil(*this);
        EXPECT_EQ(pad_touch_active(), 0) << row.what;
    }
}

TEST_F(Touch, TapHoldAndLongHoldBecomeButtons) {
    pointer(160, 120, 4, 4);
    pad_touch_update(&play_);
    EXPECT_EQ(pad_pressed_buttons(), kPadA);
    EXPECT_EQ(pad_held_buttons(), kPadA);
    EXPECT_EQ(pad_touch.timer, 0.0f);
    pointer(160, 120, 4, 0);
    for (int frame = 1; frame < 12; frame++) {
        pad_touch_update(&play_);
        EXPECT_EQ(pad_pressed_buttons(), 0) << frame;
        EXPECT_EQ(pad_held_buttons(), kPadA) << frame;
    }
    pad_touch_update(&play_); // the twelfth frame of holding
    EXPECT_EQ(pad_pressed_buttons(), kPadStart);
    EXPECT_EQ(pad_held_buttons(), 0);
    pad_touch_update(&play_);
    EXPECT_EQ(pad_pressed_buttons(), 0);

    // A player outside the free-walking actions stops the timer; the hold stays.
    fakes.player_action = 42;
    pointer(160, 120, 4, 4);
    pad_touch_update(&play_);
    EXPECT_EQ(pad_touch.timer, -1.0f);
    EXPECT_EQ(pad_held_buttons(), kPadA);
    fakes.pointer.recent = 0;
    pad_touch_update(&play_);
    EXPECT_EQ(pad_held_buttons(), 0);
}

TEST_F(Touch, PointerHeldWalksThePlayer) {
    const struct {
        float px, py;
        int magnitude; // of the stick, truncated per axis
        bool run;
    } rows[] = {
        {176, 120, 17, false}, // 10 units away: 9.899495 + 51.100506 x 6 / 40
        {250, 120, 61, true},  // 56 units: full stick; 90 pixels from the player
        {160, 180, 61, false}, // 50 units down the screen; 60 pixels from the player
    };
    for (const auto& row : rows) {
        pad_touch = {0, 0, 0, 0, 0, -1.0f};
        pointer(row.px, row.py, 1, 1);
        int32_t x = 3, y = -2;
        pad_touch_to_stick(&play_, &x, &y);
        const float length = std::sqrt(float(x * x + y * y));
        EXPECT_NEAR(length, float(row.magnitude), 1.5f) << row.px;
        EXPECT_EQ(pad_touch.run != 0, row.run) << row.px;
    }
    // Within 4 units of the player the stick rests at (0, 0).
    pointer(163, 120, 1, 0);
    int32_t x = 5, y = 5;
    pad_touch_to_stick(&play_, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Without a press, walking continues only while it was active; a held pad button or a
    // pushed stick leaves the stick alone.
    pad_touch.walking = 0;
    x = 5, y = 5;
    pad_touch_to_stick(&play_, &x, &y);
    EXPECT_EQ(x, 5);
    pointer(250, 120, 1, 1);
    x = 40, y = 0;
    pad_touch_to_stick(&play_, &x, &y);
    EXPECT_EQ(x, 40);
    play_.state.pads[0].now.buttons = kPadB;
    x = 0, y = 0;
    pad_touch_to_stick(&play_, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The restricted mode takes only actions 42 and 43.
    play_.state.pads[0].now.buttons = 0;
    play_.touch_restricted = 1;
    x = 0, y = 0;
    pad_touch_to_stick(&play_, &x, &y);
    EXPECT_EQ(x * x + y * y, 0);
    fakes.player_action = 43;
    pad_touch_to_stick(&play_, &x, &y);
    EXPECT_GT(x * x + y * y, 3000);
}

TEST_F(Touch, PointerBehindTheCameraGivesNoOffset) {
    play_.view_projection[0].m[3][3] = -1.0f;
    Vec3f offset{};
    EXPECT_EQ(pad_pointer_ground_offset(&play_, &player_.world.pos, &offset), 0);
    play_.view_projection[0] = {};
    EXPECT_EQ(pad_pointer_ground_offset(&play_, &player_.world.pos, &offset), 0);
}

TEST_F(Pads, ScriptedPadsReachTheGamePadsFrameByFrame) {
    fakes.script_pads({{{0, 0x0100}}, {{0, 0x0000}, {1, 0x0200}}});
    padmgr_poll();
    padmgr_convert_to_game(pads, 0);
    EXPECT_EQ(pads[0].on.buttons, kPadA);
    padmgr_poll();
    padmgr_convert_to_game(pads, 0);
    EXPECT_EQ(pads[0].off.buttons, kPadA);
    EXPECT_EQ(pads[1].now.buttons, 0); // only pad 0 is connected
}

TEST_F(Pads, TheRumbleStepRunsOncePerPoll) {
    rumble_hook_install();
    rumble_request_one_kind(100, 1, 0, 5, 0, 0.0f);
    padmgr_poll();
    EXPECT_EQ(padmgr.motor[0], 1);
    rumble_hook_remove();
    rumble_clear();
    padmgr_poll();
    EXPECT_EQ(padmgr.motor[0], 1); // no step without the hook
}

} // namespace
