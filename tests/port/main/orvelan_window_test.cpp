// Runs the real program, as built, on the test script's X server (Xvfb; the Vulkan driver there is
// lavapipe): without a disc, with a synthetic disc that the run is told to accept, and with discs
// it refuses. Each run keeps the last picture its window showed in the test's output folder.
#include "console/core/x11_window_pixels.h"
#include "fixtures/game_disc.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Last: its macros (None, Status, ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace stdfs = std::filesystem;

struct Outcome {
    int exit_code = -1;
    int signal = 0;
    std::string out, err;
    orv::test::WindowPixels shot; // the window's last picture
};

std::string read_file(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// Errors for windows that vanish between two requests are expected here.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

void save_ppm(const orv::test::WindowPixels& shot, const stdfs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << shot.width << ' ' << shot.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
}

class ProgramWindow : public testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0') GTEST_SKIP() << "no X display";
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) GTEST_SKIP() << "the X display cannot be opened";
        XSetErrorHandler(&ignore_x_error);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        // The pointer away from the windows, so that nothing shows hovered.
        XWarpPointer(display_, 0, DefaultRootWindow(display_), 0, 0, 0, 0, 0, 0);
        XSync(display_, True);
        const char* binary = std::getenv("ORV_BINARY_DIR");
        output_ = stdfs::path(binary ? binary : ".") / "test-output" / "port_orvelan_window_test";
        stdfs::create_directories(output_);
    }
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    // Runs the program with `args` and extra environment, watching the window it maps: the
    // server is held while each picture is read, so the window cannot go away half-read. With
    // `interrupt_after`, a program still running then is interrupted as a user's Ctrl+C would;
    // so is one for which `stop_when_` answers true. A program still running after `limit_` is
    // killed. A run that reaches the pre-launch screen quits there once a picture of its window
    // has been read (by default), or as the test scripts it; the mark of `quit_once_seen` is made
    // once a picture for which `seen_when_` answers true (any, when unset) has been read.
    Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                const std::string& shot_name, std::chrono::seconds interrupt_after = std::chrono::seconds(0)) {
        const stdfs::path out_file = home_ / (shot_name + ".out"), err_file = home_ / (shot_name + ".err");
        std::error_code ec;
        stdfs::remove(seen_mark(), ec);
        pictures_read_ = 0;
        const std::string quit_when_seen = quit_once_seen();
        pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0); // what the program starts (a file picker) is ended with it
            setenv("HOME", home_.path().c_str(), 1);
            setenv("XDG_DATA_HOME", (home_ / "xdg").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // A run that reaches the pre-launch screen quits there, once its window has been seen,
            // unless the test scripts it.
            setenv("ORVELAN_PRELAUNCH_SCRIPT", quit_when_seen.c_str(), 1);
            setenv("ORVELAN_NO_UPDATE_CHECK", "1", 1);
            for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
            int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            if (line_buffered_) {
                // Each line reaches the output file as it is written (the sanitizer's runtime then
                // comes after stdbuf's library).
                const char* asan = std::getenv("ASAN_OPTIONS");
                setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
                for (const char* a : {"stdbuf", "-oL", "-eL"}) argv.push_back(const_cast<char*>(a));
            }
            argv.push_back(const_cast<char*>(ORVELAN_BINARY));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv.front(), argv.data());
            _exit(127);
        }
        Outcome o;
        Window window = 0;
        int status = 0;
        const auto started = std::chrono::steady_clock::now();
        const auto deadline = started + limit_;
        bool interrupted = false;
        // A newly mapped window is read as soon as it shows, then every kReadEvery: reading more
        // often only takes the X server and the processors from the program watched.
        constexpr auto kReadEvery = std::chrono::milliseconds(100);
        auto last_read = started - kReadEvery;
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify) {
                    // The program's own window is followed; another (a file picker) is only told.
                    XClassHint hint{};
                    std::string program;
                    if (XGetClassHint(display_, event.xmap.window, &hint)) {
                        program = hint.res_name ? hint.res_name : "";
                        if (hint.res_name) XFree(hint.res_name);
                        if (hint.res_class) XFree(hint.res_class);
                    }
                    if (program == "orvelan" || !on_other_window_) {
                        window = event.xmap.window;
                        last_read = started - kReadEvery;
                    } else {
                        on_other_window_(event.xmap.window, program);
                    }
                }
                if ((event.type == UnmapNotify && event.xunmap.window == window) ||
                    (event.type == DestroyNotify && event.xdestroywindow.window == window))
                    window = 0;
            }
            window_ = window;
            if (window != 0 && std::chrono::steady_clock::now() - last_read >= kReadEvery) {
                XGrabServer(display_);
                orv::test::WindowPixels shot = orv::test::read_x11_window(display_, window);
                XUngrabServer(display_);
                XFlush(display_);
                if (shot.width != 0) {
                    last_read = std::chrono::steady_clock::now();
                    ++pictures_read_;
                    if (on_shot_) on_shot_(shot);
                    if (!stdfs::exists(seen_mark(), ec) && (!seen_when_ || seen_when_(shot)))
                        std::ofstream(seen_mark()).put('\n');
                    o.shot = std::move(shot);
                }
            }
            pid_t done = waitpid(child, &status, WNOHANG);
            if (done == child) break;
            if (!interrupted &&
                ((interrupt_after.count() > 0 && std::chrono::steady_clock::now() > started + interrupt_after) ||
                 (stop_when_ && stop_when_()))) {
                kill(child, SIGINT);
                interrupted = true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "the program did not end within " << limit_.count() << " s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
        // A file picker the program left open would cover the windows of the tests that follow.
        kill(-child, SIGKILL);
        o.out = read_file(out_file);
        o.err = read_file(err_file);
        if (o.shot.width != 0) save_ppm(o.shot, output_ / (shot_name + ".ppm"));
        return o;
    }

    std::vector<std::string> user_dir() const { return {"--user-dir", (home_ / "data").string()}; }

    // The mark a run makes once it has read the picture it waits for, and the pre-launch steps
    // that wait for it and quit: the program quits when the test has seen its window, however
    // slowly the machine draws it.
    stdfs::path seen_mark() const { return home_ / "seen"; }
    std::string await_seen() const { return "await=" + seen_mark().string(); }
    std::string quit_once_seen() const { return await_seen() + ";quit"; }

    // A key pressed and released on the program's window, as a user types it.
    void press_key(KeySym key) {
        if (window_ == 0) return;
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

    // The run ended by itself, without a crash or an error record, and showed its window.
    static void expect_clean_run(const Outcome& o) {
        const std::string all = o.out + o.err;
        EXPECT_EQ(o.signal, 0) << all;
        EXPECT_FALSE(has(all, "APPLICATION CRASHED")) << all;
        EXPECT_FALSE(has(all, "[ERROR")) << all;
        EXPECT_FALSE(has(all, "[FATAL")) << all;
        EXPECT_FALSE(has(all, "Device lost")) << all;
        EXPECT_GT(o.shot.width, 0u) << "no window was shown";
    }

    Display* display_ = nullptr;
    Window window_ = 0; // the program's window while a run shows it
    stdfs::path output_;
    // Sees every picture a run reads, while it runs.
    std::function<void(const orv::test::WindowPixels&)> on_shot_;
    // When set, windows of other programs are handed here (window, program name) and not read.
    std::function<void(Window, const std::string&)> on_other_window_;
    std::function<bool()> stop_when_;
    // The picture a run waits for before its pre-launch script goes on past `await_seen`.
    std::function<bool(const orv::test::WindowPixels&)> seen_when_;
    int pictures_read_ = 0; // pictures of the program's window read in the current run
    std::chrono::seconds limit_{120};
    bool line_buffered_ = false; // the run's output, in "NAME.out" and "NAME.err", is written line by line
    orv::test::TempDir home_{"program-window"};
};

// The synthetic disc of the fixture tool (with the game module when `game`), and its digest as
// xxhsum prints it.
std::pair<stdfs::path, std::string> fixture_disc(const stdfs::path& folder, bool game = false) {
    stdfs::path disc = folder / (game ? "game-fixture.iso" : "fixture.iso");
    std::string command =
        std::string("'") + ORV_FIXTURE_BINARY + (game ? "' game-disc '" : "' disc '") + disc.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::string bytes = read_file(disc);
    XXH128_hash_t digest = XXH3_128bits(bytes.data(), bytes.size());
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(digest.high64),
                  static_cast<unsigned long long>(digest.low64));
    return {disc, hex};
}

// What a run of the synthetic game disc is given besides it (written into `folder`): the disc
// accepted by its digest, its asset rows and the synthetic world's game data, which holds the
// scenes the title's demos enter.
std::map<std::string, std::string> game_run(const stdfs::path& folder, const std::string& digest) {
    const stdfs::path rows = folder / "rows.txt", data = folder / "game_data.txt";
    for (const auto& [what, file] : {std::pair{"game-rows", rows}, std::pair{"game-data", data}})
        if (std::system(("'" ORV_FIXTURE_BINARY "' " + std::string(what) + " '" + file.string() + "'").c_str()) != 0)
            return {};
    return {{"ORVELAN_ACCEPTED_DISC", "QHWE01:0:0:" + digest},
            {"ORVELAN_ASSET_ROWS", rows.string()},
            {"ORVELAN_GAME_DATA", data.string()}};
}

TEST_F(ProgramWindow, WithoutADiscItSaysSoAndEnds) {
    // The window maps with its first frame; the run quits once a picture of it has been read.
    Outcome o = run(user_dir(), {}, "no-disc");
    expect_clean_run(o);
    EXPECT_EQ(o.exit_code, 0);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "Pre-launch script step: quit")) << all;
    EXPECT_TRUE(has(all, "This build has no accepted disc digest configured")) << all;
    // Everything the run wrote is in the chosen folder.
    EXPECT_TRUE(stdfs::is_directory(home_ / "data" / "logs"));
    EXPECT_TRUE(stdfs::is_regular_file(home_ / "data" / "pipeline_cache.db"));
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(home_ / "xdg", ec);
         !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec))
        EXPECT_FALSE(it->is_regular_file()) << it->path();
}

TEST_F(ProgramWindow, AnAcceptedDiscOpensAndStartUpLoadsTheAssets) {
    auto [disc, digest] = fixture_disc(home_.path(), true);
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    const auto env = game_run(home_.path(), digest);
    ASSERT_FALSE(env.empty()) << "orv-fixture failed";
    stdfs::create_directories(home_ / "data");
    std::ofstream(home_ / "data" / "config.json")
        << R"({"$version": 2, "video.windowWidth": 640, "video.windowHeight": 480})";
    std::vector<std::string> args = user_dir();
    args.push_back(disc.string());
    // The game runs until the player quits: interrupt it once it has started (the loading screen's
    // frames, drawn by the CPU adapter, come first; how long that takes depends on the machine).
    limit_ = std::chrono::seconds(180);
    line_buffered_ = true;
    auto next_look = std::chrono::steady_clock::now();
    stop_when_ = [&] {
        if (std::chrono::steady_clock::now() < next_look) return false;
        next_look = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        return pictures_read_ > 0 && has(read_file(home_ / "accepted-disc.out"), "[PC] game state 0 starts");
    };
    Outcome o = run(args, env, "accepted-disc");
    stop_when_ = nullptr;
    expect_clean_run(o);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "Accepted disc image from ORVELAN_ACCEPTED_DISC: QHWE01 disc 0 version 0")) << all;
    EXPECT_FALSE(has(all, "This build has no accepted disc digest configured")) << all;
    EXPECT_FALSE(has(all, "Command-line disc is not a supported")) << all;
    // Only a disc that the disc module opened leads on to the assets.
    EXPECT_FALSE(has(all, "Could not open disc image")) << all;
    EXPECT_FALSE(has(all, "No ROM data found")) << all;
    EXPECT_TRUE(has(all, "[PC] game state 0 starts")) << all;
    EXPECT_EQ(o.exit_code, 0);
}

// An accepted disc without the game module: the asset step finds no program and start-up ends
// with its failure code.
TEST_F(ProgramWindow, AnAcceptedDiscWithoutTheGameModuleEndsAtTheAssets) {
    auto [disc, digest] = fixture_disc(home_.path());
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    std::vector<std::string> args = user_dir();
    args.push_back(disc.string());
    Outcome o = run(args, {{"ORVELAN_ACCEPTED_DISC", "QHWE01:0:0:" + digest}}, "accepted-disc-no-module");
    const std::string all = o.out + o.err;
    EXPECT_EQ(o.signal, 0) << all;
    EXPECT_FALSE(has(all, "APPLICATION CRASHED")) << all;
    EXPECT_TRUE(has(all, "No ROM data found")) << all;
    EXPECT_FALSE(has(all, "[PC] game state 0 starts")) << all;
    EXPECT_EQ(o.exit_code, 1);
}

TEST_F(ProgramWindow, ARefusedDiscIsNamedWithItsCause) {
    auto [disc, digest] = fixture_disc(home_.path());
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    std::ofstream(home_ / "notes.iso") << "not a disc image at all, only some text that is long enough";
    struct Case {
        std::string name;
        stdfs::path disc;
        std::string accepted; // empty: the build's own
        std::string cause;
    } cases[] = {
        {"missing-file", home_ / "missing.iso", "", "the image could not be opened or read"},
        {"not-a-disc", home_ / "notes.iso", "", "no recognised console disc header"},
        {"other-game", disc, "QZZE01:0:0:" + digest, "an image of another game (QHWE01 \"Synthetic Disc Fixture\")"},
        {"other-version", disc, "QHWE01:0:1:" + digest,
         "the accepted game in another version (QHWE01 \"Synthetic Disc Fixture\")"},
        {"digest-mismatch", disc, "",
         "accepted game and version, but the digest differs (QHWE01 \"Synthetic Disc Fixture\")"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = user_dir();
        args.push_back(c.disc.string());
        std::map<std::string, std::string> env;
        if (!c.accepted.empty()) env["ORVELAN_ACCEPTED_DISC"] = c.accepted;
        Outcome o = run(args, env, "refused-" + c.name);
        expect_clean_run(o);
        EXPECT_EQ(o.exit_code, 0) << c.name;
        const std::string all = o.out + o.err;
        EXPECT_TRUE(
            has(all, "Command-line disc is not a supported Hollowmere image: " + c.disc.string() + ": " + c.cause))
            << c.name << "\n"
            << all;
        EXPECT_FALSE(has(all, "opening prelaunch menu")) << c.name;
        EXPECT_FALSE(has(all, "No ROM data found")) << c.name;
    }
}

// Pixels of the picture within `tolerance` of an RGB colour.
int pixels_near(const orv::test::WindowPixels& shot, std::uint32_t rgb, int tolerance = 8) {
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    int count = 0;
    for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
        count += std::abs(shot.rgb[i] - r) <= tolerance && std::abs(shot.rgb[i + 1] - g) <= tolerance &&
                 std::abs(shot.rgb[i + 2] - b) <= tolerance;
    return count;
}

// The pre-launch screen's colours (prelaunch.rcss): the disc box without a disc, and the focused
// menu button.
constexpr std::uint32_t kBadDiscBox = 0xc23b2e;
constexpr std::uint32_t kFocusedButton = 0xf2c14e;

TEST_F(ProgramWindow, WithoutADiscThePrelaunchScreenShowsUntilQuit) {
    // The picture that shows both probes best is kept.
    int best = -1;
    orv::test::WindowPixels screen;
    int bad_box = 0, focused = 0;
    on_shot_ = [&](const orv::test::WindowPixels& shot) {
        const int box = pixels_near(shot, kBadDiscBox), button = pixels_near(shot, kFocusedButton);
        if (std::min(box, button) > best) {
            best = std::min(box, button);
            bad_box = box;
            focused = button;
            screen = shot;
        }
    };
    seen_when_ = [&](const orv::test::WindowPixels&) { return bad_box > 300 && focused > 300; };
    Outcome o =
        run(user_dir(), {{"ORVELAN_PRELAUNCH_SCRIPT", quit_once_seen()}, {"ORVELAN_ALLOW_SOFTWARE_ADAPTER", "1"}},
            "prelaunch-no-disc");
    on_shot_ = nullptr;
    seen_when_ = nullptr;
    if (screen.width != 0) save_ppm(screen, output_ / "prelaunch-screen.ppm");
    expect_clean_run(o);
    EXPECT_EQ(o.exit_code, 0);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "Pre-launch script step: " + await_seen())) << all;
    EXPECT_TRUE(has(all, "Pre-launch script step: quit")) << all;
    EXPECT_GT(bad_box, 300) << "the disc box in its \"bad\" colour";
    EXPECT_GT(focused, 300) << "the focused first button";
}

// A synthetic disc picked through the file dialog is verified, its digest does not match the
// build's, the player continues at risk and plays: start-up opens the image. The next run, with
// the screen skipped, opens the remembered image at once.
TEST_F(ProgramWindow, APickedDiscContinuedAtRiskIsPlayedAndRemembered) {
    auto [disc, digest] = fixture_disc(home_.path());
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    Outcome o = run(user_dir(),
                    {{"ORVELAN_PRELAUNCH_SCRIPT", "select=" + disc.string() + ";continue;wait=30;play"},
                     {"ORVELAN_ALLOW_SOFTWARE_ADAPTER", "1"}},
                    "prelaunch-continue-at-risk");
    std::string all = o.out + o.err;
    EXPECT_EQ(o.signal, 0) << all;
    EXPECT_TRUE(has(all, "Pre-launch script step: continue")) << all;
    EXPECT_TRUE(has(all, "Pre-launch script step: play")) << all;
    EXPECT_TRUE(has(all, "Disc verification status: hash mismatch (path: " + disc.string() + ")")) << all;
    // Start-up opened the image; the fixture disc has no game module, so the assets step ends the run.
    EXPECT_FALSE(has(all, "Could not open disc image")) << all;
    EXPECT_TRUE(has(all, "No ROM data found")) << all;
    EXPECT_EQ(o.exit_code, 1);
    const std::string config = read_file(home_ / "data" / "config.json");
    EXPECT_TRUE(has(config, "\"hash_mismatch\"") || has(config, "\"backend.discVerification\": 2")) << config;

    // Skip the screen next time: the remembered image is ready without a full verification.
    std::string skipping = config;
    skipping.insert(skipping.find('{') + 1, "\"backend.skipPrelaunch\": true,");
    std::ofstream(home_ / "data" / "config.json") << skipping;
    o = run(user_dir(), {}, "prelaunch-skipped");
    all = o.out + o.err;
    EXPECT_FALSE(has(all, "Pre-launch script step")) << all;
    EXPECT_FALSE(has(all, "Could not open disc image")) << all;
    EXPECT_TRUE(has(all, "No ROM data found")) << all;
}

// Pixels of the picture's box [x0, x1) x [y0, y1) within `tolerance` of an RGB colour.
int box_pixels_near(const orv::test::WindowPixels& shot, std::uint32_t rgb, std::uint32_t x0, std::uint32_t y0,
                    std::uint32_t x1, std::uint32_t y1, int tolerance = 10) {
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    int count = 0;
    for (std::uint32_t y = y0; y < std::min(y1, shot.height); ++y)
        for (std::uint32_t x = x0; x < std::min(x1, shot.width); ++x) {
            const std::uint8_t* p = &shot.rgb[(std::size_t(y) * shot.width + x) * 3];
            count +=
                std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
        }
    return count;
}

// The smallest box [x0, y0, x1, y1) around the pixels within `tolerance` of an RGB colour.
std::array<std::uint32_t, 4> box_of(const orv::test::WindowPixels& shot, std::uint32_t rgb, int tolerance) {
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    std::array<std::uint32_t, 4> box{shot.width, shot.height, 0, 0};
    for (std::uint32_t y = 0; y < shot.height; ++y)
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = &shot.rgb[(std::size_t(y) * shot.width + x) * 3];
            if (std::abs(p[0] - r) > tolerance || std::abs(p[1] - g) > tolerance || std::abs(p[2] - b) > tolerance)
                continue;
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    return box;
}

// The most buttons on any row: spans of the fill colour at least `min_width` wide, told apart
// only by the panel's colour between them (a label's letters split a button's fill, a focus
// border is not the panel).
int buttons_on_a_row(const orv::test::WindowPixels& shot, std::uint32_t fill, std::uint32_t panel,
                     std::uint32_t min_width) {
    const auto near = [&](const std::uint8_t* p, std::uint32_t rgb, int tolerance) {
        return std::abs(p[0] - int(rgb >> 16)) <= tolerance && std::abs(p[1] - int((rgb >> 8) & 0xFF)) <= tolerance &&
               std::abs(p[2] - int(rgb & 0xFF)) <= tolerance;
    };
    int best = 0;
    for (std::uint32_t y = 0; y < shot.height; ++y) {
        int buttons = 0;
        std::uint32_t first = 0, last = 0, panel_run = 0;
        bool open = false;
        for (std::uint32_t x = 0; x <= shot.width; ++x) {
            const std::uint8_t* p = x < shot.width ? &shot.rgb[(std::size_t(y) * shot.width + x) * 3] : nullptr;
            if (p && near(p, fill, 4)) {
                if (!open) first = x;
                open = true;
                last = x;
                panel_run = 0;
                continue;
            }
            panel_run = p && near(p, panel, 3) ? panel_run + 1 : 0;
            if (open && (!p || panel_run >= 4)) {
                buttons += last + 1 - first >= min_width;
                open = false;
            }
        }
        best = std::max(best, buttons);
    }
    return best;
}

// The day look of the interface (theme.rcss): the panel, text and buttons of a dialog.
constexpr std::uint32_t kDayPanel = 0xfffaf0, kDayText = 0x3b3226, kDayButton = 0xefe6d4, kDangerTitle = 0xc23b2e;

// On a machine whose only adapter is a CPU one the program draws on it, and says so in its log.
TEST_F(ProgramWindow, OnlyACpuAdapterStillGivesAPicture) {
    int bad_box = 0;
    on_shot_ = [&](const orv::test::WindowPixels& shot) {
        bad_box = std::max(bad_box, pixels_near(shot, kBadDiscBox));
    };
    seen_when_ = [&](const orv::test::WindowPixels&) { return bad_box > 300; };
    Outcome o = run(user_dir(), {}, "cpu-adapter");
    on_shot_ = nullptr;
    seen_when_ = nullptr;
    expect_clean_run(o);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "Ignoring CPU adapter")) << all;
    EXPECT_TRUE(has(all, "using the CPU adapter rather than the Null backend")) << all;
    EXPECT_FALSE(has(all, "Attempting to initialize Null")) << all;
    EXPECT_GT(bad_box, 300) << "the pre-launch screen's disc box: the window is not black";
}

// With no adapter at all (the Vulkan loader finds no driver) the Null backend is all that is
// left: the window says so in words instead of staying black.
TEST_F(ProgramWindow, WithNoAdapterLeftTheWindowSaysSo) {
    int text = 0, background = 0;
    on_shot_ = [&](const orv::test::WindowPixels& shot) {
        const int t = pixels_near(shot, 0xf4efe4, 16);
        if (t > text) {
            text = t;
            background = pixels_near(shot, 0x1b2230, 4);
        }
    };
    seen_when_ = [&](const orv::test::WindowPixels& shot) {
        return text > 500 && background > int(shot.width * shot.height / 2);
    };
    Outcome o =
        run(user_dir(), {{"VK_ICD_FILENAMES", "/nonexistent/icd.json"}, {"VK_DRIVER_FILES", "/nonexistent/icd.json"}},
            "no-adapter");
    on_shot_ = nullptr;
    seen_when_ = nullptr;
    const std::string all = o.out + o.err;
    EXPECT_EQ(o.signal, 0) << all;
    EXPECT_EQ(o.exit_code, 0) << all;
    EXPECT_TRUE(has(all, "Attempting to initialize Null")) << all;
    EXPECT_GT(text, 500) << "the notice's letters";
    EXPECT_GT(background, int(o.shot.width * o.shot.height / 2)) << "the notice's background";
}

// The renderer setting asks for the Null backend, which draws nothing: the window says so (not that
// no adapter could be used) and offers the way back; Enter sets the renderer to automatic, saved
// at once, and the notice then says that.
TEST_F(ProgramWindow, ANullRendererSettingIsToldWithTheWayBack) {
    stdfs::create_directories(home_ / "data");
    std::ofstream(home_ / "data" / "config.json") << R"({"$version": 2, "video.renderer": "null"})";
    constexpr std::uint32_t kNoticeText = 0xf4efe4, kNoticeBackground = 0x1b2230;
    const auto is_notice = [&](const orv::test::WindowPixels& shot) {
        return pixels_near(shot, kNoticeBackground, 4) > int(shot.width * shot.height / 2) &&
               pixels_near(shot, kNoticeText, 16) > 500;
    };
    orv::test::WindowPixels offered, reset;
    on_shot_ = [&](const orv::test::WindowPixels& shot) {
        if (!is_notice(shot)) return;
        if (offered.width == 0) {
            offered = shot;
            press_key(XK_Return);
        } else if (reset.width == 0 && shot.rgb != offered.rgb) {
            reset = shot;
        }
    };
    stop_when_ = [&] { return reset.width != 0; };
    limit_ = std::chrono::seconds(60);
    Outcome o = run(user_dir(), {{"ORVELAN_PRELAUNCH_SCRIPT", ""}}, "null-renderer-setting");
    on_shot_ = nullptr;
    stop_when_ = nullptr;
    if (offered.width != 0) save_ppm(offered, output_ / "null-renderer-offered.ppm");
    if (reset.width != 0) save_ppm(reset, output_ / "null-renderer-reset.ppm");
    const std::string all = o.out + o.err;
    EXPECT_EQ(o.signal, 0) << all;
    EXPECT_EQ(o.exit_code, 0) << all;
    ASSERT_GT(offered.width, 0u) << "the notice was never drawn\n" << all;
    ASSERT_GT(reset.width, 0u) << "Enter did not change the notice\n" << all;
    // The second notice is the shorter one ("set back to Automatic"), on the same background.
    EXPECT_LT(pixels_near(reset, kNoticeText, 16), pixels_near(offered, kNoticeText, 16) * 3 / 4);
    EXPECT_GT(pixels_near(reset, kNoticeText, 16), 200);
    EXPECT_TRUE(has(all, "The renderer setting asks for the Null backend")) << all;
    EXPECT_TRUE(has(all, "Renderer setting reset to automatic")) << all;
    // Enter belonged to the notice: the unseen pre-launch screen did not open the file picker.
    EXPECT_FALSE(has(all, "File selection")) << all;
    const std::string config = read_file(home_ / "data" / "config.json");
    EXPECT_FALSE(has(config, "\"null\"")) << config;
}

// A disc refused on the command line is explained over the pre-launch screen in a dialog that
// can be read: a panel of its own above everything, its text, and separate buttons. The
// build's own accepted image has no digest, so the synthetic disc differs only there and is
// offered at risk (two buttons); an RVZ cut short is damaged (one button).
TEST_F(ProgramWindow, ARefusedDiscIsExplainedInAReadableDialog) {
    auto [disc, digest] = fixture_disc(home_.path());
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    const stdfs::path rvz = home_ / "fixture.rvz";
    ASSERT_EQ(std::system(("'" + std::string(ORV_FIXTURE_BINARY) + "' disc '" + rvz.string() + "' rvz").c_str()), 0);
    std::string bytes = read_file(rvz);
    std::ofstream(home_ / "cut.rvz", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    struct Case {
        std::string name;
        stdfs::path disc;
        std::string logged;
        int buttons;
        bool danger;
    } const cases[] = {
        {"mismatch", disc, "accepted game and version, but the digest differs", 2, true},
        {"damaged", home_ / "cut.rvz", "the image is damaged (Damaged RVZ image: ", 1, false},
    };
    for (const Case& c : cases) {
        int panel = 0;
        orv::test::WindowPixels best;
        on_shot_ = [&](const orv::test::WindowPixels& shot) {
            const int p = pixels_near(shot, kDayPanel, 3);
            if (p > panel) {
                panel = p;
                best = shot;
            }
        };
        std::vector<std::string> args = user_dir();
        for (const char* a : {"--cvar", "video.theme=day"}) args.push_back(a);
        args.push_back(c.disc.string());
        seen_when_ = [&](const orv::test::WindowPixels&) {
            if (panel <= 40000) return false;
            const auto [x0, y0, x1, y1] = box_of(best, kDayPanel, 3);
            return box_pixels_near(best, kDayText, x0, y0, x1, y1, 40) > 400 &&
                   buttons_on_a_row(best, kDayButton, kDayPanel, 40) == c.buttons;
        };
        Outcome o = run(args, {}, "refused-dialog-" + c.name);
        on_shot_ = nullptr;
        seen_when_ = nullptr;
        if (best.width != 0) save_ppm(best, output_ / ("refused-dialog-" + c.name + "-best.ppm"));
        expect_clean_run(o);
        const std::string all = o.out + o.err;
        EXPECT_TRUE(
            has(all, "Command-line disc is not a supported Hollowmere image: " + c.disc.string() + ": " + c.logged))
            << c.name << "\n"
            << all;
        EXPECT_GT(panel, 40000) << c.name << ": the dialog's own panel";
        // Within the panel: its text, the title of a warning and the buttons, each apart.
        const auto [x0, y0, x1, y1] = box_of(best, kDayPanel, 3);
        EXPECT_GT(box_pixels_near(best, kDayText, x0, y0, x1, y1, 40), 400) << c.name << ": its text";
        EXPECT_EQ(buttons_on_a_row(best, kDayButton, kDayPanel, 40), c.buttons) << c.name << ": its buttons, apart";
        if (c.danger) {
            EXPECT_GT(box_pixels_near(best, kDangerTitle, x0, y0, x1, y1, 24), 100) << c.name << ": the warning title";
        }
    }
}

// A picked disc is accepted at risk, then cut to half (a copy overwritten meanwhile) before Play:
// opening it for the game fails, the pre-launch screen comes back with a dialog that names the
// cause, and quitting there ends the run normally. Started again with the screen to be skipped,
// the remembered image, which no longer opens, is not started: the screen shows.
TEST_F(ProgramWindow, ADiscThatNoLongerOpensBringsThePrelaunchScreenBack) {
    auto [disc, digest] = fixture_disc(home_.path());
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    const std::string whole = read_file(disc);
    const stdfs::path config_file = home_ / "data" / "config.json";
    // Once the image is accepted (the settings remember it), it is cut; the script plays once it
    // sees the mark that says so.
    const stdfs::path cut_mark = home_ / "cut";
    std::chrono::steady_clock::time_point accepted{};
    bool cut = false;
    int panel = 0;
    orv::test::WindowPixels dialog;
    on_shot_ = [&](const orv::test::WindowPixels& shot) {
        if (!cut) {
            if (accepted == std::chrono::steady_clock::time_point{}) {
                if (has(read_file(config_file), "hash_mismatch")) accepted = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - accepted > std::chrono::milliseconds(300)) {
                stdfs::resize_file(disc, whole.size() / 2);
                std::ofstream(cut_mark).put('\n');
                cut = true;
            }
            return;
        }
        const int p = pixels_near(shot, kDayPanel, 3);
        if (p > panel) {
            panel = p;
            dialog = shot;
        }
    };
    // The dialog that names the cause, over the screen come back, is what the script waits for.
    seen_when_ = [&](const orv::test::WindowPixels&) { return cut && panel > 40000; };
    std::vector<std::string> args = user_dir();
    for (const char* a : {"--cvar", "video.theme=day"}) args.push_back(a);
    Outcome o = run(args,
                    {{"ORVELAN_PRELAUNCH_SCRIPT",
                      "select=" + disc.string() + ";continue;await=" + cut_mark.string() + ";play;" + quit_once_seen()},
                     {"ORVELAN_ALLOW_SOFTWARE_ADAPTER", "1"}},
                    "unopened-disc");
    on_shot_ = nullptr;
    seen_when_ = nullptr;
    if (dialog.width != 0) save_ppm(dialog, output_ / "unopened-disc-dialog.ppm");
    std::string all = o.out + o.err;
    ASSERT_TRUE(cut) << "the image was never accepted\n" << all;
    EXPECT_EQ(o.signal, 0) << all;
    EXPECT_EQ(o.exit_code, 0) << all;
    EXPECT_TRUE(has(all, "Pre-launch script step: play")) << all;
    EXPECT_TRUE(has(all, "Could not open disc image: " + disc.filename().string() +
                             ": Damaged ISO image: it is cut short, " + std::to_string(whole.size() / 2) + " bytes"))
        << all;
    // The screen came back: the script went on there, to its end (the log file keeps the order).
    std::string log;
    for (const auto& entry : stdfs::directory_iterator(home_ / "data" / "logs")) log += read_file(entry.path());
    const std::size_t failed = log.find("Could not open disc image");
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_NE(log.find("Pre-launch script step: " + await_seen(), failed), std::string::npos) << log;
    EXPECT_NE(log.find("Pre-launch script step: quit", failed), std::string::npos) << log;
    EXPECT_FALSE(has(all, "No ROM data found")) << all;
    // The cause is told in a dialog of its own, with one button.
    EXPECT_GT(panel, 40000) << "the dialog's panel";
    if (dialog.width != 0) {
        const auto [x0, y0, x1, y1] = box_of(dialog, kDayPanel, 3);
        EXPECT_GT(box_pixels_near(dialog, kDayText, x0, y0, x1, y1, 40), 400) << "its text";
        EXPECT_EQ(buttons_on_a_row(dialog, kDayButton, kDayPanel, 40), 1) << "its button";
    }

    // Skipping the screen: the remembered image is damaged now, so the screen shows instead.
    std::string skipping = read_file(config_file);
    ASSERT_TRUE(has(skipping, disc.string())) << skipping;
    skipping.insert(skipping.find('{') + 1, "\"backend.skipPrelaunch\": true,");
    std::ofstream(config_file) << skipping;
    o = run(user_dir(), {{"ORVELAN_PRELAUNCH_SCRIPT", "wait=20;quit"}}, "unopened-disc-skipped");
    all = o.out + o.err;
    EXPECT_EQ(o.exit_code, 0) << all;
    EXPECT_TRUE(has(all, "Pre-launch script step: quit")) << all;
    EXPECT_FALSE(has(all, "Could not open disc image")) << all;
    EXPECT_FALSE(has(all, "No ROM data found")) << all;
}

// A window of one colour over the whole screen of the test's X server while it lives, above
// anything an earlier run left there: a window mapped before its program paints it shows what lies
// beneath (its background is none), which is then told apart from black that a program drew. Its
// own map is taken off the event queue, so that runs see only their program's windows.
class Backdrop {
public:
    Backdrop(Display* display, std::uint32_t rgb) : display_(display) {
        const int screen = DefaultScreen(display);
        XColor colour{};
        colour.red = std::uint16_t((rgb >> 16) * 0x101);
        colour.green = std::uint16_t(((rgb >> 8) & 0xFF) * 0x101);
        colour.blue = std::uint16_t((rgb & 0xFF) * 0x101);
        XAllocColor(display, DefaultColormap(display, screen), &colour);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = colour.pixel;
        attributes.override_redirect = True;
        window_ = XCreateWindow(display, DefaultRootWindow(display), 0, 0, unsigned(DisplayWidth(display, screen)),
                                unsigned(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        XMapWindow(display, window_);
        XSync(display, True);
    }
    ~Backdrop() {
        XDestroyWindow(display_, window_);
        XSync(display_, True);
    }
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

private:
    Display* display_;
    Window window_;
};

// A disc given on the command line: the window maps once its first frame is drawn, and every
// picture the program puts in it until the game draws is the pre-launch screen's look with a line
// saying which step runs (verifying, opening, loading, starting). Nothing else comes between: no
// black picture, and at the hand-over to the game no picture of a clear colour alone.
TEST_F(ProgramWindow, TheLoadingLookShowsFromTheFirstPictureUntilTheGameDraws) {
    auto [disc, digest] = fixture_disc(home_.path(), true);
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    auto env = game_run(home_.path(), digest);
    ASSERT_FALSE(env.empty()) << "orv-fixture failed";
    env["ORVELAN_ALLOW_SOFTWARE_ADAPTER"] = "1";
    stdfs::create_directories(home_ / "data");
    std::ofstream(home_ / "data" / "config.json")
        << R"({"$version": 2, "video.windowWidth": 640, "video.windowHeight": 480})";
    constexpr std::uint32_t kUnpainted = 0xff00ff;
    Backdrop backdrop(display_, kUnpainted);
    // The look, in the night look the run is told to use: the screen's background (the look's
    // background in theme.rcss) over most of the window, and the step's line in its own colour.
    // The clear colours: the interface's day and night backgrounds (theme.rcss) and the graphics
    // layer's own until a game sets one.
    constexpr std::uint32_t kScreenBackground = 0x1d2330, kLoadingLine = 0x2f77b5;
    constexpr std::uint32_t kClearColours[] = {0xf4efe4, 0x1d2330, 0x404040};
    enum Kind { unpainted, black, clear, loading, other };
    struct Seen {
        std::chrono::steady_clock::time_point at;
        Kind kind;
    };
    std::vector<Seen> seen;
    orv::test::WindowPixels look, first;
    on_shot_ = [&](const orv::test::WindowPixels& shot) {
        const int all = int(shot.width * shot.height);
        Kind kind = other;
        if (pixels_near(shot, kUnpainted, 8) > all * 95 / 100)
            kind = unpainted;
        else if (pixels_near(shot, 0x000000, 8) > all * 95 / 100)
            kind = black;
        else if (pixels_near(shot, kScreenBackground, 6) > all / 3 && pixels_near(shot, kLoadingLine, 6) > 500)
            kind = loading;
        for (std::uint32_t colour : kClearColours)
            if (kind == other && pixels_near(shot, colour, 6) > all * 95 / 100) kind = clear;
        if (kind == loading && look.width == 0) look = shot;
        if (seen.empty()) first = shot;
        seen.push_back({std::chrono::steady_clock::now(), kind});
    };
    // Done once the game has drawn for a while after the look.
    stop_when_ = [&] {
        for (std::size_t i = 1; i < seen.size(); ++i)
            if (seen[i - 1].kind == loading && seen[i].kind != loading)
                return seen.back().at > seen[i].at + std::chrono::seconds(2);
        return false;
    };
    limit_ = std::chrono::seconds(180);
    std::vector<std::string> args = user_dir();
    for (const char* a : {"--cvar", "video.theme=night"}) args.push_back(a);
    args.push_back(disc.string());
    const auto launched = std::chrono::steady_clock::now();
    Outcome o = run(args, env, "loading-look", std::chrono::seconds(150));
    on_shot_ = nullptr;
    stop_when_ = nullptr;
    if (look.width != 0) save_ppm(look, output_ / "loading-look.ppm");
    if (first.width != 0) save_ppm(first, output_ / "loading-first-picture.ppm");
    expect_clean_run(o);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "[PC] game state 0 starts")) << all;
    ASSERT_FALSE(seen.empty()) << "no picture was read";
    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    const auto mapped = seen.front().at; // the first picture is read as the window maps
    std::string kinds = "mapped after " + std::to_string(seconds(launched, mapped)) + " s:"; // for the messages
    for (const Seen& s : seen) {
        char entry[32];
        std::snprintf(entry, sizeof entry, " %.2f%c", seconds(mapped, s.at), "UBCLO"[s.kind]);
        kinds += entry;
    }
    const auto first_look = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.kind == loading; });
    ASSERT_NE(first_look, seen.end()) << "the loading look never showed: " << kinds;
    const auto last_look =
        std::find_if(seen.rbegin(), seen.rend(), [](const Seen& s) { return s.kind == loading; }).base() - 1;
    // Before the look the program puts nothing in the window: it is only not painted yet...
    for (auto it = seen.begin(); it != first_look; ++it) EXPECT_EQ(it->kind, unpainted) << kinds;
    // ...and that only while its first frame comes, not through the start-up: the window maps once
    // that frame is drawn, so the look follows sooner than the map followed the program's start.
    EXPECT_LT(seconds(mapped, first_look->at), seconds(launched, mapped)) << kinds;
    // From then on the look stays until the game draws.
    for (auto it = first_look; it != last_look; ++it) EXPECT_EQ(it->kind, loading) << kinds;
    // The game's picture follows the look directly, not a clear colour alone.
    ASSERT_NE(last_look + 1, seen.end()) << "the game never drew: " << kinds;
    EXPECT_NE((last_look + 1)->kind, clear) << kinds;
    EXPECT_NE((last_look + 1)->kind, unpainted) << kinds;
    EXPECT_TRUE(has(all, "Asset pass done")) << all;
}

// The settings and controls windows opened over the pre-launch screen, in the night look: nothing
// of the screen's logo shows above the tab bar, and the background pattern reaches the window's
// right side.
TEST_F(ProgramWindow, SettingsAndControlsWindowsOverThePrelaunchScreen) {
    const std::uint32_t kLogo[] = {0x5e9936, 0xf2c24f, 0x2e78b5, 0xc2631a};
    std::vector<std::string> args = user_dir();
    for (const char* a : {"--cvar", "video.theme=night"}) args.push_back(a);
    // The window's margin: 64 density-independent pixels on a display taller than 640.
    const auto logo_above_tabs = [&](const orv::test::WindowPixels& shot) {
        const std::uint32_t margin = shot.height > 640 ? 64 : 16;
        int logo = 0;
        for (std::uint32_t colour : kLogo) logo += box_pixels_near(shot, colour, 0, 0, shot.width, margin + 40);
        return logo;
    };
    // Inside the right pane's empty lower part: the pane's colour (the night look's raised surface)
    // and the pattern's lighter spots over it; the pixels of that part and those of the pane's colour.
    const auto right_pane = [](const orv::test::WindowPixels& shot) {
        const std::uint32_t x0 = shot.width * 8 / 10, x1 = shot.width * 9 / 10;
        const std::uint32_t y0 = shot.height * 45 / 100, y1 = shot.height * 85 / 100;
        return std::pair{int((x1 - x0) * (y1 - y0)), box_pixels_near(shot, 0x2f384a, x0, y0, x1, y1, 2)};
    };
    line_buffered_ = true;
    for (const char* which : {"settings", "controls"}) {
        // The picture looked at: one read after the window was asked for, in which its right pane
        // shows with the pattern (which may come a few frames after the pane).
        const std::string name = std::string("window-") + which;
        orv::test::WindowPixels shot;
        seen_when_ = [&](const orv::test::WindowPixels& s) {
            const auto [area, flat] = right_pane(s);
            if (!has(read_file(home_ / (name + ".out")), std::string("Pre-launch script step: ") + which) ||
                flat <= area / 3 || area - flat <= area / 50)
                return false;
            shot = s;
            return true;
        };
        Outcome o =
            run(args, {{"ORVELAN_PRELAUNCH_SCRIPT", std::string("wait=5;") + which + ";" + quit_once_seen()}}, name);
        seen_when_ = nullptr;
        expect_clean_run(o);
        ASSERT_GT(shot.width, 0u) << which << ": the right pane never showed with the pattern reaching it";
        EXPECT_EQ(logo_above_tabs(shot), 0) << which << ": the logo shows above the tab bar";
    }
}

// The select-disc button opens the system's file picker (the set-up installs zenity).
TEST_F(ProgramWindow, SelectDiscOpensTheFilePicker) {
    std::vector<std::string> pickers;
    on_other_window_ = [&](Window window, const std::string& program) {
        pickers.push_back(program);
        XKillClient(display_, window); // the picker goes away, as if closed
        XFlush(display_);
    };
    // The program is stopped once the picker has shown, so a picker slow to start never outlives
    // the run and covers the next test's window.
    stop_when_ = [&] { return !pickers.empty(); };
    seen_when_ = [&](const orv::test::WindowPixels&) { return !pickers.empty(); };
    Outcome o = run(user_dir(), {{"ORVELAN_PRELAUNCH_SCRIPT", "wait=5;select;" + quit_once_seen()}}, "file-picker");
    on_other_window_ = nullptr;
    stop_when_ = nullptr;
    seen_when_ = nullptr;
    const std::string all = o.out + o.err;
    EXPECT_EQ(o.signal, 0) << all;
    EXPECT_TRUE(has(all, "Pre-launch script step: select")) << all;
    ASSERT_FALSE(pickers.empty()) << "no picker window appeared\n" << all;
    EXPECT_EQ(pickers.front(), "zenity");
}

// Keys held and let go on the program's window at given times, as a person types them: each press
// lasts longer than a frame. Before the hand-off the keyboard is given to the window with each
// key; after it the keys go where the X server sends them.
class KeyTyping {
public:
    using Clock = std::chrono::steady_clock;
    KeyTyping(Display* display, const Window& window) : display_(display), window_(window) {}
    // Lets go of every key still held, so that none stays down in the X server for the next
    // window (the run may end between a key's press and its release).
    ~KeyTyping() {
        if (display_ == nullptr) return;
        for (const Pending& p : queue_)
            if (!p.down) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, p.key), False, CurrentTime);
        XSync(display_, False);
    }
    // Queues KEYS (keysyms; an upper-case letter with the left Shift) from now on, one every
    // 120 ms.
    void type(const std::vector<KeySym>& keys) {
        Clock::time_point at = std::max(Clock::now(), next_);
        for (KeySym key : keys) {
            const bool shift = key >= XK_A && key <= XK_Z;
            if (shift) queue_.push_back({at, XK_Shift_L, true});
            queue_.push_back({at + std::chrono::milliseconds(10), shift ? key + (XK_a - XK_A) : key, true});
            queue_.push_back({at + std::chrono::milliseconds(60), shift ? key + (XK_a - XK_A) : key, false});
            if (shift) queue_.push_back({at + std::chrono::milliseconds(70), XK_Shift_L, false});
            at += std::chrono::milliseconds(120);
        }
        next_ = at;
    }
    bool idle() const { return queue_.empty(); }
    // Sends what is due; true while keys wait.
    void step() {
        while (!queue_.empty() && queue_.front().at <= Clock::now() && window_ != 0) {
            const Pending p = queue_.front();
            queue_.erase(queue_.begin());
            if (focus_) XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, p.key), p.down ? True : False, CurrentTime);
            XFlush(display_);
        }
    }
    // Another program's window takes the keyboard and closes, as a file picker does on an X server
    // without a window manager: the keyboard goes back to the window under the pointer, which is
    // put on the program's window outside the game's picture, and SDL hears nothing of it.
    void hand_off() {
        const Window other = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 40, 40, 0, 0, 0);
        XMapWindow(display_, other);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XSetInputFocus(display_, other, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XDestroyWindow(display_, other);
        XWarpPointer(display_, 0, window_, 0, 0, 0, 0, 1, 1);
        XSync(display_, False);
        focus_ = false;
    }

private:
    struct Pending {
        Clock::time_point at;
        KeySym key;
        bool down;
    };
    Display* display_;
    const Window& window_;
    std::vector<Pending> queue_;
    Clock::time_point next_{};
    bool focus_ = true;
};

// A new player's start played with the keyboard alone, through SDL: Return at the title, Space
// through the first-start host and the train's talk, the player's name typed ("Ann", Return), and
// the town's name entered after the keyboard went to another program and came back without the
// window being told (typing cannot take the keys then, so they play the window's own keyboard:
// Space enters the key under its cursor, Return ends), on to the founded town. It runs on the Null
// backend that is left when no adapter answers (the Vulkan loader finds no driver): the notice of
// a Null renderer setting would keep Enter for itself.
TEST_F(ProgramWindow, ANewPlayersStartPlayedWithTheKeyboard) {
    auto [disc, digest] = fixture_disc(home_.path(), true);
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    auto env = game_run(home_.path(), digest);
    ASSERT_FALSE(env.empty()) << "orv-fixture failed";
    env["VK_ICD_FILENAMES"] = "/nonexistent/icd.json";
    env["VK_DRIVER_FILES"] = "/nonexistent/icd.json";
    std::vector<std::string> args = user_dir();
    for (const char* a : {"--fixed-step", "--framelimit", "0", "--time", "10:00", "--date", "6/10/2003"})
        args.push_back(a);
    args.push_back(disc.string());
    // Each step waits for a line of the log, pressing its key every 300 ms meanwhile (none: once).
    struct Step {
        std::string until;
        std::vector<KeySym> keys;
        bool repeat;
        bool hand_off; // the keyboard leaves the window and comes back first
    };
    const std::vector<Step> steps = {
        {"[PC] scene 33 starts", {}, false, false},
        {"[PC] scene 19 starts", {XK_Return}, true, false},
        {"[PC] scene 15 starts", {XK_space}, true, false},
        {"Game text window opened", {XK_space}, true, false},
        {"Game text window closed", {XK_A, XK_n, XK_n, XK_Return}, false, false},
        {"Game text window opened", {XK_space}, true, true},
        // Played on the window's own keyboard, whose keys the game reads once a frame: a press lost
        // between two frames of a slow machine is pressed again.
        {"Game text window closed", {XK_space, XK_Return}, true, false},
        {"[PC] scene 7 starts", {XK_space}, true, false},
    };
    KeyTyping keys(display_, window_);
    std::size_t step = 0, seen = 0; // the step waited for, and how far the log was read
    auto next_press = std::chrono::steady_clock::now();
    bool started = false;
    line_buffered_ = true;
    // The steps wait for the log; the limit only ends a run that hangs (on a loaded machine the
    // start takes minutes).
    limit_ = std::chrono::seconds(600);
    on_other_window_ = [](Window, const std::string&) {}; // the hand-off's own window is not followed
    stop_when_ = [&] {
        keys.step();
        if (step == steps.size()) return true;
        const Step& s = steps[step];
        if (!started) {
            if (s.hand_off && window_ != 0) keys.hand_off();
            if (!s.keys.empty() && window_ != 0) keys.type(s.keys);
            started = true;
        }
        const std::string out = read_file(home_ / "keyboard-start.out");
        const std::size_t at = out.find(s.until, seen);
        if (at != std::string::npos) {
            seen = at + s.until.size();
            ++step;
            started = false;
            return false;
        }
        if (s.repeat && keys.idle() && std::chrono::steady_clock::now() >= next_press) {
            keys.type(s.keys);
            next_press = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        }
        return false;
    };
    Outcome o = run(args, env, "keyboard-start");
    stop_when_ = nullptr;
    on_other_window_ = nullptr;
    const std::string all = o.out + o.err;
    EXPECT_EQ(step, steps.size()) << "stopped waiting for \"" << (step < steps.size() ? steps[step].until : "")
                                  << "\"\n"
                                  << all;
    EXPECT_EQ(o.signal, 0) << all;
    EXPECT_FALSE(has(all, "APPLICATION CRASHED")) << all;
    EXPECT_TRUE(has(all, "Attempting to initialize Null")) << all;
    // The adapter that could not be had is the one error.
    std::string others = all;
    const std::string adapter = "[ERROR | vantor::gpu] Failed to create adapter";
    if (const std::size_t at = others.find(adapter); at != std::string::npos) others.erase(at, adapter.size());
    EXPECT_FALSE(has(others, "[ERROR")) << all;
}

// The notice over the game of a town save that cannot be loaded names the save's file. In a data
// folder whose path is one word far wider than the notice (no space in it to break at), the path
// is broken across the lines of the notice's text, which stays inside the notice's panel: no
// letter reaches into the panel's padding at either side. The run goes from the title
// to the start-of-play room and on to the first-start host, whose save is refused; the notice is
// looked at once two pictures in a row show it alike (its opening fade is over), then closed with
// Space.
TEST_F(ProgramWindow, ALongSavePathIsBrokenInsideTheNotice) {
    auto [disc, digest] = fixture_disc(home_.path(), true);
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    auto env = game_run(home_.path(), digest);
    ASSERT_FALSE(env.empty()) << "orv-fixture failed";
    env["ORVELAN_ALLOW_SOFTWARE_ADAPTER"] = "1";
    const stdfs::path data = home_ / ("data-folder-" + std::string(120, 'x') + "-of-the-town");
    const stdfs::path save = data / "save" / "card_a" / "Hollowmeresave_RIZA.tsi";
    stdfs::create_directories(save.parent_path());
    // A town save that cannot be read, without a backup.
    std::ofstream(save, std::ios::binary) << std::string(64 * 1024, '\x5A');
    std::ofstream(data / "config.json") << R"({"$version": 2, "video.windowWidth": 960, "video.windowHeight": 540})";
    const stdfs::path pad = home_ / "pad.txt";
    std::ofstream(pad) << R"(wait scene 33 within 3000
repeat press START every 30 until scene 28 within 1500
repeat press A every 30 until menu 1 within 3000
wait frames 30
press START
wait menu 0 within 600
repeat press A every 30 until scene 19 within 4000
repeat press A every 30 until interface 1 within 4000
log notice
wait interface 0
log notice read
quit
)";
    env["ORVELAN_PAD_SCRIPT"] = pad.string();
    std::vector<std::string> args = {"--user-dir",   data.string(),  "--cvar",    "video.theme=day",
                                     "--fixed-step", "--framelimit", "0",         "--time",
                                     "10:00",        "--date",       "6/10/2003", disc.string()};
    orv::test::WindowPixels last, notice;
    bool closed = false;
    line_buffered_ = true;
    limit_ = std::chrono::seconds(900);
    on_shot_ = [&](const orv::test::WindowPixels& shot) {
        if (notice.width != 0 || !has(read_file(home_ / "long-path-notice.out"), "[PC] pad script: notice (")) return;
        if (pixels_near(shot, kDayPanel, 3) > 20000 && shot.rgb == last.rgb) notice = shot;
        last = shot;
    };
    stop_when_ = [&] {
        if (notice.width != 0 && !closed) {
            press_key(XK_space);
            closed = true;
        }
        return false;
    };
    Outcome o = run(args, env, "long-path-notice");
    on_shot_ = nullptr;
    stop_when_ = nullptr;
    if (notice.width != 0) save_ppm(notice, output_ / "long-path-notice-shown.ppm");
    const std::string all = o.out + o.err;
    EXPECT_EQ(o.signal, 0) << all;
    EXPECT_EQ(o.exit_code, 0) << all;
    EXPECT_TRUE(has(all, "Notice shown: Town Save Cannot Be Loaded: Your town's save, " + save.string())) << all;
    EXPECT_TRUE(has(all, "[PC] pad script: notice read (")) << all;
    ASSERT_GT(notice.width, 0u) << "the notice was never seen\n" << all;
    // The panel's padding (24 density-independent pixels) keeps the text off its sides: a line that
    // ran on past the panel would cross its right padding. The strips looked at stay clear of the
    // panel's rounded corners.
    const auto [x0, y0, x1, y1] = box_of(notice, kDayPanel, 3);
    ASSERT_GT(x1, x0 + 200) << "the notice's panel";
    ASSERT_GT(y1, y0 + 100) << "the notice's panel";
    EXPECT_GT(box_pixels_near(notice, kDayText, x0, y0, x1, y1, 40), 2000) << "the notice's text";
    EXPECT_EQ(box_pixels_near(notice, kDayText, x1 - 12, y0 + 20, x1, y1 - 20, 40), 0)
        << "letters in the right padding";
    EXPECT_EQ(box_pixels_near(notice, kDayText, x0, y0 + 20, x0 + 12, y1 - 20, 40), 0) << "letters in the left padding";
}

// A rectangle of the game's 320 x 240 screen (origin at its centre, y up) and the share of a
// picture's pixels in it that are near one colour. The game's screen is the largest 4:3
// rectangle centred in the window.
struct GameRect {
    int left, right, bottom, top;
};
double share_near(const orv::test::WindowPixels& shot, GameRect r, std::uint32_t rgb, int tolerance) {
    const double scale = std::min(shot.width / 320.0, shot.height / 240.0);
    const double x0 = (shot.width - 320 * scale) / 2, y0 = (shot.height - 240 * scale) / 2;
    const int px0 = int(x0 + (r.left + 160) * scale), px1 = int(x0 + (r.right + 160) * scale);
    const int py0 = int(y0 + (120 - r.top) * scale), py1 = int(y0 + (120 - r.bottom) * scale);
    const int cr = int(rgb >> 16), cg = int((rgb >> 8) & 0xFF), cb = int(rgb & 0xFF);
    int near = 0, all = 0;
    for (int y = std::max(py0, 0); y < std::min(py1, int(shot.height)); ++y)
        for (int x = std::max(px0, 0); x < std::min(px1, int(shot.width)); ++x) {
            const std::uint8_t* p = &shot.rgb[(std::size_t(y) * shot.width + std::size_t(x)) * 3];
            near += std::abs(p[0] - cr) <= tolerance && std::abs(p[1] - cg) <= tolerance &&
                    std::abs(p[2] - cb) <= tolerance;
            ++all;
        }
    return all != 0 ? double(near) / all : 0.0;
}

// The synthetic game disc with its asset rows, played from the start: the asset pass fills
// everything, both data archives mount, the first title goes straight to the first demo and the
// second title shows the maker's logo that the boot logo loader read from the disc's main program
// image. The title draws it in red (220, 0, 0) with the texture as its opacity: the left half of
// the logo's quad is red, the right half (clear texels) and the screen around it stay black.
TEST_F(ProgramWindow, TheTitleDrawsTheLogoOfTheSyntheticDisc) {
    namespace fx = orv::fixtures;
    auto [disc, digest] = fixture_disc(home_.path(), true);
    ASSERT_FALSE(disc.empty()) << "orv-fixture failed";
    auto env = game_run(home_.path(), digest);
    ASSERT_FALSE(env.empty()) << "orv-fixture failed";
    env["ORVELAN_ALLOW_SOFTWARE_ADAPTER"] = "1";
    stdfs::create_directories(home_ / "data");
    std::ofstream(home_ / "data" / "config.json")
        << R"({"$version": 2, "video.windowWidth": 640, "video.windowHeight": 480})";

    constexpr int kInset = 4; // game pixels kept clear of the edges, where filtering blends
    constexpr int kMiddle = fx::kGameLogoLeft + (fx::kGameLogoRight - fx::kGameLogoLeft) *
                                                    int(fx::kGameLogoOpaqueColumns) / int(fx::kGameLogoWidth);
    const GameRect opaque{fx::kGameLogoLeft + kInset, kMiddle - kInset, fx::kGameLogoBottom + kInset,
                          fx::kGameLogoTop - kInset};
    const GameRect clear{kMiddle + kInset, fx::kGameLogoRight - kInset, fx::kGameLogoBottom + kInset,
                         fx::kGameLogoTop - kInset};
    const GameRect around[] = {
        {fx::kGameLogoLeft, fx::kGameLogoRight, fx::kGameLogoTop + 8, fx::kGameLogoTop + 40},
        {fx::kGameLogoLeft, fx::kGameLogoRight, fx::kGameLogoBottom - 40, fx::kGameLogoBottom - 8},
        {fx::kGameLogoLeft - 40, fx::kGameLogoLeft - 8, fx::kGameLogoBottom, fx::kGameLogoTop},
        {fx::kGameLogoRight + 8, fx::kGameLogoRight + 40, fx::kGameLogoBottom, fx::kGameLogoTop},
    };
    constexpr std::uint32_t kLogoRed = 0xDC0000, kBlack = 0x000000;
    // The picture with the most of the logo is kept; the run ends once the logo was seen whole,
    // else after five minutes (the first demo alone runs for a minute of the game's time).
    double best = -1.0;
    orv::test::WindowPixels screen;
    bool seen = false;
    on_shot_ = [&](const orv::test::WindowPixels& shot) {
        const double red = share_near(shot, opaque, kLogoRed, 24);
        if (red <= best) return;
        best = red;
        screen = shot;
        bool dark = share_near(shot, clear, kBlack, 24) > 0.95;
        for (const GameRect& r : around) dark = dark && share_near(shot, r, kBlack, 24) > 0.95;
        seen = seen || (red > 0.95 && dark);
    };
    stop_when_ = [&] { return seen; };
    limit_ = std::chrono::seconds(360);
    std::vector<std::string> args = user_dir();
    args.insert(args.end(), {"--framelimit", "0", disc.string()});
    Outcome o = run(args, env, "title-logo", std::chrono::seconds(300));
    on_shot_ = nullptr;
    stop_when_ = nullptr;
    if (screen.width != 0) save_ppm(screen, output_ / "title-logo-screen.ppm");
    expect_clean_run(o);
    EXPECT_EQ(o.exit_code, 0);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "Asset pass done: 14 rows, 0 missing")) << all;
    EXPECT_FALSE(has(all, "ASSET MISSING")) << all;
    // The archives mounted (their progress lines are debug records; a failure is reported).
    EXPECT_FALSE(has(all, "mount FAILED")) << all;
    EXPECT_TRUE(has(all, "[PC] title demo 2")) << all;
    ASSERT_GT(screen.width, 0u) << "no picture was read";
    EXPECT_TRUE(seen) << "best picture: " << share_near(screen, opaque, kLogoRed, 24)
                      << " of the logo's left half red, " << share_near(screen, clear, kBlack, 24)
                      << " of its right half black";
}

} // namespace
