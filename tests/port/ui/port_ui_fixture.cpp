/*
 * Runs each interface test against a real RmlUi context with faked surroundings. SetUp resets
 * g_world, moves into a temporary folder with copied resources and installs the hooks; TearDown
 * clears them and restores the platform and working directory. The hooks and the tests meet in
 * g_world: tests set the tick and editor state there and read back what the recorders stored.
 * Changes reach the documents through frame().
 */
#include "port_ui_fixture.h"

#include "framework/ui/nav_input.h"
#include "port/config/settings.h"
#include "port/ui/catalog.h"
#include "port/ui/editor_bridge.h"
#include "port/ui/touch_controls.h"
#include "port_resources.h"

#include <fstream>

namespace orv_test {

PortUiWorld g_world;

namespace {

namespace fs = std::filesystem;

SDL_Window* no_window() { return nullptr; }
VantorWindowSize window_size() { return g_world.window; }
// Time stands still, so navigation timing cannot depend on how fast a test runs.
double fake_clock() { return 0; }

void record_status(std::uint32_t port, const PADStatusRecord* status) {
    if (port != 0 || !status) return;
    g_world.injected = *status;
    ++g_world.injections;
}
void record_clear(std::uint32_t port) {
    if (port != 0) return;
    // An empty optional means withdrawn, which differs from a status with no buttons held.
    g_world.injected.reset();
    ++g_world.withdrawals;
}
std::uint32_t world_tick() { return g_world.tick; }
void record_rumble(std::uint16_t, std::uint16_t, std::uint16_t) { ++g_world.rumbles; }
void record_sound(int id) { g_world.sounds.push_back(id); }

} // namespace

void PortUiTest::SetUp() {
    g_world = PortUiWorld{};
    previous_cwd_ = fs::current_path();
    copy_port_resources(dir_.path(), "");
    // Relative paths such as res/lang/en.json resolve in the temporary folder from here on.
    fs::current_path(dir_.path());
    previous_ = vantor::rmlui::set_platform({&no_window, &window_size});
    vantor::rmlui::initialize(window_size());
    ASSERT_TRUE(vantor::rmlui::is_initialized());
    nimbrel::ui::set_nav_clock(&fake_clock);
    nimbrel::ui::set_global_style_sheet("");
    nimbrel::ui::set_sound_callback(&record_sound);
    hmts::ui::set_touch_pad_output({&record_status, &record_clear, &world_tick, &record_rumble});
    hmts::ui::set_editor_bridge(
        {[] { return g_world.editor_open; }, [] { return g_world.typing_state; }, [] { ++g_world.typing_ends; }});
    // The settings outlive a test, so each one starts from known values.
    auto& input = hmts::config::settings().input;
    input.touchControls.set(false, true);
    input.touchHaptics.set(true, true);
    input.touchLayout.set({}, true);
}

void PortUiTest::TearDown() {
    // Documents go while the backend still runs, and the platform is restored only after shutdown.
    nimbrel::ui::destroy_documents();
    hmts::ui::clear_catalogs();
    nimbrel::ui::set_sound_callback(nullptr);
    nimbrel::ui::set_global_style_sheet("res/rml/global.rcss");
    nimbrel::ui::set_nav_clock(nullptr);
    hmts::ui::set_touch_pad_output({});
    hmts::ui::set_editor_bridge({});
    vantor::rmlui::shutdown();
    vantor::rmlui::set_platform(previous_);
    fs::current_path(previous_cwd_);
}

void PortUiTest::set_context(int width, int height, float dp_ratio) {
    vantor::rmlui::apply_context_size(width, height);
    context()->SetDensityIndependentPixelRatio(dp_ratio);
    context()->Update();
}

void PortUiTest::frame() {
    // Documents go first so that their changes are laid out in the same call; sizes they read come
    // from the previous layout.
    nimbrel::ui::update_documents();
    context()->Update();
}

void PortUiTest::write_file(const std::string& relative, const std::string& text) {
    const fs::path path = dir_.path() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void touch(Rml::Element* target, const char* type, std::uint64_t finger, float x, float y) {
    Rml::Dictionary parameters;
    parameters["finger_id"] = Rml::Variant(finger);
    parameters["x"] = Rml::Variant(x);
    parameters["y"] = Rml::Variant(y);
    // The last argument lets the event bubble, so listeners on ancestors also receive it.
    target->DispatchEvent(type, parameters, true, true);
}

Rml::Vector2f centre_of(Rml::Element* element) {
    // Needs a finished layout. An element at x 1008 that is 148 wide has its centre at 1082.
    const Rml::Vector2f at = element->GetAbsoluteOffset(Rml::BoxArea::Border);
    return {at.x + element->GetOffsetWidth() * 0.5f, at.y + element->GetOffsetHeight() * 0.5f};
}

} // namespace orv_test
