// The shop floors: zones, routing and centres of the owner's two floors and of the assistants'
// four layouts, and the layout a special day chooses.
#include "actor/shop/ac_shop_assistant.h"
#include "actor/shop/shop_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs fixed tables of positions and zone pairs through the pure floor functions and compares the
// returned numbers. Zone lookup turns an x and z into a zone, routing takes the walker's zone and
// the player's and names the next zone to head for, and the centre calls give the point to walk
// to. Only the last test installs data, a route table for layout 1, and it removes that table at
// the end.
struct ZoneCase {
    float x, z;
    int zone;
};

TEST(ShopFloor, OwnerZones) {
    // Several points sit on either side of a border. At x 239, z 219 is still zone 4 and z 220 is
    // zone 5; at x 420, z 199 is zone 10 and z 200 is zone 11.
    const ZoneCase ground[] = {
        {50, 100, 0},  {50, 150, 1},  {50, 230, 2},  {100, 139, 3},  {239, 219, 4},  {239, 220, 5},
        {300, 100, 6}, {300, 300, 8}, {420, 110, 9}, {420, 150, 10}, {420, 199, 10}, {420, 200, 11},
    };
    for (const ZoneCase& c : ground) EXPECT_EQ(shop_zone_65(c.x, c.z), c.zone) << c.x << "," << c.z;
    const ZoneCase upper[] = {
        {100, 100, 0}, {100, 250, 1}, {219, 330, 2}, {100, 450, 3}, {220, 200, 4},
        {300, 300, 5}, {300, 420, 6}, {380, 420, 8}, {380, 460, 7},
    };
    for (const ZoneCase& c : upper) EXPECT_EQ(shop_zone_67(c.x, c.z), c.zone) << c.x << "," << c.z;
}

TEST(ShopFloor, OwnerRoutingAndCentres) {
    struct Route {
        int own, player, next;
    };
    // The third number is the next step, not the goal. From 0 to 7 the owner first heads for 1,
    // while 0 to 3 and 10 to 11 go straight there.
    const Route routes[] = {{0, 7, 1}, {0, 3, 3}, {7, 10, 10}, {7, 9, 6}, {11, 0, 10}, {9, 11, 6}, {10, 11, 11}};
    for (const Route& r : routes)
        EXPECT_EQ(shop_route_65(static_cast<uint8_t>(r.own), static_cast<uint8_t>(r.player)), r.next)
            << r.own << "->" << r.player;
    float x = 0, z = 0;
    shop_centre_65(11, &x, &z);
    EXPECT_EQ(x, 420.0f);
    EXPECT_EQ(z, 240.0f);
    shop_centre_65(4, &x, &z);
    EXPECT_EQ(x, 160.0f);
    EXPECT_EQ(z, 180.0f);
}

TEST(ShopFloor, AssistantLayoutBySpecialDay) {
    struct Case {
        int state, kind, layout;
    };
    // The kind counts only in state 1: kind 2 gives layout 2 there, but layout 0 in states 0 and
    // 3.
    const Case cases[] = {{0, 2, 0}, {3, 2, 0}, {1, 0, 1}, {1, 1, 0}, {1, 2, 2}, {1, 3, 3}, {1, 4, 3}, {1, 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(shop_assistant_layout(c.state, c.kind), c.layout) << c.state << "/" << c.kind;
}

TEST(ShopFloor, AssistantZonesAndRouting) {
    struct Case {
        int layout;
        float x, z;
        int zone;
    };
    // Unit x = x / 40 gives column unit x - 1, unit z = z / 40 gives row unit z - 3, both held to 0-9.
    const Case zones[] = {
        {3, 60, 340, 2},  {3, 100, 380, 4},  {3, 300, 420, 1},  {3, 20, 20, 0},   {3, 60, 420, 5},
        {2, 60, 380, 1},  {2, 500, 500, 13}, {2, 220, 300, 0},  {0, 60, 140, 0},  {0, 380, 180, 15},
        {0, 420, 140, 7}, {1, 60, 280, 34},  {1, 420, 460, 59}, {0, 60, 460, 63}, {0, 100, 460, 64},
    };
    // Points off the grid are held to its edge. In layout 2, (500, 500) is unit 12, 12, so column
    // 11 becomes 9 and row 9 stays, giving zone 13.
    for (const Case& c : zones)
        EXPECT_EQ(shop_assistant_zone(c.layout, c.x, c.z), c.zone) << c.layout << ":" << c.x << "," << c.z;
    struct Route {
        int layout, own, player, next;
    };
    const Route routes[] = {{2, 7, 8, 10}, {2, 0, 13, 13}, {2, 11, 0, 12}, {3, 3, 0, 4}, {3, 5, 2, 4}, {3, 2, 5, 4}};
    for (const Route& r : routes)
        EXPECT_EQ(shop_assistant_route(r.layout, static_cast<uint8_t>(r.own), static_cast<uint8_t>(r.player)), r.next)
            << r.layout << ":" << r.own << "->" << r.player;
    float x = 0, z = 0;
    shop_assistant_centre(3, 5, &x, &z);
    EXPECT_EQ(x, 60.0f);
    EXPECT_EQ(z, 420.0f);
    shop_assistant_centre(0, 67, &x, &z);
    EXPECT_EQ(x, 420.0f);
    EXPECT_EQ(z, 480.0f);
}

TEST(ShopFloor, LargeLayoutsRouteThroughTheirFloorData) {
    // Row-major table, 60 goals for each starting zone. The sum modulo 60 makes a swapped or
    // shifted index show: 59 to 59 gives 118 % 60 = 58.
    std::vector<uint8_t> routes(60 * 60, 0);
    for (int own = 0; own < 60; own++)
        for (int to = 0; to < 60; to++) routes[own * 60 + to] = static_cast<uint8_t>((own + to) % 60);
    routes[3 * 60 + 7] = 0xFF; // no entry: straight for the player's zone
    shop_assistant_set_routes(1, routes.data());
    EXPECT_EQ(shop_assistant_route(1, 10, 20), 30);
    EXPECT_EQ(shop_assistant_route(1, 59, 59), 58);
    EXPECT_EQ(shop_assistant_route(1, 3, 7), 7);
    // Zones past the layout's count stay where they are.
    EXPECT_EQ(shop_assistant_route(1, 60, 2), 60);
    shop_assistant_set_routes(1, nullptr);
}

} // namespace
