/*
 * Passes the game's 8-bit console calls to a replaceable table. The first lookup runs
 * eight_bit_console_services(), which also hands the console its game core, so even installing
 * another table runs that set-up first.
 */
#include "game/svc_tovarin.h"
#include "game/svc_table.h"

#include "game/game.h"

TovarinServices& tovarin_services() { return service_table<TovarinServices, eight_bit_console_services>(); }
void install_tovarin_services(const TovarinServices& table) { tovarin_services() = table; }

void tovarin_mount_archive(void) { tovarin_services().tovarin_mount_archive(); }
void tovarin_set_card_reader(CardReader reader) { tovarin_services().tovarin_set_card_reader(reader); }
void tovarin_state_init(GameState* state) { tovarin_services().tovarin_state_init(state); }
void tovarin_state_cleanup(GameState* state) { tovarin_services().tovarin_state_cleanup(state); }
