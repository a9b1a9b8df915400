// What the game core uses of the in-game 8-bit console: a table of procedures behind the plain
// names the game calls. Its defaults are the 8-bit console (src/static/Tovarin); tests install
// recording fakes.
#pragma once

#include <cstdint>

#include "game/svc_tovarin_table.h"

TovarinServices& tovarin_services();
void install_tovarin_services(const TovarinServices& table);

void tovarin_mount_archive(void);
void tovarin_set_card_reader(CardReader reader);
// Rows of the state table: forward to the table's entries.
void tovarin_state_init(GameState* state);
void tovarin_state_cleanup(GameState* state);
