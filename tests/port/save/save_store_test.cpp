#include "port/save/save_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>

#include "fakes/fake_game.h"
#include "port/save/file_ops.h"
#include "save_test_support.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace orv::test;

class SaveStore : public ::testing::Test {
protected:
    TempDir dir{"save_store"};
    FakeHost host{(dir / "data").string(), (dir / "exe").string()};
    std::string P;

    void SetUp() override {
        ASSERT_TRUE(pc_save_prepare_paths());
        pc_save_make_dirs();
        P = pc_save_main_path();
    }
    bool exists(const std::string& suffix) const { return fs::exists(P + suffix); }
    static void age(const std::string& path, int seconds_ago) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
    }
};

TEST_F(SaveStore, PathsAndFolders) {
    EXPECT_EQ(P, (dir / "data/save/card_a/Hollowmeresave_RIZA.tsi").string());
    EXPECT_EQ(std::string(pc_save_legacy_path()), (dir / "data/save/Hollowmeresave_RIZA.tsi").string());
    EXPECT_TRUE(fs::is_directory(dir / "data/save/card_a"));
    EXPECT_TRUE(fs::is_directory(dir / "data/save/card_b"));
    EXPECT_EQ(pc_save_combine_results(1, 2), 2);
    EXPECT_EQ(pc_save_combine_results(2, 3), 3);
    EXPECT_EQ(pc_save_combine_results(1, 1), 1);

    LogCapture log;
    hmts::save::reset_save_paths();
    host.data = std::string(1100, 'd');
    EXPECT_FALSE(pc_save_prepare_paths());
    EXPECT_TRUE(log.contains("[PC] Save path exceeds 1024 bytes"));
    char buffer[PC_SAVE_PATH_MAX];
    EXPECT_FALSE(pc_path_with_suffix(buffer, std::string(1020, 'p').c_str(), ".bak1"));
    EXPECT_TRUE(pc_path_with_suffix(buffer, std::string(1018, 'p').c_str(), ".bak1"));
}

TEST_F(SaveStore, SavesRotateThreeBackupsAndLeaveNoCompanions) {
    LogCapture log;
    for (uint64_t g = 1; g <= 5; ++g) {
        Generation gen(dir.path(), g);
        ASSERT_TRUE(gen.write_to(P)) << g;
        EXPECT_TRUE(log.contains("[PC] TSI save: written successfully to " + P + " (backups rotated)"));
    }
    EXPECT_EQ(generation_of(P), 5u);
    EXPECT_EQ(generation_of(P + ".bak1"), 4u);
    EXPECT_EQ(generation_of(P + ".bak2"), 3u);
    EXPECT_EQ(generation_of(P + ".bak3"), 2u);
    for (const char* s : {".temp", ".write", ".write.temp", ".tmp"}) EXPECT_FALSE(exists(s)) << s;
}

TEST_F(SaveStore, RecoveryTakesTheFirstValidCompanionInOrder) {
    struct Case {
        std::vector<std::pair<std::string, uint64_t>> files; // generation 0: a damaged file
        int32_t result;
        uint64_t generation;
    };
    const Case cases[] = {
        {{{"", 4}, {".bak1", 3}}, 0, 4},
        {{{"", 0}, {".bak1", 3}, {".bak2", 2}}, 0, 3},
        {{{".tmp", 7}, {".bak1", 3}}, 0, 7},
        {{{".bak3", 1}, {".temp", 9}}, 0, 1},
        {{{".temp", 9}}, 0, 9},
        {{}, 1, 0},
        {{{"", 0}, {".bak2", 0}}, 2, 0},
    };
    for (const Case& c : cases) {
        for (const auto& s : companion_suffixes()) fs::remove(P + s);
        for (const auto& [suffix, g] : c.files) {
            if (g == 0)
                write_bytes(P + suffix, orv::fixtures::Bytes(1000, 'Q'));
            else
                place_generation(P + suffix, g);
        }
        LogCapture log;
        Loaded l;
        EXPECT_EQ(pc_save_load_with_recovery(P.c_str(), &l.value), c.result);
        EXPECT_EQ(l.generation(), c.generation);
        if (c.result == 0 && !c.files.empty() && c.files[0].first != "") {
            EXPECT_TRUE(log.contains("[PC] TSI: recovered from '"));
        }
    }
}

// A save interrupted after its ".write" was complete: by the writer's order that image is
// newer than P whatever the file times say (the clock may have been set back), so it is the
// one loaded, and the next save keeps it as a backup instead of deleting it.
TEST_F(SaveStore, CompleteLeftoverIsNewestWhateverTheFileTimes) {
    for (uint64_t g = 1; g <= 4; ++g) Generation(dir.path(), g).write_to(P);
    place_generation(P + ".write", 5);
    age(P + ".write", 3600); // written after P, with the clock an hour behind
    EXPECT_EQ(recovered_generation(P), 5u);

    LogCapture log;
    ASSERT_TRUE(Generation(dir.path(), 6).write_to(P));
    EXPECT_EQ(generation_of(P), 6u);
    EXPECT_EQ(generation_of(P + ".bak1"), 5u);
    EXPECT_EQ(generation_of(P + ".bak2"), 4u);
    EXPECT_FALSE(exists(".write"));
    EXPECT_FALSE(exists(".write.temp"));

    // An earlier version's set-aside ".write.temp" and a ".write" beside it, both with times
    // before P's: ".write" is the newest, ".write.temp" next, and both survive the save.
    place_generation(P + ".write.temp", 7);
    place_generation(P + ".write", 8);
    age(P + ".write.temp", 7200);
    age(P + ".write", 7200);
    EXPECT_EQ(recovered_generation(P), 8u);
    ASSERT_TRUE(Generation(dir.path(), 9).write_to(P));
    EXPECT_EQ(generation_of(P), 9u);
    EXPECT_EQ(generation_of(P + ".bak1"), 8u);
    EXPECT_EQ(generation_of(P + ".bak2"), 7u);
    EXPECT_EQ(generation_of(P + ".bak3"), 6u);
    EXPECT_FALSE(exists(".write.temp"));

    // A leftover that is a copy of P (a move stopped between its link and unlink) is dropped
    // without costing a backup.
    fs::copy_file(P, P + ".write");
    ASSERT_TRUE(Generation(dir.path(), 10).write_to(P));
    EXPECT_EQ(generation_of(P + ".bak1"), 9u);
    EXPECT_EQ(generation_of(P + ".bak2"), 8u);
    EXPECT_EQ(generation_of(P + ".bak3"), 7u);
}

// An assembled image that the loader would refuse (here: the record header never filled)
// is not written: no backup is rotated out, and every file stays byte for byte.
TEST_F(SaveStore, ImageThatFailsValidationIsRefusedBeforeAnythingMoves) {
    for (uint64_t g = 1; g <= 4; ++g) ASSERT_TRUE(Generation(dir.path(), g).write_to(P));
    std::map<std::string, orv::fixtures::Bytes> before;
    for (const auto& s : companion_suffixes())
        if (exists(s)) before[s] = read_bytes(P + s);
    ASSERT_EQ(before.size(), 4u);

    struct Case {
        const char* what;
        std::size_t offset;
        uint8_t value;
    };
    const Case cases[] = {
        {"version 0 (the header never filled)", 0x00, 6},
        {"game code", 0x05, 0x20},
        {"land id high byte", 0x09, 0x12}, // native order: the high byte is the second
        {"land id differs from the town's", 0x912A, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Generation gen(dir.path(), 5);
        auto* raw = reinterpret_cast<uint8_t*>(gen.loaded.value.save);
        raw[c.offset] ^= c.value;
        LogCapture log;
        EXPECT_FALSE(gen.write_to(P));
        const auto texts = log.texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("[PC] TSI save: the assembled image does not pass validation (result 2); save "
                                "refused, existing saves retained"),
                  std::string::npos);
        for (const auto& s : companion_suffixes()) {
            if (before.count(s))
                EXPECT_EQ(read_bytes(P + s), before[s]) << s;
            else
                EXPECT_FALSE(exists(s)) << s;
        }
    }
}

TEST_F(SaveStore, DamagedOrUnreadableLeftoversAreSettledWithoutBlockingSaves) {
    for (uint64_t g = 1; g <= 2; ++g) Generation(dir.path(), g).write_to(P);

    // Damaged beside a good P: removed.
    write_bytes(P + ".write", orv::fixtures::Bytes(5000, 'Q'));
    ASSERT_TRUE(Generation(dir.path(), 3).write_to(P));
    EXPECT_FALSE(exists(".write"));
    EXPECT_FALSE(exists(".write.bad"));

    // Unreadable: moved aside with a warning, and the save goes on.
    fs::create_directory(P + ".write");
    LogCapture log;
    ASSERT_TRUE(Generation(dir.path(), 4).write_to(P));
    EXPECT_TRUE(fs::is_directory(P + ".write.bad"));
    EXPECT_TRUE(log.contains("moved aside to '" + P + ".write.bad'"));
    EXPECT_EQ(generation_of(P), 4u);

    // Damaged while P and every companion are damaged too: kept (moved aside), not deleted.
    for (const auto& s : companion_suffixes()) fs::remove(P + s);
    write_bytes(P, orv::fixtures::Bytes(5000, 'P'));
    write_bytes(P + ".write", orv::fixtures::Bytes(5000, 'W'));
    ASSERT_TRUE(Generation(dir.path(), 5).write_to(P));
    EXPECT_EQ(read_bytes(P + ".write.bad2"), orv::fixtures::Bytes(5000, 'W'));
    EXPECT_EQ(read_bytes(P + ".bak1"), orv::fixtures::Bytes(5000, 'P'));
    EXPECT_EQ(generation_of(P), 5u);

    // Whole (every byte written) but with both save blocks failing their checksums, beside a
    // good P: not a write cut short but damage, so it is kept under the next free name.
    orv::fixtures::TownSaveSpec spec;
    spec.generation = 9;
    orv::fixtures::Bytes whole = orv::fixtures::build_town_save(spec);
    whole[orv::fixtures::TownSaveLayout::kMain + 0x100] ^= 0xFF;
    whole[orv::fixtures::TownSaveLayout::kBackup + 0x100] ^= 0xFF;
    write_bytes(P + ".write", whole);
    ASSERT_TRUE(Generation(dir.path(), 6).write_to(P));
    EXPECT_EQ(read_bytes(P + ".write.bad3"), whole);
    EXPECT_TRUE(log.contains("[PC] TSI save: leftover '" + P + ".write' is not a usable save; moved aside to '" + P +
                             ".write.bad3'"));
    EXPECT_FALSE(exists(".write"));
    EXPECT_EQ(generation_of(P), 6u);
    EXPECT_EQ(generation_of(P + ".bak1"), 5u);
}

TEST_F(SaveStore, WriteFailuresKeepEarlierImages) {
    Generation(dir.path(), 1).write_to(P);
    LogCapture log;
    fs::create_directory(P + ".write"); // cannot be opened for writing, and cannot be read
    fs::create_directory(P + ".write.bad");
    for (int n = 2; n <= 9; ++n) fs::create_directory(P + ".write.bad" + std::to_string(n));
    EXPECT_FALSE(Generation(dir.path(), 2).write_to(P));
    EXPECT_EQ(generation_of(P), 1u);
    EXPECT_TRUE(log.contains("[PC] TSI save: leftover '" + P +
                             ".write' is not a usable save and could not be moved aside; save refused"));

    for (int n = 2; n <= 9; ++n) fs::remove(P + ".write.bad" + std::to_string(n));
    fs::remove(P + ".write.bad");
    fs::remove(P + ".write");
    // The final rename finds P taken (the rotation was undone around it): saving reports and
    // restores the backups.
    struct TakenTarget : hmts::save::FileOps {
        std::string p;
        int move_noreplace(const char* from, const char* to) override {
            if (std::string(to) == p && std::string(from) == p + ".write") return EEXIST;
            return FileOps::move_noreplace(from, to);
        }
    } ops;
    ops.p = P;
    hmts::save::set_file_ops(&ops);
    EXPECT_FALSE(Generation(dir.path(), 3).write_to(P));
    hmts::save::set_file_ops(nullptr);
    EXPECT_TRUE(log.contains("[PC] TSI save: rename '" + P + ".write' -> '" + P + "' failed, recovering..."));
    EXPECT_EQ(generation_of(P), 1u);
    EXPECT_EQ(generation_of(P + ".write"), 3u);
    EXPECT_EQ(recovered_generation(P), 3u);
}

TEST_F(SaveStore, NoReplaceMoveNeverOverwrites) {
    write_bytes(dir / "a", {1});
    write_bytes(dir / "b", {2});
    EXPECT_EQ(hmts::save::FileOps().move_noreplace((dir / "a").c_str(), (dir / "b").c_str()), EEXIST);
    EXPECT_EQ(read_bytes(dir / "b"), orv::fixtures::Bytes{2});
    EXPECT_EQ(hmts::save::FileOps().move_noreplace((dir / "a").c_str(), (dir / "c").c_str()), 0);
    EXPECT_EQ(hmts::save::FileOps().move_noreplace((dir / "a").c_str(), (dir / "d").c_str()), ENOENT);
    EXPECT_TRUE(pc_move_if_vacant((dir / "missing").c_str(), (dir / "b").c_str()));
    EXPECT_FALSE(pc_move_if_vacant((dir / "c").c_str(), (dir / "b").c_str()));
    EXPECT_TRUE(pc_remove_if_present((dir / "missing").c_str()));
}

TEST_F(SaveStore, LegacyImportsCopyCompleteSavesAndKeepTheSource) {
    const std::string src = (dir / "old/Hollowmeresave_RIZA.tsi").string();
    place_generation(src, 3);
    place_generation(src + ".bak1", 2);
    write_bytes(src + ".bak2", orv::fixtures::Bytes(467007, 'Q')); // one byte short
    auto not_ours = orv::fixtures::build_town_save({});
    not_ours[0] = 'X';
    write_bytes(src + ".tmp", not_ours);
    const auto before = read_bytes(src);

    LogCapture log;
    ASSERT_TRUE(pc_import_legacy_save_set(src.c_str(), P.c_str()));
    EXPECT_TRUE(log.contains("[PC] Imported legacy save '" + src + "' -> '" + P + "' (source retained)"));
    EXPECT_EQ(read_bytes(src), before);
    EXPECT_EQ(generation_of(P), 3u);
    EXPECT_EQ(generation_of(P + ".bak1"), 2u);
    EXPECT_FALSE(exists(".bak2"));
    EXPECT_FALSE(exists(".tmp"));
    EXPECT_FALSE(exists(".import"));

    // Never over an existing target, never onto itself.
    place_generation(src, 9);
    EXPECT_FALSE(pc_import_legacy_save(src.c_str(), P.c_str()));
    EXPECT_EQ(generation_of(P), 3u);
    EXPECT_FALSE(pc_import_legacy_save(P.c_str(), P.c_str()));
    EXPECT_TRUE(pc_is_legacy_save(src.c_str()));
    EXPECT_FALSE(pc_is_legacy_save((src + ".bak2").c_str()));
}

TEST_F(SaveStore, CardWalkImportsSavesFoundOnlyBesideTheExecutable) {
    place_generation((dir / "exe/save/card_b/QHW-town1.tsi").string(), 1);
    place_generation((dir / "exe/save/card_b/QHW-town2.tsi").string(), 2);
    std::vector<std::string> seen;
    auto collect = [](const char* path, void* user) -> int32_t {
        static_cast<std::vector<std::string>*>(user)->push_back(path);
        return 0;
    };
    EXPECT_EQ(pc_card_enumerate_saves(1, 0, collect, &seen), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(pc_card_enumerate_saves(1, 1, collect, &seen), 2);
    const std::string card_b = (dir / "data/save/card_b/").string();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], card_b + "QHW-town1.tsi");
    EXPECT_EQ(generation_of(seen[1]), 2u);
    EXPECT_TRUE(fs::exists(dir / "exe/save/card_b/QHW-town1.tsi"));

    // Now the data folder has saves: the legacy folder is not walked again, and a non-zero
    // callback result ends the walk.
    place_generation((dir / "exe/save/card_b/QHW-town3.tsi").string(), 3);
    seen.clear();
    auto first_only = [](const char* path, void* user) -> int32_t {
        static_cast<std::vector<std::string>*>(user)->push_back(path);
        return 1;
    };
    pc_card_enumerate_saves(1, 1, first_only, &seen);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(fs::exists(card_b + "QHW-town3.tsi"));
}

} // namespace

namespace {

// A leftover whose only damage is an all-zero letter or design block is refused by the plain
// load, yet recovery takes it as a last resort when nothing else loads. It is then the
// player's town: settling it before a save must keep it, so that a save that fails
// afterwards still leaves it for recovery.
TEST_F(SaveStore, ZeroBlockLeftoverThatIsTheOnlyLoadableCopySurvivesAFailedSave) {
    orv::fixtures::TownSaveSpec spec;
    spec.generation = 7;
    spec.seed = 7;
    auto zeroed = orv::fixtures::build_town_save(spec);
    const auto layout = orv::fixtures::town_save_layout(spec);
    std::memset(&zeroed[layout.mail], 0, orv::fixtures::TownSaveLayout::kMailSize);
    write_bytes(P + ".write", zeroed);
    write_bytes(P, orv::fixtures::Bytes(5000, 'P'));
    ASSERT_EQ(recovered_generation(P), 7u);

    struct FailingWrite : hmts::save::FileOps {
        std::size_t write(std::FILE*, const void*, std::size_t) override { return 0; }
    } ops;
    hmts::save::set_file_ops(&ops);
    EXPECT_FALSE(Generation(dir.path(), 8).write_to(P));
    hmts::save::set_file_ops(nullptr);
    EXPECT_EQ(recovered_generation(P), 7u);

    // The next save lands and keeps that copy as its backup.
    ASSERT_TRUE(Generation(dir.path(), 9).write_to(P));
    EXPECT_EQ(recovered_generation(P), 9u);
    EXPECT_EQ(read_bytes(P + ".bak1"), zeroed);
}

} // namespace
