// The player's calls into the active field item layer: each goes through the published field item
// service table and does nothing (answering "not offered") while no layer lives.
#pragma once

struct PlayerNeighbours;
struct PlayerActNeighbours;
struct PlayerToolNeighbours;

void player_field_item_slots(PlayerNeighbours& n);
void player_act_field_item_slots(PlayerActNeighbours& n);
void player_tool_field_item_slots(PlayerToolNeighbours& n);
