// The 8-bit console's functions as the game's table defaults and as the console furniture's side.
// This file sees only the table, never the game's plain-name forwarders of the same names.
#include "actor/furniture/furniture_manager.h"
#include "game/game.h"
#include "game/m_scene.h"
#include "game/svc_engine.h"
#include "game/svc_tovarin_table.h"
#include "static/Tovarin/tovarin.h"
#include "static/Tovarin/tovarin_game_core.h"

namespace {

// The link image load's mode word: the furniture asks for no other.
constexpr int32_t kLinkImageMode = 0;

// The console reaches game states and the engine frame through these five entries. They are
// matched by position, so their order must follow the members of TovarinGameCore. The frame calls
// look up engine_services() each time, which lets a table installed later take effect.
const TovarinGameCore kGameCore = {
    [](GameState* state, void (*main)(GameState*)) { state->main = main; },
    [](GameState* state) { state->skip_draw = 1; },
    [](GameState* state) { tovarin_state_return(state); },
    [] { engine_services().QW_BeginFrame(); },
    [] { engine_services().QW_EndFrame(); },
};

} // namespace

TovarinServices eight_bit_console_services() {
    // The core is handed over before the table is returned, so it is in place before a call can
    // come through that table. It is passed by address, which stays valid because kGameCore is
    // static.
    tovarin_set_game_core(&kGameCore);
    TovarinServices s{};
    s.tovarin_mount_archive = [] { tovarin_mount_archive(); };
    s.tovarin_set_card_reader = [](CardReader reader) { tovarin_set_card_reader(reader); };
    s.tovarin_state_init = [](GameState* state) { tovarin_state_init(state); };
    s.tovarin_state_cleanup = [](GameState* state) { tovarin_state_cleanup(state); };
    return s;
}

FurnitureConsoleSide furniture_console_program_side(void) {
    FurnitureConsoleSide s{};
    // A failed listing also gives 0, so the caller cannot tell it from having no cartridges.
    s.cartridge_count = [] {
        int32_t count = 0;
        return tovarin_list_cartridges(&count, nullptr, 0) ? count : 0;
    };
    // The buffer must hold 16 bytes for each name, so 48 for a count of 3. Listing fewer than the
    // count asked for is a failure.
    s.cartridge_names = [](uint8_t* names, int32_t count) {
        int32_t listed = 0;
        return tovarin_list_cartridges(&listed, reinterpret_cast<char*>(names), 16 * count) && listed >= count;
    };
    s.import_saves = [] { return tovarin_cart_save_import_all(); };
    s.save_check = [] { return tovarin_save_check_visitor(); };
    s.flush_cartridge_save = [] { return tovarin_cart_save_flush(); };
    s.write_builtin_save = [] { return tovarin_cart_save_write_block(); };
    // Only bit 0 decides: a value of 3 is ready, 2 is not.
    s.card_ready = [] { return (tovarin_card_ready() & 1) != 0; };
    s.go_to_console = [](PlayState* play, int32_t game) { return scene_remember_return(play, game) == 1; };
    s.load_link_image = [](int32_t index, uint32_t* size) {
        return tovarin_link_image_load(index, size, 0, kLinkImageMode);
    };
    s.free_link_image = [](void* image) { tovarin_link_image_free(image); };
    return s;
}
