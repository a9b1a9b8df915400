// input.json: loading, saving, broken files moved aside, and the import of the older files.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "console/config/layer_config.h"
#include "console/input/gamepad.h"
#include "console/pad/input_file.h"
#include "console/pad/legacy_import.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profile_json.h"
#include "console/pad/profiles.h"
#include "console/pad/store.h"
#include "fixtures/legacy_pad_files.h"
#include "input_file_samples.h"
#include "support/as_nobody.h"
#include "support/layer_log.h"
#include "support/test_paths.h"

namespace vantor::pad {
namespace {

namespace fs = std::filesystem;
using orv::test::TempDir;

// The stream is a temporary that is flushed and closed at the end of the statement, so the code
// under test sees the whole text at once. A file that exists is replaced. Binary mode keeps the
// bytes exactly as given.
void write(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }
void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// A file that cannot be opened reads as an empty string, so comparing with text that is not empty
// also proves that the file exists.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class PadFileTest : public ::testing::Test {
protected:
    // The store and the device rumble intensities outlive a single test, so both are put into a
    // known state here. 0x8000 is the value that later checks look for to show that a load left
    // the intensities alone.
    void SetUp() override {
        detail::reset_store_for_testing();
        input::gamepad::set_device_rumble_intensity(0x8000, 0x8000);
        pad_action_ids();
    }
    TempDir dir{"pad_file"};
    // The path that loading and saving use inside the folder given to pad_load_profiles.
    fs::path file() const { return dir / "input.json"; }
};

TEST_F(PadFileTest, RoundTripKeepsTheDocument) {
    write(file(), kFullFile);
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    const auto& s = detail::store();
    EXPECT_EQ(s.ports[0].state, PortController);
    EXPECT_EQ(s.ports[0].device.vendor_id, 0xAAAA);
    EXPECT_EQ(s.ports[1].state, PortAuto);
    // The size is asserted before the list is indexed, since a short list would make the next
    // lines read past its end.
    ASSERT_EQ(s.controllers.size(), 2u);
    EXPECT_EQ(s.controllers[0].settings.rumbleIntensityLow, 0.25f);
    EXPECT_EQ(s.controllers[0].settings.wpadExtension, WpadClassic);
    EXPECT_EQ(*s.controllers[1].identity.port, 2);
    EXPECT_EQ(s.keyboard[0].bindings.at("vantor.pad.a").size(), 2u);
    std::uint16_t low = 0, high = 0;
    // Device intensities belong to the gamepad code and not to the store, so the result of the
    // load has to be asked for there.
    input::gamepad::device_rumble_intensity(&low, &high);
    EXPECT_EQ(low, 65535);
    EXPECT_EQ(high, 16383);

    ASSERT_TRUE(pad_save_profiles());
    const std::string saved = read(file());
    EXPECT_EQ(saved.back(), '\n');
    EXPECT_EQ(saved.find("\"$version\""), saved.find('"')); // keys in byte order, version first
    const Json before = Json::parse(kFullFile);
    const Json after = Json::parse(saved);
    // Serials are saved in normalised form, so the saved document need not equal the sample in
    // this field. The bindings below must come back unchanged.
    EXPECT_EQ(after["ports"][0]["serial"], "abcd");
    // A port in the automatic state is written with its state alone, without any identity fields.
    EXPECT_EQ(after["ports"][1], Json({{"state", "auto"}}));
    EXPECT_EQ(after["controllers"][0]["bindings"], before["controllers"][0]["bindings"]);
    EXPECT_EQ(after["controllers"][1]["identity"]["port"], 2);
    EXPECT_EQ(after["keyboard"][0]["bindings"], before["keyboard"][0]["bindings"]);
    // Reading the saved file again gives the same store.
    detail::reset_store_for_testing();
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    ASSERT_TRUE(pad_save_profiles());
    // Saving what was just read must give the same bytes, so repeated starts do not slowly change
    // the file. The store was reset before, so the values can only come from disk.
    EXPECT_EQ(read(file()), saved);
    EXPECT_FALSE(fs::exists(dir / "input.json.bad"));
}

TEST_F(PadFileTest, PartialAndEdgeContent) {
    // Only a version: defaults everywhere, device intensities unchanged.
    write(file(), R"({"$version": 1})");
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    std::uint16_t low = 0, high = 0;
    input::gamepad::device_rumble_intensity(&low, &high);
    EXPECT_EQ(low, 0x8000);
    EXPECT_EQ(detail::store().ports[0].state, PortAuto);
    // By default only the first port is automatic; the second starts as "none".
    EXPECT_EQ(detail::store().ports[1].state, PortNone);
    // An empty device object reads 0.5 for both; out-of-range values are limited.
    write(file(), R"({"$version": 1, "device": {"rumbleIntensityLow": -1}})");
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    input::gamepad::device_rumble_intensity(&low, &high);
    EXPECT_EQ(low, 0);
    // Half of 65535 is 32767.5, and the fraction is cut off. The low intensity of -1 was raised to
    // 0.
    EXPECT_EQ(high, 32767);
    // Six ports read the first four; two leave ports 2 and 3 at "none".
    write(
        file(),
        R"({"$version": 1, "ports": [{"state":"none"},{"state":"auto"},{"state":"auto"},{"state":"auto"},{"state":"x"},{"state":"x"}]})");
    // The fifth and sixth entries have a state that would make the load fail if it were read, so
    // success shows that they are never looked at.
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    EXPECT_EQ(detail::store().ports[3].state, PortAuto);
    write(file(), R"({"$version": 1, "ports": [{"state":"none"},{"state":"controller"}]})");
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    EXPECT_EQ(detail::store().ports[0].state, PortNone);
    EXPECT_EQ(detail::store().ports[1].state, PortController);
    EXPECT_TRUE(detail::store().ports[1].device.guid.empty());
    // The load before this one set port 2 to automatic, so a shorter list also resets the ports it
    // does not mention.
    EXPECT_EQ(detail::store().ports[2].state, PortNone);
}

TEST_F(PadFileTest, BrokenFilesAreMovedAsideBeforeAnySave) {
    struct Row {
        const char* name;
        std::string text;
    };
    // Some rows are well-formed json, so that only one limit can refuse them. The 16 MiB row is a
    // valid document followed by as many spaces as the limit allows bytes. In the 65-level row the
    // outer object is one level and the arrays are the other 64.
    const Row rows[] = {
        {"malformed", "{\"$version\": 1, \"ports\": ["},
        {"version 2", R"({"$version": 2, "keyboard": []})"},
        {"no version", R"({"ports": []})"},
        {"unknown state", R"({"$version": 1, "ports": [{"state": "maybe"}]})"},
        {"bad profile", R"({"$version": 1, "keyboard": [{"settings": {"leftStickDeadZone": 1.0}}]})"},
        {"over 16 MiB", std::string("{\"$version\": 1}") + std::string(kInputFileMaxBytes, ' ')},
        {"nested 100,000 levels",
         "{\"$version\": 1, \"keyboard\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"nested 65 levels", "{\"$version\": 1, \"x\": " + std::string(64, '[') + std::string(64, ']') + "}"},
        {"bad device", R"({"$version": 1, "ports": [{"state":"none"}], "device": {"rumbleIntensityLow": "x"}})"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        detail::reset_store_for_testing();
        // With the old copy gone, this row's file takes the plain .bad name; otherwise it would go
        // to .bad2 and the comparison would read the wrong file.
        fs::remove(dir / "input.json.bad");
        write(file(), r.text);
        EXPECT_FALSE(pad_load_profiles(dir.path()));
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(read(dir / "input.json.bad"), r.text);
        // The next save writes a fresh version 1 file; the user's one stays in .bad.
        EXPECT_TRUE(pad_save_profiles());
        EXPECT_EQ(Json::parse(read(file()))["$version"], 1);
        EXPECT_EQ(read(dir / "input.json.bad"), r.text);
    }
    // Port 0 of the broken "device" file was installed before the error.
    EXPECT_EQ(detail::store().ports[0].state, PortNone);
}

// A second broken file never replaces the first one's copy: it takes the next free number.
TEST_F(PadFileTest, SetAsideCopiesAreNeverOverwritten) {
    write(file(), "first");
    EXPECT_FALSE(pad_load_profiles(dir.path()));
    write(file(), "second");
    EXPECT_FALSE(pad_load_profiles(dir.path()));
    EXPECT_EQ(read(dir / "input.json.bad"), "first");
    // Numbering starts at 2, since the copy without a number counts as the first.
    EXPECT_EQ(read(dir / "input.json.bad2"), "second");
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(PadFileTest, UnmovableBrokenFileTurnsSavingOff) {
    write(file(), "not json");
    // Every set-aside name is taken (a folder is one too).
    fs::create_directory(dir / "input.json.bad");
    // With a file inside, the folder can be neither replaced by a rename nor removed by a plain
    // delete.
    write(dir / "input.json.bad" / "keep", "x");
    // Together with the plain .bad name this makes twenty names, all taken, so the broken file has
    // to stay where it is.
    for (int n = 2; n <= 20; ++n) write(dir / ("input.json.bad" + std::to_string(n)), "earlier");
    EXPECT_FALSE(pad_load_profiles(dir.path()));
    // The broken file is still under the real name, and saving would destroy the user's only copy
    // of it.
    EXPECT_FALSE(pad_save_profiles());
    EXPECT_EQ(read(file()), "not json");
    EXPECT_EQ(read(dir / "input.json.bad20"), "earlier");
}

// A folder where input.json belongs is named as such, not as a file too large to read.
TEST_F(PadFileTest, FolderInPlaceOfTheFileIsReportedAsAFolder) {
    fs::create_directory(file());
    // The log has to exist before the load, because it is the load that writes the message.
    orv::test::LayerLog log;
    EXPECT_FALSE(pad_load_profiles(dir.path()));
    EXPECT_EQ(log.count("(it is a folder, not a file)"), 1);
    EXPECT_EQ(log.count("16 MiB"), 0);
    // The folder itself is moved aside like a broken file, which frees the name for the next save.
    EXPECT_TRUE(fs::is_directory(dir / "input.json.bad"));
}

TEST_F(PadFileTest, SaveIntoReadOnlyFolderKeepsTheOldFile) {
    write(file(), R"({"$version": 1})");
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    ::chmod(dir.path().c_str(), 0555);
    // Root is not held back by permission bits, so the save must run without those rights or it
    // would succeed. The outcome comes back as a number, 1 for saved and 0 for refused.
    const int result = orv::test::run_unprivileged([] { return pad_save_profiles() ? 1 : 0; });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read(file()), R"({"$version": 1})");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // The old file must be the only entry, so a failed save leaves no half-written or temporary
    // file behind.
    EXPECT_EQ(names, std::vector<std::string>{"input.json"});
    // Without a load there is nowhere to save.
    detail::reset_store_for_testing();
    // The reset also forgets the folder that the last load was given, so the save has no path to
    // write to.
    EXPECT_FALSE(pad_save_profiles());
}

TEST_F(PadFileTest, DebouncedSaveWaitsForThePause) {
    // Static, so that the lambda below can read it without a capture.
    static std::uint64_t now = 1000;
    detail::set_clock_for_testing([] { return now; });
    ASSERT_TRUE(pad_load_profiles(dir.path())); // no file: writes a fresh one
    fs::remove(file());
    pad_request_save();
    // With a pause of D, the first request at 1000 is due at 1000 + D. The second comes one
    // millisecond before that and moves the deadline to 1000 + 2D - 1. The first tick runs at 1000
    // + 2D - 2, one too early, and the next step of 1 makes the save due.
    now += kSaveDebounceMs - 1;
    pad_request_save(); // another slider tick moves the deadline
    now += kSaveDebounceMs - 1;
    pad_save_tick();
    EXPECT_FALSE(fs::exists(file()));
    now += 1;
    pad_save_tick();
    EXPECT_TRUE(fs::exists(file()));
    fs::remove(file());
    pad_save_tick();
    EXPECT_FALSE(fs::exists(file())); // written once only
    pad_request_save();
    // A flush writes at once: the clock has not moved since the request, so a tick would still
    // have waited.
    EXPECT_TRUE(pad_flush_pending_save());
    EXPECT_TRUE(fs::exists(file()));
    // Puts the normal clock back, as the replacement would otherwise stay in force for the tests
    // that follow.
    detail::set_clock_for_testing(nullptr);
}

// Older files made by the fixture builders.
using namespace orv::fixtures;
// In a GUID the ids are stored low byte first, so this one holds vendor 0x057E and product 0x0337.
// The other one holds 0x045E and 0x028E.
const std::string kAdapterGuid = "03000000"
                                 "7e050000"
                                 "37030000"
                                 "00000000";
const std::string kOtherGuid = "03000000"
                               "5e040000"
                               "8e020000"
                               "00000000";

// In the old file kind 0 is automatic, 1 is none and 2 is a controller with a GUID and serial.
// After a successful import the old file is deleted and input.json stands in its place.
TEST_F(PadFileTest, LegacyPortsFile) {
    write(dir / "controller_ports.dat",
          legacy_controller_ports(2, {{{0, "", ""}, {1, "", ""}, {2, kAdapterGuid, "S1"}, {2, kOtherGuid, "S2"}}}));
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    const auto& s = detail::store();
    EXPECT_EQ(s.ports[0].state, PortAuto);
    EXPECT_EQ(s.ports[1].state, PortNone);
    EXPECT_EQ(s.ports[2].state, PortController);
    // The controller with the adapter's ids gets the index of the console port it was assigned to,
    // here 2. The other controller has no such port and stays unset.
    EXPECT_EQ(*s.ports[2].device.port, 2);
    EXPECT_FALSE(s.ports[3].device.port.has_value());
    EXPECT_EQ(s.ports[3].device.vendor_id, 0x045E);
    ASSERT_NE(pad_legacy_port_assignments(), nullptr);
    // The assignments keep the serial as the old file spelled it, here in upper case.
    EXPECT_EQ(pad_legacy_port_assignments()->device[3]->serial, "S2");
    std::uint16_t low = 0, high = 0;
    input::gamepad::device_rumble_intensity(&low, &high);
    EXPECT_EQ(low, 0x8000);
    EXPECT_FALSE(fs::exists(dir / "controller_ports.dat"));
    EXPECT_TRUE(fs::exists(file()));

    // Version 3 carries intensities; a kind of 3 spoils the whole file, which then stays.
    detail::reset_store_for_testing();
    // The load above wrote input.json. It is removed so that the next load finds only the old
    // file.
    fs::remove(file());
    write(dir / "controller_ports.dat",
          legacy_controller_ports(3, {{{0, "", ""}, {0, "", ""}, {0, "", ""}, {0, "", ""}}}, 1, 2));
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    input::gamepad::device_rumble_intensity(&low, &high);
    // These are raw 16-bit values that are taken over unscaled, unlike the fractions in
    // input.json.
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 2);
    detail::reset_store_for_testing();
    fs::remove(file());
    write(dir / "controller_ports.dat",
          legacy_controller_ports(3, {{{3, "", ""}, {0, "", ""}, {0, "", ""}, {0, "", ""}}}));
    // A refused old file does not make the load fail: it still succeeds, and the file is left in
    // place.
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    EXPECT_TRUE(fs::exists(dir / "controller_ports.dat"));
    EXPECT_EQ(pad_legacy_port_assignments(), nullptr);
}

TEST_F(PadFileTest, LegacyKeyboardFile) {
    // The codes have two meanings. A positive number is a key scancode, and a negative one is a
    // mouse button equal to -code - 1, so -2 is button 1 and -6 is button 5. 512 is past the last
    // scancode, 511, and leaves the action unbound.
    auto port0 = legacy_keyboard_port(0); // port 0 is used even when not enabled
    port0.buttons[0].code = 4;            // A -> key a
    port0.buttons[4].code = -2;           // Start -> mouse button 1
    port0.buttons[5].code = 512;          // Z -> unbound
    port0.axes[1].code = 80;              // Left X- -> left arrow
    auto port1 = legacy_keyboard_port(1);
    std::swap(port1.buttons[4], port1.buttons[5]); // console order (Z before Start): ignored
    auto port2 = legacy_keyboard_port(0);          // not enabled: ignored
    port2.buttons[0].code = 5;
    auto port3 = legacy_keyboard_port(1);
    port3.buttons[1].code = -6;
    write(dir / "keyboard_bindings.dat", legacy_keyboard_bindings({port0, port1, port2, port3}));
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    const auto& kb = detail::store().keyboard;
    const auto& a = kb[0].bindings.at("vantor.pad.a");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(std::get<binding::KeyInput>(a[0].input.control).scancode, 4);
    EXPECT_EQ(std::get<binding::MouseButtonInput>(kb[0].bindings.at("vantor.pad.start")[0].input.control).button, 1);
    // at() throws for an absent name, so this shows that an unbound action still has an entry with
    // an empty list. An empty list and no entry are different results.
    EXPECT_TRUE(kb[0].bindings.at("vantor.pad.z").empty());
    EXPECT_EQ(kb[0].bindings.at("vantor.pad.left_x")[0].scale, -1.0f);
    EXPECT_EQ(kb[0].bindings.size(), 18u);
    // Port 1 is enabled, yet its two swapped entries are enough to drop all of its bindings.
    EXPECT_TRUE(kb[1].bindings.empty());
    EXPECT_TRUE(kb[2].bindings.empty());
    EXPECT_EQ(std::get<binding::MouseButtonInput>(kb[3].bindings.at("vantor.pad.b")[0].input.control).button, 5);
    const LegacyPortState* legacy = pad_legacy_port_assignments();
    ASSERT_NE(legacy, nullptr);
    // These are the flags as the old file had them, not a sign of which bindings were used. Port 0
    // was imported although it is false here, and port 1 is true although its bindings were
    // ignored.
    EXPECT_EQ(legacy->keyboard_enabled, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_FALSE(fs::exists(dir / "keyboard_bindings.dat"));
    // A short file applies nothing and stays.
    detail::reset_store_for_testing();
    fs::remove(file());
    auto bytes = legacy_keyboard_bindings({port0, port1, port2, port3});
    // Only the end of the file is cut off, yet port 0 must stay empty as well: the file is taken
    // whole or not at all.
    bytes.resize(bytes.size() - 10);
    write(dir / "keyboard_bindings.dat", bytes);
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    EXPECT_TRUE(detail::store().keyboard[0].bindings.empty());
    EXPECT_TRUE(fs::exists(dir / "keyboard_bindings.dat"));
}

TEST_F(PadFileTest, LegacyControllerFiles) {
    auto rec = legacy_controller_record();
    // The extreme values probe the conversion. A dead zone of 32767 would give 1.0, which a
    // profile refuses, so it becomes 0.99. A threshold v becomes (v + 1) / 32767, so 32766 gives
    // exactly 1.0 and 0 gives 1/32767.
    rec.left_dead_zone = 32767;
    rec.right_threshold = 32766;
    rec.left_threshold = 0;
    rec.emulate_triggers = 0;
    write(dir / "my_pad_12ab_34cd.controller", legacy_controller_file(4, false, {rec}, 0xFFFF, 0, 1));
    auto adapter_unset = legacy_controller_record();
    for (auto& b : adapter_unset.buttons) b.bit = 0;
    auto adapter_used = legacy_controller_record();
    adapter_used.buttons[1].bit = 0; // one unset entry: the whole table becomes the default one
    adapter_used.axes[0].index = 5;  // out of order: the default axis table
    // The file name carries the name, vendor and product, with the ids in hex and without leading
    // zeros: 57e and 337. This file holds four records, and the position of a record gives the
    // adapter port.
    write(dir / "Adapter_57e_337.controller",
          legacy_controller_file(3, true, {adapter_unset, adapter_used, adapter_unset, adapter_unset}));
    // Here "zz" is no hex number, and the next name has no ids at all. Neither file can be tied to
    // a device, so both must be left alone.
    write(dir / "bad_zz_1.controller", legacy_controller_file(3, false, {rec}));
    write(dir / "noids.controller", legacy_controller_file(3, false, {rec}));
    auto skipped = legacy_controller_record();
    // The field is a flag, so 2 is out of range, and the whole file is refused for it.
    skipped.use_dead_zones = 2;
    write(dir / "skip_1_2.controller", legacy_controller_file(3, false, {skipped}));
    ASSERT_TRUE(pad_load_profiles(dir.path()));
    const auto& list = detail::store().controllers;
    // Five files give two profiles. Three are refused, and of the adapter's four records only the
    // used one counts.
    ASSERT_EQ(list.size(), 2u);
    const ControllerProfile* mine = nullptr;
    const ControllerProfile* adapter = nullptr;
    // Folder entries come in no fixed order, so the two profiles are told apart by name and not by
    // their place in the list.
    for (const auto& p : list) (p.identity.name == "my_pad" ? mine : adapter) = &p;
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(mine->identity.vendor_id, 0x12AB);
    EXPECT_EQ(mine->identity.product_id, 0x34CD);
    EXPECT_FALSE(mine->identity.port.has_value());
    EXPECT_EQ(mine->settings.leftStickDeadZone, 0.99f);
    EXPECT_EQ(mine->settings.rightTriggerThreshold, 1.0f);
    EXPECT_EQ(mine->settings.leftTriggerThreshold, 1.0f / 32767.0f);
    EXPECT_EQ(mine->settings.rumbleIntensityLow, 1.0f);
    EXPECT_EQ(mine->settings.rumbleIntensityHigh, 0.0f);
    EXPECT_TRUE(mine->settings.forceDeviceRumble);
    // Trigger emulation off: the unbound L entry still makes an (empty) list.
    EXPECT_TRUE(mine->bindings.at("vantor.pad.l").empty());
    EXPECT_EQ(adapter->identity.name, "Adapter");
    // The used record was the second of the four, which gives port 1 counting from 0.
    EXPECT_EQ(*adapter->identity.port, 1);
    EXPECT_EQ(adapter->settings.rumbleIntensityLow, 32767.0f / 65535.0f);
    // The record's own entry for this action was cleared to 0, so button 1 comes from the default
    // table.
    EXPECT_EQ(std::get<binding::GamepadButtonInput>(adapter->bindings.at("vantor.pad.b")[0].input.control).button, 1);
    EXPECT_EQ(adapter->bindings.count("vantor.pad.l"), 0u); // emulating triggers: no list at all
    const auto& left_x = adapter->bindings.at("vantor.pad.left_x");
    // An axis becomes two bindings, one for each half. The negative half has a scale of -1, so the
    // two pull the action in opposite directions.
    ASSERT_EQ(left_x.size(), 2u);
    EXPECT_EQ(std::get<binding::GamepadAxisInput>(left_x[1].input.control).direction, binding::AxisDirection::negative);
    EXPECT_EQ(left_x[1].scale, -1.0f);
    EXPECT_FALSE(fs::exists(dir / "my_pad_12ab_34cd.controller"));
    EXPECT_FALSE(fs::exists(dir / "Adapter_57e_337.controller"));
    // A file that was not imported must not be deleted, as it is still the only copy of those
    // settings.
    EXPECT_TRUE(fs::exists(dir / "bad_zz_1.controller"));
    EXPECT_TRUE(fs::exists(dir / "noids.controller"));
    EXPECT_TRUE(fs::exists(dir / "skip_1_2.controller"));
}

TEST_F(PadFileTest, UnlistableFolderIsLoggedAndKeepsTheFiles) {
    // A folder that cannot be listed: the import stops, nothing is written or deleted.
    write(dir / "controller_ports.dat", legacy_controller_ports(2, {}));
    ::chmod(dir.path().c_str(), 0333); // anyone may enter and write, not list (the owner too)
    // Gives 0 only if the load reported failure and no input.json appeared. The mode still lets
    // the process enter the folder, so looking up a known name works there even though listing
    // does not.
    const int result = orv::test::run_unprivileged([&] {
        const bool loaded = pad_load_profiles(dir.path());
        std::error_code ec;
        return !loaded && !fs::exists(dir / "input.json", ec) ? 0 : 1;
    });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fs::exists(dir / "controller_ports.dat"));
}

} // namespace
} // namespace vantor::pad

namespace vantor::pad {
namespace {

// Start-up sets default bindings before the layer (and its config folder) exists; the file
// must still be read once the folder is known.
TEST_F(PadFileTest, EarlyDefaultsDoNotSkipTheFileLoad) {
    write(file(), kFullFile);
    VantorConfig none{};
    install_config(none);
    // This uses the store before any folder is known. If that marked the store as loaded, the
    // user's file would be skipped for the rest of the run.
    pad_set_port_bindings(0, {});
    EXPECT_FALSE(detail::store().loaded);

    const std::string folder = dir.path().string();
    VantorConfig config{};
    // The config holds a bare pointer into folder, so that string has to live for as long as the
    // config is used.
    config.configDirectory = folder.c_str();
    install_config(config);
    // The file must win over the defaults set earlier, and by the time this call returns it has
    // been read.
    EXPECT_EQ(pad_get_port(0).state, PortController); // read from the file
    EXPECT_TRUE(detail::store().loaded);
    // Takes the folder of this test out of the installed config again, so that later code does not
    // go on using its path.
    install_config(none);
}

} // namespace
} // namespace vantor::pad
