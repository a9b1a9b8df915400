#include "game/svc_tovarin.h"

#include "game/game.h"

namespace {
TovarinServices g_tovarin = tovarin_standins();
} // namespace

TovarinServices tovarin_standins() {
    TovarinServices s{};
    s.tovarin_mount_archive = [] {};
    s.tovarin_set_card_reader = [](CardReader) {};
    s.tovarin_state_init = [](GameState* state) { game_goto_play(state); };
    s.tovarin_state_cleanup = [](GameState*) {};
    return s;
}

TovarinServices& tovarin_services() { return g_tovarin; }
void install_tovarin_services(const TovarinServices& table) { g_tovarin = table; }

void tovarin_mount_archive(void) { g_tovarin.tovarin_mount_archive(); }
void tovarin_set_card_reader(CardReader reader) { g_tovarin.tovarin_set_card_reader(reader); }
void tovarin_state_init(GameState* state) { g_tovarin.tovarin_state_init(state); }
void tovarin_state_cleanup(GameState* state) { g_tovarin.tovarin_state_cleanup(state); }
