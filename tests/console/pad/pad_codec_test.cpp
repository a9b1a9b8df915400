// The json codec of bindings, identities, settings and profiles, and the id parsing it uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "console/pad/identity.h"
#include "console/pad/profile_json.h"
#include "console/pad/validation.h"

namespace vantor::pad {
namespace {

using binding::AxisDirection;
using binding::GamepadAxisInput;
using binding::GamepadButtonInput;
using binding::KeyInput;
using binding::MouseButtonInput;

// Malformed text throws out of parse, so a typo in a sample fails the test that uses it. Inside
// error_of the parse error would come back as the text under test.
Json j(const char* text) { return Json::parse(text); }

// Turns a throw into text so that a table can compare it: the result is what() of the exception,
// or "" when fn returns normally. The tests therefore read an empty string as "accepted".
// Something thrown that is not a std::exception passes through and fails the test.
std::string error_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Checks each row in both directions, so the writer and the reader cannot drift apart. Scancodes
// with a text form come out as strings, the others as plain numbers. 57 and 70 sit on either side
// of f1 to f12 (58 to 69), 227 is the gap between lalt and rctrl, and 511 is the highest code
// accepted, since 512 is refused in the error table.
TEST(PadCodec, KeyEncodingTable) {
    struct Row {
        std::uint32_t scancode;
        Json json;
    };
    const Row rows[] = {{4, "a"},        {29, "z"},      {30, "1"},       {38, "9"},      {39, "0"},
                        {58, "f1"},      {69, "f12"},    {40, "return"},  {41, "escape"}, {42, "backspace"},
                        {43, "tab"},     {44, "space"},  {79, "right"},   {80, "left"},   {81, "down"},
                        {82, "up"},      {224, "lctrl"}, {225, "lshift"}, {226, "lalt"},  {228, "rctrl"},
                        {229, "rshift"}, {230, "ralt"},  {1, 1},          {3, 3},         {100, 100},
                        {227, 227},      {511, 511},     {57, 57},        {70, 70}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scancode);
        EXPECT_EQ(scancode_to_json(r.scancode), r.json);
        // The reader has no entry point for a bare key, so the value is wrapped in a complete
        // binding object first.
        Json object = {{"type", "key"}, {"key", r.json}};
        // std::get throws if the binding holds another kind of input, so this line checks the kind
        // as well as the number.
        EXPECT_EQ(std::get<KeyInput>(binding_from_json(object).input.control).scancode,
                  static_cast<std::int32_t>(r.scancode));
    }
    // A number equal in value reads the same key; a key with a text form is only its text.
    EXPECT_EQ(std::get<KeyInput>(binding_from_json(j(R"({"type":"key","key":100.0})")).input.control).scancode, 100);
}

// Each row must fail with its own message, which fixes the accepted forms. Key 4 is refused
// because it has the text form "a", and names are case-sensitive, so "F1" and "South" fail. Mouse
// button 2.0 is refused although key 100.0 is read. 1e300 is a finite double but too large for a
// float, hence "nonfinite binding".
TEST(PadCodec, DecoderErrorTable) {
    struct Row {
        const char* json;
        const char* message; // a part of the error text
    };
    const Row rows[] = {
        {R"({"type":"pad"})", "invalid input type"},
        {R"({"type":"key","key":4})", "invalid scancode"},
        {R"({"type":"key","key":"F1"})", "invalid scancode"},
        {R"({"type":"key","key":0})", "invalid scancode"},
        {R"({"type":"key","key":512})", "invalid scancode"},
        {R"({"type":"key","key":100.5})", "invalid scancode"},
        {R"({"type":"key","key":true})", "invalid scancode"},
        {R"({"type":"mouse_button","button":"6"})", "invalid mouse button"},
        {R"({"type":"mouse_button","button":""})", "invalid mouse button"},
        {R"({"type":"mouse_button","button":2.0})", "invalid mouse button"},
        {R"({"type":"mouse_button","button":0})", "invalid mouse button"},
        {R"({"type":"mouse_button","button":33})", "invalid mouse button"},
        {R"({"type":"mouse_button","button":-1})", "invalid mouse button"},
        {R"({"type":"gamepad_button","button":0})", "invalid gamepad button"},
        {R"({"type":"gamepad_button","button":"South"})", "invalid gamepad button"},
        {R"({"type":"gamepad_axis","axis":"leftz"})", "invalid gamepad axis"},
        {R"({"type":"gamepad_axis","axis":"leftx","direction":"up"})", "invalid gamepad axis"},
        {R"({"type":"gamepad_axis","axis":"leftx","direction":1})", "type must be string"},
        {R"({"type":"key","key":"a","scale":1e300})", "nonfinite binding"},
        {R"({"type":"key","key":"a","threshold":-1e300})", "nonfinite binding"},
        {R"({"key":"a"})", "key 'type' not found"},
        {R"({"type":"key"})", "key 'key' not found"},
        {R"({"type":"mouse_button"})", "key 'button' not found"},
        {R"({"type":"gamepad_axis"})", "key 'axis' not found"},
        {R"([1])", "cannot use at() with array"},
        {R"({"type":"key","key":"a","scale":"x"})", "type must be number"},
        {R"({"type":"key","key":"a","held":[{"type":"key","key":"b","scale":1e300}]})", "nonfinite binding"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        const std::string error = error_of([&] { binding_from_json(j(r.json)); });
        // The search is for a part of the text because the json library puts its own prefix before
        // its messages. If nothing was thrown, error is empty, the search finds nothing and the
        // row fails.
        EXPECT_NE(error.find(r.message), std::string::npos) << error;
    }
}

TEST(PadCodec, BindingRoundTrips) {
    // Values at their defaults are not written; everything else comes back as written.
    const char* texts[] = {
        R"({"key":"a","type":"key"})",
        R"({"key":100,"type":"key"})",
        R"({"button":"x2","type":"mouse_button"})",
        R"({"button":6,"type":"mouse_button"})",
        R"({"button":"touchpad","type":"gamepad_button"})",
        R"({"axis":"lefttrigger","direction":"full","type":"gamepad_axis"})",
        R"({"axis":"righty","deadZone":0.25,"direction":"negative","scale":-1.0,"threshold":1.0,"type":"gamepad_axis"})",
        R"({"held":[{"key":"lshift","type":"key"},{"key":"lctrl","threshold":0.75,"type":"key"}],"key":"a","type":"key"})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // The comparison is on exact text, so a sample must already be in written form: no spaces,
        // keys in sorted order. The fractions used, such as 0.25 and 0.75, are exact in a float.
        // 0.1 would not be, and would come back with more digits.
        EXPECT_EQ(binding_to_json(binding_from_json(j(text))).dump(), text);
    }
    // An axis without a direction takes a default, which for this trigger is the full range. The
    // text names no device and no action either, so both ids stay 0.
    const Binding b = binding_from_json(j(R"({"type":"gamepad_axis","axis":"lefttrigger"})"));
    EXPECT_EQ(std::get<GamepadAxisInput>(b.input.control).axis, 4);
    EXPECT_EQ(std::get<GamepadAxisInput>(b.input.control).direction, AxisDirection::full);
    EXPECT_EQ(b.input.device, 0u);
    EXPECT_EQ(b.action, 0u);
    // Of a held element only the input and threshold count; its scale is still checked.
    const Binding held =
        binding_from_json(j(R"({"type":"key","key":"a","held":[{"type":"key","key":"lshift","scale":3}]})"));
    // This has to be an ASSERT, because the next lines index held[0] and would read past the end
    // of an empty list.
    ASSERT_EQ(held.held.size(), 1u);
    EXPECT_EQ(std::get<KeyInput>(held.held[0].input.control).scancode, 225);
    // The element gives no threshold, so it gets the default of 0.5.
    EXPECT_EQ(held.held[0].threshold, 0.5f);
    EXPECT_TRUE(binding_from_json(j(R"({"type":"key","key":"a","held":null})")).held.empty());
    // An object is walked by its member values, which are no binding objects.
    EXPECT_NE(error_of([] {
                  binding_from_json(j(R"({"type":"key","key":"a","held":{"type":"key","key":"b"}})"));
              }).find("cannot use at() with string"),
              std::string::npos);
    // A whole number is accepted for a float field, and a negative scale is allowed; it reverses
    // the input.
    EXPECT_EQ(binding_from_json(j(R"({"type":"key","key":"a","scale":-1})")).scale, -1.0f);
}

// The parser follows the rules of stoul in base 16: leading spaces, a sign and a 0x prefix are
// skipped, and reading stops at the first character that is no hex digit. So "12zz" gives 0x12,
// and "0xg" gives 0 from its first digit alone.
TEST(PadCodec, HexIdParser) {
    struct Row {
        const char* text;
        std::uint32_t value;
    };
    const Row ok[] = {
        {"abcd", 0xABCD},         {"0x12", 0x12},     {"  +1f", 0x1F}, {"12345", 0x12345}, {"0xg", 0},
        {"ffffffff", 0xFFFFFFFF}, {"-1", 0xFFFFFFFF}, {"12zz", 0x12},  {"0X0010", 0x10},   {"00000000000000012", 0x12}};
    for (const Row& r : ok) {
        SCOPED_TRACE(r.text);
        // A minus sign wraps within 32 bits, so "-1" becomes 0xFFFFFFFF. Leading zeros do not
        // count towards the range: the 17 digits ending in 12 still give 0x12.
        EXPECT_EQ(parse_hex_u32(r.text), r.value);
    }
    // None of these has a hex digit where the number should start, which is an error and not a
    // zero. "x12" fails because the prefix needs its 0.
    for (const char* bad : {"", "zz", "  ", "-", "x12", "+"}) {
        EXPECT_EQ(error_of([&] { parse_hex_u32(bad); }), "invalid stoul argument") << bad;
    }
    // The limit is on the value: 100000000 in hex is 2 to the power 32, one more than 32 bits can
    // hold. A minus sign does not bring it back into range.
    for (const char* big : {"123456789", "100000000", "-100000000"}) {
        EXPECT_EQ(error_of([&] { parse_hex_u32(big); }), "stoul argument out of range") << big;
    }
}

TEST(PadCodec, SerialNormalisation) {
    const std::pair<const char*, const char*> rows[] = {{"AB:CD-EF", "abcdef"}, {"abcdef", "abcdef"}, {"", ""},
                                                        {"A-B:c_D", "abc_d"},   {"::--", ""},         {"Z9", "z9"}};
    // Colons and dashes are dropped and letters become lower case, while other signs such as the
    // underscore stay. A serial made only of separators ends up empty, the same as having none.
    for (const auto& [in, out] : rows) EXPECT_EQ(pad_normalize_serial(in), out) << in;
}

TEST(PadCodec, IdentityScoreTable) {
    // The name is the same in all rows, so a score can come only from the GUID, the serial, the
    // ids and the port.
    auto id = [](std::string guid, std::string serial, std::uint16_t vid, std::uint16_t pid,
                 std::optional<std::int32_t> port = std::nullopt) {
        return ControllerIdentity{std::move(guid), std::move(serial), vid, pid, "pad", port};
    };
    struct Row {
        ControllerIdentity stored;
        ControllerIdentity candidate;
        std::int32_t score;
    };
    // Score 2 needs equal, non-empty GUIDs and no conflict between serials; a serial known on one
    // side only is no conflict. Score 1 is for different GUIDs with the same normalised serial and
    // the same ids. With ids 057E and 0337 the ports must agree as well: 1 against 2 scores 0, and
    // so does 0 against unset, while two unset ports still match.
    const Row rows[] = {
        {id("", "", 1, 2), id("", "", 1, 2), 0},
        {id("g1", "", 1, 2), id("g1", "", 1, 2), 2},
        {id("g1", "", 1, 2), id("g1", "xyz", 1, 2), 2},
        {id("g1", "AB:CD-EF", 1, 2), id("g1", "abcdef", 1, 2), 2},
        {id("g1", "abc", 1, 2), id("g1", "abd", 1, 2), 0},
        {id("g1", "abc", 1, 2), id("g2", "ABC", 1, 2), 1},
        {id("g1", "abc", 1, 2), id("g2", "abc", 1, 3), 0},
        {id("g1", "", 1, 2), id("g2", "", 1, 2), 0},
        {id("g1", "", 0x057E, 0x0337, 1), id("g1", "", 0x057E, 0x0337, 1), 2},
        {id("g1", "", 0x057E, 0x0337, 1), id("g1", "", 0x057E, 0x0337, 2), 0},
        {id("g1", "", 0x057E, 0x0337), id("g1", "", 0x057E, 0x0337), 2},
        {id("g1", "", 0x057E, 0x0337, 0), id("g1", "", 0x057E, 0x0337), 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(pad_identity_score(rows[i].stored, rows[i].candidate), rows[i].score) << "row " << i;
    }
}

TEST(PadCodec, Identities) {
    // A vid given as a string is read as hex, and the serial is normalised on reading, so a stored
    // identity already has the form that is compared and saved.
    const ControllerIdentity a = identity_from_json(j(R"({"guid":"","vid":"abcd","serial":"AB:CD-EF"})"));
    EXPECT_EQ(a.vendor_id, 0xABCD);
    EXPECT_EQ(a.serial, "abcdef");
    EXPECT_FALSE(a.port.has_value());
    const Json written = identity_to_json(a);
    // Ids are written as four upper-case hex digits, padded with zeros. A port that is not set is
    // left out, which matters because reading back a null port is an error.
    EXPECT_EQ(written.dump(), R"({"guid":"","name":"","pid":"0000","serial":"abcdef","vid":"ABCD"})");
    // A json number is taken by its value and cut to a whole number, so 12.9 gives 12. The string
    // "12" would be hex and give 18. A boolean passes as a number too.
    EXPECT_EQ(identity_from_json(j(R"({"vid":12.9,"pid":true,"port":2.7})")).vendor_id, 12);
    // Ids keep their low 16 bits: 0x12345 becomes 0x2345 here, and 70000 becomes 4464 on the next
    // line.
    EXPECT_EQ(identity_from_json(j(R"({"vid":"0x12345"})")).vendor_id, 0x2345);
    EXPECT_EQ(identity_from_json(j(R"({"pid":70000})")).product_id, 70000 & 0xFFFF);
    EXPECT_EQ(*identity_from_json(j(R"({"port":2.7})")).port, 2);
    EXPECT_EQ(identity_to_json(identity_from_json(j(R"({"port":3})")))["port"], 3);
    // A GUID with USB ids fills the ids it was not given.
    const std::string guid = "03000000"
                             "7e050000"
                             "37030000"
                             "00000000";
    const ControllerIdentity g = identity_from_json(Json{{"guid", guid}});
    // The GUID holds each id low byte first, so the digits 7e05 give 0x057E and 3703 give 0x0337.
    // These are also the ids that on_adapter accepts.
    EXPECT_EQ(g.vendor_id, 0x057E);
    EXPECT_EQ(g.product_id, 0x0337);
    EXPECT_TRUE(g.on_adapter());
    EXPECT_NE(error_of([] { identity_from_json(j(R"({"port":null})")); }).find("type must be number"),
              std::string::npos);
    EXPECT_NE(error_of([] { identity_from_json(j(R"({"vid":[1]})")); }).find("type must be number"), std::string::npos);
    // The error of the hex parser reaches the caller unchanged.
    EXPECT_EQ(error_of([] { identity_from_json(j(R"({"vid":"zz"})")); }), "invalid stoul argument");
    EXPECT_NE(error_of([] { identity_from_json(j("[]")); }).find("cannot use value() with array"), std::string::npos);
}

// Dead zones run from 0 up to but not including 1, while thresholds and rumble intensities may be
// exactly 1. A boolean given for a number counts as 0 or 1, so true is refused as a dead zone and
// false is accepted.
TEST(PadCodec, SettingsRanges) {
    struct Row {
        const char* key;
        Json value;
        bool accepted;
    };
    const Row rows[] = {
        {"leftStickDeadZone", 0.0, true},    {"leftStickDeadZone", 0.99, true},
        {"leftStickDeadZone", 1.0, false},   {"rightStickDeadZone", -0.01, false},
        {"leftTriggerThreshold", 1.0, true}, {"rightTriggerThreshold", 1.01, false},
        {"rumbleIntensityLow", 0.0, true},   {"rumbleIntensityHigh", 1.0, true},
        {"rumbleIntensityHigh", 1.5, false}, {"leftTriggerThreshold", 1e300, false},
        {"wpadExtension", "core", true},     {"wpadExtension", "classic", true},
        {"useDeadzones", false, true},       {"leftStickDeadZone", true, false},
        {"rightStickDeadZone", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.key) + "=" + r.value.dump());
        const Json profile = {{"settings", {{r.key, r.value}}}};
        const std::string error = error_of([&] { profile_from_json(profile, ProfileTarget::keyboard(0)); });
        // An accepted row must raise no error at all, so a failure of any other kind shows up here
        // with its text.
        EXPECT_EQ(error.empty(), r.accepted) << error;
        if (!r.accepted) {
            EXPECT_EQ(error, "invalid profile settings");
        }
    }
    // An extension name that is not known has its own message, raised while reading and before the
    // range check. Names are case-sensitive, so "Classic" is not "classic".
    EXPECT_EQ(error_of([] { profile_from_json(j(R"({"settings":{"wpadExtension":"Classic"}})"), {}); }),
              "invalid extension");
    EXPECT_NE(
        error_of([] { profile_from_json(j(R"({"settings":{"useDeadzones":1}})"), {}); }).find("type must be boolean"),
        std::string::npos);
    // The direct check covers the same ranges, a NaN and the extension number.
    ProfileSettings s;
    EXPECT_TRUE(pad_settings_valid(s));
    // Comparisons with a NaN are false, so a check that only looks for values below or above the
    // limits would let it through.
    s.leftTriggerThreshold = NAN;
    EXPECT_FALSE(pad_settings_valid(s));
    // Clears the NaN first; otherwise the next check would fail because of it and prove nothing
    // about the extension number.
    s = {};
    s.wpadExtension = 3;
    EXPECT_FALSE(pad_settings_valid(s));
    // The defaults are the floats nearest to 8000/32767 and 31151/32767.
    std::uint32_t bits = 0;
    const ProfileSettings defaults;
    std::memcpy(&bits, &defaults.leftStickDeadZone, 4);
    // Comparing bits notices a change in the last place of the default, which a comparison with a
    // tolerance would hide.
    EXPECT_EQ(bits, 0x3E7A01F4u);
    std::memcpy(&bits, &defaults.leftTriggerThreshold, 4);
    EXPECT_EQ(bits, 0x3F735FE7u);
}

TEST(PadCodec, Profiles) {
    // Absent settings are the defaults; empty bindings give an empty map.
    ControllerProfile p = profile_from_json(j(R"({"bindings":{}})"), ProfileTarget::keyboard(0));
    EXPECT_EQ(p.settings, ProfileSettings{});
    EXPECT_TRUE(p.bindings.empty());
    // Lists of none, one and two bindings come back in their written forms.
    const Json text = j(R"({"bindings":{"vantor.pad.a":null,"vantor.pad.b":{"key":"b","type":"key"},
        "vantor.pad.x":[{"key":"x","type":"key"},{"button":"left","type":"mouse_button"}],
        "some.unknown":{"key":"q","type":"key"}}})");
    p = profile_from_json(text, ProfileTarget::keyboard(1));
    EXPECT_EQ(p.bindings.at("vantor.pad.a").size(), 0u);
    EXPECT_EQ(p.bindings.at("vantor.pad.x").size(), 2u);
    // An action name that nobody knows is kept, not refused, so its bindings survive a load and a
    // save.
    EXPECT_EQ(p.bindings.count("some.unknown"), 1u);
    const Json out = profile_to_json(p);
    EXPECT_EQ(out["bindings"], text["bindings"]);
    // All ten settings are written, even those at their defaults, whereas a binding leaves its
    // default values out.
    EXPECT_EQ(out["settings"].size(), 10u);
    EXPECT_EQ(out["settings"]["wpadExtension"], "freestyle");
    // Inputs must belong to the profile's target; range checks apply too.
    const char* refused[] = {
        R"({"bindings":{"a":{"type":"gamepad_button","button":"south"}}})",
        R"({"bindings":{"a":{"type":"key","key":"a","deadZone":1.0}}})",
        R"({"bindings":{"a":{"type":"key","key":"a","threshold":1.5}}})",
        R"({"bindings":{"a":{"type":"key","key":"a","held":[{"type":"gamepad_button","button":"south"}]}}})",
    };
    // One message covers two kinds of refusal: an input of the wrong device type and a number out
    // of range. Held inputs are checked like the main one. Dead zone 1.0 is just outside its
    // range, while the threshold of 1.0 further down is accepted.
    for (const char* r : refused) {
        EXPECT_EQ(error_of([&] { profile_from_json(j(r), ProfileTarget::keyboard(0)); }),
                  "input does not belong to profile")
            << r;
    }
    EXPECT_EQ(error_of([] {
                  profile_from_json(j(R"({"bindings":{"a":{"type":"key","key":"a"}}})"), ProfileTarget::controller(1));
              }),
              "input does not belong to profile");
    EXPECT_TRUE(error_of([] {
                    profile_from_json(j(R"({"bindings":{"a":{"type":"key","key":"a","threshold":1.0}}})"),
                                      ProfileTarget::keyboard(0));
                }).empty());
    // Trigger emulation defaults off for the console's adapter and the console-style product.
    auto emulates = [](const char* identity) {
        return profile_from_json(Json{{"identity", j(identity)}}, ProfileTarget::controller(1))
            .settings.emulateTriggers;
    };
    EXPECT_FALSE(emulates(R"({"vid":"057E","pid":"0337"})"));
    // Product 0337 turns emulation off even under another vendor, while vendor 057E with product
    // 2009 leaves it on. An explicit setting wins over this default, as the last check shows.
    EXPECT_FALSE(emulates(R"({"vid":"1234","pid":"0337"})"));
    EXPECT_TRUE(emulates(R"({"vid":"057E","pid":"2009"})"));
    EXPECT_TRUE(profile_from_json(j(R"({"identity":{"vid":"057E","pid":"0337"},"settings":{"emulateTriggers":true}})"),
                                  ProfileTarget::controller(1))
                    .settings.emulateTriggers);
}

// One binding is changed step by step, so each step must leave everything else valid for the next
// check to mean anything. 512, 32 and 26 probe the upper limits of keys, mouse buttons and pad
// buttons.
TEST(PadCodec, BindingChecks) {
    Binding b;
    b.input.control = KeyInput{512};
    EXPECT_FALSE(pad_binding_valid(ProfileTarget::keyboard(0), b));
    b.input.control = MouseButtonInput{32};
    EXPECT_TRUE(pad_binding_valid(ProfileTarget::keyboard(0), b));
    b.input.control = GamepadButtonInput{26};
    EXPECT_FALSE(pad_binding_valid(ProfileTarget::controller(1), b));
    b.input.control = GamepadAxisInput{5, AxisDirection::negative};
    EXPECT_TRUE(pad_binding_valid(ProfileTarget::controller(1), b));
    b.scale = INFINITY;
    EXPECT_FALSE(pad_binding_valid(ProfileTarget::controller(1), b));
    // Puts back a finite scale, without which the checks below would fail for the wrong reason.
    // Scale has no range, only the need to be finite, so -3 passes.
    b.scale = -3.0f;
    b.dead_zone = 0.999f;
    EXPECT_TRUE(pad_binding_valid(ProfileTarget::controller(1), b));
    // The main input is still valid here, so the refusal comes from the threshold of the held
    // element alone.
    b.held.push_back({b.input, NAN});
    EXPECT_FALSE(pad_binding_valid(ProfileTarget::controller(1), b));
}

} // namespace
} // namespace vantor::pad
