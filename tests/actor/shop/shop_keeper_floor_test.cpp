// The shop keeper's two plain floor plans: the node of a position in every band, every node's
// own centre, the routes reaching every destination, and the door tests.
#include "actor/shop/shop_keeper_floor.h"

#include <gtest/gtest.h>

namespace {

struct NodeCase {
    float x, z;
    uint8_t node;
};

TEST(ShopKeeperFloor, NodeOfAPositionByBand66) {
    const NodeCase cases[] = {// The back row: (x - 40) / 80.
                              {100, 100, 0},
                              {180, 100, 1},
                              {425, 110, 4},
                              // The second row by the bounds 140, 240, 280, 400.
                              {100, 130, 5},
                              {140, 130, 6},
                              {239, 150, 6},
                              {240, 150, 7},
                              {280, 150, 8},
                              {400, 159, 9},
                              // The middle: left columns, the upper pair, the lower three.
                              {139, 220, 10},
                              {140, 220, 11},
                              {260, 180, 12},
                              {339, 199, 12},
                              {340, 199, 13},
                              {260, 240, 14},
                              {300, 240, 15},
                              {380, 279, 16},
                              // The front: columns by 140, 220, 300, 380; deeper from 400 (two left) or 360.
                              {100, 340, 17},
                              {100, 420, 22},
                              {180, 399, 18},
                              {180, 400, 23},
                              {260, 320, 19},
                              {260, 360, 24},
                              {340, 380, 25},
                              {420, 300, 21},
                              {420, 360, 26}};
    for (const NodeCase& c : cases) EXPECT_EQ(shop_keeper_node_66(c.x, c.z), c.node) << c.x << "," << c.z;
}

TEST(ShopKeeperFloor, NodeOfAPosition48) {
    const NodeCase cases[] = {{100, 170, 1}, {100, 180, 2}, {119, 200, 2}, {120, 159, 0}, {120, 160, 3}, {300, 300, 3}};
    for (const NodeCase& c : cases) EXPECT_EQ(shop_keeper_node_48(c.x, c.z), c.node) << c.x << "," << c.z;
}

// Each node's centre lies in the node, and following the route from any node reaches any
// destination, one neighbour at a time.
template <typename Node, typename Route, typename Centre>
void check_plan(int32_t nodes, Node node_of, Route route, Centre centre) {
    for (int32_t n = 0; n < nodes; n++) {
        float x, z;
        centre(static_cast<uint8_t>(n), &x, &z);
        EXPECT_EQ(node_of(x, z), n) << n;
    }
    for (int32_t from = 0; from < nodes; from++)
        for (int32_t to = 0; to < nodes; to++) {
            uint8_t at = static_cast<uint8_t>(from);
            int32_t steps = 0;
            while (at != to && steps++ < nodes) at = route(at, static_cast<uint8_t>(to));
            EXPECT_EQ(at, to) << from << "->" << to;
            EXPECT_EQ(route(static_cast<uint8_t>(to), static_cast<uint8_t>(to)), to);
        }
}

TEST(ShopKeeperFloor, CentresAndRoutes) {
    check_plan(kShopKeeperNodes66, &shop_keeper_node_66, &shop_keeper_route_66, &shop_keeper_centre_66);
    check_plan(kShopKeeperNodes48, &shop_keeper_node_48, &shop_keeper_route_48, &shop_keeper_centre_48);
    // Rows as the plans give them.
    EXPECT_EQ(shop_keeper_route_66(14, 13), 15);
    EXPECT_EQ(shop_keeper_route_66(0, 26), 5);
    EXPECT_EQ(shop_keeper_route_66(24, 16), 25);
    EXPECT_EQ(shop_keeper_route_48(2, 0), 1);
    EXPECT_EQ(shop_keeper_route_48(3, 1), 2);
}

TEST(ShopKeeperFloor, DoorTests) {
    EXPECT_TRUE(shop_keeper_at_door_66(441.0f, 24));
    EXPECT_TRUE(shop_keeper_at_door_66(441.0f, 25));
    EXPECT_FALSE(shop_keeper_at_door_66(440.0f, 24));
    EXPECT_FALSE(shop_keeper_at_door_66(500.0f, 23));
    EXPECT_TRUE(shop_keeper_at_door_48(281.0f, 3));
    EXPECT_FALSE(shop_keeper_at_door_48(280.0f, 3));
    EXPECT_FALSE(shop_keeper_at_door_48(300.0f, 2));
}

} // namespace
