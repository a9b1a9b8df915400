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
    // killed.
    Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                const std::string& shot_name, std::chrono::seconds interrupt_after = std::chrono::seconds(0)) {
        const stdfs::path out_file = home_ / (shot_name + ".out"), err_file = home_ / (shot_name + ".err");
        pid_t child = fork();
        if (child == 0) {
            setenv("HOME", home_.path().c_str(), 1);
            setenv("XDG_DATA_HOME", (home_ / "xdg").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // A run that reaches the pre-launch screen quits there unless the test scripts it.
            setenv("ORVELAN_PRELAUNCH_SCRIPT", "quit", 1);
            setenv("ORVELAN_NO_UPDATE_CHECK", "1", 1);
            for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
            int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(ORVELAN_BINARY)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ORVELAN_BINARY, argv.data());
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
                    window = event.xmap.window;
                    last_read = started - kReadEvery;
                }
                if ((event.type == UnmapNotify && event.xunmap.window == window) ||
                    (event.type == DestroyNotify && event.xdestroywindow.window == window))
                    window = 0;
            }
            if (window != 0 && std::chrono::steady_clock::now() - last_read >= kReadEvery) {
                XGrabServer(display_);
                orv::test::WindowPixels shot = orv::test::read_x11_window(display_, window);
                XUngrabServer(display_);
                XFlush(display_);
                if (shot.width != 0) last_read = std::chrono::steady_clock::now();
                if (shot.width != 0 && on_shot_) on_shot_(shot);
                if (shot.width != 0) o.shot = std::move(shot);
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
        o.out = read_file(out_file);
        o.err = read_file(err_file);
        if (o.shot.width != 0) save_ppm(o.shot, output_ / (shot_name + ".ppm"));
        return o;
    }

    std::vector<std::string> user_dir() const { return {"--user-dir", (home_ / "data").string()}; }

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
    stdfs::path output_;
    // Sees every picture a run reads, while it runs.
    std::function<void(const orv::test::WindowPixels&)> on_shot_;
    std::function<bool()> stop_when_;
    std::chrono::seconds limit_{120};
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

TEST_F(ProgramWindow, WithoutADiscItSaysSoAndEnds) {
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
    std::vector<std::string> args = user_dir();
    args.push_back(disc.string());
    // The game runs until the player quits: interrupt it once it had time to start.
    Outcome o =
        run(args, {{"ORVELAN_ACCEPTED_DISC", "QHWE01:0:0:" + digest}}, "accepted-disc", std::chrono::seconds(8));
    expect_clean_run(o);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "Accepted disc image from ORVELAN_ACCEPTED_DISC: QHWE01 disc 0 version 0")) << all;
    EXPECT_FALSE(has(all, "This build has no accepted disc digest configured")) << all;
    EXPECT_FALSE(has(all, "Command-line disc is not a supported")) << all;
    // Only a disc that the disc module opened leads on to the assets.
    EXPECT_FALSE(has(all, "Could not open disc image")) << all;
    EXPECT_FALSE(has(all, "No ROM data found")) << all;
    EXPECT_TRUE(has(all, "[PC] entry() called")) << all;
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
    EXPECT_FALSE(has(all, "[PC] entry() called")) << all;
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
    Outcome o =
        run(user_dir(), {{"ORVELAN_PRELAUNCH_SCRIPT", "wait=120;quit"}, {"ORVELAN_ALLOW_SOFTWARE_ADAPTER", "1"}},
            "prelaunch-no-disc");
    on_shot_ = nullptr;
    if (screen.width != 0) save_ppm(screen, output_ / "prelaunch-screen.ppm");
    expect_clean_run(o);
    EXPECT_EQ(o.exit_code, 0);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "Pre-launch script step: wait=120")) << all;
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
    const stdfs::path rows = home_ / "rows.txt";
    ASSERT_EQ(std::system(("'" ORV_FIXTURE_BINARY "' game-rows '" + rows.string() + "'").c_str()), 0);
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
    Outcome o = run(args,
                    {{"ORVELAN_ACCEPTED_DISC", "QHWE01:0:0:" + digest},
                     {"ORVELAN_ASSET_ROWS", rows.string()},
                     {"ORVELAN_ALLOW_SOFTWARE_ADAPTER", "1"}},
                    "title-logo", std::chrono::seconds(300));
    on_shot_ = nullptr;
    stop_when_ = nullptr;
    if (screen.width != 0) save_ppm(screen, output_ / "title-logo-screen.ppm");
    expect_clean_run(o);
    EXPECT_EQ(o.exit_code, 0);
    const std::string all = o.out + o.err;
    EXPECT_TRUE(has(all, "Asset pass done: 14 rows, 0 missing")) << all;
    EXPECT_FALSE(has(all, "ASSET MISSING")) << all;
    EXPECT_TRUE(has(all, "brakon_1st.arc mounted successfully")) << all;
    EXPECT_TRUE(has(all, "brakon_2nd.arc mounted successfully")) << all;
    EXPECT_TRUE(has(all, "[PC] title demo 2")) << all;
    ASSERT_GT(screen.width, 0u) << "no picture was read";
    EXPECT_TRUE(seen) << "best picture: " << share_near(screen, opaque, kLogoRed, 24)
                      << " of the logo's left half red, " << share_near(screen, clear, kBlack, 24)
                      << " of its right half black";
}

} // namespace
