// The pocket window with its item tags and hand over the menu runtime's fake: the label tag on a
// cell with a menu tag above it, and a small field for the item tags' ground services.
#pragma once

#include "game/common_block.h"
#include "game/m_hand_window.h"
#include "game/m_pocket_window.h"
#include "game/m_tag_ground.h"
#include "game/m_tag_menu.h"
#include "game/mail_letter.h"
#include "menu_window_fixture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv::game_test {

// Sets up an opened pocket window with a label tag and a menu tag for tests, and swaps the ground
// services for a fake that records calls. TagWindowTest owns the window records and lends raw
// pointers to the overlay, which pocket() installs, so a test calls pocket() first. TagGroundTest
// adds a FakeGround: its table() holds captureless lambdas that reach the maps and flags through
// the static active() pointer. Queries read those maps, while accepted placements and swaps append
// a text line to the log that logged() searches.
class TagWindowTest : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        pocket_ = std::make_unique<pocket_window>();
        hand_ = std::make_unique<hand_window>();
        tags_ = std::make_unique<item_tag_work>();
        fill_pockets({});
        // The status byte is written after the zeroing, so an empty letter does not depend on
        // kMailStatusEmpty being zero.
        for (int n = 0; n < 10; n++) {
            std::memset(menu_letter(n), 0, kMailLetterBytes);
            menu_letter(n)[kMailStatus] = kMailStatusEmpty;
        }
    }
    void TearDown() override {
        // The overlay holds raw pointers into the unique_ptrs, so they are cleared before the base
        // teardown runs. The records themselves are freed later, when the fixture object is
        // destroyed.
        for (int32_t k : {kSubmenuPocket, kSubmenuItemTag, kSubmenuHand}) menu.overlay.window_data[k] = nullptr;
        MenuWindowTest::TearDown();
    }
    // The pocket window with the label tag on a cell and a menu tag above it.
    submenu_window_state* pocket(int32_t grid, int32_t column, int32_t row, int32_t menu_number, int32_t arg_a = 0) {
        submenu_window_state* w = menu.open(kSubmenuPocket, arg_a, 0);
        // The records go in after open(), so these slots end up pointing at the fixture's own
        // objects whatever open() stored there.
        menu.overlay.window_data[kSubmenuPocket] = pocket_.get();
        menu.overlay.window_data[kSubmenuItemTag] = tags_.get();
        menu.overlay.window_data[kSubmenuHand] = hand_.get();
        *tags_ = item_tag_work{};
        // An index, not a count: tags[0] is the label and tags[1] the menu tag above it.
        tags_->top = 1;
        tags_->target = -1;
        tags_->tags[0].grid = grid;
        tags_->tags[0].column = column;
        tags_->tags[0].row = row;
        tags_->tags[1].grid = grid;
        tags_->tags[1].menu = static_cast<uint8_t>(menu_number);
        return w;
    }
    // With n = 3 this looks for "set_request(16,3,0,0)", so a request with other trailing
    // arguments does not match.
    bool warned(int32_t n) { return menu.log.has("set_request(16," + std::to_string(n) + ",0,0)"); }
    std::unique_ptr<pocket_window> pocket_;
    std::unique_ptr<hand_window> hand_;
    std::unique_ptr<item_tag_work> tags_;
};

// A field of units for the ground services: items, the room's upper layer, ground attributes
// (default 1, one items may lie on), flat heights (default 0), walls that block every line ending in
// or starting from their unit, units where an actor stands; what was placed where.
struct FakeGround {
    using Unit = std::pair<int32_t, int32_t>;
    std::map<Unit, int32_t> items, upper, grounds, heights;
    std::set<Unit> walls, actors;
    // These are ground attributes, not units. The default attribute 1 is absent, so a unit missing
    // from grounds takes items.
    std::set<int32_t> unplaceable{9, 63};
    std::vector<std::string> log;
    Actor* player = nullptr;
    uint16_t wall_back = 0, floor_back = 0;
    int32_t goods_on_furniture = 0, room_floor_full = 0, signboard_refuses = 0;

    // Returns a reference so the fixture can assign the pointer. Only one fake can be active at a
    // time.
    static FakeGround*& active() {
        static FakeGround* g = nullptr;
        return g;
    }
    static Unit unit(const Vec3f* p) {
        // Floor keeps negative positions in the right unit: x = -1 gives -1, where a plain cast
        // would give 0.
        return {static_cast<int32_t>(std::floor(p->x / 40.0f)), static_cast<int32_t>(std::floor(p->z / 40.0f))};
    }
    static int32_t at(const std::map<Unit, int32_t>& m, Unit u, int32_t fallback) {
        // Uses find() because operator[] would insert an entry on each query, and the map is
        // const.
        const auto it = m.find(u);
        return it != m.end() ? it->second : fallback;
    }
    TagGroundNeighbours table() {
        // Starts from the program's table, so services not replaced below keep their program
        // versions.
        TagGroundNeighbours n = tag_ground_program_table();
        n.player = [](PlayState*) -> const Actor* { return active()->player; };
        n.unit_item = [](int32_t x, int32_t z) { return at(active()->items, {x, z}, 0); };
        n.unit_ground = [](int32_t x, int32_t z) { return at(active()->grounds, {x, z}, 1); };
        n.ground_takes_items = [](int32_t a) -> int32_t { return active()->unplaceable.count(a) == 0 ? 1 : 0; };
        n.unit_flat_height = [](int32_t x, int32_t z) { return at(active()->heights, {x, z}, 0); };
        n.unit_free_of_actors = [](PlayState*, int32_t x, int32_t z) -> int32_t {
            return active()->actors.count({x, z}) == 0 ? 1 : 0;
        };
        n.line_free = [](const Vec3f* a, const Vec3f* b) -> int32_t {
            // Only the two end units are checked; a wall lying between them does not block the
            // line.
            return active()->walls.count(unit(a)) == 0 && active()->walls.count(unit(b)) == 0 ? 1 : 0;
        };
        n.field_place = [](PlayState*, uint16_t item, int32_t x, int32_t z) -> int32_t {
            active()->log.push_back("field(" + std::to_string(item) + "," + std::to_string(x) + "," +
                                    std::to_string(z) + ")");
            // Stores the item so that a later unit_item query sees it, replacing whatever the unit
            // held.
            active()->items[{x, z}] = item;
            return 1;
        };
        n.signboard_touch = [](PlayState*, const Vec3f* p) -> int32_t {
            // A refusal returns before the log line, so a missing "sign" entry means no accepted
            // touch.
            if (active()->signboard_refuses) return 0;
            const Unit u = unit(p);
            active()->log.push_back("sign(" + std::to_string(u.first) + "," + std::to_string(u.second) + ")");
            return 1;
        };
        n.room_floor_place = [](PlayState*, uint16_t item, int32_t x, int32_t z, int32_t stack, int32_t) -> int32_t {
            // A full floor answers -1, not 0. Success is only logged; neither items nor upper
            // changes.
            if (active()->room_floor_full) return -1;
            active()->log.push_back("floor(" + std::to_string(item) + "," + std::to_string(x) + "," +
                                    std::to_string(z) + "," + std::to_string(stack) + ")");
            return 1;
        };
        n.furniture_take_goods = [](PlayState*, uint16_t item, int32_t x, int32_t z, const Vec3f*) -> int32_t {
            if (!active()->goods_on_furniture) return 0;
            active()->log.push_back("on_furniture(" + std::to_string(item) + "," + std::to_string(x) + "," +
                                    std::to_string(z) + ")");
            return 1;
        };
        n.room_layer_item = [](int32_t x, int32_t z) { return at(active()->upper, {x, z}, 0); };
        n.room_surface_present = []() -> int32_t { return 1; };
        n.room_wall_swap = [](uint16_t item) {
            active()->log.push_back("wall(" + std::to_string(item) + ")");
            // The old wall returned is whatever the test preset, regardless of the item passed;
            // wall designs return the same field.
            return active()->wall_back;
        };
        n.room_floor_swap = [](uint16_t item) {
            active()->log.push_back("floor_item(" + std::to_string(item) + ")");
            return active()->floor_back;
        };
        n.room_wall_design = [](int32_t d, int32_t mode) {
            active()->log.push_back("wall_design(" + std::to_string(d) + "," + std::to_string(mode) + ")");
            return active()->wall_back;
        };
        n.room_floor_design = [](int32_t d, int32_t mode) {
            active()->log.push_back("floor_design(" + std::to_string(d) + "," + std::to_string(mode) + ")");
            return active()->floor_back;
        };
        return n;
    }
    bool logged(const std::string& line) const {
        // Compares whole lines, so "field(1,2" does not match "field(1,2,3)".
        for (const std::string& l : log)
            if (l == line) return true;
        return false;
    }
};

// The tag window over the fake field, the player standing at a unit and facing an angle.
class TagGroundTest : public TagWindowTest {
protected:
    void SetUp() override {
        TagWindowTest::SetUp();
        // Must be saved before the fake table is installed, or teardown would put the fake back.
        saved_ = tag_ground_neighbours();
        FakeGround::active() = &ground;
        ground.player = shell.player();
        install_tag_ground_neighbours(ground.table());
        stand(5, 5, 0);
    }
    void TearDown() override {
        // The saved table returns before active() is cleared, so no installed lambda is left to
        // dereference a null fake.
        install_tag_ground_neighbours(saved_);
        FakeGround::active() = nullptr;
        TagWindowTest::TearDown();
    }
    void stand(int32_t ux, int32_t uz, int16_t facing) {
        // The offsets 13 and 27 stay inside the 40-wide unit: unit (5, 5) becomes x = 213, z =
        // 227, which unit() maps back to (5, 5).
        shell.place_player(static_cast<float>(ux * 40 + 13), 0.0f, static_cast<float>(uz * 40 + 27));
        shell.player()->shape_angle.y = facing;
    }
    FakeGround ground;

private:
    TagGroundNeighbours saved_{};
};

} // namespace orv::game_test
