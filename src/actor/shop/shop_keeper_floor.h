// The floor plans of the shop keeper's two plain floors: walk nodes, the node of a position,
// the route table (row the keeper's node, column the player's, the next node on the way), the
// door test and the z limit.
#pragma once

#include <cstdint>

inline constexpr int32_t kShopKeeperNodes66 = 27;
inline constexpr int32_t kShopKeeperNodes48 = 4;
inline constexpr float kShopKeeperZLimit66 = 420.0f;
inline constexpr float kShopKeeperZLimit48 = 260.0f;

uint8_t shop_keeper_node_66(float x, float z);
uint8_t shop_keeper_route_66(uint8_t own, uint8_t player);
void shop_keeper_centre_66(uint8_t node, float* x, float* z);
// The player is at the door: beyond z 440 with the keeper at node 24 or 25.
bool shop_keeper_at_door_66(float player_z, uint8_t keeper_node);

uint8_t shop_keeper_node_48(float x, float z);
uint8_t shop_keeper_route_48(uint8_t own, uint8_t player);
void shop_keeper_centre_48(uint8_t node, float* x, float* z);
// The player is at the door: beyond z 280 with the keeper at node 3.
bool shop_keeper_at_door_48(float player_z, uint8_t keeper_node);
