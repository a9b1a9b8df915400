/*
 * Exercises variables registered with a bare store that is neither loaded nor saved, so no file is
 * involved. One group of tests covers change callbacks and their connections, another the stored
 * value, limits and overrides, and the last the conversions from JSON and text through the table
 * that `ops()` returns. Where a test depends on a clean dirty flag after earlier changes, it
 * creates a second store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/config/test_vars.h"
#include "framework/log/log_fixture.h"

namespace {

using namespace nimbrel::config;
using nlohmann::json;
using orv::test::Mode;
using orv::test::Point;
using orv::test::Small;

// Runs `fn`, which must throw InvalidValueError with exactly `message`.
template <typename F>
void expect_invalid(F&& fn, const std::string& message, const std::string& input) {
    try {
        fn();
        // Reached only when `fn` returns normally. An exception of another type isn't caught here
        // and fails the test by itself.
        ADD_FAILURE() << "no error for " << input;
    } catch (const InvalidValueError& e) {
        EXPECT_EQ(e.what(), message) << input;
    }
}

class VarTest : public orv::test::LogTest {
protected:
    Store store;
};

TEST_F(VarTest, SignalOrderDisconnectAndConnectDuringPass) {
    Var<std::int32_t> v(store, "a.b", 0);
    std::vector<std::string> calls;
    Connection c1, c2, c3, late;
    // The first callback disconnects the second and adds a new one in the middle of a pass. The
    // disconnect works at once, so "2" never appears; the new callback waits for the next pass, so
    // "late" first shows up after `set(6)`.
    c1 = v.on_change([&](std::int32_t value) {
        calls.push_back("1:" + std::to_string(value));
        c2.disconnect();
        if (!late.connected()) late = v.on_change([&] { calls.push_back("late"); });
    });
    // Callbacks may take no argument, a copy of the value or a reference to it; the three forms
    // are mixed here.
    c2 = v.on_change([&] { calls.push_back("2"); });
    c3 = v.on_change([&](const std::int32_t& value) { calls.push_back("3:" + std::to_string(value)); });
    EXPECT_EQ(c1.id(), 1u);
    EXPECT_EQ(c2.id(), 2u);
    EXPECT_EQ(c3.id(), 3u);
    v.set(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:5", "3:5"}));
    EXPECT_FALSE(c2.connected());
    calls.clear();
    v.set(6);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:6", "3:6", "late"}));
}

TEST_F(VarTest, NestedChangeIsAppliedButNotNotified) {
    nimbrel::log::set_category_level("nimbrel::config", nimbrel::log::Level::debug);
    auto records = listen();
    Var<std::int32_t> v(store, "nested", 0);
    std::vector<int> seen_by_second;
    int previous_seen = -1;
    // `connect` hands over untyped pointers to the current and the previous value, so the casts
    // must name the variable's own type.
    auto c1 = v.connect([&](const void* value, const void* previous) {
        previous_seen = *static_cast<const std::int32_t*>(previous);
        // This runs while the pass for 1 is still going on. The value becomes 2 at once, but no
        // second pass starts, so `previous_seen` stays 0 and isn't overwritten with 1.
        if (*static_cast<const std::int32_t*>(value) == 1) v.set(2);
    });
    auto c2 = v.on_change([&](std::int32_t value) { seen_by_second.push_back(value); });
    v.set(1);
    EXPECT_EQ(v.get(), 2);
    EXPECT_EQ(previous_seen, 0);
    EXPECT_EQ(seen_by_second, std::vector<int>{2}); // reads the newest value through the pointer
    auto texts = records->texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skipped nested change notification for 'nested'"), 1);
}

TEST_F(VarTest, ThrowingCallbackRestoresNotifyingFlag) {
    Var<std::int32_t> v(store, "throws", 0);
    int calls = 0;
    auto c = v.on_change([&](std::int32_t value) {
        ++calls;
        if (value == 1) throw std::runtime_error("no");
    });
    EXPECT_THROW(v.set(1), std::runtime_error);
    // The value is stored before the callbacks run, so the 1 stays even though the exception
    // leaves `set`.
    EXPECT_EQ(v.get(), 1);
    // If the mark for a running pass were still set, this change would count as nested and go
    // unreported; the second call shows that it was cleared.
    v.set(2);
    EXPECT_EQ(calls, 2);
}

TEST_F(VarTest, ConnectionLifetime) {
    Connection outlives;
    {
        Var<bool> v(store, "life", false);
        // Held outside the block, so the variable is destroyed first and has to end this
        // connection itself.
        outlives = v.on_change([] {});
        EXPECT_TRUE(outlives.connected());
        Connection a = v.on_change([] {});
        Connection b = v.on_change([] {});
        std::uint64_t b_id = b.id();
        a = std::move(b); // disconnects a's own slot first
        EXPECT_EQ(a.id(), b_id);
        EXPECT_FALSE(b.connected());
        EXPECT_TRUE(a.connected());
        // Moving hands over the slot, so the old object no longer counts as connected and its
        // destruction can't cut off the new one.
        Connection moved(std::move(a));
        EXPECT_TRUE(moved.connected());
        EXPECT_FALSE(a.connected());
    }
    EXPECT_FALSE(outlives.connected());
    outlives.disconnect(); // the variable is gone: nothing happens
}

TEST_F(VarTest, SetMarksDirtyOnlyWhenStoredValueChanges) {
    Var<std::int32_t> v(store, "d", 3);
    int notifications = 0;
    auto c = v.on_change([&] { ++notifications; });
    v.set(3); // never set: now stored, dirty, but the effective value did not change
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(v.is_set());
    // The first store is dirty by now; this one starts clean.
    Store other;
    Var<std::int32_t> w(other, "d", 3);
    // A quiet set stores the 4 without marking the store. The plain `set(4)` after it then finds
    // the same stored value and has nothing to mark either.
    w.set(4, /*quiet=*/true);
    EXPECT_FALSE(other.dirty());
    w.set(4);
    EXPECT_FALSE(other.dirty()); // same stored value
    // Removing the stored value changes what a save would write, so this does mark the store.
    w.reset();
    EXPECT_TRUE(other.dirty());
    EXPECT_FALSE(w.is_set());
    EXPECT_EQ(w.get(), 3);
}

TEST_F(VarTest, LimitsAndNormalisation) {
    VarOptions<std::int32_t> opts;
    opts.min = 10;
    opts.max = 20;
    // Subtracting the remainder rounds down to an even number, so 15 becomes 14.
    opts.normalize = [](std::int32_t v) { return v - v % 2; };
    Var<std::int32_t> v(store, "limited", 99, opts);
    // The default passes through the limits as well: 99 is cut to 20.
    EXPECT_EQ(v.get(), 20);
    v.set(3);
    EXPECT_EQ(v.get(), 10);
    v.set(15);
    EXPECT_EQ(v.get(), 14);
}

TEST_F(VarTest, OverridesFollowPriorityAndClearOnSet) {
    Var<std::int32_t> v(store, "o", 1);
    OverrideSource a("a", 5, false);
    OverrideSource b("b", 5, false);
    OverrideSource low("low", -3, false);
    // The -3 passed in is raised to 1. That is still below the 5 of the other two, so the 30 stays
    // hidden although it was added last.
    EXPECT_EQ(low.priority, 1);
    v.override_from(a, 10);
    v.override_from(b, 20);
    v.override_from(low, 30);
    EXPECT_EQ(v.get(), 20); // equal priority: the newest wins
    EXPECT_TRUE(v.locked());
    EXPECT_EQ(v.override_source(), &b);
    int notifications = 0;
    auto c = v.on_change([&] { ++notifications; });
    // Releasing `b` uncovers the 10 from `a`, not the stored value. The effective value goes from
    // 20 to 10, which makes one notification.
    b.release(v);
    EXPECT_EQ(v.get(), 10);
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(b.contains(&v));
    v.set(7); // sources that do not clear on set keep their overrides
    EXPECT_EQ(v.get(), 10);
    v.reset();
    EXPECT_FALSE(v.is_set());

    // reset of a never-set variable does nothing, even while overridden
    Store fresh;
    Var<std::int32_t> w(fresh, "w", 1);
    w.override_from(a, 2);
    w.reset();
    EXPECT_FALSE(fresh.dirty());
    EXPECT_EQ(w.get(), 2);

    // A clearing source's override goes at the next user change; it never locks.
    Var<std::int32_t> x(store, "x", 0);
    x.override_from(store.cli_source(), 9);
    EXPECT_FALSE(x.locked());
    EXPECT_EQ(x.get(), 9);
    x.set(4);
    EXPECT_EQ(x.get(), 4);
    EXPECT_FALSE(store.cli_source().contains(&x));
}

TEST_F(VarTest, SourceDestroyedFirstUnlinksAndVariableDestroyedFirstLeavesSource) {
    Var<std::int32_t> v(store, "s", 1);
    {
        OverrideSource temp("temp", 3, false);
        // Variable and source know each other, so either may be destroyed first. At the end of
        // this block the source withdraws its 5, and the variable falls back to its default of 1.
        v.override_from(temp, 5);
        EXPECT_EQ(v.get(), 5);
    }
    EXPECT_EQ(v.get(), 1);
    OverrideSource kept("kept", 3, false);
    {
        Var<std::int32_t> w(store, "w", 1);
        w.override_from(kept, 2);
        EXPECT_TRUE(kept.contains(&w));
    }
    // The variable took itself off the source's list; an entry left there would point to a
    // destroyed object.
    EXPECT_TRUE(kept.vars.empty());
}

TEST_F(VarTest, IntegerConversions) {
    Var<std::int32_t> v(store, "i", 0);
    const VarOps& ops = v.ops();
    // An empty `result` marks a value that must be refused, with `error` as the exact message.
    struct Case {
        json value;
        std::optional<std::int32_t> result;
        const char* error;
    };
    // A double is taken as an integer if it has no fraction and doesn't exceed 2^53, up to which
    // doubles hold every integer exactly. 9007199254740992.0 is 2^53, so it converts and then
    // fails the 32-bit range. The next double, 9007199254740994.0, isn't accepted as an integer at
    // all.
    const Case cases[] = {
        {json(5), 5, ""},
        {json(-7), -7, ""},
        {json(4.0), 4, ""},
        {json(9007199254740992.0), std::nullopt, "integer is out of range"},
        {json(9007199254740994.0), std::nullopt, "expected an integer"},
        {json(2.5), std::nullopt, "expected an integer"},
        {json(2147483648LL), std::nullopt, "integer is out of range"},
        {json(18446744073709551615ULL), std::nullopt, "integer is out of range"},
        {json("5"), std::nullopt, "expected an integer"},
        {json(true), std::nullopt, "expected an integer"},
    };
    for (const Case& c : cases) {
        if (c.result) {
            ops.from_json(v, c.value, true);
            EXPECT_EQ(v.get(), *c.result) << c.value.dump();
        } else {
            expect_invalid([&] { ops.from_json(v, c.value, true); }, c.error, c.value.dump());
        }
    }
    // Two messages for numbers that are too large: 2147483648 fits 64 bits but not the variable's
    // 32, while 99999999999999999999 doesn't even fit 64 and so fails to parse.
    const std::pair<const char*, const char*> bad_text[] = {{"abc", "expected an integer"},
                                                            {"2147483648", "integer is out of range"},
                                                            {"-2147483649", "integer is out of range"},
                                                            {"99999999999999999999", "expected an integer"},
                                                            {"", "expected an integer"}};
    for (const auto& [text, error] : bad_text) expect_invalid([&] { ops.from_text(v, nullptr, text); }, error, text);
    ops.from_text(v, nullptr, " 0x10 ");
    EXPECT_EQ(v.get(), 16);
    EXPECT_EQ(ops.to_json(v, true), json(16));
    EXPECT_EQ(v.value_text(), "16");
}

TEST_F(VarTest, BoolStringAndStructuredConversions) {
    Var<bool> b(store, "b", false);
    // In JSON the numbers 0 and 1 pass as booleans, but 2 and the string "true" don't; words such
    // as "On" work only in the text form.
    b.ops().from_json(b, json(1), true);
    EXPECT_TRUE(b.get());
    b.ops().from_json(b, json(0), true);
    EXPECT_FALSE(b.get());
    EXPECT_THROW(b.ops().from_json(b, json(2), true), InvalidValueError);
    EXPECT_THROW(b.ops().from_json(b, json("true"), true), InvalidValueError);
    b.ops().from_text(b, nullptr, " On ");
    EXPECT_EQ(b.value_text(), "true");
    expect_invalid([&] { b.ops().from_text(b, nullptr, "maybe"); }, "expected true, false, 1, 0, on, off, yes or no",
                   "maybe");

    Var<std::string> s(store, "s", "");
    s.ops().from_text(s, nullptr, " a b ");
    EXPECT_EQ(s.get(), " a b "); // untrimmed
    s.set("a b");
    EXPECT_EQ(s.value_text(), "a b");
    EXPECT_THROW(s.ops().from_json(s, json(1), true), InvalidValueError);
    // The byte 0xFF can't occur in UTF-8, and nlohmann's `dump` throws on such a string by
    // default, so the text must not be made through JSON.
    s.set("raw \xff");
    EXPECT_EQ(s.value_text(), "raw \xff"); // a string is its own text, not json

    Var<Point> p(store, "p", Point{1, 2});
    EXPECT_EQ(p.value_text(), R"({"x":1,"y":2})");
    p.ops().from_text(p, nullptr, R"({"x": 3, "y": 4})");
    EXPECT_EQ(p.get(), (Point{3, 4}));
    EXPECT_THROW(p.ops().from_text(p, nullptr, "{"), InvalidValueError);
    // Valid JSON of the wrong shape lets the library's own exception from `at` through, whereas
    // unparsable text in the line above becomes an InvalidValueError.
    EXPECT_THROW(p.ops().from_json(p, json::array(), true), nlohmann::json::exception);
}

TEST_F(VarTest, EnumConversions) {
    Var<Mode> m(store, "m", Mode::off);
    const VarOps& ops = m.ops();
    // JSON names must match exactly, so "nice" is refused below; text input ignores case, so
    // "NICE" works.
    ops.from_json(m, json("Nice"), true);
    EXPECT_EQ(m.get(), Mode::nice);
    EXPECT_EQ(ops.to_json(m, false), json("Nice"));
    ops.from_json(m, json(1), true);
    EXPECT_EQ(m.get(), Mode::fast);
    ops.from_text(m, nullptr, "NICE");
    EXPECT_EQ(m.get(), Mode::nice);
    ops.from_text(m, nullptr, "1");
    EXPECT_EQ(m.get(), Mode::fast);
    // `set` accepts a value between the named ones, whereas the same 3 from JSON is refused below.
    m.set(static_cast<Mode>(3));
    EXPECT_EQ(ops.to_json(m, false), json(3)); // a value without a name is written as a number
    const std::pair<json, const char*> bad_json[] = {{json("nice"), "unknown enum name 'nice'"},
                                                     {json(3), "enum value is out of range"},
                                                     {json(true), "expected an enum name"},
                                                     {json::array(), "expected an enum name"}};
    for (const auto& [value, error] : bad_json)
        expect_invalid([&] { ops.from_json(m, value, true); }, error, value.dump());
    // "7" is read as a number first and fails because no entry has that value; "slow" is no number
    // and fails as a name.
    const std::pair<const char*, const char*> bad_text[] = {{"7", "enum value is out of range"},
                                                            {"slow", "unknown enum name 'slow'"}};
    for (const auto& [text, error] : bad_text) expect_invalid([&] { ops.from_text(m, nullptr, text); }, error, text);
    Var<Small> small(store, "small", Small::zero);
    small.ops().from_text(small, nullptr, "0x1");
    EXPECT_EQ(small.get(), Small::one);
    EXPECT_THROW(small.ops().from_text(small, nullptr, "-1"), InvalidValueError);
    // 256 doesn't fit the unsigned byte beneath the enum. A plain cast would wrap it to 0 and let
    // it pass as `zero`, so the range must be checked before converting.
    EXPECT_THROW(small.ops().from_json(small, json(256), true), InvalidValueError);
}

} // namespace
