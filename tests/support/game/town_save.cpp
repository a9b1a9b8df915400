/*
 * Builds a fixed synthetic town in the global common block and carries it to or from a data folder
 * through the port's save layer. The functions that touch the folder share one bracket: reset the
 * layer, set a host rooted at the folder, install the bridge, allocate the keep blocks, do the
 * work, then reset again and clear the host and game services. The town passes between caller and
 * save layer only through the common block, so building or loading replaces what a test had put
 * there.
 */
#include "support/game/town_save.h"

#include "support/game/game_harness.h"

#include "actor/special/ac_startup_host.h"
#include "fixtures/town_world.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_house.h"
#include "game/m_npc_record.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/save_bridge.h"
#include "game/villager_record.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "port/save/save_host.h"

#include <cstring>

namespace orv::game_test {

namespace fx = orv::fixtures;

namespace {

class FolderHost : public hmts::save::SaveHost {
public:
    explicit FolderHost(std::string folder) : folder_(std::move(folder)) {}
    bool resolve_data_path(const char* relative, char* buffer, std::size_t capacity) override {
        return hmts::save::join_path(folder_.c_str(), relative, buffer, capacity);
    }

private:
    std::string folder_;
};

} // namespace

// The clear has to come first, since every later step writes into the same block. All four player
// records are initialised before slot 0 is made into the resident, so slots 1 to 3 keep their
// initial state.
void build_town_save(void) {
    const fx::TownWorld world = fx::town_world();
    common_block_clear();
    for (int p = 0; p < 4; p++) player_record_init(common_data.save.players[p]);
    make_town_player(0, kTownSavePlayer, kTownSaveTown, kTownSaveTownId);
    house_reset_map(); // player p owns house p
    common_data.save.players[0][kPrInTown] = 1;
    common_data.rt.player_no = 0;
    common_data.rt.player_record = common_data.save.players[0];
    CommonHeader& h = common_data.save.header;
    h.game_code = kGameCodeQHWE;
    h.town_id = kTownSaveTownId;
    h.save_time = rtc_at(2003, 12, 23, 18, 0, 0, 2);
    h.scene = fx::kWorldTownScene;
    // The town's blocks and the items of its inner blocks from their rows' layouts.
    std::copy(world.town_blocks.begin(), world.town_blocks.end(), common_data.save.town_blocks);
    for (int row = 1; row <= 6; row++)
        for (int column = 1; column <= 5; column++) {
            // The low 14 bits of a block number pick its type row; the top two are masked off.
            // Block numbers are indexed over the whole grid, items over the 5 by 6 inner blocks
            // only: column 3, row 2 reads block 3 + 2 * kTownColumns and fills item block (2 - 1)
            // * 5 + 3 - 1 = 7.
            const uint16_t type = world.town_blocks[static_cast<size_t>(column + fx::kTownColumns * row)] & 0x3FFF;
            const fx::WorldLayout* layout = world.layout(world.type_rows.at(type).layout);
            uint16_t* items = common_data.save.town_items[(row - 1) * 5 + column - 1];
            // A type row without a layout gives a block of 256 zero items.
            for (size_t u = 0; u < 256; u++) items[u] = layout != nullptr ? layout->items[u] : 0;
        }
    // The villagers, each in its house (the house item on its unit, the door on the unit below).
    for (uint8_t* r : common_data.save.villagers) npc_record_clear(r);
    // Slots follow the order of the table, not the villager number.
    int slot = 0;
    for (const TownSaveVillager& v : kTownSaveVillagers) {
        uint8_t* r = common_data.save.villagers[slot++];
        npc_record_fill(r, static_cast<uint16_t>(kVillagerIdBase + v.number));
        // A villager whose row the program holds no data for wears the synthetic world's clothing.
        if (npc_record_clothing(r) == 0) set_u16(r + kVrClothing, fx::world_villager_clothing(v.number));
        npc_set_id_byte(r, 1);
        r[kVrHomeBlockX] = v.column;
        r[kVrHomeBlockZ] = v.row;
        r[kVrHomeUnitX] = v.unit_x;
        // The home unit is the door, one below the house item. Villager 0 at unit (8, 11) of block
        // (3, 2) gets home unit z 12, while its house item 0x5000 goes to index 11 * 16 + 8 = 184
        // of item block 7, over whatever the layout had there.
        r[kVrHomeUnitZ] = static_cast<uint8_t>(v.unit_z + 1);
        common_data.save.town_items[(v.row - 1) * 5 + v.column - 1][v.unit_z * 16 + v.unit_x] =
            static_cast<uint16_t>(0x5000 + v.number);
        common_data.save.header.event_code[0]++;
    }
}

bool write_town_save(const std::string& data_folder, void (*adjust)(void)) {
    FolderHost host(data_folder);
    hmts::save::reset_save_layer();
    hmts::save::set_save_host(&host);
    install_save_bridge();
    pc_keep_blocks_alloc();
    build_town_save();
    // Changes must wait until the town is built, because the build clears the common block.
    if (adjust != nullptr) adjust();
    hmts::save::home_state().save_allowed = true;
    const bool saved = pc_save_home_town();
    hmts::save::reset_save_layer();
    // The layer was given the address of a local host, so the pointer is cleared before that host
    // goes out of scope.
    hmts::save::set_save_host(nullptr);
    hmts::save::set_game_services(nullptr);
    return saved;
}

bool load_town_save(const std::string& data_folder, const std::string& from) {
    FolderHost host(data_folder);
    hmts::save::reset_save_layer();
    hmts::save::set_save_host(&host);
    install_save_bridge();
    pc_keep_blocks_alloc();
    // The loader returns 0 on success, which becomes true here.
    const bool loaded = pc_load_town_into_game(from.c_str()) == 0;
    hmts::save::reset_save_layer();
    hmts::save::set_save_host(nullptr);
    hmts::save::set_game_services(nullptr);
    return loaded;
}

bool resave_town(const std::string& data_folder, const std::string& from, const std::string& to) {
    FolderHost host(data_folder);
    hmts::save::reset_save_layer();
    hmts::save::set_save_host(&host);
    install_save_bridge();
    pc_keep_blocks_alloc();
    bool saved = false;
    // A refused load skips the write and leaves the result false, but the cleanup below still
    // runs.
    if (pc_load_town_into_game(from.c_str()) == 0) {
        // Saved again at the moment it was saved: the header takes the clock's time.
        game_clock().now = common_data.save.header.save_time;
        hmts::save::home_state().save_allowed = true;
        saved = pc_save_town_to(to.c_str());
    }
    hmts::save::reset_save_layer();
    hmts::save::set_save_host(nullptr);
    hmts::save::set_game_services(nullptr);
    return saved;
}

} // namespace orv::game_test
