// The 8-bit console's functions as the game's table defaults. This file sees only the table,
// never the game's plain-name forwarders of the same names.
#include "game/game.h"
#include "game/m_scene.h"
#include "game/svc_engine.h"
#include "game/svc_tovarin_table.h"
#include "static/Tovarin/tovarin.h"
#include "static/Tovarin/tovarin_game_core.h"

namespace {

const TovarinGameCore kGameCore = {
    [](GameState* state, void (*main)(GameState*)) { state->main = main; },
    [](GameState* state) { state->skip_draw = 1; },
    [](GameState* state) { tovarin_state_return(state); },
    [] { engine_services().QW_BeginFrame(); },
    [] { engine_services().QW_EndFrame(); },
};

} // namespace

TovarinServices eight_bit_console_services() {
    tovarin_set_game_core(&kGameCore);
    TovarinServices s{};
    s.tovarin_mount_archive = [] { tovarin_mount_archive(); };
    s.tovarin_set_card_reader = [](CardReader reader) { tovarin_set_card_reader(reader); };
    s.tovarin_state_init = [](GameState* state) { tovarin_state_init(state); };
    s.tovarin_state_cleanup = [](GameState* state) { tovarin_state_cleanup(state); };
    return s;
}
