// The trees' growth chains: the kind (0-3) of a tree code and the 84-entry chain table that moves
// a growing tree code forward by days, each step taken only on ground good enough for the code it
// reaches.
#pragma once

#include <cstdint>

struct MessageServices;

int32_t tree_kind_of_item_real(uint16_t code);
uint16_t tree_growth_advance_real(uint16_t code, int32_t n, int32_t ground_class);

// Installs both into the message table.
void tree_chain_services(MessageServices& s);
