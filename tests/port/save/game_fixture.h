// A data folder, the recording game and host fakes, and helpers to place towns on the cards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/fake_game.h"
#include "port/save/home_town.h"
#include "port/save/save_store.h"
#include "save_test_support.h"
#include "support/test_paths.h"

namespace orv::test {

// Both root folders sit under one temporary directory, so a test can put different saves in the
// data folder and in the executable's folder.
class GameSaveTest : public ::testing::Test {
protected:
    TempDir dir{"game_save"};
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    FakeHost host{(dir / "data").string(), (dir / "exe").string()};
    FakeGame game;

    std::string data(const std::string& rel) const { return (dir / "data" / rel).string(); }
    std::string home_path() const { return data("save/card_a/Hollowmeresave_RIZA.tsi"); }

    static fixtures::TownSaveSpec town(uint16_t land_id, const std::string& name, uint64_t generation) {
        fixtures::TownSaveSpec spec;
        spec.land_id = land_id;
        spec.town_name = name;
        spec.generation = generation;
        // The seed changes with the generation, so two generations of one town get different
        // seeds: land id 0x3041 (12353) gives 12360 for generation 1 and 12367 for generation 2.
        spec.seed = static_cast<uint32_t>(generation * 7 + land_id);
        return spec;
    }
    void place(const std::string& path, const fixtures::TownSaveSpec& spec) {
        write_bytes(path, fixtures::build_town_save(spec));
    }
    void place_home(uint64_t generation = 1) { place(home_path(), town(0x3041, "Mossby", generation)); }
    void place_card_b(const std::string& name, uint16_t land_id, const std::string& town_name, uint64_t gen = 1) {
        place(data("save/card_b/" + name), town(land_id, town_name, gen));
    }
    uint16_t live_land_id() const { return FakeGame::u16(game.live, hmts::save::kSaveLandInfoId); }
    // Copies the eight bytes out instead of casting the pointer, since the offset in the byte
    // array need not be aligned for a 64-bit read.
    uint64_t live_generation() const {
        uint64_t v;
        std::memcpy(&v, game.live + hmts::save::kSaveTimeStamp, 8);
        return v;
    }
};

} // namespace orv::test
