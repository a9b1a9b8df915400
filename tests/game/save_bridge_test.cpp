// The game's services to the save layer as the boot installs them: every service of the save
// layer's game interface answers as the game's own call does (or reaches its registered least form),
// and the save layer's paths reach the game: the kept blocks' blank forms, the town change, the
// start of a save request and the day's save, and a save and reload of the whole save area.
#include "support/game/game_harness.h"
#include "support/game/save_folder.h"

#include "fixtures/save_image.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/least_forms.h"
#include "game/m_clock.h"
#include "game/m_diary.h"
#include "game/m_errand.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_growth.h"
#include "game/m_growth_place.h"
#include "game/m_house.h"
#include "game/m_island.h"
#include "game/m_land.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/native_fields.h"
#include "game/m_save_check.h"
#include "game/m_start_data.h"
#include "game/m_time.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "game/save_bridge.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/villager_record.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "port/save/save_requests.h"
#include "port/save/travel.h"
#include "static/gamemath/gamemath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orv::game_test {
namespace {

using hmts::save::GameServices;
using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const void* p, std::size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return Bytes(b, b + n);
}
template <class T>
Bytes bytes_of(const T& v) {
    return bytes_of(&v, sizeof v);
}
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
uint8_t* save_at(uint32_t offset) { return reinterpret_cast<uint8_t*>(&common_data.save) + offset; }

// Player 1 is the player; the day's money item (unit 92) lies at the place of growth spot 1 and
// the rock, its unit `rock`, at that of spot 6.
void player_1_money_item_and_rock(uint16_t rock) {
    common_data.rt.player_no = 1;
    growth_spots()[1] = {3, 3, 2, 2};
    growth_spots()[6] = {1, 5, 9, 9};
    town_unit(3, 3, 2, 2) = 92;
    town_unit(1, 5, 9, 9) = rock;
}
Bytes town_items_and_money_spots() {
    return concat({bytes_of(common_data.save.town_items), bytes_of(common_data.save.money_spots)});
}

// The names of the services that the save layer's game interface declares.
std::set<std::string> declared_services() {
    std::ifstream in(ORV_GAME_SERVICES_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::set<std::string> names;
    const std::regex virtual_method(R"(virtual\s+[^;(]*?\b(\w+)\s*\()");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), virtual_method); it != std::sregex_iterator(); ++it)
        if ((*it)[1].str() != "GameServices") names.insert((*it)[1].str());
    return names;
}

class SaveBridge : public ::testing::Test {
public:
    SaveBridge() {
        fake_messages_ = message_services();
        install_save_bridge();
    }
    ~SaveBridge() override {
        hmts::save::set_game_services(nullptr);
        install_message_services(fake_messages_);
    }
    // Town player 0 of "ELMWOOD " current on the program's message table with the harness's
    // villager records, the header valid for saving, the game's own time at 10:00 on 20 May 2026.
    void town() {
        install_message_services(message_program_table());
        villagers_.reset();
        villagers_.emplace(fakes_);
        common_data.save.header.game_code = kGameCodeQHWE;
        common_data.save.header.town_id = 0x3001;
        set_game_now(rtc_at(2026, 5, 20, 10, 0, 0, 3));
    }
    // The save layer over the test's save folder: the bridge installed anew, the kept blocks
    // allocated and saving allowed.
    void allow_saving() {
        install_save_bridge();
        pc_keep_blocks_alloc();
        hmts::save::home_state().save_allowed = true;
    }
    // The town's travelling villager record.
    uint8_t* travel() { return villagers_->travel; }
    void traveller(int n, bool moved_away) {
        npc_record_clear(travel());
        npc_record_fill(travel(), static_cast<uint16_t>(kVillagerIdBase + n));
        npc_set_id_byte(travel(), 1);
        std::memcpy(travel() + kVidTownName, "FARAWAY ", 8);
        travel()[kVrMovedAway] = moved_away ? 1 : 0;
    }
    Bytes villagers_and_travel() {
        return concat({bytes_of(common_data.save.villagers), bytes_of(travel(), kVillagerRecordBytes),
                       bytes_of(common_data.save.header.event_code)});
    }

    FakeNeighbours fakes_;
    FixedClock clock_;
    ScriptedRandom random_;
    MessageServices fake_messages_{};
    std::optional<VillagerTown> villagers_;
};

// One service: the fixture it runs on, what it leaves or answers through a set of services, and
// the game's own answer on the same fixture. A row whose default answers otherwise is one that a
// missing installation would leave wrong; a least-form row names the subsystem that owns its least form.
struct ServiceCase {
    const char* method;
    bool default_differs;
    std::function<void(SaveBridge&)> fixture;
    std::function<Bytes(GameServices&)> through;
    std::function<Bytes()> game;
    int least_form = 0;
};

class SaveBridgeServices : public SaveBridge {
protected:
    std::vector<ServiceCase> cases();
};

std::vector<ServiceCase> SaveBridgeServices::cases() {
    auto plain = [](SaveBridge& t) { t.town(); };
    static const uint8_t kTown[12] = {'F', 'A', 'R', 'A', 'W', 'A', 'Y', ' ', 1, 0, 0x52, 0x30};
    static uint8_t players[4][20];
    for (int i = 0; i < 4; i++) std::memset(players[i], 'a' + i, 20);
    static SaveArea area;
    static uint8_t record[kPlayerRecordBytes];
    static uint8_t letter[kMailLetterBytes], design[kDesignBytes], page[kDiaryPageBytes];
    static const uint8_t kWords[6] = {0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
    auto least_form = [](const char* method, int subsystem, std::function<void(GameServices&)> call) {
        return ServiceCase{method,
                           false,
                           [](SaveBridge& t) { t.town(); },
                           [call](GameServices& g) {
                               call(g);
                               return Bytes{};
                           },
                           nullptr,
                           subsystem};
    };
    // A zeroed buffer given its blank form.
    auto blank_form = [](const char* method, uint8_t* buffer, std::size_t size, void (GameServices::*service)(uint8_t*),
                         std::function<void(uint8_t*)> own) {
        return ServiceCase{method, true,
                           [buffer, size](SaveBridge& t) {
                               t.town();
                               std::memset(buffer, 0, size);
                           },
                           [buffer, size, service](GameServices& g) {
                               (g.*service)(buffer);
                               return bytes_of(buffer, size);
                           },
                           [buffer, size, own] {
                               own(buffer);
                               return bytes_of(buffer, size);
                           }};
    };
    return {
        {"live_save", true, plain, [](GameServices& g) { return bytes_of(g.live_save()); },
         [] { return bytes_of(reinterpret_cast<uint8_t*>(&common_data.save)); }},
        {"current_player_no", true,
         [](SaveBridge& t) {
             t.town();
             common_data.rt.player_no = 2;
         },
         [](GameServices& g) { return bytes_of(g.current_player_no()); },
         [] { return bytes_of(common_data.rt.player_no); }},
        {"set_current_player_no", true, plain,
         [](GameServices& g) {
             g.set_current_player_no(3);
             return bytes_of(common_data.rt.player_no);
         },
         [] { return bytes_of(uint8_t{3}); }},
        {"current_player_record", true,
         [](SaveBridge& t) {
             t.town();
             common_data.rt.player_record = common_data.save.players[1];
         },
         [](GameServices& g) { return bytes_of(g.current_player_record()); },
         [] { return bytes_of(common_data.rt.player_record); }},
        {"set_current_player_record", true, plain,
         [](GameServices& g) {
             g.set_current_player_record(common_data.save.players[2]);
             return bytes_of(common_data.rt.player_record);
         },
         [] { return bytes_of(&common_data.save.players[2][0]); }},
        {"random_word_mirror", true,
         [](SaveBridge& t) {
             t.town();
             common_data.rt.save_word_mirror = 0x1357;
         },
         [](GameServices& g) { return bytes_of(g.random_word_mirror()); }, [] { return bytes_of(uint16_t{0x1357}); }},
        {"set_random_word_mirror", true, plain,
         [](GameServices& g) {
             g.set_random_word_mirror(0x2468);
             return bytes_of(common_data.rt.save_word_mirror);
         },
         [] { return bytes_of(uint16_t{0x2468}); }},
        {"set_station_identities", true, plain,
         [](GameServices& g) {
             g.set_station_identities(kTown, players);
             return concat({bytes_of(common_data.rt.station_town), bytes_of(common_data.rt.station_players)});
         },
         [] {
             return concat({bytes_of(kTown), bytes_of(players)});
         }},
        {"clock_now_record", true, plain, [](GameServices& g) { return bytes_of(g.clock_now_record()); },
         [] { return bytes_of(&game_clock().now); }},
        {"clock_flag", true,
         [](SaveBridge& t) {
             t.town();
             game_clock().source = 1;
         },
         [](GameServices& g) { return bytes_of(g.clock_flag()); }, [] { return bytes_of(game_clock().source); }},
        {"set_clock_flag", true, plain,
         [](GameServices& g) {
             g.set_clock_flag(1);
             return bytes_of(game_clock().source);
         },
         [] { return bytes_of(int32_t{1}); }},
        {"set_damage_mark", true, plain,
         [](GameServices& g) {
             g.set_damage_mark(2);
             return bytes_of(common_data.rt.damage_mark);
         },
         [] { return bytes_of(uint8_t{2}); }},
        {"clear_title_marker", true,
         [](SaveBridge& t) {
             t.town();
             common_data.rt.title_marker = 1;
         },
         [](GameServices& g) {
             g.clear_title_marker();
             return bytes_of(common_data.rt.title_marker);
         },
         [] { return bytes_of(uint8_t{0}); }},
        {"set_reset_marker", true, plain,
         [](GameServices& g) {
             g.set_reset_marker(true);
             return bytes_of(common_data.rt.player.unsaved_quit_visit_due);
         },
         [] { return bytes_of(uint8_t{1}); }},
        {"set_reload_word", true, plain,
         [](GameServices& g) {
             g.set_reload_word(-1);
             return bytes_of(common_data.rt.reload_word);
         },
         [] { return bytes_of(int32_t{-1}); }},
        {"clear_town_runtime", true, plain,
         [](GameServices& g) {
             common_data.rt.ball_position = {120.0f, 40.0f, 900.0f};
             g.clear_town_runtime();
             return bytes_of(common_data.rt.ball_position);
         },
         [] {
             return bytes_of(Vec3f{0.0f, 0.0f, 0.0f});
         }},
        {"common_block_header_reset", true,
         [](SaveBridge& t) {
             t.town();
             std::memset(&area, 0, sizeof area);
         },
         [](GameServices& g) {
             g.common_block_header_reset(reinterpret_cast<Save_t*>(&area));
             return bytes_of(area.header);
         },
         [] {
             common_block_header_reset(&area);
             return bytes_of(area.header);
         }},
        {"common_block_header_fill", true,
         [](SaveBridge& t) {
             t.town();
             std::memset(&area, 0, sizeof area);
         },
         [](GameServices& g) {
             g.common_block_header_fill(reinterpret_cast<Save_t*>(&area));
             return bytes_of(area.header);
         },
         [] {
             common_block_header_set(&area.header);
             return bytes_of(area.header);
         }},
        {"common_block_is_valid", true, plain, [](GameServices& g) { return bytes_of(g.common_block_is_valid()); },
         [] { return bytes_of(common_block_is_valid()); }},
        {"common_block_checksum", false, plain,
         [](GameServices& g) { return bytes_of(g.common_block_checksum(kWords, 6, 0x1234)); },
         [] { return bytes_of(save_checksum_fill(kWords, 6, 0x1234)); }},
        // Player 1 returns to the town (variant 2) before the play state exists.
        {"start_data_setup", true,
         [](SaveBridge& t) {
             t.town();
             install_message_services(t.fake_messages_);
             make_town_player(1, "BOB     ");
         },
         [](GameServices& g) {
             const bool started = g.start_data_setup(1, 2);
             return concat(
                 {bytes_of(started), bytes_of(common_data.rt.start_kind), bytes_of(common_data.rt.player_no)});
         },
         [] {
             const bool started = start_data_start(nullptr, 1, 2) == 1;
             return concat(
                 {bytes_of(started), bytes_of(common_data.rt.start_kind), bytes_of(common_data.rt.player_no)});
         }},
        {"clock_clamp_rtc_year", true,
         [](SaveBridge& t) {
             t.town();
             set_game_now(rtc_at(2000, 6, 1, 9, 0, 0, 4));
         },
         [](GameServices& g) {
             g.clock_clamp_rtc_year();
             return bytes_of(game_clock().now);
         },
         [] {
             clock_clamp_rtc_year();
             return bytes_of(game_clock().now);
         }},
        {"rtc_now", true, plain,
         [](GameServices& g) {
             RtcDateTime now{};
             g.rtc_now(&now);
             return bytes_of(now);
         },
         [] {
             RtcDateTime now{};
             rtc_now(&now);
             return bytes_of(now);
         }},
        {"game_time_now", true, plain, [](GameServices& g) { return bytes_of(g.game_time_now()); },
         [] { return bytes_of(static_cast<uint64_t>(rtc_os_time())); }},
        {"clock_reset_flag", true,
         [](SaveBridge& t) {
             t.town();
             clock_flags_set();
         },
         [](GameServices& g) {
             g.clock_reset_flag();
             return bytes_of(clock_flag_test(1));
         },
         [] {
             clock_flags_clear();
             return bytes_of(clock_flag_test(1));
         }},
        {"player_id_copy", false,
         [](SaveBridge& t) {
             t.town();
             std::memset(record, 0, sizeof record);
         },
         [](GameServices& g) {
             g.player_id_copy(record, common_data.save.players[0]);
             return bytes_of(record);
         },
         [] {
             player_id_copy(record, common_data.save.players[0]);
             return bytes_of(record);
         }},
        {"player_pocket_set", true, plain,
         [](GameServices& g) {
             g.player_pocket_set(common_data.save.players[0], 4, 0x2100, 2);
             return bytes_of(common_data.save.players[0]);
         },
         [] {
             player_pocket_set(common_data.save.players[0], 4, 0x2100, 2);
             return bytes_of(common_data.save.players[0]);
         }},
        {"player_record_copy", false,
         [](SaveBridge& t) {
             t.town();
             std::memset(record, 0, sizeof record);
         },
         [](GameServices& g) {
             g.player_record_copy(record, common_data.save.players[0]);
             return bytes_of(record);
         },
         [] {
             player_record_copy(record, common_data.save.players[0]);
             return bytes_of(record);
         }},
        {"player_own_record", true, plain, [](GameServices& g) { return bytes_of(g.player_own_record()); },
         [] { return bytes_of(player_visitor_record()); }},
        // The playing record is town player 1's: mode 1 takes slot 1.
        {"player_take_slot", true,
         [](SaveBridge& t) {
             t.town();
             make_town_player(1, "BOB     ");
             player_record_copy(record, common_data.save.players[1]);
         },
         [](GameServices& g) {
             const bool taken = g.player_take_slot(record, 1);
             return concat({bytes_of(taken), bytes_of(common_data.rt.player_no)});
         },
         [] {
             player_record_copy(player_visitor_record(), record);
             const bool taken = player_select(1) != 0;
             return concat({bytes_of(taken), bytes_of(common_data.rt.player_no)});
         }},
        {"mem_clear", false,
         [](SaveBridge& t) {
             t.town();
             std::memset(record, 0, sizeof record);
         },
         [](GameServices& g) {
             g.mem_clear(record, 100, 0x5A);
             return bytes_of(record);
         },
         [] {
             std::memset(record, 0x5A, 100);
             return bytes_of(record);
         }},
        {"mLd_is_town_id", false, plain,
         [](GameServices& g) {
             return concat({bytes_of(g.mLd_is_town_id(0x3042)), bytes_of(g.mLd_is_town_id(0x2042))});
         },
         [] {
             return concat({bytes_of(mLd_is_town_id(0x3042) != 0), bytes_of(mLd_is_town_id(0x2042) != 0)});
         }},
        // The live town is this town; a blank town name belongs to no town, not even a blank live one.
        {"mLd_is_this_town", true, plain,
         [](GameServices& g) {
             const uint8_t elmwood[12] = {'E', 'L', 'M', 'W', 'O', 'O', 'D', ' ', 1, 0, 0x01, 0x30};
             const bool live = g.mLd_is_this_town(elmwood, 0x3001);
             std::memset(common_data.save.town.name, ' ', 8);
             const uint8_t blank[12] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 1, 0, 0x01, 0x30};
             return concat({bytes_of(live), bytes_of(g.mLd_is_this_town(blank, 0x3001))});
         },
         [] {
             const bool live = mLd_is_this_town(reinterpret_cast<const uint8_t*>("ELMWOOD "), 0x3001) != 0;
             std::memset(common_data.save.town.name, ' ', 8);
             const uint8_t blank[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
             return concat({bytes_of(live), bytes_of(mLd_is_this_town(blank, 0x3001) != 0)});
         }},
        {"mLd_player_is_visitor", false,
         [](SaveBridge& t) {
             t.town();
             common_data.rt.player_no = 4;
         },
         [](GameServices& g) { return bytes_of(g.mLd_player_is_visitor()); },
         [] { return bytes_of(mLd_player_is_visitor()); }},
        // The number as an unsigned byte: -1 is a visitor's.
        {"mLd_is_visitor_no", true, plain,
         [](GameServices& g) {
             return concat({bytes_of(g.mLd_is_visitor_no(-1)), bytes_of(g.mLd_is_visitor_no(3)),
                            bytes_of(g.mLd_is_visitor_no(4))});
         },
         [] {
             return concat(
                 {bytes_of(mLd_is_visitor_no(-1)), bytes_of(mLd_is_visitor_no(3)), bytes_of(mLd_is_visitor_no(4))});
         }},
        {"house_select_current", true,
         [](SaveBridge& t) {
             t.town();
             common_data.rt.house_record = nullptr;
         },
         [](GameServices& g) {
             g.house_select_current();
             return bytes_of(common_data.rt.house_record);
         },
         [] {
             house_select_current();
             return bytes_of(common_data.rt.house_record);
         }},
        {"house_visit_stamp", true, plain,
         [](GameServices& g) {
             g.house_visit_stamp(0);
             return bytes_of(common_data.save.houses[0]);
         },
         [] {
             house_pest_date_now(0);
             return bytes_of(common_data.save.houses[0]);
         }},
        // Player 1's house has grown to size 2 and changed that day.
        {"house_snapshot_size", true,
         [](SaveBridge& t) {
             t.town();
             common_data.save.houses[house_of_player(1)][kHouseSize] = 2 | 2 << 3;
             common_data.save.houses[house_of_player(1)][kHouseChange] = 1;
         },
         [](GameServices& g) {
             g.house_snapshot_size(1);
             return bytes_of(common_data.save.town_dates);
         },
         [] {
             house_snapshot_size(1);
             return bytes_of(common_data.save.town_dates);
         }},
        // The town's first growth pass stamps the day.
        {"town_daily_update", true,
         [](SaveBridge& t) {
             t.town();
             common_data.save.header.scene = 7;
             std::memset(&common_data.save.last_growth, 0xFF, sizeof common_data.save.last_growth);
         },
         [](GameServices& g) {
             g.town_daily_update();
             return bytes_of(common_data.save.last_growth);
         },
         [] {
             town_daily_update();
             return bytes_of(common_data.save.last_growth);
         }},
        // Player 1's money item is still there, its rock already struck: the item goes and the
        // rock record is emptied.
        {"rocks_and_money_revert_for_save", true,
         [](SaveBridge& t) {
             t.town();
             player_1_money_item_and_rock(100);
         },
         [](GameServices& g) {
             g.rocks_and_money_revert_for_save();
             return town_items_and_money_spots();
         },
         [] {
             rocks_and_money_revert_for_save();
             return town_items_and_money_spots();
         }},
        // What a save took of player 1's money item and rock goes back once the town is written.
        {"rocks_and_money_put_back_after_save", true,
         [](SaveBridge& t) {
             t.town();
             player_1_money_item_and_rock(108);
             rocks_and_money_revert_for_save();
         },
         [](GameServices& g) {
             g.rocks_and_money_put_back_after_save();
             return town_items_and_money_spots();
         },
         [] {
             rocks_and_money_put_back_after_save();
             return town_items_and_money_spots();
         }},
        {"fieldmake_decode_town_blocks", true,
         [](SaveBridge& t) {
             t.town();
             std::memset(field_town_kinds, 0, sizeof field_town_kinds);
             std::memset(field_town_kind_flags, 0, sizeof field_town_kind_flags);
         },
         [](GameServices& g) {
             g.fieldmake_decode_town_blocks();
             return concat({bytes_of(field_town_kinds), bytes_of(field_town_kind_flags)});
         },
         [] {
             fieldmake_decode_town_blocks();
             return concat({bytes_of(field_town_kinds), bytes_of(field_town_kind_flags)});
         }},
        {"quest_reset_current", true,
         [](SaveBridge& t) {
             t.town();
             errand_held().villager_id = 0x0E05;
             errand_held().index = 2;
             errand_held().source = 0;
             std::memset(errand_held().errand, 0x33, sizeof errand_held().errand);
         },
         [](GameServices& g) {
             g.quest_reset_current();
             return bytes_of(errand_held());
         },
         [] {
             quest_reset_current();
             return bytes_of(errand_held());
         }},
        {"town_part_buffer_clear", true,
         [](SaveBridge& t) {
             t.town();
             std::memset(island_backup(), 0x5A, 0x1900);
         },
         [](GameServices& g) {
             g.town_part_buffer_clear();
             return bytes_of(island_backup(), 0x1900);
         },
         [] {
             island_backup_clear();
             return bytes_of(island_backup(), 0x1900);
         }},
        {"npc_work_record", true, plain, [](GameServices& g) { return bytes_of(g.npc_work_record()); },
         [] { return bytes_of(npc_travel_record()); }},
        {"npc_work_record_clear", true,
         [](SaveBridge& t) {
             t.town();
             t.traveller(80, false);
         },
         [this](GameServices& g) {
             g.npc_work_record_clear();
             return bytes_of(travel(), kVillagerRecordBytes);
         },
         [this] {
             npc_travel_record_clear();
             return bytes_of(travel(), kVillagerRecordBytes);
         }},
        // Villager 64 of slot 4 is ready to travel with a town player.
        {"npc_pick_travel_companion", true,
         [](SaveBridge& t) {
             t.town();
             for (int i = 0; i < 6; i++) t.villagers_->put(i, 60 + i);
             common_data.save.header.event_code[1] = 4;
         },
         [this](GameServices& g) {
             g.npc_pick_travel_companion(g.npc_work_record());
             return villagers_and_travel();
         },
         [this] {
             npc_travel_take_leaver();
             return villagers_and_travel();
         }},
        // A visitor's travelling villager 80 moves into the visited town.
        {"npc_work_record_prepare_return", true,
         [](SaveBridge& t) {
             t.town();
             common_data.rt.player_no = 4;
             for (int i = 0; i < 6; i++) t.villagers_->put(i, 70 + i);
             t.traveller(80, false);
             npc_id_clear(save_at(kDepartedVillagerAt));
         },
         [this](GameServices& g) {
             g.npc_work_record_prepare_return(g.npc_work_record(), 0);
             return villagers_and_travel();
         },
         [this] {
             npc_travel_move_in();
             return villagers_and_travel();
         }},
        // Back home, villager 72 who moved away with the player leaves slot 2.
        {"npc_work_record_settle", true,
         [](SaveBridge& t) {
             t.town();
             for (int i = 0; i < 6; i++) t.villagers_->put(i, 70 + i);
             npc_record_copy(t.travel(), common_data.save.villagers[2]);
             t.travel()[kVrMovedAway] = 1;
         },
         [this](GameServices& g) {
             g.npc_work_record_settle(g.npc_work_record());
             return villagers_and_travel();
         },
         [this] {
             npc_travel_settle_home();
             return villagers_and_travel();
         }},
        least_form("npc_visit_state_reset", 15, [](GameServices& g) { g.npc_visit_state_reset(); }),
        least_form("npc_visit_list_reset", 15, [](GameServices& g) { g.npc_visit_list_reset(); }),
        // Word 1 comes back from its saved copy; the others are cleared.
        {"event_flags_reset", true,
         [](SaveBridge& t) {
             t.town();
             for (uint32_t& w : common_data.rt.events.flag_words) w = 0xFFFFFFFFu;
             event_save_area().flags1 = 0x00000F0Fu;
         },
         [](GameServices& g) {
             g.event_flags_reset();
             return bytes_of(common_data.rt.events.flag_words);
         },
         [] {
             event_flags_reset();
             return bytes_of(common_data.rt.events.flag_words);
         }},
        {"event_manager_clear", true,
         [](SaveBridge& t) {
             t.town();
             event_clear_active();
             const EventScheduleRow row{{5, 1, 0}, {5, 31, 23}, 20};
             event_activate(5 << 8 | 20, &row);
         },
         [](GameServices& g) {
             g.event_manager_clear();
             return concat({bytes_of(event_active_count()), bytes_of(event_state.entries)});
         },
         [] {
             event_clear_active();
             return concat({bytes_of(event_active_count()), bytes_of(event_state.entries)});
         }},
        blank_form("mail_clear", letter, sizeof letter, &GameServices::mail_clear, &mail_clear),
        blank_form("design_blank", design, sizeof design, &GameServices::design_blank,
                   [](uint8_t* d) { design_blank(d); }),
        blank_form("diary_entry_clear", page, sizeof page, &GameServices::diary_entry_clear, &diary_page_clear),
        {"random_float01", true,
         [](SaveBridge& t) {
             t.town();
             t.random_.queue({0.25f});
         },
         [](GameServices& g) { return bytes_of(g.random_float01()); }, [] { return bytes_of(random_float01()); }},
        {"zazivuve_flag", true,
         [](SaveBridge& t) {
             t.town();
             zazivuve_flag = 2;
         },
         [](GameServices& g) {
             const int32_t level = g.zazivuve_flag();
             zazivuve_flag = 0;
             return bytes_of(level);
         },
         [] {
             const int32_t level = zazivuve_flag;
             zazivuve_flag = 0;
             return bytes_of(level);
         }},
    };
}

TEST_F(SaveBridgeServices, EveryServiceAnswersAsTheGameOrReachesItsStandIn) {
    const std::vector<ServiceCase> table = cases();
    std::set<std::string> listed;
    for (const ServiceCase& c : table) EXPECT_TRUE(listed.insert(c.method).second) << c.method << " is listed twice";
    EXPECT_EQ(listed, declared_services()) << "every service of the save layer's game interface needs its case";

    for (const ServiceCase& c : table) {
        SCOPED_TRACE(c.method);
        if (c.least_form != 0) {
            LeastForm* part = least_form_named(c.method);
            ASSERT_NE(part, nullptr) << "a service that nothing gives more of is a registered least form";
            EXPECT_EQ(part->subsystem, c.least_form);
            const uint32_t before = part->reached;
            c.fixture(*this);
            c.through(hmts::save::game());
            EXPECT_EQ(part->reached, before + 1) << "the installed services reach the least form";
            continue;
        }
        c.fixture(*this);
        const Bytes installed = c.through(hmts::save::game());
        c.fixture(*this);
        const Bytes own = c.game();
        EXPECT_EQ(installed, own) << "the installed services answer otherwise than the game";
        if (c.default_differs) {
            c.fixture(*this);
            GameServices defaults;
            EXPECT_NE(c.through(defaults), own) << "the case does not tell the save layer's default from the game";
        }
    }
}

// The kept blocks of a town without stored designs and diary hold the game's blank forms: 96
// designs named with spaces in palette 15 with every pixel of colour 15, and 48 diary pages of
// spaces.
TEST_F(SaveBridge, ZeroedKeptBlocksHoldTheGamesBlankDesignsAndDiaryPages) {
    SaveFolder folder("kept_blanks");
    install_save_bridge();
    pc_keep_blocks_alloc();
    pc_keep_block_reset(hmts::save::kKeepOriginal);
    pc_keep_block_reset(hmts::save::kKeepDiary);
    const auto* designs = reinterpret_cast<const keep_original*>(hmts::save::keep_block(hmts::save::kKeepOriginal));
    int blank = 0;
    for (const auto& drawer : designs->designs)
        for (const uint8_t* d : drawer) {
            // The game's blank design: named "blank", palette 0, every pixel colour 15.
            const bool name_blank = std::memcmp(d, "blank           ", 16) == 0;
            const bool all_15 = std::all_of(d + 32, d + 544, [](uint8_t c) { return c == 0xFF; });
            blank += name_blank && d[16] == 0 && all_15 ? 1 : 0;
        }
    EXPECT_EQ(blank, 96);
    const auto* diary = reinterpret_cast<const keep_diary*>(hmts::save::keep_block(hmts::save::kKeepDiary));
    int spaces = 0;
    for (const auto& player : diary->entries)
        for (const uint8_t* p : player) spaces += std::all_of(p, p + 992, [](uint8_t c) { return c == ' '; }) ? 1 : 0;
    EXPECT_EQ(spaces, 48);
}

// The town change of a train trip: the visited town becomes live with its own event flag word,
// and nothing of the town left behind stays in the per-visit records: no flags, no active events,
// no held errand, no island backup; the save's random word is mirrored and the villagers' per-visit
// resets are reached.
TEST_F(SaveBridge, TownChangeResetsThePerVisitRecordsOfTheGame) {
    SaveFolder folder("town_change");
    allow_saving();

    town();
    make_town_player(0, "ALICE   ", "FARAWAY ", 0x3052);
    common_data.save.header.town_id = 0x3052;
    common_data.save.header.save_word2 = 0x2468;
    event_save_area().flags1 = 0x00000F0Fu;
    const std::string visited = folder.data("save/card_b/QHW-far.tsi");
    ASSERT_TRUE(pc_save_town_to(visited.c_str()));

    town();
    for (uint32_t& w : common_data.rt.events.flag_words) w = 0xFFFFFFFFu;
    event_clear_active();
    const EventScheduleRow row{{5, 1, 0}, {5, 31, 23}, 20};
    event_activate(5 << 8 | 20, &row);
    ASSERT_EQ(event_active_count(), 1);
    errand_held().villager_id = 0x0E05;
    errand_held().source = 0;
    std::memset(island_backup(), 0x5A, 0x1900);
    common_data.rt.ball_position = {300.0f, 0.0f, 1000.0f};
    const uint32_t visit_resets = least_form_named("npc_visit_state_reset")->reached;

    ASSERT_TRUE(pc_load_visit_town(visited.c_str()));
    toNextLand();

    EXPECT_EQ(std::memcmp(common_data.save.town.name, "FARAWAY ", 8), 0);
    EXPECT_EQ(common_data.rt.player_no, 4);
    const uint32_t words[7] = {0, 0x00000F0Fu, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes_of(common_data.rt.events.flag_words), bytes_of(words));
    EXPECT_EQ(event_active_count(), 0);
    EXPECT_EQ(errand_held().villager_id, -1);
    EXPECT_EQ(errand_held().source, 3);
    EXPECT_TRUE(std::all_of(island_backup(), island_backup() + 0x1900, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(common_data.rt.save_word_mirror, 0x2468);
    EXPECT_EQ(bytes_of(common_data.rt.ball_position), bytes_of(Vec3f{0.0f, 0.0f, 0.0f}))
        << "the town left behind keeps no ball";
    EXPECT_EQ(least_form_named("npc_visit_state_reset")->reached, visit_resets + 1);
}

// The villagers of the visited town live by their own days: the schedule slots, home positions,
// walkers and event and guest slots of the villagers left behind do not come along on the train.
// Villager 0 of the home town is of kind 0 (up at 20,000 seconds), villager 4 of the visited town,
// in the same record, of kind 4 (still asleep then).
TEST_F(SaveBridge, TheVisitedTownsVillagersKeepTheirOwnDayAfterTheTownChange) {
    SaveFolder folder("visit_days");
    allow_saving();

    town();
    make_town_player(0, "ALICE   ", "FARAWAY ", 0x3052);
    common_data.save.header.town_id = 0x3052;
    villagers_->put(0, 4, 2, 2, 8, 9);
    const std::string visited = folder.data("save/card_b/QHW-far.tsi");
    ASSERT_TRUE(pc_save_town_to(visited.c_str()));

    town();
    villagers_->put(0, 0, 3, 3, 8, 9);
    game_clock().day_seconds = 20000;
    npc_schedule_attach_all();
    npc_fill_home_positions();
    ASSERT_EQ(npc_event_slot_set(0xD011, 1, 0xE000, 0), 1);
    ASSERT_EQ(npc_guest_register_in(0xD020, 0xE000, 0), 1);
    const NpcScheduleSlot* home_slot = npc_schedule_slot_of(common_data.save.villagers[0]);
    ASSERT_NE(home_slot, nullptr);
    ASSERT_EQ(home_slot->state, 1);

    ASSERT_TRUE(pc_load_visit_town(visited.c_str()));
    toNextLand();
    ASSERT_EQ(u16_at(common_data.save.villagers[0] + kVidId), kVillagerIdBase + 4);

    // The visited town's day starts: its villagers take their schedules.
    npc_schedule_attach_all();
    const NpcScheduleSlot* slot = npc_schedule_slot_of(common_data.save.villagers[0]);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->state, 2) << "the visited villager sleeps by its own kind's day";
    EXPECT_EQ(npc_runtime().homes[0].villager_id, 0) << "no home position of the town left behind";
    EXPECT_EQ(npc_event_slot_by_id(0xD011), -1) << "no event villager of the town left behind";
    EXPECT_EQ(npc_guest_slot_by_id(0xD020), -1) << "no guest of the town left behind";
}

// A new town's first save request (kind 0, no home town loaded) is accepted once the game has
// started its town, and the day's save of a town player runs the town's growth pass first.
TEST_F(SaveBridge, SaveRequestsStartTheGameAndTheDaysSaveGrowsTheTown) {
    SaveFolder folder("save_requests");
    install_save_bridge();
    pc_keep_blocks_alloc();
    town();
    install_message_services(fake_messages_);
    int32_t result = -1;
    EXPECT_EQ(pc_card_save_step(0, 0, 0, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(common_data.rt.start_kind, kStartKindNewTown);
    EXPECT_TRUE(hmts::save::home_state().save_allowed);

    town();
    common_data.rt.player_record = common_data.save.players[0];
    common_data.save.header.scene = 7;
    std::memset(&common_data.save.last_growth, 0xFF, sizeof common_data.save.last_growth);
    pc_prepare_home_save(0);
    EXPECT_EQ(common_data.save.last_growth.year, 2026);
    EXPECT_EQ(common_data.save.last_growth.month, 5);
    EXPECT_EQ(common_data.save.last_growth.day, 20);
}

// The places of player 0's money item and rock of the day (growth spots 0 and 5), and the units
// they show.
constexpr GrowthSpot kMoney{2, 3, 4, 5}, kRock{4, 2, 6, 7};
constexpr uint16_t kPlainRock = 101, kPickedRock = 108, kMoneyItem = 92;
uint16_t& unit_at(const GrowthSpot& spot) { return town_unit(spot.column, spot.row, spot.x, spot.z); }

// The day's money item and picked rock lie in the town only for the player who plays: a save of
// the home town writes the town without them, and keeps the player's records only for what is
// still there. Reloaded on the same day, the start gives back the money item still lying and the
// rock not yet struck; a money item picked up (its unit empty) and a rock already struck (back to
// a plain rock) stay gone, for the save and go on (kind 1) and the save to stop (kind 0) alike.
TEST_F(SaveBridge, ASaveTakesBackTheDaysMoneyItemAndRockAndKeepsThemOnlyWhileUnused) {
    struct Case {
        const char* name;
        int32_t kind;
        bool used;
    };
    for (const Case& c : {Case{"unused, go on", 1, false}, Case{"used, go on", 1, true}, Case{"unused, stop", 0, false},
                          Case{"used, stop", 0, true}}) {
        SCOPED_TRACE(c.name);
        SaveFolder folder("money_and_rock");
        allow_saving();
        town();
        make_town_player(0, "ALICE   ", "ELMWOOD ", 0x3001);
        common_data.save.town.town_id = 0x3001;
        common_data.rt.player_no = 0;
        common_data.rt.player_record = common_data.save.players[0];
        GrowthSpot* spots = growth_spots();
        spots[0] = kMoney;
        spots[5] = kRock;
        unit_at(kMoney) = c.used ? 0 : kMoneyItem;
        unit_at(kRock) = c.used ? kPlainRock : kPickedRock;

        int32_t out = -1;
        ASSERT_EQ(mCD_SaveHome_bg(c.kind, &out), 0);

        std::memset(&common_data.save, 0, sizeof(SaveArea));
        ASSERT_TRUE(pc_load_home_town());
        // The town as written: neither the money item nor a picked rock.
        EXPECT_EQ(unit_at(kMoney), 0);
        EXPECT_EQ(unit_at(kRock), kPlainRock);
        EXPECT_EQ(growth_spot_valid(growth_spots()[0]), !c.used);
        EXPECT_EQ(growth_spot_valid(growth_spots()[5]), !c.used);

        common_data.rt.player_no = 0;
        common_data.rt.player_record = common_data.save.players[0];
        start_data_catch_up(nullptr, 0, 1);
        EXPECT_EQ(unit_at(kMoney), c.used ? 0 : kMoneyItem);
        EXPECT_EQ(unit_at(kRock), c.used ? kPlainRock : kPickedRock);
    }
}

// The save request of the characters (kind 1, a town already loaded) and the save of the home town
// as its player leaves by train write the town without the day's money item and picked rock too.
TEST_F(SaveBridge, TheSaveRequestAndTheTrainDepartureWriteTheTownWithoutTheDaysMoneyItemAndRock) {
    for (const bool departure : {false, true}) {
        SCOPED_TRACE(departure ? "train departure" : "save request");
        SaveFolder folder("money_and_rock_writes");
        allow_saving();
        // The other town on the second card, the destination of the train.
        town();
        std::memcpy(common_data.save.town.name, "FARAWAY ", 8);
        common_data.save.town.town_id = 0x3052;
        common_data.save.header.town_id = 0x3052;
        ASSERT_TRUE(pc_save_town_to(folder.data("save/card_b/QHW-far.tsi").c_str()));

        std::memset(&common_data.save, 0, sizeof(SaveArea));
        town();
        make_town_player(0, "ALICE   ", "ELMWOOD ", 0x3001);
        std::memcpy(common_data.save.town.name, "ELMWOOD ", 8);
        common_data.save.town.town_id = 0x3001;
        if (!departure) {
            // The request of kind 1 saves a town that was loaded.
            ASSERT_TRUE(pc_save_home_town());
            ASSERT_TRUE(pc_load_home_town());
            hmts::save::home_state().save_allowed = true;
        }
        common_data.rt.player_no = 0;
        common_data.rt.player_record = common_data.save.players[0];
        GrowthSpot* spots = growth_spots();
        spots[0] = kMoney;
        spots[5] = kRock;
        unit_at(kMoney) = kMoneyItem;
        unit_at(kRock) = kPickedRock;

        int32_t out = -1;
        if (departure) {
            ASSERT_EQ(CheckStation(&out), 1);
            ASSERT_EQ(SaveStation_NextLand(&out), 0);
        } else {
            ASSERT_EQ(pc_card_save_step(0, 0, 1, &out), 0);
            ASSERT_EQ(out, 0);
        }

        std::memset(&common_data.save, 0, sizeof(SaveArea));
        ASSERT_TRUE(pc_load_home_town());
        EXPECT_EQ(unit_at(kMoney), 0);
        EXPECT_EQ(unit_at(kRock), kPlainRock);
        // Both were still there: the player's records stay for the next start.
        EXPECT_TRUE(growth_spot_valid(growth_spots()[0]));
        EXPECT_TRUE(growth_spot_valid(growth_spots()[5]));
    }
}

// A town player's start (the start-up host's request, kind 1) puts the day's money item and rock
// into the town and writes the town without them; the player plays on and finds them there, and
// the save at the save room to go on (kind 1) writes the town without them once more: the live
// town keeps both, and the save keeps the player's records of both for the next start.
TEST_F(SaveBridge, APlayerWhoSavesAndPlaysOnKeepsTheDaysMoneyItemAndRock) {
    SaveFolder folder("save_and_play_on");
    allow_saving();
    town();
    make_town_player(0, "ALICE   ", "ELMWOOD ", 0x3001);
    std::memcpy(common_data.save.town.name, "ELMWOOD ", 8);
    common_data.save.town.town_id = 0x3001;
    growth_spots()[0] = kMoney;
    growth_spots()[5] = kRock;
    unit_at(kRock) = kPlainRock;
    ASSERT_TRUE(pc_save_home_town());
    ASSERT_TRUE(pc_load_home_town());

    common_data.rt.player_no = 0;
    common_data.rt.player_record = common_data.save.players[0];
    int32_t out = -1;
    ASSERT_EQ(pc_card_save_step(0, 0, 1, &out), 0);
    ASSERT_EQ(out, 0);
    EXPECT_EQ(unit_at(kMoney), kMoneyItem) << "the start's save";
    EXPECT_EQ(unit_at(kRock), kPickedRock) << "the start's save";

    ASSERT_EQ(mCD_SaveHome_bg(1, &out), 0);
    EXPECT_EQ(unit_at(kMoney), kMoneyItem) << "the save to go on";
    EXPECT_EQ(unit_at(kRock), kPickedRock) << "the save to go on";
    EXPECT_TRUE(growth_spot_valid(growth_spots()[0]));
    EXPECT_TRUE(growth_spot_valid(growth_spots()[5]));

    std::memset(&common_data.save, 0, sizeof(SaveArea));
    ASSERT_TRUE(pc_load_home_town());
    EXPECT_EQ(unit_at(kMoney), 0) << "the town as written";
    EXPECT_EQ(unit_at(kRock), kPlainRock) << "the town as written";
    EXPECT_EQ(std::memcmp(&growth_spots()[0], &kMoney, sizeof kMoney), 0) << "the money item's record";
    EXPECT_EQ(std::memcmp(&growth_spots()[5], &kRock, sizeof kRock), 0) << "the rock's record";
}

Bytes read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void write_file_bytes(const std::string& path, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first byte at which two save areas differ and how many differ, skipping the checksum word.
struct AreaDiff {
    std::size_t first = 0;
    std::size_t count = 0;
};
AreaDiff diff_areas(const Bytes& a, const uint8_t* b) {
    AreaDiff d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i == 0x12 || i == 0x13 || a[i] == b[i]) continue;
        if (d.count++ == 0) d.first = i;
    }
    return d;
}

// A save and a reload give back the whole 0x26000-byte save area, byte for byte: the town flag's
// picture (0x24228-0x24429) and the reserved bytes after the 148,128-byte record included. The
// file's main and backup slots carry the same bytes, the flag stored as it is (bytes only).
TEST_F(SaveBridge, ASaveAndReloadGiveBackEveryByteOfTheSaveArea) {
    SaveFolder folder("whole_area");
    allow_saving();
    town();
    common_data.rt.player_no = 0;
    auto* area = reinterpret_cast<uint8_t*>(&common_data.save);
    // A step of 7 between neighbours never forms a valid date, so the loader's date repair leaves
    // every byte alone; the block number keeps 256-byte blocks apart.
    for (std::size_t i = 0; i < sizeof(SaveArea); ++i) area[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 3 + 1);
    common_data.save.town.town_id = 0x3052;
    TownFlagDesign& flag = common_data.save.town_flag_design;
    flag.palette = 9;
    flag.design_set = 1;
    for (int i = 0; i < 512; ++i) flag.texture[i] = static_cast<uint8_t>(0xA0 + i % 13);

    ASSERT_TRUE(pc_save_home_town());
    const Bytes saved = bytes_of(&common_data.save, sizeof(SaveArea));
    const Bytes file = read_file_bytes(folder.data("save/card_a/Hollowmeresave_RIZA.tsi"));
    ASSERT_EQ(file.size(), 64u + 0x72000u);
    const uint8_t* main = file.data() + 64 + 0x26000;
    const uint8_t* backup = file.data() + 64 + 0x4C000;
    EXPECT_EQ(std::memcmp(main, backup, 0x26000), 0) << "the backup slot is a copy of the main slot";
    EXPECT_EQ(Bytes(main + 0x24228, main + 0x2442A), Bytes(saved.begin() + 0x24228, saved.begin() + 0x2442A))
        << "the flag's palette, design-set byte and texture are stored as they are";
    EXPECT_EQ(Bytes(main + 0x2442A, main + 0x26000), Bytes(saved.begin() + 0x2442A, saved.end()));

    std::memset(&common_data.save, 0xEE, sizeof(SaveArea));
    ASSERT_TRUE(pc_load_home_town());
    const AreaDiff d = diff_areas(saved, area);
    EXPECT_EQ(d.count, 0u) << "first differing byte at 0x" << std::hex << d.first;
    EXPECT_EQ(common_data.save.town_flag_design.design_set, 1);
    EXPECT_EQ(common_data.save.town_flag_design.palette, 9);
    EXPECT_EQ(common_data.save.town_flag_design.texture[511], 0xA0 + 511 % 13);
    // The checksum word comes back as the file carries it (big-endian there).
    EXPECT_EQ(common_data.save.header.flag, main[0x12] << 8 | main[0x13]);
}

// A town saved before the whole save area was stored (the earlier writer's file: zeros after
// the 148,128-byte record, the slot sealed over the record) still loads, and everything after the
// record comes from the file, not from the town loaded before. Its flag is what the file kept: a
// town that never put up a design shows the blank picture; one that did gets back the palette,
// the design-set byte and the 118 texture bytes that lay inside the record, the rest colour 0.
TEST_F(SaveBridge, ATownSavedWithZerosAfterTheRecordStillLoads) {
    struct Case {
        const char* name;
        uint8_t palette, design_set, texture_head;
    };
    const Case cases[] = {{"no design put up", 0, 0, 0}, {"a design put up", 7, 1, 0x4D}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFolder folder("earlier_file");
        install_save_bridge();
        town();
        orv::fixtures::TownSaveSpec spec;
        spec.land_id = 0x3041;
        Bytes image = orv::fixtures::build_town_save(spec);
        // The flag's bytes inside the record, as the earlier writer stored them.
        for (std::size_t slot : {orv::fixtures::TownSaveLayout::kMain, orv::fixtures::TownSaveLayout::kBackup}) {
            image[slot + 0x24228] = c.palette;
            image[slot + 0x24229] = c.design_set;
            std::memset(&image[slot + 0x2422A], c.texture_head, 0x242A0 - 0x2422A);
            orv::fixtures::seal_slot(image, slot);
        }
        write_file_bytes(folder.data("save/card_a/Hollowmeresave_RIZA.tsi"), image);
        TownFlagDesign& flag = common_data.save.town_flag_design;
        flag.palette = 4;
        flag.design_set = 1;
        std::memset(flag.texture, 0x5C, sizeof flag.texture);
        std::memset(common_data.save.reserved, 0x33, sizeof common_data.save.reserved);

        ASSERT_TRUE(pc_load_home_town());
        EXPECT_EQ(std::memcmp(common_data.save.town.name, "Mossby", 6), 0);
        EXPECT_EQ(common_data.save.town.town_id, 0x3041);
        EXPECT_EQ(flag.palette, c.palette);
        EXPECT_EQ(flag.design_set, c.design_set);
        EXPECT_TRUE(std::all_of(flag.texture, flag.texture + 118, [&](uint8_t b) { return b == c.texture_head; }));
        const auto* area = reinterpret_cast<const uint8_t*>(&common_data.save);
        EXPECT_TRUE(std::all_of(area + 148128, area + sizeof(SaveArea), [](uint8_t b) { return b == 0; }))
            << "everything after the record comes from the file";
    }
}

} // namespace
} // namespace orv::game_test
