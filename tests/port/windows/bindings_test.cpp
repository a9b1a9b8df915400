// The binding pages: capture accepted, ignored or cancelled per page, conflicts, stick halves,
// a failed save shown inline and retried, and the capture ended on close; and the input labels.
#include "controls_fixture.h"

#include "console/input/capture.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "framework/ui/button.h"
#include "framework/ui/group_button.h"
#include "port/input/controller_claim.h"
#include "port/input/game_buttons.h"
#include "port/ui/catalog.h"
#include "port/windows/bindings_pane.h"
#include "port/windows/controls_window.h"
#include "port/windows/input_labels.h"
#include "console/input/names.h"

namespace {

using namespace orv_test;
using hmts::ui::BindingsPane;
using hmts::ui::ControllerConfigWindow;
using hmts::ui::translate;
using hmts::ui::translate_format;
namespace pad = vantor::pad;
using vantor::binding::PhysicalInput;

// These are SDL scancodes, which name a key by its place on the keyboard and not by the character
// it types.
constexpr std::int32_t kQ = 20, kSpace = 44, kEscape = 41;

// The row helpers go through window_, so open_page must run before row_value or press_row. A row
// number refers to the group of actions shown at that moment.
class BindingsTest : public ControlsTest {
protected:
    // The window on its keyboard (2) or controller (1) page.
    BindingsPane* open_page(int tab) {
        window_ = open<ControllerConfigWindow>();
        EXPECT_TRUE(window_->select_tab(tab));
        // The frame runs after the tab is chosen and before the pane is read, so callers get the
        // pane of the new page.
        frame();
        // An ASSERT cannot be used here, because it returns without a value and this function has
        // to return a pointer.
        EXPECT_NE(window_->bindings_pane(), nullptr);
        return window_->bindings_pane();
    }
    std::string row_value(int i) {
        auto* row = window_->bindings_pane()->rows().at(size_t(i));
        // The row is refreshed by hand, so its text matches the current bindings even if no frame
        // has run since they changed.
        row->update();
        return text_of(row->button->value_element());
    }
    void press_row(int i) { press(window_->bindings_pane()->rows().at(size_t(i))->button); }
    // SDL applies a virtual button state at its next joystick update. Press and release therefore
    // need a pump each; without the one in between, the press would be overwritten before it was
    // seen.
    void gamepad_button(std::uint64_t source, SDL_GamepadButton button) {
        SDL_SetJoystickVirtualButton(joystick(source), button, true);
        pump();
        SDL_SetJoystickVirtualButton(joystick(source), button, false);
        pump();
    }
    // Asks the stored profile and not the row's text, so a test can tell a real change of bindings
    // from a change of display.
    bool bound(const pad::ProfileTarget& target, vantor::input::ActionId action, std::int32_t scancode) {
        // get_if gives null for a binding that is not a key, so mouse and gamepad bindings are
        // passed over.
        for (const auto& b : hmts::input::bindings_for_direction(target, action, 0))
            if (auto* k = std::get_if<vantor::binding::KeyInput>(&b.input.control); k && k->scancode == scancode)
                return true;
        return false;
    }
    // Null until open_page has run. The fixture does not delete it.
    ControllerConfigWindow* window_ = nullptr;
};

// The steps share one window and build on each other: Q stays on row 0 until the defaults are
// restored at the end.
TEST_F(BindingsTest, KeyboardPageCapture) {
    const std::uint64_t source = attach();
    BindingsPane* pane = open_page(2);
    ASSERT_EQ(pane->rows().size(), 6u);
    const auto kb = pad::ProfileTarget::keyboard(0);
    const auto& ids = pad::pad_action_ids();
    EXPECT_EQ(row_value(0), "Space");

    // Pressing a row starts the wait. capture_index then holds that row's number, and -1 when no
    // row is waiting.
    press_row(0);
    EXPECT_EQ(pane->capture_index(), 0);
    EXPECT_EQ(row_value(0), translate("controller.binding.waiting"));
    EXPECT_TRUE(pane->rows()[0]->element()->IsClassSet("capturing"));
    // A gamepad's Back button on the keyboard page is ignored: the row keeps waiting.
    gamepad_button(source, SDL_GAMEPAD_BUTTON_BACK);
    EXPECT_EQ(pane->capture_index(), 0);
    EXPECT_TRUE(vantor::input::capture::is_active());
    // Q (the L button's key) is bound to A and, with conflicts off, leaves L.
    ASSERT_TRUE(bound(kb, ids[6], kQ));
    // key() sends a press with no release, so the capture has to finish on the press.
    key(kQ);
    EXPECT_EQ(pane->capture_index(), -1);
    EXPECT_EQ(row_value(0), "Q");
    EXPECT_FALSE(bound(kb, ids[6], kQ));
    // The capture itself writes the profile file; no separate save step is taken.
    EXPECT_TRUE(std::filesystem::exists(profiles_file()));
    EXPECT_TRUE(pane->rows()[0]->button->element()->IsPseudoClassSet("focus")) << "the row has the focus again";

    // With conflicts allowed both rows keep the key.
    press(find_row<nimbrel::ui::SelectButton>(*window_, translate("controller.binding.allow_conflicts")));
    // The option stays on from here, so giving Q to row 1 does not take it from row 0 as it was
    // taken from L above.
    EXPECT_TRUE(window_->allow_conflicts());
    press_row(1);
    key(kQ);
    EXPECT_EQ(row_value(1), "Q");
    EXPECT_EQ(row_value(0), "Q");

    // Escape cancels: the row shows its bindings again and nothing changes.
    press_row(2);
    // Escape is an ordinary key event too, so this shows that the capture treats it apart from
    // keys that can be bound.
    key(kEscape);
    EXPECT_EQ(pane->capture_index(), -1);
    EXPECT_EQ(row_value(2), "X");

    // A mouse click is bound on the keyboard page.
    press_row(3);
    // The fixture has a helper for keys but none for the mouse, so the event is built here and
    // sent through post().
    vantor::input::Event click;
    click.source = vantor::input::mouse_source();
    click.payload = vantor::input::PointerEvent{0, vantor::input::Down, 10, 10, 0, 0, 1};
    post(click);
    EXPECT_EQ(row_value(3), translate("controller.input.mouse_left"));

    // Restore defaults ends a wait and shows the defaults again.
    press_row(0);
    // Row 0 is still waiting when the button is pressed, so the reset has to end the capture as
    // well as replace the bindings. Row 0 goes from Q back to Space and row 3 from the mouse
    // button back to Y.
    press(find_row<nimbrel::ui::Button>(*window_, translate("controller.options.restore_defaults")));
    frame();
    EXPECT_FALSE(vantor::input::capture::is_active());
    EXPECT_EQ(row_value(0), "Space");
    EXPECT_EQ(row_value(3), "Y") << "the default key again";
}

// Two gamepads are attached and the first is given port 1, so the page has one controller to
// listen to and one to ignore.
TEST_F(BindingsTest, ControllerPageCapture) {
    const std::uint64_t source = attach();
    const std::uint64_t other = attach();
    ASSERT_TRUE(hmts::input::assign_port1(source));
    BindingsPane* pane = open_page(1);
    const auto target = pad::ProfileTarget::controller(source);
    press_row(0);
    // The wait begun by the row press lasts through the key and the other controller's button, so
    // the Back press further down ends that same wait.
    key(kSpace);
    EXPECT_EQ(pane->capture_index(), 0) << "a key is ignored on the controller page";
    gamepad_button(other, SDL_GAMEPAD_BUTTON_NORTH);
    EXPECT_EQ(pane->capture_index(), 0) << "another controller is ignored";
    // Back cancels here because it comes from the page's own controller, whereas on the keyboard
    // page the same button is ignored.
    gamepad_button(source, SDL_GAMEPAD_BUTTON_BACK);
    EXPECT_EQ(pane->capture_index(), -1) << "Back cancels";
    press_row(0);
    gamepad_button(source, SDL_GAMEPAD_BUTTON_NORTH);
    // The name of the north button depends on the kind of gamepad, so the expected text is built
    // from the attached device and not written out.
    const std::string north = hmts::ui::label_from_english_name(
        vantor::input::names::gamepad_button(hmts::ui::gamepad_for_source(source), SDL_GAMEPAD_BUTTON_NORTH));
    EXPECT_EQ(row_value(0), north);

    // A stick group: a whole-axis binding shows split, each half on its own row.
    const auto& ids = pad::pad_action_ids();
    // The whole axis is written straight into the profile, since a capture binds one half of a
    // stick at a time.
    vantor::binding::Binding whole;
    whole.input.control = vantor::binding::GamepadAxisInput{0, vantor::binding::AxisDirection::full};
    whole.action = ids[pad::AxisLeftX];
    ASSERT_TRUE(pad::pad_set_action_bindings(target, ids[pad::AxisLeftX], {whole}));
    pane->show_group(3);
    const std::string left_stick = translate("controller.input.left_stick");
    EXPECT_EQ(row_value(0),
              translate_format("controller.input.stick_direction", left_stick, translate("controller.input.left")));
    // The single full binding appears on two rows, left on row 0 and right on row 1.
    EXPECT_EQ(row_value(1),
              translate_format("controller.input.stick_direction", left_stick, translate("controller.input.right")));
    // Moving the stick past half travel binds that half to the row.
    pane->start_capture(3); // down
    // 32767 is full travel, well past the halfway point. In SDL a positive Y value means down,
    // which matches row 3.
    SDL_SetJoystickVirtualAxis(joystick(source), SDL_GAMEPAD_AXIS_LEFTY, 32767);
    pump();
    // The stick returns to the centre so that a held axis cannot feed the capture started next.
    SDL_SetJoystickVirtualAxis(joystick(source), SDL_GAMEPAD_AXIS_LEFTY, 0);
    pump();
    EXPECT_EQ(row_value(3),
              translate_format("controller.input.stick_direction", left_stick, translate("controller.input.down")));

    // Hovering another group ends a wait without binding anything.
    pane->start_capture(0);
    auto groups = all_of<nimbrel::ui::GroupButton>(*window_);
    ASSERT_EQ(groups.size(), 5u);
    // The event is dispatched directly, so no pointer has to be moved over the button. Its group
    // has four rows, as checked below.
    groups[1]->element()->DispatchEvent(Rml::EventId::Mouseover, {});
    frame();
    EXPECT_FALSE(vantor::input::capture::is_active());
    EXPECT_EQ(window_->bindings_pane()->rows().size(), 4u);
}

TEST_F(BindingsTest, FailedSaveIsShownInlineAndRetried) {
    BindingsPane* pane = open_page(2);
    // A directory placed at the file's path makes the save fail. The file has to go first, because
    // a directory cannot be created over it.
    std::filesystem::remove(profiles_file());
    std::filesystem::create_directories(profiles_file());
    press_row(0);
    key(kQ);
    EXPECT_TRUE(pane->save_failed());
    EXPECT_TRUE(pane->element()->IsClassSet("save-failed"));
    EXPECT_EQ(text_of(pane->help()), translate("controller.save_failed_help"));
    // The binding changes in memory even though writing it failed, so a retry has something to
    // save.
    EXPECT_EQ(row_value(0), "Q") << "the edit stays in effect";
    EXPECT_EQ(nimbrel::ui::top_document(), window_) << "no modal on the binding pages";

    // remove() deletes a directory only when it is empty, as this one is. With the path free, the
    // retry can create the file.
    std::filesystem::remove(profiles_file());
    press(pane->retry());
    frame();
    EXPECT_FALSE(pane->save_failed());
    EXPECT_FALSE(pane->element()->IsClassSet("save-failed"));
    EXPECT_EQ(text_of(pane->help()), translate("controller.binding.inline_help"));
    // exists() would also be true for the blocking directory, so the check asks for a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_regular_file(profiles_file()));
}

TEST_F(BindingsTest, ClosingEndsTheCapture) {
    open_page(2);
    press_row(0);
    EXPECT_TRUE(vantor::input::capture::is_active());
    // Capture state is global and not part of the window, so closing has to end it or later input
    // would still go to a binding that is no longer on screen.
    close(window_);
    EXPECT_FALSE(vantor::input::capture::is_active());
    // The read relies on the window object outliving close().
    EXPECT_EQ(window_->bindings_pane()->capture_index(), -1);
}

// Ignores its argument, so a virtual gamepad is reported as the console type while this function
// is installed.
std::int32_t console_type(SDL_Gamepad*) { return hmts::ui::kConsoleGamepadType; }

TEST_F(BindingsTest, InputLabels) {
    struct Name {
        const char* english;
        std::string expected;
    };
    // Known names become translated texts, and a trailing number is passed on as a parameter:
    // "Left Paddle 2" gives the left paddle text with 2. Names without a translation, including
    // "cross" in lower case, come back unchanged.
    const Name names[] = {
        {"Unbound", translate("controller.binding.not_bound")},
        {"Cross", translate("controller.input.cross")},
        {"Start/Pause", translate("controller.input.start_pause")},
        {"Left Paddle 2", translate_format("controller.input.left_paddle", 2)},
        {"Right Paddle 1", translate_format("controller.input.right_paddle", 1)},
        {"Misc Button 6", translate_format("controller.input.misc_button", 6)},
        {"Right", translate("controller.input.right")},
        {"cross", "cross"}, // case matters
        {"A", "A"},
        {"Z", "Z"},
    };
    for (const Name& n : names) EXPECT_EQ(hmts::ui::label_from_english_name(n.english), n.expected) << n.english;

    using namespace vantor::binding;
    const char* mouse[] = {"controller.input.mouse_left", "controller.input.mouse_middle",
                           "controller.input.mouse_right", "controller.input.mouse_x1", "controller.input.mouse_x2"};
    // Mouse buttons count from 1 and the array from 0, hence b - 1.
    for (std::uint8_t b = 1; b <= 5; ++b)
        EXPECT_EQ(hmts::ui::input_label({0, MouseButtonInput{b}}, nullptr), translate(mouse[b - 1]));
    // Button 6 lies past the five translated names and falls back to the general display name.
    EXPECT_EQ(hmts::ui::input_label({0, MouseButtonInput{6}}, nullptr),
              vantor::input::names::display_name({0, MouseButtonInput{6}}, nullptr));
    EXPECT_EQ(hmts::ui::input_label({0, KeyInput{kSpace}}, nullptr), "Space");

    // Stick halves: the console's controller (type 11, through the seam) names its sticks.
    const std::uint64_t source = attach();
    SDL_Gamepad* gamepad = hmts::ui::gamepad_for_source(source);
    ASSERT_NE(gamepad, nullptr);
    // Axis 3 is the vertical axis of the right stick, and its positive half is down.
    const PhysicalInput right_down{0, GamepadAxisInput{3, AxisDirection::positive}};
    const std::string down = translate("controller.input.down");
    EXPECT_EQ(hmts::ui::input_label(right_down, gamepad),
              translate_format("controller.input.stick_direction", translate("controller.input.right_stick"), down));
    // A null gamepad gives the same label, so a binding can be named while no controller is
    // connected.
    EXPECT_EQ(hmts::ui::input_label(right_down, nullptr),
              translate_format("controller.input.stick_direction", translate("controller.input.right_stick"), down));
    // From here the same device counts as the console's controller, and just the stick's name
    // changes.
    hmts::ui::set_gamepad_type_source(&console_type);
    EXPECT_EQ(hmts::ui::input_label(right_down, gamepad),
              translate_format("controller.input.stick_direction", translate("controller.input.c_stick"), down));
    // A full axis has no single direction, so the axis letter stands where the direction would be.
    EXPECT_EQ(hmts::ui::input_label({0, GamepadAxisInput{0, AxisDirection::full}}, gamepad),
              translate_format("controller.input.stick_direction", translate("controller.input.control_stick"), "X"));
    // The type source is still installed, but without a gamepad there is no type to ask for and
    // the general stick name is used.
    EXPECT_EQ(hmts::ui::input_label({0, GamepadAxisInput{1, AxisDirection::negative}}, nullptr),
              translate_format("controller.input.stick_direction", translate("controller.input.left_stick"),
                               translate("controller.input.up")));
    // The source is global, so it is cleared for later tests and for the next check, which expects
    // the general name.
    hmts::ui::set_gamepad_type_source(nullptr);
    // A trigger moves one way from rest, so its label carries no direction.
    EXPECT_EQ(hmts::ui::input_label({0, GamepadAxisInput{4, AxisDirection::positive}}, gamepad),
              translate("controller.input.left_trigger"));
}

} // namespace
