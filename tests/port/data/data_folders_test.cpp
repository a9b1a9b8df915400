/*
 * Checks which folders a run creates and uses, the texts for folder errors, the path lookups
 * offered to the game and the loading of a texture pack. The data root is set up once for the
 * whole suite, and the layout, status and path tests depend on it. Tests that depend on the
 * working directory switch it and must switch it back, because it belongs to the whole process.
 */
#include "port/data/data_folders.h"
#include "port/data/texture_pack.h"

#include "support/log_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace stdfs = std::filesystem;
using nimbrel::data::Status;
using nimbrel::data::StatusCode;

// The data location reads the home folder once: point it at a temporary one.
class DataFolders : public testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new orv::test::TempDir("home");
        // Both variables must be set before init_data_folders(), which looks the folders up; the
        // last argument replaces values that already exist.
        setenv("HOME", home_->path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home_->path() / "xdg").c_str(), 1);
        root_ = home_->path() / "data";
        auto [active, system] = hmts::data::init_data_folders(root_);
        EXPECT_EQ(active, root_);
        EXPECT_EQ(system, root_) << "a run with a chosen folder writes its logs and caches there";
    }
    static void TearDownTestSuite() { delete home_; }
    // A pointer, so that the folder is made when the suite starts and not during static
    // initialisation.
    static inline orv::test::TempDir* home_ = nullptr;
    static inline stdfs::path root_;
};

TEST_F(DataFolders, LayoutAfterStartUp) {
    for (const char* folder : {"save/card_a", "save/card_b", "texture_pack", "qvn_roms"})
        EXPECT_TRUE(stdfs::is_directory(root_ / folder)) << folder;
    // Nothing is written outside the chosen folder (SDL makes the empty preference folder itself).
    const stdfs::path system = hmts::data::system_folder();
    EXPECT_TRUE(!stdfs::exists(system) || stdfs::is_empty(system)) << system;
}

TEST_F(DataFolders, FolderInUseBesideTheProgram) {
    orv::test::TempDir dir("layout");
    stdfs::path cwd = stdfs::current_path();
    stdfs::create_directories(dir / "work" / "texture_pack");
    // create_folders_in() looks for folders in use in the working directory, so the switch has to
    // come first.
    stdfs::current_path(dir / "work");
    hmts::data::create_folders_in(dir / "root", dir / "system");
    // work/texture_pack is already in use, so no second one is made under the root. There is no
    // qvn_roms in the working directory, so that one is created.
    EXPECT_FALSE(stdfs::exists(dir / "root" / "texture_pack"));
    EXPECT_TRUE(stdfs::is_directory(dir / "root" / "qvn_roms"));
    EXPECT_TRUE(stdfs::is_directory(dir / "system"));
    // Running from the data root itself: the folder is the target, so it is ensured as usual.
    EXPECT_FALSE(hmts::data::legacy_folder_in_use("texture_pack", dir / "work" / "texture_pack"));
    stdfs::current_path(cwd);
}

TEST_F(DataFolders, StatusTexts) {
    // The path is ignored when the code is ok.
    EXPECT_EQ(hmts::data::status_message(Status{StatusCode::ok, "/x", {}}), "");
    EXPECT_EQ(hmts::data::status_message(Status{StatusCode::create_failed, {}, {}}),
              "The selected folder could not be created.");
    // A number outside the known codes gives an empty text.
    EXPECT_EQ(hmts::data::status_message(Status{static_cast<StatusCode>(13), {}, {}}), "");
    // The full form is the text, the path in brackets, then the system's reason. The parts that
    // are empty are left out, as in the case above without path or error.
    EXPECT_EQ(hmts::data::status_message(
                  Status{StatusCode::not_writable, "/srv/d", std::make_error_code(std::errc::permission_denied)}),
              "The selected folder is not writable. (/srv/d): " +
                  std::make_error_code(std::errc::permission_denied).message());
    EXPECT_EQ(hmts::data::status_message(Status{StatusCode::override_active, {}, {}}),
              "The data folder is fixed by --user-dir for this session.");
    orv::test::LogCapture log;
    // The result tells whether the status was ok, so a caller can log and test in one step.
    EXPECT_TRUE(hmts::data::log_status(Status{}));
    EXPECT_FALSE(hmts::data::log_status(Status{StatusCode::open_failed, {}, {}}));
    EXPECT_TRUE(log.contains("The data folder could not be opened."));
    // This run's folder is fixed by the command line.
    EXPECT_EQ(hmts::data::choose_folder(home_->path()).code, StatusCode::override_active);
}

TEST_F(DataFolders, ResolvedPathsForTheGame) {
    std::string expected = (root_ / "save/card_a/town.gci").string();
    // One byte more than the path, for the terminating zero: the smallest buffer that works.
    std::vector<char> buffer(expected.size() + 1, 'x');
    EXPECT_EQ(hmts::data::resolve_data_path("save/card_a/town.gci", buffer.data(), buffer.size()), 1);
    EXPECT_EQ(std::string(buffer.data()), expected);
    // One byte too short. The call returns 0 and must not write a cut-off path, which the
    // untouched x characters prove.
    std::vector<char> tight(expected.size(), 'x');
    EXPECT_EQ(hmts::data::resolve_data_path("save/card_a/town.gci", tight.data(), tight.size()), 0);
    EXPECT_EQ(std::string(tight.begin(), tight.end()), std::string(expected.size(), 'x'));
    char small[64];
    // An absolute path is copied as it is and not joined to the data root.
    EXPECT_EQ(hmts::data::resolve_data_path("/abs/file", small, sizeof small), 1);
    EXPECT_STREQ(small, "/abs/file");
    // A null name, a null buffer and a size of 0 each return 0.
    EXPECT_EQ(hmts::data::resolve_data_path(nullptr, small, sizeof small), 0);
    EXPECT_EQ(hmts::data::resolve_data_path("a", nullptr, 4), 0);
    EXPECT_EQ(hmts::data::resolve_data_path("a", small, 0), 0);
    char exe[4096];
    // Stops the test on failure, because exe would then be read without having been filled.
    ASSERT_EQ(hmts::data::resolve_executable_path("legacy.sav", exe, sizeof exe), 1);
    EXPECT_TRUE(stdfs::path(exe).is_absolute());
}

TEST_F(DataFolders, TexturePack) {
    orv::test::TempDir dir("pack");
    stdfs::path cwd = stdfs::current_path();
    stdfs::current_path(dir.path());
    // With neither folder present the answer is the one under the root. Next only the working
    // directory has one and it is used; once both exist, the root's wins.
    EXPECT_EQ(hmts::textures::resolve_pack_folder(dir / "root"), dir / "root" / "texture_pack");
    stdfs::create_directories(dir / "texture_pack");
    EXPECT_EQ(hmts::textures::resolve_pack_folder(dir / "root"), dir.path() / "texture_pack");
    stdfs::create_directories(dir / "root" / "texture_pack");
    EXPECT_EQ(hmts::textures::resolve_pack_folder(dir / "root"), dir / "root" / "texture_pack");
    stdfs::current_path(cwd);

    std::vector<std::string> calls;
    hmts::Services s = hmts::standin_services();
    s.texture_load_pack = [&](const stdfs::path&, std::vector<hmts::TextureReplacement>& list) {
        calls.push_back("load with " + std::to_string(list.size()));
        list.assign(3, hmts::TextureReplacement{7});
    };
    // Records the count but does not empty the list, so the count of 0 checked below is the work
    // of load_pack_from() itself.
    s.texture_release = [&](std::vector<hmts::TextureReplacement>& list) {
        calls.push_back("release " + std::to_string(list.size()));
    };
    hmts::install_services(std::move(s));
    orv::test::LogCapture log;
    stdfs::path pack = dir / "root" / "texture_pack";
    hmts::textures::load_pack_from(pack);
    // The second load is handed the three entries of the first, without a release in between.
    hmts::textures::load_pack_from(pack);
    EXPECT_EQ(hmts::textures::replacement_count(), 3u);
    EXPECT_TRUE(log.contains("Loaded 3 texture replacement(s) from " + pack.string()));
    // With the folder gone, loading fails and the three entries are released.
    stdfs::remove_all(pack);
    hmts::textures::load_pack_from(pack);
    EXPECT_EQ(hmts::textures::replacement_count(), 0u);
    EXPECT_TRUE(log.contains("Could not inspect " + pack.string() + ": "));
    // A plain file at that path can be inspected but is no folder, hence the other message. The
    // release is still called, now with nothing in the list.
    std::ofstream(pack) << "not a folder";
    hmts::textures::load_pack_from(pack);
    EXPECT_TRUE(log.contains("Texture pack directory not found: " + pack.string()));
    EXPECT_EQ(calls, (std::vector<std::string>{"load with 0", "load with 3", "release 3", "release 0"}));
    // The installed functions refer to the local calls vector, so they must be replaced before it
    // goes away.
    hmts::install_services(hmts::standin_services());
}

} // namespace
