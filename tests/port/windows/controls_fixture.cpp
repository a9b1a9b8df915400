/*
 * Runs the real input path on SDL virtual joysticks, so tests need no hardware. SetUp starts SDL
 * and the gamepad code, clears state left by earlier tests, and then loads profiles and default
 * bindings. Tests attach pads, change their state and call pump, or send key and mouse events
 * through post; both end with a frame so the windows react. TearDown undoes this before SDL quits.
 */
#include "controls_fixture.h"

#include "../../console/pad/virtual_pad.h"
#include "console/input/gamepad.h"
#include "console/pad/input_file.h"
#include "console/pad/pad.h"
#include "console/pad/store.h"
#include "port/input/game_buttons.h"

namespace orv_test {

// Global because the SDL callback below receives no fixture; SetUp empties it for each test.
std::vector<Rumble> g_rumbles;

namespace {

bool record_rumble(void*, Uint16 low, Uint16 high) {
    g_rumbles.push_back({low, high});
    // Returning true tells SDL that the rumble was carried out.
    return true;
}

} // namespace

void ControlsTest::SetUp() {
    WindowsTest::SetUp();
    g_rumbles.clear();
    // The tests may run without a focused window, and SDL would then drop joystick events.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD));
    vantor::input::gamepad::init();
    vantor::input::reset_router();
    vantor::pad::detail::reset_store_for_testing();
    vantor::pad::detail::reset_pad_for_testing();
    vantor::pad::pad_load_profiles(data_folder());
    PADInit();
    hmts::input::default_bindings();
    hmts::input::set_input_settings_host(&host_);
}

void ControlsTest::TearDown() {
    // Windows go first, while the input state and host they use still exist.
    nimbrel::ui::destroy_documents();
    hmts::input::set_input_settings_host(nullptr);
    for (auto& [id, joy] : pads_) {
        SDL_CloseJoystick(joy);
        SDL_DetachVirtualJoystick(id);
    }
    vantor::input::gamepad::shutdown();
    vantor::input::gamepad::change_hook = nullptr;
    vantor::input::reset_router();
    vantor::pad::detail::reset_pad_for_testing();
    SDL_Quit();
    WindowsTest::TearDown();
}

void ControlsTest::pump() {
    vantor::pad::testing::pump();
    frame();
}

std::uint64_t ControlsTest::attach() {
    SDL_VirtualJoystickDesc callbacks{};
    callbacks.Rumble = &record_rumble;
    // The number of open pads is added to the product id, so pads attached one after another
    // differ.
    const SDL_JoystickID id = vantor::pad::testing::attach_virtual_pad(0x1234, Uint16(0x100 + pads_.size()), callbacks);
    pads_.emplace_back(id, SDL_OpenJoystick(id));
    // The new pad must be pumped through before its source can be looked up.
    pump();
    return vantor::input::find_gamepad_source(std::int32_t(id));
}

SDL_Joystick* ControlsTest::joystick(std::uint64_t source) {
    // pads_ holds SDL ids, so the source is worked out again for each entry.
    for (auto& [id, joy] : pads_)
        if (vantor::input::find_gamepad_source(std::int32_t(id)) == source) return joy;
    return nullptr;
}

void ControlsTest::detach(std::uint64_t source) {
    for (auto it = pads_.begin(); it != pads_.end(); ++it)
        if (vantor::input::find_gamepad_source(std::int32_t(it->first)) == source) {
            SDL_CloseJoystick(it->second);
            SDL_DetachVirtualJoystick(it->first);
            pads_.erase(it);
            // erase() invalidates the iterator, so the loop must stop here.
            break;
        }
    pump();
}

void ControlsTest::post(vantor::input::Event event) {
    vantor::input::post_event(std::move(event));
    frame();
}

void ControlsTest::key(std::int32_t scancode) {
    vantor::input::Event down;
    down.source = vantor::input::keyboard_source();
    down.payload = vantor::input::KeyEvent{scancode, 0, 0, true, false};
    post(down);
}

} // namespace orv_test
