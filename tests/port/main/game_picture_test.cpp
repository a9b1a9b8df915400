// The whole program's pictures on a real device: the program as built, on the test script's X
// server (Xvfb; the Vulkan driver there is lavapipe), on the synthetic disc with its asset rows,
// the synthetic world's game data and a save of its town, played by a pad script that keeps the
// frame's picture at chosen points: the title demo, the start-up host's room with his talk, the
// town after a few steps, the pockets open over the town (with the player's picture), and the
// shop's inside; and, without a save, a new player's first start: the first-start host's room,
// the train with the view out of its window, its name window and the founded town. The town and
// the founded town are kept on a 16:9 window too. Each picture is kept in the test's output
// folder and probed where the synthetic world's layout and the game's camera put what stands
// there.
#include "fixtures/new_player_script.h"
#include "fixtures/town_world.h"
#include "fixtures/world_models.h"
#include "support/game/town_save.h"
#include "support/test_paths.h"
#include "synthetic_disc_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
namespace fx = orv::fixtures;

using orv::test::has;
using orv::test::read_file;

// A kept picture: 8-bit RGB rows from the top.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture read_ppm(const stdfs::path& path) {
    Picture p;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> p.width >> p.height >> max;
    in.get();
    if (!in || magic != "P6" || max != 255) return {};
    p.rgb.resize(size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    return in ? p : Picture{};
}

using Rgb = std::array<int, 3>;
Rgb rgb(const fx::WorldColour& c) { return {c.r, c.g, c.b}; }

// A box of the 640 x 480 console screen (x0, y0 inclusive, x1, y1 exclusive), scaled to the
// picture's size.
struct Box {
    double x0, y0, x1, y1;
};

// The share of a box's pixels within `tolerance` of any of the colours.
double share(const Picture& p, Box b, const std::vector<Rgb>& colours, int tolerance = 6) {
    const double sx = p.width / 640.0, sy = p.height / 480.0;
    const int x0 = std::max(0, int(b.x0 * sx)), x1 = std::min(int(p.width), int(b.x1 * sx));
    const int y0 = std::max(0, int(b.y0 * sy)), y1 = std::min(int(p.height), int(b.y1 * sy));
    int near = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* px = &p.rgb[(size_t(y) * p.width + size_t(x)) * 3];
            for (const Rgb& c : colours)
                if (std::abs(px[0] - c[0]) <= tolerance && std::abs(px[1] - c[1]) <= tolerance &&
                    std::abs(px[2] - c[2]) <= tolerance) {
                    ++near;
                    break;
                }
            ++all;
        }
    return all != 0 ? double(near) / all : 0.0;
}

// A box of `half` console pixels about a point.
Box around(double x, double y, double half) { return {x - half, y - half, x + half, y + half}; }

// The play camera following the player: distance 620, pitch 0xA000 or 45 degrees above the look-at
// point, yaw 0x8000 so that it looks north, a vertical field of view of 20 degrees on the 4:3
// screen.
struct PlayCamera {
    double cx, cy, cz; // the look-at point
    // The console pixel (640 x 480) a world point shows at.
    std::array<double, 2> project(double x, double y, double z) const {
        const double s = std::sqrt(0.5), d = 620.0 * s;
        const double dx = x - cx, dy = y - (cy + d), dz = z - (cz + d);
        const double depth = s * (-dy - dz), up = s * (dy - dz);
        const double t = std::tan(10.0 * M_PI / 180.0);
        return {320.0 + 320.0 * dx / (depth * t * 4.0 / 3.0), 240.0 - 240.0 * up / (depth * t)};
    }
};

// Outdoors it looks at the player's eye (33 above the feet) held inside the camera's bounds of the
// player's block: 110 in from its west and east sides, 150 in from its north side and 95 from its
// south side.
struct TownCamera : PlayCamera {
    explicit TownCamera(double x, double z) : PlayCamera{} {
        const double west = std::floor(x / 640.0) * 640.0, north = std::floor(z / 640.0) * 640.0;
        cx = std::clamp(x, west + 110.0, west + 640.0 - 110.0);
        cy = 33.0;
        cz = std::clamp(z, north + 150.0, north + 640.0 - 95.0);
    }
};

// In a house's room of size 0 (the camera's extent there 240 across and 280 deep) it looks at 73
// above the floor: across, at the middle of bounds 110 in from either side, since the room is
// narrower than 330 (x 120); deep, at the player held 110 in from the back and from the front
// (z 110 to 170).
struct HouseRoomCamera : PlayCamera {
    explicit HouseRoomCamera(double z) : PlayCamera{120.0, 73.0, std::clamp(z, 110.0, 280.0 - 110.0)} {}
};

// The player's place in a report "[PC] pad script: TEXT (scene S, player at (X, Y, Z), ...".
bool player_at(const std::string& out, const std::string& text, double* x, double* z) {
    const std::string marker = "[PC] pad script: " + text + " (scene ";
    const size_t at = out.find(marker);
    if (at == std::string::npos) return false;
    const size_t open = out.find("player at (", at);
    if (open == std::string::npos) return false;
    double y = 0;
    return std::sscanf(out.c_str() + open, "player at (%lf, %lf, %lf)", x, &y, z) == 3;
}

// The pad script: the title demo's town, START to the start-up host's room and his talk, A
// through the talk into the town, a few steps from house 0's door, the pockets opened and closed,
// around to the shop's door and in. The pictures are kept after the camera has settled.
constexpr const char* kPadScript = R"(# title
wait scene 33 within 3000
wait frames 240
log title demo
capture title-demo
wait frames 2
repeat press START every 30 until scene 27 within 4000
wait frames 150
log host room
capture host-room
wait frames 2
repeat press A every 20 until scene 7 within 3000
wait frames 60
walk to 2160 1560 within 600
wait frames 90
log town
capture town
wait frames 2
window 854 480
wait frames 30
capture town-wide
wait frames 2
window 640 480
wait frames 30
press START
wait frames 60
log pockets
capture pockets
wait frames 2
press B
wait frames 60
walk to 1700 1600 within 900
walk to 1500 1600 within 600
walk to 1520 1580 within 300
walk to 1560 1532 within 300
wait scene 9 within 600
wait frames 120
log shop
capture shop
wait frames 2
quit
)";

class GamePicture : public testing::Test {
protected:
    void SetUp() override {
        if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0')
            GTEST_SKIP() << "no X display";
        const char* binary = std::getenv("ORV_BINARY_DIR");
        output_ = stdfs::path(binary ? binary : ".") / "test-output" / "port_game_picture_test";
        stdfs::create_directories(output_);
    }

    // Runs the program with `script` (and a save of the town when `town_save`) until the script
    // quits (or twelve minutes pass on a slow, loaded machine, when it is killed); false when it
    // did not end by itself. Without `leak_check` a sanitizer build's leak check is off for the
    // run: X11's extension libraries, which SDL loads itself and unloads at its end, keep
    // allocations the checker finds only once their libraries are gone, so it can neither name nor
    // suppress them (they are not reported when the unloading is stopped). The program's own
    // leaks on that way are checked by the headless play test of the same script.
    bool run(const std::string& script, bool town_save, int* status, bool leak_check = true) {
        const orv::test::SyntheticDiscRun disc = orv::test::write_synthetic_disc_run(home_.path());
        // A window of the game screen's shape on the X server's device.
        std::ofstream(home_ / "data" / "config.json")
            << R"({"$version": 2, "video.windowWidth": 640, "video.windowHeight": 480})";
        std::ofstream(home_ / "game_data.txt") << fx::game_data_text(fx::town_world());
        std::ofstream(home_ / "pad.txt") << script;
        if (town_save && !orv::game_test::write_town_save((home_ / "data").string())) return false;
        const std::string program =
            std::string("exec env ") + (leak_check ? "" : "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ") + "HOME='" +
            home_.path().string() + "' XDG_DATA_HOME='" + (home_ / "xdg").string() +
            "' ORVELAN_ACCEPTED_DISC=" + disc.accepted + " ORVELAN_ASSET_ROWS='" + (home_ / "rows.txt").string() +
            "' ORVELAN_GAME_DATA='" + (home_ / "game_data.txt").string() + "' ORVELAN_PAD_SCRIPT='" +
            (home_ / "pad.txt").string() +
            "' ORVELAN_ALLOW_SOFTWARE_ADAPTER=1 ORVELAN_NO_UPDATE_CHECK=1 SDL_VIDEODRIVER=x11 "
            "SDL_AUDIODRIVER=dummy '" ORVELAN_BINARY "' --user-dir '" +
            (home_ / "data").string() + "' --log-dir '" + (home_ / "logs").string() +
            "' --time 10:00 --date 6/10/2003 --framelimit 0 --fixed-step '" + disc.disc.string() + "' >'" +
            (home_ / "out.txt").string() + "' 2>&1";
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(20);
             std::chrono::steady_clock::now() < until;) {
            if (waitpid(pid, status, WNOHANG) == pid) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, status, 0);
        return false;
    }

    // The picture the script kept under `name`, copied into the output folder.
    Picture picture(const std::string& name) {
        const stdfs::path file = home_ / (name + ".ppm");
        Picture p = read_ppm(file);
        if (p.width != 0) stdfs::copy_file(file, output_ / (name + ".ppm"), stdfs::copy_options::overwrite_existing);
        return p;
    }

    // The program's output, kept in the output folder as `name`.
    std::string output(const std::string& name) {
        const std::string out = read_file(home_ / "out.txt");
        std::ofstream(output_ / name) << out;
        return out;
    }

    orv::test::TempDir home_{"picture"};
    stdfs::path output_;
};

// The on-screen clock's panel on the 4:3 screen (console pixels 2 (160 + x), 2 (120 - y) of its
// units): the box of its frame and 8 pixels round it.
constexpr Box kClockPanel{2.0 * (160 + fx::kWorldClockFrameLeft) - 8, 2.0 * (120 - fx::kWorldClockFrameTop) - 8,
                          2.0 * (160 + fx::kWorldClockFrameRight) + 8, 2.0 * (120 - fx::kWorldClockFrameBottom) + 8};

// The picture of a 16:9 window (854 x 480) taken a moment after `square`, the same place's
// picture on the 4:3 window, with nothing moved between: the 4:3 picture unchanged in the middle
// (within the steps of the capture's RGB565), and the game's world drawn on into both margins.
// The on-screen clock's panel is not compared (its colon blinks and its cards may turn between
// the two moments); where it stands is probed on its own.
void expect_wide_picture(const Picture& wide, const Picture& square, const std::vector<Rgb>& ground) {
    ASSERT_EQ(wide.width, 854u);
    ASSERT_EQ(wide.height, square.height);
    ASSERT_EQ(square.width, 640u);
    const uint32_t margin = (wide.width - square.width) / 2;
    int same = 0, all = 0;
    for (uint32_t y = 0; y < square.height; ++y)
        for (uint32_t x = 0; x < square.width; ++x) {
            if (x >= kClockPanel.x0 && y >= kClockPanel.y0 && y < kClockPanel.y1) continue;
            const uint8_t* a = &square.rgb[(size_t(y) * square.width + x) * 3];
            const uint8_t* b = &wide.rgb[(size_t(y) * wide.width + margin + x) * 3];
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::abs(a[c] - b[c]) <= 8;
            same += near;
            ++all;
        }
    EXPECT_GT(double(same) / all, 0.97) << "the 4:3 picture in the middle of the 16:9 one";
    // The margins, as boxes of the 640-wide scale the probes use: 107 of 854 pixels on each side.
    const double edge = 640.0 * margin / wide.width;
    for (const Box b : {Box{0, 0, edge, 480}, Box{640 - edge, 0, 640, 480}}) {
        EXPECT_GT(share(wide, b, ground), 0.5) << "the town's ground in the margin at " << b.x0;
        EXPECT_LT(share(wide, b, {{0, 0, 0}}, 2), 0.01) << "no clear colour in the margin at " << b.x0;
    }
}

TEST_F(GamePicture, ThePlayedTownOnScreen) {
    int status = 0;
    const bool ended = run(kPadScript, true, &status);
    const std::string out = output("out.txt");
    ASSERT_TRUE(ended) << "the script did not end the run\n" << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    EXPECT_FALSE(has(out, "timed out")) << out;
    EXPECT_FALSE(has(out, "[ERROR")) << out;
    EXPECT_FALSE(has(out, "from a null address")) << out;
    EXPECT_FALSE(has(out, "segment 10")) << out;
    // The device offers too little immediate data for the per-draw record; the warning says what
    // draws do instead.
    EXPECT_TRUE(has(out, "GX draws bind their 64-byte per-draw record from the uniform buffer instead")) << out;
    EXPECT_FALSE(has(out, "draws pass only")) << out;

    const Rgb grass = rgb(fx::kWorldGrass), hill = rgb(fx::kWorldHillGrass), step = rgb(fx::kWorldHillSide),
              water = rgb(fx::kWorldWater);
    const std::vector<Rgb> ground = {grass, hill, step, water};
    // The player's body and head show the colours of the clothes and the face the program shows
    // them through segments 8 to 12, which their faces' colours never are.
    const std::vector<Rgb> player = {rgb(fx::kWorldPattern), rgb(fx::kWorldFace)};
    // The special characters and the town's villagers, who wear colours of their own and their
    // clothing.
    const std::vector<Rgb> walkers = {rgb(fx::kWorldCharacterBody), rgb(fx::kWorldCharacterHead),
                                      rgb(fx::kWorldVillagerBody), rgb(fx::kWorldVillagerHead),
                                      rgb(fx::kWorldVillagerClothes)};
    const Box screen{0, 0, 640, 480};

    // The title demo: the demonstration town's ground over the whole screen (the camera looks
    // down on it from 45 degrees; nothing of the sky), its player where the camera looks.
    const Picture demo = picture("title-demo");
    ASSERT_GT(demo.width, 0u) << out;
    EXPECT_GT(share(demo, screen, ground), 0.5) << "the demonstration town's ground";
    EXPECT_GT(share(demo, around(320, 250, 60), player), 0.2) << "the demonstration's player near the centre";

    // The town, the player at (2160, 1560) or so: the player where the camera looks, house 0
    // (80 across, walls 50 high, roof up to 90, about (2080, 1400)) up and left of it, grass in
    // front of the player, and no clear colour anywhere.
    const Picture town = picture("town");
    ASSERT_GT(town.width, 0u) << out;
    double px = 0, pz = 0;
    ASSERT_TRUE(player_at(out, "town", &px, &pz)) << out;
    const TownCamera camera(px, pz);
    // The head's middle, and the body below the head's reach (the camera looks down past the
    // head): its front 6 above the ground, 10 units before its middle (it is 28 by 20 across).
    const auto head = camera.project(px, 37.0, pz), body = camera.project(px, 6.0, pz + 10.0);
    EXPECT_GT(share(town, around(head[0], head[1], 8), {rgb(fx::kWorldFace)}), 0.8) << "the player's head";
    EXPECT_GT(share(town, around(body[0], body[1], 6), {rgb(fx::kWorldPattern)}), 0.8) << "the player's body";
    // The house's middle, 20 towards its door side of its home unit and 20 behind it.
    const double house_x = fx::world_unit_centre(fx::kWorldHousesColumn * 16 + fx::kWorldHouseUnits[0] % 16) + 20.0;
    const double house_z =
        fx::world_unit_centre(fx::kWorldHousesRow * 16 + fx::kWorldHouseUnits[0] / 16) - fx::kWorldHouseDrawnBack;
    const auto wall = camera.project(house_x, 25.0, house_z + 40.0),
               roof = camera.project(house_x, 70.0, house_z + 20.0);
    EXPECT_GT(share(town, around(wall[0], wall[1], 10), {rgb(fx::kWorldPlayerHouseWall)}), 0.8) << "house 0's wall";
    EXPECT_GT(share(town, around(roof[0], roof[1], 8), {rgb(fx::kWorldPlayerHouseRoof)}), 0.8) << "house 0's roof";
    // The billboard of the houses' block: 30 units square over unit (8, 6), 25 above the ground,
    // its corners 100 before its plane, which the billboard matrix of segment 7 turns toward the
    // camera: its middle 100 along the camera's axis (up and south by 100 / sqrt 2) from there.
    const double toward = fx::kWorldBillboardToward / std::sqrt(2.0);
    const auto billboard =
        camera.project(fx::world_unit_centre(fx::kWorldHousesColumn * 16 + fx::kWorldBillboardUnit % 16),
                       fx::kWorldBillboardHeight + toward,
                       fx::world_unit_centre(fx::kWorldHousesRow * 16 + fx::kWorldBillboardUnit / 16) + toward);
    EXPECT_GT(share(town, around(billboard[0], billboard[1], 10), {rgb(fx::kWorldBillboard)}), 0.8)
        << "the billboard at (" << billboard[0] << ", " << billboard[1] << ")";
    const auto front = camera.project(px, 0.0, pz + 80.0);
    EXPECT_GT(share(town, around(front[0], front[1], 20), {grass}), 0.95) << "grass in front of the player";
    EXPECT_GT(share(town, screen, ground), 0.5) << "the town's ground";
    EXPECT_LT(share(town, screen, {{0, 0, 0}}, 2), 0.01) << "nothing shows the clear colour";
    // The on-screen clock in the lower right (its panel's units are 320 x 240 screen units from the
    // screen's middle, y up: console pixel 2 (160 + x), 2 (120 - y)): the frame left of the cards,
    // and the month card's left half, blank in June, in the date cards' environment colour.
    const auto panel = [](double x, double y) { return std::array<double, 2>{2 * (160 + x), 2 * (120 - y)}; };
    const auto clock_frame = panel(47, -80), month = panel(57, -70);
    EXPECT_GT(share(town, around(clock_frame[0], clock_frame[1], 3), {rgb(fx::kWorldClockFrame)}), 0.8)
        << "the clock's frame";
    EXPECT_GT(share(town, around(month[0], month[1], 6), {{80, 40, 40}}), 0.8) << "the clock's month card";
    const Picture town_wide = picture("town-wide");
    expect_wide_picture(town_wide, town, ground);
    // On the 16:9 window the panel keeps the 4:3 screen's shape and place (the HUD is not placed
    // at the edges): its frame where the 4:3 picture shows it, 107 of 854 pixels further right, in
    // the 640-wide scale of the probes.
    const auto in_wide = [](std::array<double, 2> p) { return std::array<double, 2>{(107 + p[0]) * 640 / 854, p[1]}; };
    const auto wide_frame = in_wide(clock_frame);
    EXPECT_GT(share(town_wide, around(wide_frame[0], wide_frame[1], 2), {rgb(fx::kWorldClockFrame)}), 0.8)
        << "the clock's frame on the 16:9 window";

    // The pockets open over the captured town: the pockets' window (240 x 176 game units at the
    // centre, 480 x 352 console pixels) over the middle of the screen with its pockets' plates,
    // and round it the town as the town's picture (taken before with the player standing still)
    // shows it, within the steps of the capture's RGB565. A villager walks on between the two
    // pictures: where either shows a character's colours, nothing is compared.
    const Picture pockets = picture("pockets");
    ASSERT_GT(pockets.width, 0u) << out;
    EXPECT_GT(share(pockets, {100, 70, 540, 100}, {rgb(fx::kWorldPocketWindow)}), 0.5) << "the window's top band";
    // The on-screen clock's corner is left out (the window's lower right).
    EXPECT_GT(share(pockets, {100, 390, kClockPanel.x0, 410}, {rgb(fx::kWorldPocketWindow)}), 0.9)
        << "the window's bottom band";
    EXPECT_GT(share(pockets, {100, 100, 540, 390}, {rgb(fx::kWorldPocketPlate)}), 0.05) << "the pockets' plates";
    const auto same_as_town = [&](Box b) {
        int same = 0, all = 0;
        for (int y = int(b.y0); y < int(b.y1); ++y)
            for (int x = int(b.x0); x < int(b.x1); ++x) {
                const size_t at = (size_t(y) * town.width + size_t(x)) * 3;
                const auto walker = [&](const Picture& p) {
                    for (const Rgb& c : walkers) {
                        bool near = true;
                        for (int k = 0; k < 3; ++k) near = near && std::abs(p.rgb[at + k] - c[k]) <= 8;
                        if (near) return true;
                    }
                    return false;
                };
                if (walker(town) || walker(pockets)) continue;
                bool near = true;
                for (int c = 0; c < 3; ++c) near = near && std::abs(pockets.rgb[at + c] - town.rgb[at + c]) <= 8;
                same += near;
                ++all;
            }
        return all != 0 ? double(same) / all : 0.0;
    };
    ASSERT_EQ(pockets.width, town.width);
    ASSERT_EQ(pockets.height, town.height);
    for (const Box b : {Box{0, 120, 80, 380}, Box{560, 120, 640, 380}, Box{0, 420, 640, 480}, Box{0, 0, 40, 40},
                        Box{0, 80, 84, 110}, Box{556, 80, 640, 110}})
        EXPECT_GT(same_as_town(b), 0.95) << "the captured town at (" << b.x0 << ", " << b.y0 << ")";
    // The texts on the pockets page, drawn through the identity the menus load before them: the
    // town's and the player's names on their plates (52 and 64 down, from 105 and 111 across,
    // centred in 90) and the wallet's figures ending at 176.5 across, 102 down, in orange.
    EXPECT_GT(share(pockets, {200, 96, 400, 160}, {{60, 80, 110}, {70, 70, 100}}, 40), 0.02) << "the names";
    EXPECT_GT(share(pockets, {300, 200, 360, 240}, {{255, 60, 0}}, 40), 0.01) << "the wallet";
    // The player's picture on the pockets page: a view 128 game units square whose right edge is 20
    // right of the screen's centre (console x 104 to 360, y -16 to 240), the player at its own
    // scale 600 away under a 20-degree field of view, looked at 30 above its feet: its feet at
    // console y 148, the top of its head (50 up) at 88, across x 215 to 249 (28 wide).
    EXPECT_GT(share(pockets, around(232, 104, 8), {rgb(fx::kWorldFace)}), 0.8) << "the picture's head";
    EXPECT_GT(share(pockets, around(232, 136, 8), {rgb(fx::kWorldPattern)}), 0.8) << "the picture's body";

    // The start-up host's room: the host before the camera, the room's floor and walls, the
    // message window with the host's first line ("Welcome back.", about 80 game units long) in the
    // window's first text line (from 64 across and 153.4 down on the game screen); the clear
    // colour (black indoors) only above the walls.
    const Picture host = picture("host-room");
    ASSERT_GT(host.width, 0u) << out;
    // The start-up host shows one of the town's villagers.
    EXPECT_GT(share(host, screen, walkers), 0.002) << "the host, behind the message window";
    EXPECT_GT(share(host, screen, {rgb(fx::kWorldRoomFloor)}), 0.05) << "the room's floor";
    EXPECT_GT(share(host, screen, {rgb(fx::kWorldRoomWall)}), 0.2) << "the room's walls";
    const Box first_line{128, 308, 288, 336};
    const double ink = share(host, first_line, {{50, 60, 50}}, 24);
    EXPECT_GT(ink, 0.05) << "the glyphs' ink";
    EXPECT_LT(ink, 0.6) << "glyphs, not boxes";
    EXPECT_GT(share(host, {110, 400, 370, 440}, {{235, 255, 235}}, 12), 0.9) << "the message window";
    // The answer window ("Play", "Options": two answers of 16 lines' height; the widest 45 or so
    // pixels) at its target, about (234, 169) on the game screen, at scale 0.55 x 0.686 of its
    // 164.6 x 127.6: from 378 to 558 across and 250 to 425 down on the console's screen; the
    // answers, from text x plus the window's move (about 215) across and 154 down, 16 a line,
    // in their colours, the marker 16 before the first.
    EXPECT_GT(share(host, {384, 256, 548, 300}, {{255, 255, 155}}), 0.9) << "the answer window";
    const double answers = share(host, {420, 308, 530, 372}, {{120, 50, 50}, {180, 150, 110}}, 30);
    EXPECT_GT(answers, 0.05) << "the answers' ink";
    EXPECT_LT(answers, 0.6) << "glyphs, not boxes";
    EXPECT_GT(share(host, {404, 312, 428, 336}, {{0, 195, 185}}, 12), 0.1) << "the answers' marker";
    EXPECT_GT(share(host, {560, 240, 640, 480}, {rgb(fx::kWorldRoomWall), rgb(fx::kWorldRoomFloor)}, 8), 0.99)
        << "nothing of the answers right of their window";
    EXPECT_GT(share(host, {0, 0, 640, 4}, {{0, 0, 0}}), 0.9) << "nothing above the back wall";
    EXPECT_LT(share(host, {0, 60, 640, 480}, {{0, 0, 0}}, 2), 0.01) << "the clear colour only above the walls";

    // Inside the shop: its floor and wall, the player where the camera looks, no clear colour.
    const Picture shop = picture("shop");
    ASSERT_GT(shop.width, 0u) << out;
    EXPECT_GT(share(shop, screen, {rgb(fx::kWorldShopFloor)}), 0.4) << "the shop's floor";
    EXPECT_GT(share(shop, screen, {rgb(fx::kWorldShopWall)}), 0.01) << "the shop's wall";
    EXPECT_GT(share(shop, around(320, 290, 50), player), 0.2) << "the player near the centre";
    EXPECT_LT(share(shop, screen, {{0, 0, 0}}, 2), 0.01) << "nothing shows the clear colour";
}

// The new player's script with a picture kept after each of the given steps (in the script's
// order), once the frames after it have passed; the script quits after the last.
// A name ending in "-wide" also keeps the picture of a 16:9 window there, as NAME-wide, and goes
// back to the 4:3 window.
std::string with_captures(std::string script, const std::vector<std::array<std::string, 2>>& after) {
    size_t end = script.size();
    for (const auto& [step, name] : after) {
        const size_t at = script.find(step + "\n");
        if (at == std::string::npos) return {};
        const std::string wide = "-wide";
        const bool both = name.size() > wide.size() && name.compare(name.size() - wide.size(), wide.size(), wide) == 0;
        const std::string square = both ? name.substr(0, name.size() - wide.size()) : name;
        std::string steps = "wait frames 150\ncapture " + square + "\nwait frames 2\n";
        if (both)
            steps +=
                "window 854 480\nwait frames 30\ncapture " + name + "\nwait frames 2\nwindow 640 480\nwait frames 30\n";
        script.insert(at + step.size() + 1, steps);
        end = at + step.size() + 1 + steps.size();
    }
    // The run quits once the last picture is kept.
    return script.substr(0, end) + "quit\n";
}

TEST_F(GamePicture, ANewPlayersFirstStartOnScreen) {
    const std::string script = with_captures(fx::new_player_pad_script(),
                                             {{"log first start", "first-start"},
                                              {"log train", "train"},
                                              {"log name window", "name-window"},
                                              {"log at the houses", "new-town-wide"},
                                              {"log in the house", "house"},
                                              {"repeat press A every 20 until action 65 within 600", "villager-talk"},
                                              {"log in the villager room", "villager-room"},
                                              {"log at the figure", "figure"}});
    ASSERT_FALSE(script.empty());
    int status = 0;
    const bool ended = run(script, false, &status, false);
    const std::string out = output("new-player-out.txt");
    ASSERT_TRUE(ended) << "the script did not end the run\n" << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    EXPECT_FALSE(has(out, "timed out")) << out;
    EXPECT_FALSE(has(out, "[ERROR")) << out;
    // Every palette, texture and vertex load the program writes has its data (the field items'
    // hole palettes among them), and every list that reads segment 10 (the villagers' clothing)
    // reads what the program lent there.
    EXPECT_FALSE(has(out, "from a null address")) << out;
    EXPECT_FALSE(has(out, "segment 10")) << out;

    const std::vector<Rgb> character = {rgb(fx::kWorldCharacterBody), rgb(fx::kWorldCharacterHead)};
    const Rgb floor = rgb(fx::kWorldRoomFloor), wall = rgb(fx::kWorldRoomWall), black{0, 0, 0};
    const Box screen{0, 0, 640, 480};

    // The first-start host's room: the host standing before the camera on the room's floor, the
    // back wall behind; the clear colour only above the back wall.
    const Picture host = picture("first-start");
    ASSERT_GT(host.width, 0u) << out;
    EXPECT_GT(share(host, screen, {wall}), 0.3) << "the room's walls";
    EXPECT_GT(share(host, screen, {floor}), 0.15) << "the room's floor";
    EXPECT_GT(share(host, around(320, 360, 40), character), 0.5) << "the host before the camera";
    EXPECT_LT(share(host, {0, 60, 640, 480}, {black}, 2), 0.01) << "the clear colour only above the walls";

    // The train car (the room's model): its floor and walls, the companion on its seat; the clear
    // colour only above the walls.
    const Picture train = picture("train");
    ASSERT_GT(train.width, 0u) << out;
    EXPECT_GT(share(train, screen, {wall}), 0.2) << "the car's walls";
    EXPECT_GT(share(train, screen, {floor}), 0.05) << "the car's floor";
    EXPECT_GT(share(train, screen, character), 0.01) << "the companion";
    EXPECT_LT(share(train, {0, 230, 640, 480}, {black}, 2), 0.01) << "the clear colour only above the walls";
    // The view out of the window on the back wall: its sky and its fields.
    EXPECT_GT(share(train, screen, {rgb(fx::kWorldWindowSky)}), 0.005) << "the window's sky";
    EXPECT_GT(share(train, screen, {rgb(fx::kWorldWindowFields)}), 0.002) << "the window's fields";

    // The name window open: behind it the car as captured, over the whole screen (no placeholder
    // texture, no quarter of it), within the steps of the capture's RGB565; the name entry's panel
    // (from (96, 30), 160 x 74 on the game screen) with its title in white from (132, 45) at 7/8,
    // and the keyboard's board below (from (36, 120), 268 x 98) with its key labels from (62, 133),
    // 16 apart, in (35, 30, 55).
    const Picture naming = picture("name-window");
    ASSERT_GT(naming.width, 0u) << out;
    EXPECT_GT(share(naming, screen, {floor}, 8), 0.1) << "the captured car's floor";
    EXPECT_GT(share(naming, {0, 220, 76, 480}, {floor, wall}, 8), 0.95) << "the captured car left of the keyboard";
    EXPECT_GT(share(naming, {196, 62, 508, 84}, {rgb(fx::kWorldNameWindow)}), 0.9) << "the name entry's panel";
    const double title = share(naming, {262, 88, 470, 120}, {{255, 255, 255}}, 40);
    EXPECT_GT(title, 0.05) << "the title's ink";
    EXPECT_LT(title, 0.6) << "glyphs, not boxes";
    EXPECT_GT(share(naming, {76, 244, 600, 262}, {rgb(fx::kWorldKeyboardBoard)}), 0.9) << "the keyboard's board";
    EXPECT_GT(share(naming, {120, 264, 470, 400}, {{35, 30, 55}}, 40), 0.01) << "the key labels";
    // The chosen key's letter repeated in white at (242, 180), drawn after the space key's mark.
    EXPECT_GT(share(naming, {480, 356, 512, 396}, {{255, 255, 255}}, 40), 0.01) << "the chosen key's letter";
    EXPECT_GT(share(naming, screen, {wall}, 8), 0.2) << "the captured car's walls";
    for (const Box b : {Box{0, 0, 40, 40}, Box{600, 0, 640, 40}, Box{0, 440, 40, 480}, Box{600, 440, 640, 480}})
        EXPECT_GT(share(naming, b, {floor, wall, black}, 8), 0.95)
            << "the captured car at (" << b.x0 << ", " << b.y0 << ")";

    // The founded town at the houses: its ground, the player where the camera shows it, the player
    // houses' walls and roofs in view, and no clear colour anywhere.
    const Picture town = picture("new-town");
    ASSERT_GT(town.width, 0u) << out;
    EXPECT_GT(share(town, screen,
                    {rgb(fx::kWorldGrass), rgb(fx::kWorldHillGrass), rgb(fx::kWorldHillSide), rgb(fx::kWorldWater)}),
              0.5)
        << "the town's ground";
    // The player where the camera, held inside the block's bounds, shows the place reported.
    double px = 0, pz = 0;
    ASSERT_TRUE(player_at(out, "at the houses", &px, &pz)) << out;
    const TownCamera camera(px, pz);
    const auto head = camera.project(px, 37.0, pz), body = camera.project(px, 6.0, pz + 10.0);
    EXPECT_GT(share(town, around(head[0], head[1], 8), {rgb(fx::kWorldFace)}), 0.8) << "the player's head";
    EXPECT_GT(share(town, around(body[0], body[1], 6), {rgb(fx::kWorldPattern)}), 0.8) << "the player's body";
    EXPECT_GT(share(town, screen, {rgb(fx::kWorldPlayerHouseRoof)}), 0.02) << "the player houses' roofs";
    EXPECT_GT(share(town, screen, {rgb(fx::kWorldPlayerHouseWall)}), 0.02) << "the player houses' walls";
    EXPECT_LT(share(town, screen, {black}, 2), 0.01) << "nothing shows the clear colour";
    expect_wide_picture(
        picture("new-town-wide"), town,
        {rgb(fx::kWorldGrass), rgb(fx::kWorldHillGrass), rgb(fx::kWorldHillSide), rgb(fx::kWorldWater)});

    // In the house's room: the mannequin in its design's colour from its bank and the player's
    // clothes and face; none of the room's surfaces in their flat colours.
    const Picture house = picture("house");
    ASSERT_GT(house.width, 0u) << out;
    EXPECT_LT(share(house, screen, {floor, wall}), 0.01) << "no surface without its texture";
    EXPECT_GT(share(house, screen, {rgb(fx::kWorldPattern)}), 0.005) << "the mannequin and the player's clothes";
    EXPECT_GT(share(house, screen, {rgb(fx::kWorldFace)}), 0.001) << "the player's face";
    // Its floor and walls in the textures of the house's own floor and wall (house 0 starts with
    // floor 38 and wall 3) that the program copies into the room's buffers and shows through their
    // segments. The room is 240 across from x 0, its back wall at z 0 and 100 high, the side walls
    // along x 0 and x 240; the player came in at (120, 220), the mannequin stands on unit (1, 2),
    // about (60, 100). The floor at (180, 140), right of the mannequin and behind the player (the
    // floor's first quarter, segment 8); the back wall's middle at (120, 50) (the wall's first
    // texture, segment 8); the west wall's middle at (0, 50, 120) (its second texture, segment 9).
    double hx = 0, hz = 0;
    ASSERT_TRUE(player_at(out, "in the house", &hx, &hz)) << out;
    const HouseRoomCamera room(hz);
    const auto room_floor = room.project(180.0, 0.0, 140.0), back_wall = room.project(120.0, 50.0, 0.0),
               side_wall = room.project(0.0, 50.0, 120.0);
    EXPECT_GT(share(house, around(room_floor[0], room_floor[1], 20), {rgb(fx::kWorldFloorTexture)}), 0.95)
        << "the floor's texture at (" << room_floor[0] << ", " << room_floor[1] << ")";
    EXPECT_GT(share(house, around(back_wall[0], back_wall[1], 16), {rgb(fx::kWorldWallTexture)}), 0.95)
        << "the back wall's texture at (" << back_wall[0] << ", " << back_wall[1] << ")";
    EXPECT_GT(share(house, around(side_wall[0], side_wall[1], 10), {rgb(fx::kWorldWallTexture)}), 0.95)
        << "the west wall's texture at (" << side_wall[0] << ", " << side_wall[1] << ")";

    // Spoken to, a villager who has not met the player stands beside them in the town's villagers'
    // own colours, which no special character wears: its head, and its body in the clothing of
    // its row, which the program shows its list through segment 10 with the clothing's palette in
    // slot 14 (the villagers' clothes colour, never the bare body's).
    const Picture talk = picture("villager-talk");
    ASSERT_GT(talk.width, 0u) << out;
    const Box beside{160, 120, 480, 420};
    EXPECT_GT(share(talk, beside, {rgb(fx::kWorldVillagerClothes), rgb(fx::kWorldVillagerHead)}), 0.01)
        << "the villager beside the player";
    EXPECT_GT(share(talk, beside, {rgb(fx::kWorldVillagerClothes)}), 0.003) << "the villager's clothing";
    EXPECT_LT(share(talk, screen, {rgb(fx::kWorldVillagerBody)}), 0.0005) << "a villager without its clothing";

    // In the visited villager's room: its floor and walls in the textures of the villager's floor
    // and wall, which the room's wall-and-floor actor copies into its buffers, none of them in the
    // flat colours. The player stands at the room's entry (160, 300), near its open front, and
    // the camera looks over them at the floor between the side walls; the villager stands in its
    // own colours and its clothing on its spawn unit (7, 4), at (300, 180): right of and behind the
    // player, in the upper right of the picture.
    const Picture villager_room = picture("villager-room");
    ASSERT_GT(villager_room.width, 0u) << out;
    EXPECT_LT(share(villager_room, screen, {floor, wall}), 0.01) << "no surface without its texture";
    EXPECT_GT(share(villager_room, screen, {rgb(fx::kWorldFloorTexture)}), 0.5) << "the room's floor";
    EXPECT_GT(share(villager_room, screen, {rgb(fx::kWorldWallTexture)}), 0.03) << "the room's side walls";
    EXPECT_GT(share(villager_room, {320, 0, 640, 240}, {rgb(fx::kWorldVillagerClothes), rgb(fx::kWorldVillagerHead)}),
              0.01)
        << "the villager in its room";
    EXPECT_GT(share(villager_room, {320, 0, 640, 240}, {rgb(fx::kWorldVillagerClothes)}), 0.003)
        << "the villager's clothing in its room";

    // Beside the house, the clay figure the player walked up to stands in its clay colours.
    const Picture figure = picture("figure");
    ASSERT_GT(figure.width, 0u) << out;
    EXPECT_GT(share(figure, screen, {rgb(fx::kWorldFigureBody), rgb(fx::kWorldFigureHead)}), 0.005)
        << "the clay figure beside the player";
}

} // namespace
