#include "port/main/real_services.h"

#include "assets/asset_pass.h"
#include "audio/audio_output.h"
#include "audio/audio_queue.h"
#include "console/core/vantor.h"
#include "console/dvd/dvd.h"
#include "console/gfx/frame_picture.h"
#include "console/gfx/runtime.h"
#include "console/gfx/types.h"
#include "console/gx/gx.h"
#include "console/pad/input_file.h"
#include "console/pad/pad.h"
#include "console/pad/profiles.h"
#include "console/config/layer_config.h"
#include "console/fs/file_access.h"
#include "console/texture/image_files.h"
#include "console/texture/pack_scan.h"
#include "console/texture/replacement_hook.h"
#include "console/window/window.h"
#include "framework/files/atomic_file.h"
#include "framework/log/log.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/nav_input.h"
#include "port/config/observers.h"
#include "port/config/settings.h"
#include "port/core/globals.h"
#include "port/input/controller_claim.h"
#include "port/input/game_buttons.h"
#include "port/input/input_settings_host.h"
#include "port/input/legacy_keybindings.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "static/Qsystem/QKernel/dvd_disc_port.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/bootscreen/bootscreen.h"
#include "static/debug/debug_callbacks.h"
#include "port/input/port1_deadzones.h"
#include "port/data/data_folders.h"
#include "port/save/save_host.h"
#include "port/input/game_editor_input.h"
#include "port/input/game_input_services.h"
#include "port/input/game_pointer.h"
#include "port/main/disc_status.h"
#include "port/main/overlay_pads.h"
#include "actor/shop/ac_needlework.h"
#include "actor/control/ac_island_transfer.h"
#include "actor/shop/ac_shop_assistant.h"
#include "actor/prop/ac_test_block.h"
#include "actor/structure/ac_lotus.h"
#include "effect/ef_assets.h"
#include "effect/ef_coin_assets.h"
#include "game/boot.h"
#include "game/m_message.h"
#include "console/os/system_calls.h"
#include "game/game_data_tables.h"
#include "game/m_actor.h"
#include "game/play.h"
#include "game/m_player.h"
#include "game/svc_player.h"
#include "effect/ef_control.h"
#include "effect/ef_effect.h"
#include "static/gamemath/gamemath.h"
#include "port/main/pad_script.h"
#include "port/main/startup.h"
#include "console/pad/pad.h"
#include "game/game_tables.h"
#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_station.h"
#include "port/town_select/town_select.h"
#include "game/m_clock.h"
#include "game/module_entry_points.h"
#include "game/svc_messages.h"
#include "assets/destinations.h"
#include "game/svc_engine.h"
#include "port/main/frame_hooks.h"
#include "port/prelaunch/loading_screen.h"
#include "port/prelaunch/prelaunch_screen.h"
#include "port/prelaunch/prelaunch_state.h"
#include "port/prelaunch/verification.h"
#include "port/ui_theme/theme.h"
#include "port/main/no_graphics_notice.h"
#include "port/ui/catalog.h"
#include "port/ui/game_flags.h"
#include "port/ui/host.h"
#include "port/ui/menu_bar.h"
#include "port/ui/notice.h"
#include "port/windows/port_windows.h"
#include "static/Tovarin/tovarin.h"
#include "static/libbrakon/gfxemu/copy_slots.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <fmt/format.h>

namespace hmts {

namespace {

#ifdef ORV_TEST_HOOKS
// A frame's picture as a binary PPM (P6) beside the pad script, reported with its size.
void write_frame_picture(const std::filesystem::path& folder, const std::string& name) {
    const vantor::gfx::FramePicture picture = vantor::gfx::read_frame_picture();
    if (picture.width == 0) {
        OSReport("[PC] pad script: capture %s: no picture (no graphics device)\n", name.c_str());
        return;
    }
    std::string bytes = fmt::format("P6\n{} {}\n255\n", picture.width, picture.height);
    bytes.append(reinterpret_cast<const char*>(picture.rgb.data()), picture.rgb.size());
    const std::filesystem::path file = folder / (name + ".ppm");
    std::string error;
    if (!nimbrel::fs::write_file_atomically(file, bytes, error)) {
        nimbrel::log::log("hmts::input", nimbrel::log::Level::error, "Pad script capture {} not written: {}",
                          file.string(), error);
        return;
    }
    OSReport("[PC] pad script: captured %s (%ux%u)\n", name.c_str(), picture.width, picture.height);
}

// Each scene's start is reported with where the player stands once placed, so that a run played
// by hand or from a script can be followed in its log.
std::function<void()> scene_report_hook() {
    auto reported = std::make_shared<std::pair<PlayState*, int32_t>>(nullptr, -1);
    return [reported] {
        if (game_current_row != 2 || play_running == nullptr) {
            *reported = {nullptr, -1};
            return;
        }
        if (reported->first == play_running && reported->second == play_running->scene) return;
        if (const Actor* player = player_lib_get_actor(play_running)) {
            *reported = {play_running, play_running->scene};
            OSReport("[PC] scene %d starts: player at (%.0f, %.0f, %.0f)\n", play_running->scene,
                     static_cast<double>(player->world.pos.x), static_cast<double>(player->world.pos.y),
                     static_cast<double>(player->world.pos.z));
        }
    };
}

// The pad of port 0 from a script file, one step per frame; a script that cannot be read ends
// the program at its first frame. A capture keeps the picture of the frame it runs in: it is read
// back at the next frame's start, when that frame's work is done, and written beside the script.
std::function<void()> pad_script_hook(const char* path) {
    auto script = std::make_shared<hmts::PadScript>();
    std::string text, error;
    if (const auto bytes = vantor::fs::read_file(path))
        text.assign(bytes->begin(), bytes->end());
    else
        error = "cannot be opened";
    if (error.empty() && !hmts::PadScript::parse(text, *script, error)) script.reset();
    if (!error.empty()) {
        nimbrel::log::log("hmts::input", nimbrel::log::Level::error, "Pad script {} refused: {}", path, error);
        return [] {
            pc_exit_code = kExitFailure;
            pc_running = 0;
        };
    }
    nimbrel::log::log("hmts::input", nimbrel::log::Level::info, "Pad script from ORVELAN_PAD_SCRIPT: {}", path);
    hmts::PadScript::Game game;
    game.holds = [](hmts::PadScript::Condition c, int32_t value) {
        if (c == hmts::PadScript::Condition::state) return game_current_row == value;
        if (c == hmts::PadScript::Condition::interface) return (gameplay_paused != 0) == (value != 0);
        if (game_current_row != 2 || play_running == nullptr) return false;
        if (c == hmts::PadScript::Condition::menu) return (play_running->submenu.menu_open != 0) == (value != 0);
        if (c == hmts::PadScript::Condition::action) {
            const PlayerActor* p = m_player_of(play_running);
            return p != nullptr && p->action == value;
        }
        return play_running->scene == value;
    };
    // The effect types seen live in each scene so far.
    auto effect_types = std::make_shared<std::map<int32_t, std::set<int32_t>>>();
    // A report names where the player stands in play, the villagers set into the field and the
    // effect types seen live in the scene.
    game.report = [effect_types](const std::string& text) {
        const Actor* player =
            game_current_row == 2 && play_running != nullptr ? player_lib_get_actor(play_running) : nullptr;
        if (player == nullptr) {
            OSReport("[PC] pad script: %s\n", text.c_str());
            return;
        }
        const PlayerActor* p = m_player_of(play_running);
        OSReport("[PC] pad script: %s (scene %d, player at (%.0f, %.0f, %.0f), action %d, menu %d)\n", text.c_str(),
                 play_running->scene, static_cast<double>(player->world.pos.x),
                 static_cast<double>(player->world.pos.y), static_cast<double>(player->world.pos.z),
                 p != nullptr ? p->action : -1, play_running->submenu.process_state);
        std::string villagers;
        for (const Actor* a = play_running->actors.lists[kPartVillagers].head; a != nullptr; a = a->next)
            villagers += fmt::format(" {:04X} ({:.0f}, {:.0f})", a->name_id, a->world.pos.x, a->world.pos.z);
        std::string effects;
        for (const int32_t type : (*effect_types)[play_running->scene]) effects += fmt::format(" {}", type);
        OSReport("[PC] pad script: villagers:%s; effect types seen:%s\n", villagers.c_str(), effects.c_str());
    };
    // A script that cannot go on ends the run as a failure.
    game.quit = [](bool failed) {
        if (failed) pc_exit_code = kExitFailure;
        pc_running = 0;
    };
    auto capture = std::make_shared<std::string>();
    game.capture = [capture](const std::string& name) { *capture = name; };
    game.window = [](int32_t width, int32_t height) { hmts::config::set_window_size(width, height); };
    game.scene = [] { return game_current_row == 2 && play_running != nullptr ? play_running->scene : -1; };
    // A key as the window system brings it: into SDL's queue, for the next frame's events.
    game.key = [](const std::string& name, bool down) {
        const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
        if (code == SDL_SCANCODE_UNKNOWN) return false;
        SDL_Event e{};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.timestamp = SDL_GetTicksNS();
        e.key.scancode = code;
        e.key.key = SDL_GetKeyFromScancode(code, SDL_KMOD_NONE, false);
        e.key.down = down;
        return SDL_PushEvent(&e);
    };
    // Typed text as the window system brings it; SDL keeps only the pointer, so every text typed
    // is kept for the run.
    auto typed = std::make_shared<std::deque<std::string>>();
    game.type = [typed](const std::string& text) {
        const std::string& kept = typed->emplace_back(text);
        SDL_Event e{};
        e.type = SDL_EVENT_TEXT_INPUT;
        e.text.timestamp = SDL_GetTicksNS();
        e.text.text = kept.c_str();
        return SDL_PushEvent(&e);
    };
    // The stick toward a place under the play camera: a stick angle a faces the player
    // a + camera yaw - 0x4000; a walk near the place (a lighter stick stands the player still).
    game.steer = [](float x, float z, float reach, int8_t* stick_x, int8_t* stick_y) {
        const Actor* player =
            game_current_row == 2 && play_running != nullptr ? player_lib_get_actor(play_running) : nullptr;
        if (player == nullptr) return false;
        const float dx = x - player->world.pos.x, dz = z - player->world.pos.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance < reach) return false;
        const int16_t facing = static_cast<int16_t>(angle_atan2_s16(dz, dx));
        const int16_t stick = static_cast<int16_t>(facing - play_running->camera.angles.y + 0x4000);
        const float strength = std::clamp(40.0f + distance, 56.0f, 80.0f);
        *stick_x = static_cast<int8_t>(std::lround(angle_cos_f32(stick) * strength));
        *stick_y = static_cast<int8_t>(std::lround(angle_sin_f32(stick) * strength));
        return true;
    };
    game.player = [](float* x, float* z) {
        const Actor* player =
            game_current_row == 2 && play_running != nullptr ? player_lib_get_actor(play_running) : nullptr;
        if (player == nullptr) return false;
        *x = player->world.pos.x;
        *z = player->world.pos.z;
        return true;
    };
    // The town villager (name id 0xE000 to 0xEFFF) set into the field nearest to the player.
    game.villager = [](float* x, float* z) {
        const Actor* player =
            game_current_row == 2 && play_running != nullptr ? player_lib_get_actor(play_running) : nullptr;
        if (player == nullptr) return false;
        const Actor* nearest = nullptr;
        float best = 0.0f;
        for (const Actor* a = play_running->actors.lists[kPartVillagers].head; a != nullptr; a = a->next) {
            if ((a->name_id >> 12) != 0xE) continue;
            const float dx = a->world.pos.x - player->world.pos.x, dz = a->world.pos.z - player->world.pos.z;
            if (nearest == nullptr || dx * dx + dz * dz < best) {
                nearest = a;
                best = dx * dx + dz * dz;
            }
        }
        if (nearest == nullptr) return false;
        *x = nearest->world.pos.x;
        *z = nearest->world.pos.z;
        return true;
    };
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return [script, game, effect_types, capture, folder] {
        if (!capture->empty()) {
            write_frame_picture(folder, *capture);
            capture->clear();
        }
        if (game_current_row == 2 && play_running != nullptr)
            for (int32_t i = 0; i < kEffectPoolSize; i++)
                if (effect_active[i] != 0) (*effect_types)[play_running->scene].insert(effect_pool[i].type);
        const bool was_done = script->done();
        const PADStatusRecord status = script->frame(game);
        // A scripted press ends typing into the game's text editor, as a gamepad's button does:
        // the keyboard typing holds the pad's port while it lasts.
        if (status.buttons != 0) hmts::GameEditorInput::instance().set_typing(false);
        if (!script->done())
            vantor::pad::pad_set_virtual_status(0, &status);
        else if (!was_done)
            vantor::pad::pad_clear_virtual_status(0);
    };
}
#endif

// The texture pack registered through the port; one pack at a time.
std::vector<vantor::texture::RegistrationHandle>& pack_handles() {
    static std::vector<vantor::texture::RegistrationHandle> handles;
    return handles;
}

// What the game's input layers ask of the pad interface and the video side: port 0's bindings,
// the console's stick clamp, the port's render size and factor.
class PortInputServices : public PadInputServices {
public:
    void render_size(std::int32_t* width, std::int32_t* height) override {
        if (width) *width = pc_render_width;
        if (height) *height = pc_render_height;
    }
    float widescreen_factor() override { return hmts::widescreen_factor(); }
    void copy_textures_invalidate() override { copy_slots_invalidate(); }
};

// The held-item slots draw at the pointer while it is inside the game and recently used.
bool pointer_shown(float* x, float* y) {
    const GamePointerState* p = GamePointer::instance().game_state();
    if (!p->inside || !p->recent) return false;
    *x = p->x;
    *y = p->y;
    return true;
}

// The controller code's view of the settings catalogue.
class PortInputSettingsHost : public input::InputSettingsHost {
public:
    bool auto_assign_controller() override { return config::settings().input.autoAssignController.get(); }
    void set_auto_assign_controller(bool on) override { config::settings().input.autoAssignController.set(on); }
    bool single_port_migrated() override { return config::settings().input.singlePortMigrated.get(); }
    void set_single_port_migrated(bool on) override { config::settings().input.singlePortMigrated.set(on); }
    bool save_settings() override { return config::save_settings(); }
    void apply_all_settings() override { config::apply_all_settings(true); }
};

// The save layer's view of the data folders, the two gameplay settings and the command line, and
// its way to the player.
class PortSaveHost : public save::SaveHost {
public:
    bool resolve_data_path(const char* relative, char* buffer, std::size_t capacity) override {
        return data::resolve_data_path(relative, buffer, capacity) != 0;
    }
    bool resolve_executable_path(const char* relative, char* buffer, std::size_t capacity) override {
        return data::resolve_executable_path(relative, buffer, capacity) != 0;
    }
    int32_t travel_move_out_percent() override {
        return config::travel_move_out_percent(config::settings().gameplay.travelMoveOutChance.get());
    }
    bool disable_gorbel() override { return config::settings().gameplay.disableGorbel.get(); }
    bool verbose() override { return pc_verbose != 0; }
    // A notice over the game, which waits while it is read.
    void tell_home_town_kept(const char* path) override {
        ui::show_notice(ui::translate("notice.damaged_save.title"),
                        ui::translate_format("notice.damaged_save.body", std::string(path)));
    }
};

// The renderer's statistics and a pad record as the debug overlay shows them.
RendererStats renderer_stats(const vantor::gfx::FrameStats* stats) {
    RendererStats out;
    if (!stats) return out;
    out.draw_calls = stats->draw_calls.load(std::memory_order_relaxed);
    out.merged_draws = stats->merged_draws.load(std::memory_order_relaxed);
    out.pipelines_queued = stats->pipelines_queued.load(std::memory_order_relaxed);
    out.pipelines_created = stats->pipelines_created.load(std::memory_order_relaxed);
    out.vertex_bytes = stats->vertex_bytes.load(std::memory_order_relaxed);
    out.index_bytes = stats->index_bytes.load(std::memory_order_relaxed);
    out.uniform_bytes = stats->uniform_bytes.load(std::memory_order_relaxed);
    out.texture_bytes = stats->texture_bytes.load(std::memory_order_relaxed);
    return out;
}

} // namespace

// The port's part of the engine's frame: the engine's frame begin asks the port's begin hook
// until a frame is allowed or the program stops; its frame end calls the port's end hook.
static void install_game_frame_hooks() {
    QWFrameHooks hooks;
    hooks.begin = [] { return begin_frame(); };
    hooks.end = [] { end_frame(); };
    hooks.running = [] { return pc_running; };
    qw_set_frame_hooks(hooks);
}

Services program_services() {
    install_game_frame_hooks();
    // The station's conversation opens the town picker and polls it every frame.
    station_port().open_picker = &hmts::ui::open_town_select;
    station_port().poll_picker = &hmts::ui::poll_town_select;
    vantor::texture::install_replacement();
    static PortInputServices input_services;
    set_game_input_services(&input_services);
    copy_slot_services.pointer_shown = pointer_shown;
    static PortInputSettingsHost input_settings;
    input::set_input_settings_host(&input_settings);
    static PortSaveHost save_host;
    save::set_save_host(&save_host);

    Services s = standin_services();
    s.layer_start_up = [](const VantorConfig& config) { (void)vantor_start_up(0, nullptr, &config); };
    s.layer_shut_down = [] {
        // A debounced profile save (rumble sliders) must not be lost at exit.
        vantor::pad::pad_flush_pending_save();
        vantor_shut_down();
    };
    // Every pending input event has reached the interface once the poll returns.
    s.poll_events = [] {
        const VantorEvent* events = vantor_poll_events();
        nimbrel::ui::note_input_read();
        return events;
    };
    s.begin_frame = [] { return vantor_begin_frame(); };
    s.end_frame = [] { vantor_end_frame(); };
    s.clock_speed = [] { return vantor_get_clock_speed(); };
    s.backend_fallbacks = [] {
        size_t count = 0;
        const VantorBackend* list = vantor_get_backend_fallbacks(&count);
        return std::vector<VantorBackend>(list, list + count);
    };
    s.set_fullscreen = [](bool on) { vantor::window::set_fullscreen(on); };
    s.set_window_size = [](int w, int h) { vantor::window::set_size(w, h); };
    s.limit_picture_to_game_view = [] { vantor::window::set_widest_aspect(m_actor_widest_view_aspect()); };
    s.set_vsync = [](bool on) { vantor_set_vsync(on); };
    s.set_background_input = [](bool on) { vantor_set_background_joystick_events(on); };
    s.wait_for_event = [](int ms) { SDL_WaitEventTimeout(nullptr, ms); };
    s.gx_request_frame_mode = [](int mode) { gx_request_frame_mode(mode); };
    s.gx_framebuffer_size = [](std::uint32_t* w, std::uint32_t* h) {
        std::int32_t width = 0, height = 0;
        gx_get_framebuffer_size(&width, &height);
        if (w) *w = static_cast<std::uint32_t>(std::max(width, 0));
        if (h) *h = static_cast<std::uint32_t>(std::max(height, 0));
    };
    s.gx_set_copy_clear = [](std::uint32_t rgba, std::uint32_t depth) {
        gx_set_copy_clear_values(GXColor{static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba >> 16),
                                         static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba)},
                                 depth);
    };
    s.gx_frame_rate = [] { return gx_get_frame_rate(); };
    s.gx_frame_stats = [] { return renderer_stats(gx_get_frame_stats()); };

    s.gfxemu_reset_frame_counter = [] { ::gfxemu_reset_frame_counter(); };

    s.editor_init = [](std::function<void()> cb) { GameEditorInput::instance().init(std::move(cb)); };
    s.editor_shutdown = [] { GameEditorInput::instance().shutdown(); };
    s.pointer_init = [] { GamePointer::instance().init(); };
    s.pointer_shutdown = [] { GamePointer::instance().shutdown(); };
    s.pointer_update_viewport = [] { pc_game_pointer_update_viewport(); };
    s.pointer_event = [](const SDL_Event& e) { pc_game_pointer_window_event(&e); };
    s.pointer_reset = [] { GamePointer::instance().reset(); };
    s.pointer_begin_frame = [](bool active) { GamePointer::instance().set_active(active); };
    s.pointer_keyboard_used = [] { GamePointer::instance().note_keyboard_use(); };

    s.pad_set_spec = [](int spec) { vantor::pad::pad_set_spec(static_cast<std::uint32_t>(spec)); };
    s.pad_init = [] { PADInit(); };
    s.default_bindings = [] { input::default_bindings(); };
    s.import_legacy_keybindings = [](const std::filesystem::path& root,
                                     const std::vector<std::filesystem::path>& list) {
        input::import_legacy_keybindings(root, list);
    };
    s.setup_controller_claim = [] { return input::setup_controller_claim(); };
    s.migrate_legacy_keyboard = [] { return input::migrate_legacy_keyboard(); };
    s.remove_controller_claim = [] { input::remove_controller_claim(); };
    s.refresh_controllers = [] { input::refresh_controllers(); };
    s.release_ports = [] { input::release_ports(); };
    s.ui_set_scale_percent = [](int percent) { nimbrel::ui::set_ui_scale_percent(percent); };
    s.ui_theme_background = [] { return ui::theme_background_rgba(); };
    ui::set_tovarin_flag(&tovarin_game_active);
    ui::set_host_theme_calls({&ui::bind_theme, &ui::unbind_theme, &ui::tick_theme});
    // The dynamic theme follows the game's clock (with the town's own clock setting) once it runs.
    ui::ThemeHooks theme_hooks;
    theme_hooks.game_minutes = []() -> std::optional<int> {
        const int32_t minutes = clock_interface_minutes();
        return minutes >= 0 ? std::optional<int>(minutes) : std::nullopt;
    };
    ui::set_theme_hooks(theme_hooks);
    ui::HostDocuments documents = ui::default_host_documents();
    documents.menu_bar = [] { return std::make_unique<ui::MenuBar>(); };
    ui::set_host_documents(std::move(documents));
    ui::install_port_windows();
    s.ui_init_host = [](std::string& why) { return ui::init_host(&why); };
    s.ui_shutdown_host = [] { ui::shutdown_host(); };
    s.ui_handle_event = [](const SDL_Event& e) { ui::handle_event(&e); };
    s.ui_update_host = [] { ui::update_host(); };
    s.draw_no_graphics_notice = [] {
        const char* more = video::no_graphics_notice_more_key();
        video::draw_no_graphics_notice(ui::translate_view(video::no_graphics_notice_key()),
                                       more ? ui::translate_view(more) : std::string_view());
    };
    s.no_graphics_event = [](const SDL_Event& e) { return video::no_graphics_event(e); };
    s.ui_show_notice = [](const std::string& title_key, const std::string& body_key, const std::string& argument) {
        ui::show_notice(ui::translate(title_key), ui::translate_format(body_key, argument));
    };
    // Quitting ends the frame loop at its next frame begin; start-up then shuts down in order.
    s.request_quit = [] { pc_running = 0; };
    s.port1_deadzones = [] { return input::port1_deadzones(); };
    s.set_port1_deadzones = [](const PadDeadzones& zones) { input::set_port1_deadzones(zones); };
    s.pad_copy_status = [](PadStatus(&out)[4]) { copy_game_pad_status(out); };

    // The engine's archives and files read the open disc through its disc port.
    s.dvd_open_disc = [](const std::string& path) {
        const bool opened = vantor_dvd_open_disc(path.c_str());
        if (opened) qkr_set_disc_port(qkr_dvd_disc_port());
        return opened;
    };
    s.dvd_close_disc = [] {
        qkr_set_disc_port(nullptr);
        vantor_dvd_close_disc();
    };
    s.dvd_open_error = [] { return std::string(vantor_dvd_open_error()); };

    s.prelaunch_state = []() -> ui::PrelaunchState& { return ui::prelaunch_state(); };
    s.prelaunch_refused_disc = [](const std::string& path, std::uint8_t result, const disc::DiscIdentity& disc) {
        ui::report_refused_disc(path, result, disc);
    };
    s.prelaunch_disc_dropped = [](const std::string& path) { ui::open_dropped_disc(path); };
    s.prelaunch_unopened_disc = [](const std::string& path, const std::string& why) {
        ui::report_unopened_disc(path, why);
    };
    s.prelaunch_show = [] {
        nimbrel::ui::push_document(std::make_unique<ui::Prelaunch>(), true, false);
        return true;
    };
    s.prelaunch_stop = [] { ui::stop_verification(); };
    s.loading_show = [](const std::string& key, const std::string& argument) {
        return ui::show_loading_screen(ui::translate_format(key, argument));
    };
    s.loading_hide = [] { ui::hide_loading_screen(); };

    s.assets_load_all = [] {
        // The asset rows ship in the resource folder beside the executable.
        char rows[4096];
        const char* name = "res/assets/asset_rows.txt";
        assets_set_rows_path(data::resolve_executable_path(name, rows, sizeof rows) ? rows : name);
#ifdef ORV_TEST_HOOKS
        // Test builds only: the tests give the rows of their synthetic discs.
        if (const char* test_rows = std::getenv("ORVELAN_ASSET_ROWS"); test_rows != nullptr && *test_rows != '\0') {
            assets_set_rows_path(test_rows);
            nimbrel::log::log("hmts::assets", nimbrel::log::Level::info, "Asset rows from ORVELAN_ASSET_ROWS: {}",
                              test_rows);
        }
#endif
        // The game's static tables of game data, filled from the game data file beside the rows.
        game_data_declare_all();
        char game_data[4096];
        const char* data_name = "res/assets/game_data.txt";
        assets_set_data_path(data::resolve_executable_path(data_name, game_data, sizeof game_data) ? game_data
                                                                                                   : data_name);
#ifdef ORV_TEST_HOOKS
        if (const char* test_data = std::getenv("ORVELAN_GAME_DATA"); test_data != nullptr && *test_data != '\0') {
            assets_set_data_path(test_data);
            nimbrel::log::log("hmts::assets", nimbrel::log::Level::info, "Game data from ORVELAN_GAME_DATA: {}",
                              test_data);
        }
#endif
        assets_set_step("boot_window1_load_assets", bootscreen_load_window1);
        assets_set_step("boot_window2_load_assets", bootscreen_load_window2);
        assets_set_step("boot_window3_load_assets", bootscreen_load_window3);
        assets_set_step("bootscreen_register_assets", bootscreen_register_assets);
        assets_set_step("boot_logo_load_assets", bootscreen_load_logo);
        assets_set_step("system_font_load", system_font_load);
        assets_set_step("link_client_load_assets", link_client_load_assets);
        assets_set_step("island_transfer_load_assets", island_transfer_load_assets);
        assets_set_step("mbg_load_assets", mbg_load_assets);
        assets_set_step("lotus_load_assets", lotus_load_assets);
        assets_set_step("sponge_tool_load_assets", m_player_load_sponge_model);
        // The message window, answer window, font and item-name storage the rows fill.
        message_asset_destinations(
            [](const char* storage, void* data, uint32_t size) { (void)asset_register(storage, data, size); });
        // The textures, palettes and vertex lists of the effect types.
        effect_asset_destinations(
            [](const char* storage, void* data, uint32_t size) { (void)asset_register(storage, data, size); });
        // The shop assistants' routing over the two largest floor layouts.
        shop_asset_destinations(
            [](const char* storage, void* data, uint32_t size) { (void)asset_register(storage, data, size); });
        assets_set_step("boot_voice_load", boot_voice_load);
        assets_set_step("coin_effect_load_assets", coin_effect_load_assets);
        return assets_load_all();
    };
    s.audio_output_shutdown = [] { audio_output_shutdown(); };
    s.audio_queue_shutdown = [] { audio_queue_shutdown(); };
    s.audio_set_master_volume = [](int percent) { audio_set_master_volume(percent); };
    s.audio_buffered_samples = [] { return pc_audio_buffered_samples(); };
    s.audio_active = [] { return pc_audio_active() != 0; };
    // Every game table through its one path; the town event flag of group B that the settings
    // observer reads.
    game_tables_install();
    s.event_player_flag_b = [] { return ::event_player_flag_b() != 0; };
    s.block_spawner_request_rescan = [] { ::block_spawner_request_rescan(); };
    s.main2 = [] { main2(); };
#ifdef ORV_TEST_HOOKS
    // Test builds only: scene starts in the log and a scripted pad on port 0 for whole-program runs.
    std::function<void()> scenes = scene_report_hook(), script;
    if (const char* path = std::getenv("ORVELAN_PAD_SCRIPT"); path != nullptr && *path != '\0')
        script = pad_script_hook(path);
    s.test_frame = [scenes, script] {
        scenes();
        if (script) script();
    };
#endif
    s.boot_main = [](int argc, char** argv) {
        const int code = boot_main(argc, argv);
        // Which actor profiles the run constructed (with how many were moved), of those registered.
        int registered = 0, constructed = 0;
        std::string list;
        for (int p = 0; p < kProfileSlots; p++) {
            if (actor_profile_table[p].profile != nullptr) registered++;
            if (actor_profile_census.constructed[p] == 0) continue;
            constructed++;
            list += fmt::format(" {}:{}/{}", p, actor_profile_census.constructed[p], actor_profile_census.moved[p]);
        }
        OSReport("[PC] actor profiles constructed: %d of %d registered (profile:constructed/moved)%s\n", constructed,
                 registered, list.c_str());
        return code;
    };
    s.texture_load_pack = [](const std::filesystem::path& folder, std::vector<TextureReplacement>& entries) {
        const VantorConfig& config = vantor::layer_config();
        if (config.cacheDirectory)
            vantor::texture::set_cache_directory(vantor::fs::utf8_to_path(config.cacheDirectory));
        vantor::texture::set_dumping(config.dumpMissingTextures);
        // Images beyond the device's 2-D limit are refused before they are read.
        if (uint32_t limit = vantor::gfx::max_texture_dimension()) vantor::texture::set_max_texture_dimension(limit);
        vantor::texture::load_pack(folder, pack_handles(), 0);
        entries.clear();
        for (const auto& handle : pack_handles()) entries.push_back({handle.id});
    };
    s.texture_release = [](std::vector<TextureReplacement>& entries) {
        vantor::texture::unregister_all(pack_handles());
        entries.clear();
    };
    return s;
}

} // namespace hmts
