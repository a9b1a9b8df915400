// Runs the real program on the null graphics backend, with a temporary home and --user-dir, and
// checks exit codes, files and log lines. Most runs use the test X server; one runs without any
// window system, on SDL's offscreen driver.
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace stdfs = std::filesystem;

struct Outcome {
    int exit_code = -1; // -1 when ended by a signal
    bool signalled = false;
    std::string out, err;
};

std::string read_file(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Smoke : public testing::Test {
protected:
    // A run that reaches the pre-launch screen follows `script` there (by default it quits).
    Outcome run(const std::string& args, const std::string& env = "SDL_VIDEODRIVER=x11",
                const std::string& script = "quit") {
        std::string cmd = "env " + env + " ORVELAN_PRELAUNCH_SCRIPT='" + script + "' ORVELAN_NO_UPDATE_CHECK=1 HOME='" +
                          home.path().string() + "' XDG_DATA_HOME='" + (home / "xdg").string() +
                          "' SDL_AUDIODRIVER=dummy '" ORVELAN_BINARY "' " + args + " >'" + (home / "out.txt").string() +
                          "' 2>'" + (home / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        Outcome o;
        if (WIFEXITED(status)) {
            o.exit_code = WEXITSTATUS(status);
        } else {
            o.signalled = true;
        }
        o.out = read_file(home / "out.txt");
        o.err = read_file(home / "err.txt");
        return o;
    }
    std::string user_dir() const { return "--user-dir '" + (home / "data").string() + "'"; }
    void use_null_renderer() {
        stdfs::create_directories(home / "data");
        std::ofstream(home / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";
    }
    static bool has(const std::string& text, const std::string& needle) {
        return text.find(needle) != std::string::npos;
    }

    orv::test::TempDir home{"smoke"};
};

TEST_F(Smoke, RunWithoutDiscSavesSettingsAndLogs) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test X server";
    use_null_renderer();
    Outcome o = run(user_dir() + " --log-dir '" + (home / "logs").string() +
                    "' --framelimit 0 --time 7 --date 12/24 --rain=light --cvar video.vsync=false"
                    " --cvar no.such=1 --cvar video.maxFrameRate=fast --cvar justtext");
    ASSERT_FALSE(o.signalled) << o.err;
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    const std::string all = o.out + o.err;
    for (const char* line :
         {"Data directory: ", "Logging to ", "Software frame limit: 0 (uncapped)",
          "Override: hour=7 minute=-1 second=-1", "Override: month=12 day=24 year=-1",
          "Override: weather=1 intensity=1", "Setting overridden for this session: video.vsync=false",
          "Ignoring --cvar no.such=1: there is no setting named 'no.such'",
          "Ignoring --cvar video.maxFrameRate=fast: Invalid value 'fast' for 'video.maxFrameRate'",
          "Ignoring --cvar justtext: Config override 'justtext' is not KEY=VALUE", "Pre-launch script step: quit"})
        EXPECT_TRUE(has(all, line)) << line;

    auto config = nlohmann::json::parse(read_file(home / "data" / "config.json"));
    EXPECT_EQ(config["$version"], 2);
    EXPECT_EQ(config["video.renderer"], "null");
    // The size chosen for the display is not the player's: it is not stored.
    EXPECT_FALSE(config.contains("video.windowWidth"));
    EXPECT_FALSE(config.contains("video.windowHeight"));
    EXPECT_FALSE(config.contains("video.vsync"));
    for (const char* folder : {"save/card_a", "save/card_b", "texture_pack", "qvn_roms"})
        EXPECT_TRUE(stdfs::is_directory(home / "data" / folder)) << folder;

    int files = 0;
    for (const auto& e : stdfs::directory_iterator(home / "logs")) {
        ++files;
        std::string log = read_file(e.path());
        EXPECT_TRUE(has(log, "Data directory: ")) << "the line logged before the log started";
        EXPECT_TRUE(has(log, "Software frame limit: 0 (uncapped)"));
    }
    EXPECT_EQ(files, 1);

    // A second start chooses the display's size again and tries the disc it was given; a session
    // override takes effect for its run only, the window's size among them, and is not stored.
    o = run(user_dir() + " --cvar video.maxFrameRate=30 --cvar video.windowWidth=1280 --cvar video.windowHeight=720 '" +
            (home / "missing.iso").string() + "'");
    EXPECT_TRUE(has(o.out + o.err, "Software frame limit: 30 FPS")) << o.out << o.err;
    EXPECT_FALSE(has(o.out + o.err, "Default window size")) << o.out << o.err;
    EXPECT_TRUE(has(o.out + o.err, "Using framebuffer size 1280x720")) << o.out << o.err;
    EXPECT_FALSE(has(read_file(home / "data" / "config.json"), "maxFrameRate"));
    EXPECT_FALSE(has(read_file(home / "data" / "config.json"), "window"));
    o = run(user_dir() + " '" + (home / "missing.iso").string() + "'");
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(has(o.out + o.err, "Default window size"));
    // A size the player set is kept.
    std::ofstream(home / "data" / "config.json")
        << R"({"$version": 2, "video.renderer": "null", "video.windowWidth": 1000, "video.windowHeight": 700})";
    o = run(user_dir() + " '" + (home / "missing.iso").string() + "'");
    EXPECT_FALSE(has(o.out + o.err, "Default window size")) << o.out << o.err;
    EXPECT_TRUE(has(o.out + o.err, "Using framebuffer size 1000x700")) << o.out << o.err;
    EXPECT_TRUE(has(o.out + o.err, "Command-line disc is not a supported Hollowmere image: " +
                                       (home / "missing.iso").string() + ": the image could not be opened or read"));
    EXPECT_TRUE(has(o.out + o.err, "Software frame limit: 60 FPS"));
    // Without --log-dir the log goes to the chosen folder, and nothing at all is made outside it:
    // not even an empty system data folder.
    EXPECT_TRUE(has(o.out + o.err, "Logging to " + (home / "data" / "logs").string()));
    EXPECT_TRUE(stdfs::is_directory(home / "data" / "logs"));
    EXPECT_FALSE(stdfs::exists(home / "xdg"));
    EXPECT_FALSE(stdfs::exists(home / ".local"));
}

TEST_F(Smoke, WithoutAChosenFolderLogsGoToTheSystemDataFolder) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test X server";
    Outcome o = run("--framelimit 0");
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    EXPECT_TRUE(stdfs::is_directory(home / "xdg" / "Orvelan" / "logs"));
}

// A data folder the program cannot write to: settings, controller changes and saves would be lost,
// and the player is told so once on screen, not only in the log.
TEST_F(Smoke, AReadOnlyDataFolderIsToldOnScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test X server";
    use_null_renderer();
    for (const char* folder : {"logs", "save/card_a", "save/card_b", "texture_pack", "qvn_roms"})
        stdfs::create_directories(home / "data" / folder);
    // Unwritable: for a user without root its mode alone says so; root passes modes by, so for
    // root it is made immutable. Either way a file it is then given must fail to appear.
    const stdfs::path data = home / "data";
    const int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0, immutable = 0;
    const bool sealed = fd >= 0 && ::geteuid() == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        ::ioctl(fd, FS_IOC_SETFLAGS, &(immutable = flags | FS_IMMUTABLE_FL)) == 0;
    const stdfs::perms mode = stdfs::status(data).permissions();
    if (!sealed) stdfs::permissions(data, stdfs::perms::owner_read | stdfs::perms::owner_exec);
    struct Unseal {
        int fd, flags;
        bool sealed;
        stdfs::path data;
        stdfs::perms mode;
        ~Unseal() {
            if (sealed) ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            if (fd >= 0) ::close(fd);
            std::error_code ec;
            stdfs::permissions(data, mode, ec);
        }
    } unseal{fd, flags, sealed, data, mode};
    const bool writable = std::ofstream(data / "probe").is_open();
    if (writable) {
        std::error_code ec;
        stdfs::remove(data / "probe", ec);
        GTEST_SKIP() << "the data folder cannot be made unwritable here (root, on a file system without the "
                        "immutable flag)";
    }
    Outcome o = run(user_dir(), "SDL_VIDEODRIVER=x11", "wait=5;quit");
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "The data folder " + (home / "data").string() +
                             " is not writable; changes made in this run will be lost on restart"))
        << all;
    int shown = 0;
    for (std::size_t at = all.find("Notice shown: Data Folder Is Read-Only"); at != std::string::npos;
         at = all.find("Notice shown: Data Folder Is Read-Only", at + 1))
        ++shown;
    EXPECT_EQ(shown, 1) << all;
}

// Without a window system (no X server, SDL's offscreen driver, whose window has no surface):
// the graphics fall back to the null backend, the interface starts on it and the pre-launch
// screen runs frames, here three before it quits. Without a disc the screen waits for one, and
// the log says that it cannot be seen.
TEST_F(Smoke, RunsOnTheOffscreenDriverWithoutAWindowSystem) {
    Outcome o = run(user_dir(), "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen", "wait=2;quit");
    ASSERT_FALSE(o.signalled) << o.err;
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    const std::string all = o.out + o.err;
    EXPECT_FALSE(has(all, "Could not initialize the Vantor host menu")) << all;
    EXPECT_TRUE(has(all, "Attempting to initialize Null")) << all;
    EXPECT_TRUE(has(all, "Pre-launch script step: wait=2")) << all;
    EXPECT_TRUE(has(all, "Pre-launch script step: quit")) << all;
    EXPECT_TRUE(has(all, "The pre-launch screen cannot be shown on the Null backend; it waits there for a disc image "
                         "to be chosen and started"))
        << all;
    // The offscreen display's default size is not stored, so a later start on a real display
    // chooses its own; a session's size gives the render size there too (the null backend's
    // framebuffer follows the window).
    EXPECT_FALSE(has(read_file(home / "data" / "config.json"), "window")) << read_file(home / "data" / "config.json");
    o = run(user_dir() + " --cvar video.windowWidth=1280 --cvar video.windowHeight=720",
            "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen", "quit");
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    EXPECT_TRUE(has(o.out + o.err, "Using framebuffer size 1280x720")) << o.out << o.err;
}

TEST_F(Smoke, HelpAndBadCommandLinesStartNothing) {
    Outcome o = run("--help");
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_TRUE(has(o.out, "PC port of Hollowmere"));
    // What the help offers is what the program does on this system.
    EXPECT_TRUE(has(o.out, "--cvar KEY=VALUE")) << o.out;
    EXPECT_FALSE(has(o.out, "Windows")) << o.out;
    o = run(user_dir() + " --date 2/30");
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.err, "--date expects M/D[/Y] with year 2000 or later\n");
    o = run(user_dir() + " --framelimit=-5");
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.err, "--framelimit expects a nonnegative integer\n");
    EXPECT_FALSE(stdfs::exists(home / "data"));
    EXPECT_FALSE(stdfs::exists(home / "xdg"));
}

TEST_F(Smoke, StartUpFailuresEndWithCodeOneAfterTheirRecord) {
    // A chosen folder that cannot be a folder.
    std::ofstream(home / "file") << "x";
    Outcome o = run("--user-dir '" + (home / "file" / "data").string() + "'");
    EXPECT_FALSE(o.signalled);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_TRUE(has(o.err, "Failed to initialize data folders: ")) << o.out << o.err;
    EXPECT_FALSE(has(o.out + o.err, "APPLICATION CRASHED"));

    // No display to open a window on.
    o = run(user_dir(), "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11");
    EXPECT_FALSE(o.signalled);
    EXPECT_EQ(o.exit_code, 1) << o.out << o.err;
    EXPECT_TRUE(has(o.err, "[FATAL")) << o.out << o.err;
    EXPECT_FALSE(has(o.out + o.err, "APPLICATION CRASHED"));
}

} // namespace
