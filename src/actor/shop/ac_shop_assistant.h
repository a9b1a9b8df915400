// The shop assistants (profile 24, name ids 0xD026 and 0xD037): the two members of the shop
// counter family that work one floor of the largest shop together, taking goods talks in turn,
// with floor tables that change with the special day's layout.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct shop_counter_actor;

inline constexpr int16_t kShopAssistantProfile = 24;
extern const ActorProfile shop_assistant_profile;

// The pair's shared data: the live assistants by name id (0xD026, 0xD037) and the speaker index.
shop_counter_actor* shop_assistant_live(int32_t index);
int32_t& shop_assistant_speaker(void);

// The floor layout of a construction (0-3) by the shop state and the special day's kind.
uint8_t shop_assistant_layout(int32_t shop_state, int32_t special_day_kind);
// The zone of a position on a layout's floor, its centre, and the next zone toward the player.
uint8_t shop_assistant_zone(int32_t layout, float x, float z);
void shop_assistant_centre(int32_t layout, uint8_t zone, float* x, float* z);
uint8_t shop_assistant_route(int32_t layout, uint8_t own, uint8_t player);
// The routing of layouts 0 and 1 (zones x zones bytes) is floor data of the program image: the
// asset pass fills the storage named here. A table given to set_routes replaces it (null: none).
using ShopAssetAdd = void (*)(const char* storage, void* data, uint32_t size);
void shop_asset_destinations(ShopAssetAdd add);
void shop_assistant_set_routes(int32_t layout, const uint8_t* table);
