// Controller auto-claim, game buttons and the legacy keybindings.ini.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <fstream>

#include "console/input/gamepad.h"
#include "console/input/router.h"
#include "console/input/sdl_backend.h"
#include "console/pad/input_file.h"
#include "console/pad/pad.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "console/pad/store.h"
#include "port/input/controller_claim.h"
#include "port/input/game_buttons.h"
#include "port/input/input_settings_host.h"
#include "port/input/legacy_keybindings.h"
#include "port/input/port1_deadzones.h"
#include "console/pad/virtual_pad.h"
#include "support/as_nobody.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace hmts::input {
namespace {

namespace pad = vantor::pad;
using vantor::binding::Binding;

// Stands in for the program's settings. It counts the calls to apply and save, and a test switches
// keyboard to act as if none were attached.
struct FakeHost : InputSettingsHost {
    bool keyboard = true;
    int applied = 0;
    int saved = 0;
    bool keyboard_present() override { return keyboard; }
    void apply_all_settings() override { ++applied; }
    bool save_settings() override {
        ++saved;
        return true;
    }
};

// Runs the claim code against real SDL with virtual joysticks. The pad layer, the router and SDL
// hold global state, so set-up and tear-down reset it for the next test.
class ClaimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this hint SDL drops joystick events while no window of the program has the
        // focus, and no test here opens one.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
        vantor::input::gamepad::init();
        vantor::input::reset_router();
        pad::detail::reset_store_for_testing();
        pad::detail::reset_pad_for_testing();
        // Profiles are loaded from the test's own folder, which is also where input.json is
        // written.
        pad::pad_load_profiles(dir.path());
        PADInit();
        set_input_settings_host(&host);
    }
    void TearDown() override {
        remove_controller_claim();
        // The host is a member of this fixture, so the global pointer to it must not outlive the
        // test.
        set_input_settings_host(nullptr);
        // Has to happen while SDL is still running, hence before SDL_Quit().
        for (SDL_JoystickID id : attached) SDL_DetachVirtualJoystick(id);
        vantor::input::gamepad::shutdown();
        vantor::input::gamepad::change_hook = nullptr;
        vantor::input::reset_router();
        pad::detail::reset_pad_for_testing();
        SDL_Quit();
    }
    void pump() { vantor::pad::testing::pump(); }
    // The last number grows with the pads attached so far (0x100, 0x101), so two pads in one test
    // do not look like the same model.
    SDL_Joystick* attach() {
        const SDL_JoystickID id =
            vantor::pad::testing::attach_virtual_pad(0x1234, static_cast<Uint16>(0x100 + attached.size()));
        attached.push_back(id);
        return SDL_OpenJoystick(id);
    }
    // A whole press and release. The pump in between is needed because SDL applies virtual input
    // only when it updates; without it the two changes would cancel out and no press would be
    // seen.
    void press(SDL_Joystick* joy, SDL_GamepadButton button = SDL_GAMEPAD_BUTTON_SOUTH) {
        SDL_SetJoystickVirtualButton(joy, button, true);
        pump();
        SDL_SetJoystickVirtualButton(joy, button, false);
        pump();
    }
    // Translates SDL's instance id into the router's source id, which is what ports and controller
    // profiles are compared with.
    std::uint64_t source_of(SDL_Joystick* joy) {
        return vantor::input::find_gamepad_source(static_cast<std::int32_t>(SDL_GetJoystickID(joy)));
    }

    orv::test::TempDir dir{"claim"};
    FakeHost host;
    std::vector<SDL_JoystickID> attached;
    orv::test::LogCapture log;
};

TEST_F(ClaimTest, SetupLeavesPortOneWaiting) {
    // Ports are counted from 0, so this is the third one. Setup has to clear it along with the
    // others.
    pad::pad_set_port_auto(2);
    ASSERT_TRUE(setup_controller_claim());
    EXPECT_TRUE(host.single_port_migrated());
    EXPECT_EQ(pad::pad_get_port(0).state, pad::PortNone); // "auto" is never left on port 1
    for (std::uint32_t p = 1; p < 4; ++p) EXPECT_EQ(pad::pad_get_port(p).state, pad::PortNone);
    // 0 stands for no layer, so this shows that the claim is listening.
    EXPECT_NE(claim_layer, 0u);
    EXPECT_TRUE(std::filesystem::exists(dir / "input.json"));
}

TEST_F(ClaimTest, FirstPressClaimsPortOne) {
    ASSERT_TRUE(setup_controller_claim());
    SDL_Joystick* first = attach();
    SDL_Joystick* second = attach();
    refresh_controllers();
    // Device 0 means that none is assigned: attaching controllers is not enough to claim the port.
    EXPECT_EQ(pad::pad_get_port_device(0), 0u);
    // A release or an axis never claims.
    SDL_SetJoystickVirtualAxis(second, SDL_GAMEPAD_AXIS_LEFTX, 32767);
    pump();
    EXPECT_EQ(pad::pad_get_port_device(0), 0u);
    // Setup may have applied the settings already, so only the increase caused by the press is
    // checked.
    const int applied = host.applied;
    // The pad attached second is pressed first, which shows that the press decides and not the
    // order of connection.
    press(second);
    EXPECT_EQ(pad::pad_get_port_device(0), source_of(second));
    EXPECT_EQ(pad::pad_get_port(0).state, pad::PortController);
    EXPECT_GT(host.applied, applied);
    EXPECT_TRUE(log.contains("Assigned controller to player 1 after a button press"));
    // A press on the other pad while port 1 has one claims nothing; other ports stay empty.
    press(first);
    refresh_controllers();
    EXPECT_EQ(pad::pad_get_port_device(0), source_of(second));
    for (std::uint32_t p = 1; p < 4; ++p) EXPECT_EQ(pad::pad_get_port_device(p), 0u);
    // Switching auto-assign off empties port 1.
    EXPECT_TRUE(disable_auto_assign());
    // The choice is stored through the host as well, so it is more than a change to the port.
    EXPECT_FALSE(host.auto_assign_controller());
    EXPECT_EQ(pad::pad_get_port_device(0), 0u);
}

// A press from a gamepad the pad layer cannot identify (gone between the event and the claim)
// claims nothing, and the log does not say otherwise.
TEST_F(ClaimTest, ClaimThatFailsIsNotLoggedAsAssigned) {
    ASSERT_TRUE(setup_controller_claim());
    vantor::input::Event press;
    // A made-up source id that no attached gamepad has.
    press.source = {0x7777000000000001ull, vantor::input::InputSourceKind::Gamepad, 0};
    press.payload = vantor::input::GamepadButtonEvent{0, true};
    // Called directly, because a virtual joystick cannot produce an event from a source that does
    // not exist.
    claim_on_button_press(&press);
    EXPECT_EQ(pad::pad_get_port_device(0), 0u);
    EXPECT_FALSE(log.contains("Assigned controller to player 1"));
}

// The settings' dead zones reach the profile that drives port 1: the keyboard's until a
// controller is claimed, then that controller's; values the pad layer refuses change nothing.
TEST_F(ClaimTest, Port1DeadzonesFollowTheProfileInUse) {
    ASSERT_TRUE(setup_controller_claim());
    // Nothing has been claimed yet, so the keyboard profile drives port 1.
    EXPECT_EQ(port1_target().kind, pad::TargetKeyboard);
    ASSERT_TRUE(set_port1_deadzones({true, 0.25f, 0.1f}));
    EXPECT_EQ(port1_deadzones(), (PadDeadzones{true, 0.25f, 0.1f}));
    // Looks into the profile itself, to show that the value was stored there and not just
    // remembered by the port 1 functions.
    EXPECT_EQ(pad::pad_find_profile(pad::ProfileTarget::keyboard(0))->settings.leftStickDeadZone, 0.25f);

    SDL_Joystick* joy = attach();
    refresh_controllers();
    press(joy);
    ASSERT_EQ(port1_target().kind, pad::TargetController);
    EXPECT_EQ(port1_target().value, source_of(joy));
    const auto before = port1_deadzones();
    ASSERT_TRUE(before.has_value());
    EXPECT_NE(*before, (PadDeadzones{true, 0.25f, 0.1f})); // the controller has its own
    ASSERT_TRUE(set_port1_deadzones({false, 0.0f, 0.3f}));
    EXPECT_EQ(port1_deadzones(), (PadDeadzones{false, 0.0f, 0.3f}));
    // The change above went to the controller's profile; the keyboard keeps its 0.25.
    EXPECT_EQ(pad::pad_find_profile(pad::ProfileTarget::keyboard(0))->settings.leftStickDeadZone, 0.25f);

    // A dead zone of 1.0 is refused while 0.0 was accepted above. The refusal covers the whole
    // set: the enabled flag and the right stick keep their earlier values too.
    EXPECT_FALSE(set_port1_deadzones({true, 1.0f, 0.0f}));
    EXPECT_EQ(port1_deadzones(), (PadDeadzones{false, 0.0f, 0.3f}));
}

TEST_F(ClaimTest, KeyboardPresenceArmsTheClaim) {
    // Set before setup, so the claim starts with auto-assign switched off.
    host.set_auto_assign_controller(false);
    ASSERT_TRUE(setup_controller_claim());
    SDL_Joystick* joy = attach();
    press(joy);
    EXPECT_EQ(pad::pad_get_port_device(0), 0u); // keyboard attached, setting off
    // Without a keyboard there would be no way to play, so the claim works even though the setting
    // is still off. The earlier press is not remembered; a new one is needed.
    host.keyboard = false;
    EXPECT_TRUE(auto_assign_effective());
    press(joy);
    EXPECT_EQ(pad::pad_get_port_device(0), source_of(joy));
}

TEST_F(ClaimTest, GameButtonsAndBinding) {
    const auto& rows = game_buttons();
    // The checks below use fixed positions, so adding or moving a row means changing them.
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows[4].name, "Start");
    EXPECT_EQ(rows[4].action, vantor::input::find_action("vantor.pad.start"));
    EXPECT_EQ(rows[20].name, "L");
    // The row named L belongs to the action trigger_l, not to vantor.pad.l, which is looked up
    // separately below.
    EXPECT_EQ(rows[20].action, vantor::input::find_action("vantor.pad.trigger_l"));
    default_bindings();
    const auto kb = pad::ProfileTarget::keyboard(0);
    const auto l = pad::pad_bindings_for_action(kb, vantor::input::find_action("vantor.pad.l"));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(std::get<vantor::binding::KeyInput>(l[0].input.control).scancode, 20);
    // A stick axis on the keyboard needs two keys, one for each direction.
    EXPECT_EQ(pad::pad_bindings_for_action(kb, vantor::input::find_action("vantor.pad.left_x")).size(), 2u);
    // Binding the positive half of a stick keeps the negative one.
    const auto left_x = vantor::input::find_action("vantor.pad.left_x");
    // The +1 picks the positive half. The negative binding stays first with scale -1, and the new
    // key 9 takes the second place.
    ASSERT_TRUE(edit_binding(kb, left_x, +1, {99, vantor::binding::KeyInput{9}}, false));
    auto list = pad::pad_bindings_for_action(kb, left_x);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].scale, -1.0f);
    EXPECT_EQ(std::get<vantor::binding::KeyInput>(list[1].input.control).scancode, 9);
    // The device 99 passed in is not kept: a key is stored with device 0.
    EXPECT_EQ(list[1].input.device, 0u);
    // A full axis shows in both half rows.
    SDL_Joystick* joy = attach();
    const auto pad_target = pad::ProfileTarget::controller(source_of(joy));
    const auto halves = bindings_for_direction(pad_target, left_x, -1);
    ASSERT_EQ(halves.size(), 2u);
    // Binding a key to a button row moves it off another action.
    const auto a = vantor::input::find_action("vantor.pad.a");
    const auto b = vantor::input::find_action("vantor.pad.b");
    // Direction 0 is for a plain button. Key 44 was the only default binding of action a, so
    // moving it leaves that action with none.
    ASSERT_TRUE(edit_binding(kb, b, 0, {0, vantor::binding::KeyInput{44}}, false));
    EXPECT_TRUE(pad::pad_bindings_for_action(kb, a).empty());
}

// Binary mode keeps the byte-order mark and the \r\n line ends exactly as the tests spell them.
void write(const std::filesystem::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

TEST_F(ClaimTest, LegacyKeybindingsIni) {
    default_bindings();
    const auto ini = dir / "keybindings.ini";
    // Mixes valid lines with awkward ones: names in other case, spaces around the equals sign,
    // repeated keys, an unknown key, a cleared direction and an unknown controller input. Of a
    // repeated key the first line counts, so Start stays on mouse2 although "start=f" follows, and
    // X stays on h.
    write(ini, "\xEF\xBB\xBF"
               "A=k\r\n"
               "# comment\r\n[Keys]\r\n"
               "Start = mouse2\r\n"
               "Z=MOUSE3\r\n"
               "start=f\r\n"
               "Y=Misspelt\r\n"
               "Stick_Left=none\r\n"
               "X=h\r\nX=j\r\n"
               "Pad_L=lefttrigger\r\n"
               "Pad_A=start\r\n"
               "Pad_B=wiggle\r\n");
    // Keyboard lines are taken over only while no input.json exists; the next test shows the
    // opposite case.
    std::filesystem::remove(dir / "input.json");
    // An empty path and a missing file are passed over, and the first file that exists is used.
    const LegacyImportResult r = import_legacy_keybindings(dir.path(), {"", dir / "missing.ini", ini});
    EXPECT_TRUE(r.imported);
    EXPECT_TRUE(r.keyboard);
    EXPECT_TRUE(r.controller);
    EXPECT_EQ(r.path, ini);
    EXPECT_TRUE(log.contains("Ignoring unknown legacy key 'Misspelt' for Y"));
    EXPECT_TRUE(log.contains("Ignoring unknown legacy controller input 'wiggle' for Pad_B"));
    // The import only reads the file and holds the keyboard part back. This call writes it into
    // the profile, which is why the second call further down finds nothing to do.
    ASSERT_TRUE(migrate_legacy_keyboard());
    const auto kb = pad::ProfileTarget::keyboard(0);
    // Gives the control of the action's first binding, or a default one when the action has none.
    auto first = [&](const char* action) {
        const auto list = pad::pad_bindings_for_action(kb, vantor::input::find_action(action));
        return list.empty() ? vantor::binding::Control{} : list[0].input.control;
    };
    // The byte-order mark before the first key is skipped.
    EXPECT_EQ(std::get<vantor::binding::KeyInput>(first("vantor.pad.a")).scancode, SDL_SCANCODE_K);
    // The old file counts mouse buttons differently: its mouse2 is SDL's button 3 (right) and its
    // mouse3 is button 2 (middle).
    EXPECT_EQ(std::get<vantor::binding::MouseButtonInput>(first("vantor.pad.start")).button, 3);
    EXPECT_EQ(std::get<vantor::binding::MouseButtonInput>(first("vantor.pad.z")).button, 2);
    // The misspelt line is skipped with a warning, so the default key remains.
    EXPECT_EQ(std::get<vantor::binding::KeyInput>(first("vantor.pad.y")).scancode, 28); // default
    EXPECT_EQ(std::get<vantor::binding::KeyInput>(first("vantor.pad.x")).scancode, SDL_SCANCODE_H);
    const auto left_x = pad::pad_bindings_for_action(kb, vantor::input::find_action("vantor.pad.left_x"));
    // "Stick_Left=none" removed the left half, so only the key for the right half is left of the
    // two defaults.
    ASSERT_EQ(left_x.size(), 1u);
    EXPECT_EQ(std::get<vantor::binding::KeyInput>(left_x[0].input.control).scancode, 7);
    EXPECT_TRUE(log.contains("Migrated legacy keyboard bindings to Vantor profiles"));
    EXPECT_FALSE(migrate_legacy_keyboard()); // nothing pending any more

    // The controller part reaches every controller used in the run.
    SDL_Joystick* joy = attach();
    // The controller lines have waited until now; refreshing applies them to the pad just
    // attached.
    refresh_controllers();
    const auto target = pad::ProfileTarget::controller(source_of(joy));
    const auto pa = pad::pad_bindings_for_action(target, vantor::input::find_action("vantor.pad.a"));
    ASSERT_EQ(pa.size(), 1u);
    // "start" in the old file is button 6 in SDL's numbering.
    EXPECT_EQ(std::get<vantor::binding::GamepadButtonInput>(pa[0].input.control).button, 6);
    // The single line Pad_L sets two actions, the button and the analogue trigger, both on the
    // positive side of axis 4.
    for (const char* id : {"vantor.pad.l", "vantor.pad.trigger_l"}) {
        const auto list = pad::pad_bindings_for_action(target, vantor::input::find_action(id));
        ASSERT_EQ(list.size(), 1u) << id;
        const auto axis = std::get<vantor::binding::GamepadAxisInput>(list[0].input.control);
        EXPECT_EQ(axis.axis, 4);
        EXPECT_EQ(axis.direction, vantor::binding::AxisDirection::positive);
    }
}

TEST_F(ClaimTest, LegacyKeybindingsWithProfilesAndEmptyFiles) {
    const auto ini = dir / "keybindings.ini";
    write(ini, "; only comments\n\n# here\n");
    // Comments and blank lines alone do not count as an import, and the log calls the file empty.
    EXPECT_FALSE(import_legacy_keybindings(dir.path(), {ini}).imported);
    EXPECT_TRUE(log.contains("Legacy input file is empty"));
    write(ini, "Pad_A=start\nA=b\n");
    // The check on r.keyboard below means something only if profiles already exist.
    ASSERT_TRUE(std::filesystem::exists(dir / "input.json"));
    const LegacyImportResult r = import_legacy_keybindings(dir.path(), {ini});
    // "A=b" is a valid line, but existing profiles are not overwritten by it. The controller line
    // is still taken.
    EXPECT_FALSE(r.keyboard);
    EXPECT_TRUE(r.controller);
    // When no file is found the path stays empty, which tells this case from a file that was found
    // but held nothing.
    EXPECT_EQ(import_legacy_keybindings(dir.path(), {dir / "none.ini"}).path, std::filesystem::path());
}

// A file that is far too large to be a key bindings file, or that cannot be read, is named as
// such, not as empty; a file of exactly the largest size is read.
TEST_F(ClaimTest, LegacyKeybindingsTooLargeOrUnreadableAreToldApart) {
    const auto ini = dir / "keybindings.ini";
    const std::uintmax_t limit = 1048576; // 1 MiB
    const std::string binding = "Pad_A=start\n";
    // The 3 covers "# " and the line end. The binding has 12 bytes, so there are 1048561 x
    // characters, and binding and padding together make exactly 1048576 bytes.
    const std::string padding_line = "# " + std::string(limit - binding.size() - 3, 'x') + "\n";
    struct Row {
        const char* name;
        std::string text;
        bool unprivileged; // read without root's override, the file's mode 000
        std::string logged;
        bool controller;
    };
    // The row one byte past the limit begins with a valid binding, yet no controller part is
    // expected: an oversized file is refused whole and not read up to the limit. 20u << 20 is the
    // 20971520 in the first message.
    const Row rows[] = {
        {"one line of 20 MiB", std::string(20u << 20, 'q'), false,
         "Legacy input file is too large to be a key bindings file (20971520 bytes, at most 1048576); it is not "
         "read: " +
             ini.string(),
         false},
        {"a binding, then a byte past the limit", binding + padding_line + "#", false,
         "Legacy input file is too large to be a key bindings file (1048577 bytes, at most 1048576)", false},
        {"a binding at exactly the limit", binding + padding_line, false, "", true},
        {"no permission to read it", binding, true,
         "Legacy input file could not be read: " + ini.string() + ": Permission denied", false},
        {"comments only", "; only comments\n", false, "Legacy input file is empty: " + ini.string(), false},
    };
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all); // nobody may look inside
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        write(ini, r.text);
        // Makes sure that the file on disk has the intended size before the limit is judged by it.
        EXPECT_EQ(std::filesystem::file_size(ini), r.text.size());
        // The log capture lasts for the whole test, so only records from this position on belong
        // to the current row.
        const auto before = log.records().size();
        LegacyImportResult result;
        if (r.unprivileged) {
            std::filesystem::permissions(ini, std::filesystem::perms::none);
            // Root may read a file whatever its mode, so the import runs without those rights;
            // otherwise this row would read the file normally. The outcome comes back through the
            // captured result.
            ASSERT_EQ(orv::test::run_unprivileged([&] {
                          result = import_legacy_keybindings(dir.path(), {ini});
                          return 0;
                      }),
                      0);
            // Gives the rights back, so that the next row can write the same file.
            std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        } else {
            result = import_legacy_keybindings(dir.path(), {ini});
        }
        // The path is reported even when the file was refused or unreadable, since it was the one
        // chosen.
        EXPECT_EQ(result.path, ini);
        EXPECT_EQ(result.controller, r.controller);
        std::vector<std::string> warnings;
        const auto records = log.records();
        for (auto i = before; i < records.size(); ++i)
            if (records[i].level == nimbrel::log::Level::warning) warnings.push_back(records[i].text);
        if (r.logged.empty()) {
            // front() is evaluated only when the check fails, and then the list has at least one
            // entry.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            // Finding the text at position 0 makes this a test of the beginning only, so a row may
            // leave out the end of its message.
            EXPECT_EQ(warnings[0].rfind(r.logged, 0), 0u) << warnings[0];
        }
    }
}

TEST(LegacyValues, KeysAndControllerInputs) {
    // "NONE" and an unknown name both give no value. The import has to tell them apart itself,
    // because the first clears a binding and the second only causes a warning.
    EXPECT_FALSE(parse_legacy_key("NONE").has_value());
    // Button 1 has the same number in the old file and in SDL; only 2 and 3 are exchanged.
    EXPECT_EQ(std::get<vantor::binding::MouseButtonInput>(parse_legacy_key("mouse1")->control).button, 1);
    // Key names may contain a space, so the value must not be cut at the first one.
    EXPECT_EQ(std::get<vantor::binding::KeyInput>(parse_legacy_key("Left Shift")->control).scancode, 225);
    EXPECT_FALSE(parse_legacy_key("nokey").has_value());
    const std::pair<const char*, LegacyControllerInput> rows[] = {{"A", {LegacyControllerKind::button, 0}},
                                                                  {"dpright", {LegacyControllerKind::button, 14}},
                                                                  {"RightShoulder", {LegacyControllerKind::button, 10}},
                                                                  {"lefttrigger", {LegacyControllerKind::axis, 4}},
                                                                  {"righttrigger", {LegacyControllerKind::axis, 5}},
                                                                  {"none", {LegacyControllerKind::none, -1}},
                                                                  {"misc1", {LegacyControllerKind::unrecognised, -1}}};
    // Both "none" and an unknown input have the number -1, so the kind has to be compared as well
    // to tell them apart.
    for (const auto& [text, want] : rows) {
        const auto got = parse_legacy_controller_input(text);
        EXPECT_EQ(got.kind, want.kind) << text;
        EXPECT_EQ(got.number, want.number) << text;
    }
}

} // namespace
} // namespace hmts::input
