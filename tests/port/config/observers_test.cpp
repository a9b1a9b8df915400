/*
 * Checks what a change of a setting sets off outside the settings store. The fixture swaps entries
 * of the service table for functions that log each call as text; a set() then runs through the
 * observers into those calls and into the game-side globals. Most effects come at once, while the
 * window size and the autosave wait for apply_pending_window_size. Since take() empties the log,
 * each expectation covers just the calls since the one before, in order.
 */
#include "port/config/observers.h"
#include "port/config/settings.h"
#include "port/core/globals.h"

#include "settings_test_support.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hmts::config::settings;

// The log and the answers the fake services give. An empty port1 stands for no controller on that
// port; a test fills it in to plug one in.
struct Recorder {
    std::vector<std::string> calls;
    std::optional<hmts::PadDeadzones> port1;
    bool event_flag = false;
};

class ObserversTest : public testing::Test {
protected:
    void SetUp() override {
        hmts::reset_globals();
        orv::test::install_layer_fallbacks();
        // Starts from a copy of the fallback table, so the entries not replaced below stay
        // callable. The replacements hold this and write to rec, so they may run only while the
        // fixture lives.
        hmts::Services s = hmts::services();
        s.set_fullscreen = [this](bool on) { rec.calls.push_back(std::string("fullscreen ") + (on ? "on" : "off")); };
        s.set_vsync = [this](bool on) { rec.calls.push_back(std::string("vsync ") + (on ? "on" : "off")); };
        s.set_window_size = [this](int w, int h) {
            rec.calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
        };
        s.set_background_input = [this](bool on) {
            rec.calls.push_back(std::string("background ") + (on ? "on" : "off"));
        };
        s.ui_set_scale_percent = [this](int p) { rec.calls.push_back("ui scale " + std::to_string(p)); };
        s.audio_set_master_volume = [this](int v) { rec.calls.push_back("volume " + std::to_string(v)); };
        s.block_spawner_request_rescan = [this] { rec.calls.push_back("rescan"); };
        s.event_player_flag_b = [this] { return rec.event_flag; };
        s.port1_deadzones = [this] { return rec.port1; };
        s.set_port1_deadzones = [this](const hmts::PadDeadzones& d) {
            rec.port1 = d;
            rec.calls.push_back("deadzones " + std::to_string(d.use) + " " + std::to_string(d.left) + " " +
                                std::to_string(d.right));
        };
        hmts::install_services(std::move(s));
        hmts::config::shutdown_settings();
        // An empty folder and no candidates give the default values. The services have to be
        // installed and the values loaded before the observers are attached; the clear at the end
        // then drops whatever calls the start made.
        hmts::config::load_settings(dir.path(), {});
        hmts::observe_runtime_settings();
        rec.calls.clear();
    }
    void TearDown() override { hmts::config::shutdown_settings(); }

    std::vector<std::string> take() { return std::exchange(rec.calls, {}); }

    orv::test::TempDir dir{"observers"};
    Recorder rec;
};

TEST_F(ObserversTest, LayerEffects) {
    auto& v = settings().video;
    v.windowMode.set(2);
    // A change of any of these settings also reapplies the runtime settings as a whole, which
    // sends the volume again ahead of the setting's own effect.
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100", "fullscreen on"}));
    v.windowMode.set(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100", "fullscreen off"}));
    v.vsync.set(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100", "vsync off"}));
    settings().input.allowBackgroundInput.set(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100", "background off"}));
    v.uiScale.set(30);
    // The 30 is raised to the lowest scale allowed, and the service sees the stored 50, not the
    // value asked for.
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100", "ui scale 50"}));
    settings().audio.masterVolume.set(40);
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 40"}));
    EXPECT_EQ(pc_settings.master_volume, 40);
    // Setting the value already stored changes nothing and notifies nobody.
    v.vsync.set(false);
    EXPECT_TRUE(take().empty());
}

TEST_F(ObserversTest, FrameLimitFollowsTheSettingEvenWhenForced) {
    // Starts from 0 with the forced mark on, so reaching 144 shows that the mark does not hold the
    // setting back.
    pc_frame_limit = 0;
    pc_frame_limit_forced = true;
    settings().video.maxFrameRate.set(144);
    EXPECT_EQ(pc_frame_limit, 144);
    EXPECT_EQ(pc_settings.max_fps, 144);
    settings().video.maxFrameRate.set(0);
    EXPECT_EQ(pc_frame_limit, 0);
}

TEST_F(ObserversTest, WindowSizeIsAppliedOncePerFrame) {
    auto& v = settings().video;
    v.windowWidth.set(1024);
    v.windowHeight.set(768);
    // Drops the calls of the two sets. The size itself is only marked as pending, so that both
    // changes reach the window as one resize.
    take();
    hmts::config::apply_pending_window_size();
    EXPECT_EQ(take(), (std::vector<std::string>{"size 1024x768"}));
    hmts::config::apply_pending_window_size();
    EXPECT_TRUE(take().empty());
    // Asking for the current size still resizes (a maximised window is restored).
    hmts::config::set_window_size(1024, 768);
    hmts::config::apply_pending_window_size();
    EXPECT_EQ(take(), (std::vector<std::string>{"size 1024x768"}));
}

TEST_F(ObserversTest, AutosaveAfterTheDelay) {
    // Shared, because the store keeps the function until TearDown shuts it down, after this test's
    // locals are gone. The clock is set before the change, so the change and the later checks are
    // measured on the same time.
    auto clock = std::make_shared<nimbrel::config::Store::Clock::time_point>(nimbrel::config::Store::Clock::now());
    settings().set_clock([clock] { return *clock; });
    settings().gameplay.fastText.set(false);
    // No time has passed since the change, so this call must not write the file yet; after 1000 ms
    // the same call does.
    hmts::config::apply_pending_window_size();
    EXPECT_FALSE(orv::test::read_json(dir / "config.json").contains("gameplay.fastText"));
    *clock += std::chrono::milliseconds(1000);
    hmts::config::apply_pending_window_size();
    EXPECT_EQ(orv::test::read_json(dir / "config.json")["gameplay.fastText"], false);
}

TEST_F(ObserversTest, DeadzonesReachPort1) {
    auto& in = settings().input;
    in.stickDeadzone.set(0); // no controller on port 1: stops at the game-side copy
    EXPECT_EQ(pc_settings.stick_deadzone, 0);
    take();
    // Put in place directly, without a call in the log. The settings are percentages, so 12
    // becomes 0.12, with the main stick on the left and the C stick on the right. With both at 0
    // the use flag goes off, and one value above 0 turns it on again.
    rec.port1 = hmts::PadDeadzones{true, 0.12f, 0.12f};
    in.cstickDeadzone.set(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100", "deadzones 0 0.000000 0.000000"}));
    in.stickDeadzone.set(12);
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100", "deadzones 1 0.120000 0.000000"}));
    hmts::config::apply_pad_settings(); // already in place: not written again
    EXPECT_TRUE(take().empty());
}

TEST_F(ObserversTest, GameSideCopyAndWideView) {
    auto& g = settings().gameplay;
    EXPECT_EQ(pc_wide_view, 1);
    EXPECT_EQ(pc_settings.travel_move_out_percent, 100);
    g.travelMoveOutChance.set(hmts::TravelMoveOutChance::fifty);
    EXPECT_EQ(pc_settings.travel_move_out_percent, 50);
    g.borderlessAcres.set(false);
    EXPECT_EQ(pc_wide_view, 0);
    take();
    g.borderlessAcres.set(true);
    EXPECT_EQ(pc_wide_view, 1);
    // Opening the view asks for a rescan, which comes before the volume of the same pass.
    EXPECT_EQ(take(), (std::vector<std::string>{"rescan", "volume 100"}));
    g.borderlessAcres.set(false);
    // While blocked, turning the setting on neither opens the view nor asks for a rescan; the
    // setting is stored all the same and takes effect on a later pass.
    pc_wide_view_blocked = 1;
    take();
    g.borderlessAcres.set(true);
    EXPECT_EQ(pc_wide_view, 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100"}));
    pc_wide_view_blocked = 0;
    // The event flag holds the view closed in the same way, even in a pass that is allowed to
    // rescan.
    rec.event_flag = true;
    hmts::config::apply_runtime_settings(true);
    EXPECT_EQ(pc_wide_view, 0);
    rec.event_flag = false;
    hmts::config::apply_runtime_settings(false); // loaded values never rescan
    EXPECT_EQ(pc_wide_view, 1);
    // One volume from each of the two passes. The first had no rescan because the view stayed
    // closed, the second because it was called with false.
    EXPECT_EQ(take(), (std::vector<std::string>{"volume 100", "volume 100"}));
}

// A table without the town event flag call (a start-up that has no game) reads the flag as clear.
TEST_F(ObserversTest, WideViewWithoutTheFlagCallFollowsTheSetting) {
    hmts::Services s = hmts::services();
    // Only this entry is emptied and the rest of the table goes back unchanged. The pass has to
    // test the entry before calling it.
    s.event_player_flag_b = nullptr;
    hmts::install_services(std::move(s));
    hmts::config::apply_runtime_settings(false);
    EXPECT_EQ(pc_wide_view, 1);
    settings().gameplay.borderlessAcres.set(false);
    EXPECT_EQ(pc_wide_view, 0);
}

} // namespace

namespace {

// The percentage the travel code draws against, for every value of the setting; the save
// layer's host and the game-side copy use the same mapping.
TEST(TravelMoveOut, PercentForEveryChoice) {
    // The last row casts a number that is none of the named choices, to show that the mapping
    // falls back to the standard 100.
    const std::pair<hmts::TravelMoveOutChance, int> rows[] = {
        {hmts::TravelMoveOutChance::ten, 10},
        {hmts::TravelMoveOutChance::fifty, 50},
        {hmts::TravelMoveOutChance::standard, 100},
        {static_cast<hmts::TravelMoveOutChance>(7), 100}, // a value no file should hold
    };
    for (const auto& [chance, percent] : rows)
        EXPECT_EQ(hmts::config::travel_move_out_percent(chance), percent) << static_cast<int>(chance);
}

} // namespace
