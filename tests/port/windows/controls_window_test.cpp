// The controls window's device page: rows for connected gamepads, who is selected, the
// profile rows in percent, the rumble test and its stop on close.
#include "controls_fixture.h"

#include "console/pad/pad.h"
#include "console/pad/profiles.h"
#include "framework/ui/button.h"
#include "framework/ui/modal.h"
#include "framework/ui/number_button.h"
#include "port/config/settings.h"
#include "port/input/controller_claim.h"
#include "port/ui/catalog.h"
#include "port/ui/touch_controls_editor.h"
#include "port/windows/controls_window.h"

namespace {

using namespace orv_test;
using hmts::ui::ControllerConfigWindow;
using hmts::ui::translate;
using nimbrel::ui::ControlledButton;
namespace pad = vantor::pad;

// Exercises the device page of the controls window through the same rows a player would use. A
// test usually attaches virtual pads, may set the host's keyboard flag or put a pad on port 1,
// opens the window, then presses rows or types into them. The effects are read from outside the
// window: the port assignment and profile in the pad layer, the flags on the settings host, the
// profile file on disk and the motor strengths recorded in g_rumbles. That record keeps growing,
// so it is cleared before each action whose rumble is checked. Rows are found by translated label
// or by their position among the device rows.
class ControlsWindowTest : public ControlsTest {
protected:
    ControlledButton* device(ControllerConfigWindow* w, const std::string& label) {
        return find_row<ControlledButton>(*w, label);
    }
    // Updates the row first, so the flag is read after the row has refreshed itself and does not
    // depend on when the last frame ran.
    bool selected(ControlledButton* b) {
        b->update();
        return b->selected();
    }
    // Gives the labels in the order the rows are found, so comparing with a whole vector also
    // catches an extra row or a changed order.
    std::vector<std::string> device_rows(ControllerConfigWindow* w) {
        std::vector<std::string> out;
        for (auto* b : all_of<ControlledButton>(*w)) out.push_back(b->label());
        return out;
    }
};

TEST_F(ControlsWindowTest, GamepadRowsFollowConnections) {
    // The host's keyboard flag starts out true, which gives three tabs and a none row;
    // SelectedDeviceRow covers the two-tab form without a keyboard.
    ControllerConfigWindow* w = open<ControllerConfigWindow>();
    ASSERT_EQ(w->tab_bar()->tabs().size(), 3u);
    const std::string automatic = translate("controller.device.automatic");
    const std::string none = translate("controller.device.none");
    EXPECT_EQ(device_rows(w), (std::vector<std::string>{automatic, none}));
    // With no pad on port 1 there is nothing to configure, so the trigger row must be absent.
    EXPECT_EQ(find_row<nimbrel::ui::SelectButton>(*w, translate("controller.options.emulate_triggers")), nullptr);

    const std::uint64_t first = attach();
    EXPECT_EQ(device_rows(w), (std::vector<std::string>{automatic, none, "Virtual Pad"})) << "added next frame";
    // The rows are now automatic, none, first pad, second pad, at indices 0 to 3. The press below
    // therefore takes index 3 to reach this pad.
    const std::uint64_t second = attach();
    EXPECT_EQ(device_rows(w).size(), 4u);

    // Assigning a pad to player 1 rebuilds the page with its trigger and rumble rows.
    press(all_of<ControlledButton>(*w)[3]);
    // The page is rebuilt by this frame, so the rows are looked up again below and no earlier
    // pointer is used.
    frame();
    EXPECT_EQ(pad::pad_get_port_device(0), second);
    EXPECT_EQ(w->port_device(), second);
    EXPECT_NE(find_row<nimbrel::ui::SelectButton>(*w, translate("controller.options.emulate_triggers")), nullptr);

    // Takes away the assigned pad while the other one stays: two fixed rows plus the first pad
    // make three, the port falls back to 0 and the trigger row goes with it.
    detach(second);
    EXPECT_EQ(device_rows(w).size(), 3u) << "dropped next frame";
    EXPECT_EQ(w->port_device(), 0u);
    EXPECT_EQ(find_row<nimbrel::ui::SelectButton>(*w, translate("controller.options.emulate_triggers")), nullptr);
    detach(first);
    EXPECT_EQ(device_rows(w), (std::vector<std::string>{automatic, none}));
}

TEST_F(ControlsWindowTest, SelectedDeviceRow) {
    struct Case {
        bool keyboard;
        bool auto_assign;
        bool pad_on_port1;
        const char* selected; // "automatic", "none" or "pad"
    };
    // A pad on port 1 wins whatever the two flags say. Without one, the none row is selected only
    // with a keyboard present and automatic assignment off. With no keyboard there is no none row,
    // so automatic is selected even in the case where auto_assign is false.
    const Case cases[] = {
        {true, true, false, "automatic"}, {true, false, false, "none"},       {true, true, true, "pad"},
        {true, false, true, "pad"},       {false, false, false, "automatic"}, {false, true, false, "automatic"},
        {false, true, true, "pad"},
    };
    const std::uint64_t source = attach();
    for (const Case& c : cases) {
        host_.keyboard = c.keyboard;
        host_.set_auto_assign_controller(c.auto_assign);
        // The port keeps its state from one case to the next, so both branches are needed: the
        // fourth case leaves the pad assigned, and the fifth expects an empty port.
        if (c.pad_on_port1)
            ASSERT_TRUE(hmts::input::assign_port1(source));
        else
            pad::pad_reset_port(0);
        ControllerConfigWindow* w = open<ControllerConfigWindow>();
        EXPECT_EQ(w->tab_bar()->tabs().size(), c.keyboard ? 3u : 2u);
        ControlledButton* automatic = device(w, translate("controller.device.automatic"));
        ControlledButton* none = device(w, translate("controller.device.none"));
        ControlledButton* gamepad = device(w, "Virtual Pad");
        ASSERT_NE(automatic, nullptr);
        ASSERT_NE(gamepad, nullptr);
        // The none row exists exactly when a keyboard does, so its absence is a valid result here
        // and the check of its selection below is guarded.
        EXPECT_EQ(none != nullptr, c.keyboard);
        const std::string what = std::string(c.selected);
        EXPECT_EQ(selected(automatic), what == "automatic") << c.keyboard << c.auto_assign << c.pad_on_port1;
        if (none) EXPECT_EQ(selected(none), what == "none") << c.keyboard << c.auto_assign << c.pad_on_port1;
        EXPECT_EQ(selected(gamepad), what == "pad") << c.keyboard << c.auto_assign << c.pad_on_port1;
        close(w);
        // Clears the documents so that the next case starts without this case's window.
        nimbrel::ui::destroy_documents();
    }
    // The none row turns automatic assignment off and saves.
    host_.keyboard = true;
    // Automatic assignment has to be on for the none row to have something to turn off. The last
    // case also left the pad on port 1, so the port check below shows that the none row frees the
    // port as well.
    host_.set_auto_assign_controller(true);
    ControllerConfigWindow* w = open<ControllerConfigWindow>();
    press(device(w, translate("controller.device.none")));
    EXPECT_FALSE(host_.auto_assign_controller());
    EXPECT_EQ(pad::pad_get_port_device(0), 0u);
    press(device(w, translate("controller.device.automatic")));
    EXPECT_TRUE(host_.auto_assign_controller());
}

TEST_F(ControlsWindowTest, ProfileRowsInPercentAndTheRumbleTest) {
    const std::uint64_t source = attach();
    ASSERT_TRUE(hmts::input::assign_port1(source));
    const pad::ProfileTarget target = pad::ProfileTarget::controller(source);
    pad::ProfileSettings settings = pad::pad_find_profile(target)->settings;
    // The profile stores a fraction while the row shows whole percent: 0.304 is 30.4 percent and
    // appears as 30%.
    settings.leftTriggerThreshold = 0.304f;
    ASSERT_TRUE(pad::pad_set_profile_settings(target, settings));
    ControllerConfigWindow* w = open<ControllerConfigWindow>();
    auto* left = find_row<nimbrel::ui::NumberButton>(*w, translate("controller.trigger.left_threshold"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(shown_value(left), "30%");
    // Removes the file written so far, so that finding it after the edit proves a new save.
    std::filesystem::remove(profiles_file());
    // Typed text is in percent and is stored divided by a hundred, so 31 becomes 0.31.
    left->commit_text("31");
    EXPECT_EQ(pad::pad_find_profile(target)->settings.leftTriggerThreshold, 0.31f);
    EXPECT_TRUE(std::filesystem::exists(profiles_file())) << "saved at once";

    // The dead-zone rows keep their settings' limits despite the open maximum.
    auto* stick = find_row<nimbrel::ui::NumberButton>(*w, translate("controller.section.control_stick"));
    ASSERT_NE(stick, nullptr);
    // 99 is above the setting's own limit and is stored as 40.
    stick->commit_text("99");
    EXPECT_EQ(hmts::config::settings().input.stickDeadzone.get(), 40);

    // The test plays exactly the strengths of the two rows; a second press restarts it.
    find_row<nimbrel::ui::NumberButton>(*w, translate("controller.rumble.low_frequency"))->commit_text("40");
    find_row<nimbrel::ui::NumberButton>(*w, translate("controller.rumble.high_frequency"))->commit_text("100");
    auto* test = find_row<nimbrel::ui::Button>(*w, translate("controller.rumble.test"));
    ASSERT_NE(test, nullptr);
    // Drops earlier records, so what follows comes from this press alone.
    g_rumbles.clear();
    press(test);
    EXPECT_TRUE(w->rumble_test_active());
    ASSERT_FALSE(g_rumbles.empty());
    // 40 percent of the 16-bit range is 26214; the tolerance of 1 leaves room for rounding. 100
    // percent must reach 65535 exactly.
    EXPECT_NEAR(g_rumbles.back().low, 0.4 * 65535, 1.0);
    EXPECT_EQ(g_rumbles.back().high, 65535);
    g_rumbles.clear();
    press(test);
    // A restart leaves at least two records: first the stop with strength 0, then the new start.
    ASSERT_GE(g_rumbles.size(), 2u);
    EXPECT_EQ(g_rumbles.front().low, 0) << "the first test stops before the second starts";
    EXPECT_NEAR(g_rumbles.back().low, 0.4 * 65535, 1.0);

    // Closing stops the rumble.
    g_rumbles.clear();
    close(w);
    ASSERT_FALSE(g_rumbles.empty());
    EXPECT_EQ(g_rumbles.back().low, 0);
    EXPECT_EQ(g_rumbles.back().high, 0);
}

TEST_F(ControlsWindowTest, FailedProfileSaveIsExplained) {
    const std::uint64_t source = attach();
    ASSERT_TRUE(hmts::input::assign_port1(source));
    ControllerConfigWindow* w = open<ControllerConfigWindow>();
    // The file has to go first, because a directory cannot be created where a plain file of that
    // name exists.
    std::filesystem::remove(profiles_file());
    std::filesystem::create_directories(profiles_file()); // the file cannot be replaced
    find_row<nimbrel::ui::NumberButton>(*w, translate("controller.trigger.right_threshold"))->commit_text("55");
    // The modal is looked for after a frame, as the topmost document.
    frame();
    auto* modal = dynamic_cast<nimbrel::ui::Modal*>(nimbrel::ui::top_document());
    ASSERT_NE(modal, nullptr);
    EXPECT_NE(text_of(modal->element()).find(translate("controller.save_failed_help")), std::string::npos);
    EXPECT_EQ(pad::pad_find_profile(pad::ProfileTarget::controller(source))->settings.rightTriggerThreshold, 0.55f)
        << "the change stays in effect";
}

TEST_F(ControlsWindowTest, TouchLayoutEditorOpensOverTheWindow) {
    ControllerConfigWindow* w = open<ControllerConfigWindow>();
    auto* touch = find_row<nimbrel::ui::SelectButton>(*w, translate("controller.touch.enabled"));
    ASSERT_NE(touch, nullptr);
    // Turns touch controls on through the row itself and reads the setting back before the editor
    // is opened.
    press(touch);
    EXPECT_TRUE(hmts::config::settings().input.touchControls.get());
    press(find_row<nimbrel::ui::Button>(*w, translate("controller.touch.edit_layout")));
    frame();
    EXPECT_NE(dynamic_cast<hmts::ui::TouchControlsEditor*>(nimbrel::ui::top_document()), nullptr);
    EXPECT_FALSE(w->visible()) << "the window is suspended under the editor";
}

} // namespace
