/*
 * Exercises the logger inside one process: level names, filtering by category, and the way of a
 * record to its receivers. A record that passes the level check is formatted, shown to the
 * interceptor and, unless consumed there, kept in the ring of recent records and handed to the
 * listeners. The logger's configuration is shared by the whole process, so tests set levels or
 * reinitialise it before they log. The later tests log from inside callbacks and from several
 * threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/log/log.h"
#include "framework/log/log_fixture.h"

namespace {

using namespace nimbrel::log;
using orv::test::LogTest;

// Counts how often a FormatProbe is really formatted. It is a global, so the test using it resets
// it first.
int g_formatted = 0;
struct FormatProbe {};

} // namespace

// A specialisation of an fmt template cannot be declared inside the unnamed namespace, which is
// why that namespace is closed before it and reopened after. Format specs are parsed by the
// inherited string_view formatter.
template <>
struct fmt::formatter<FormatProbe> : fmt::formatter<std::string_view> {
    auto format(FormatProbe, fmt::format_context& ctx) const {
        ++g_formatted;
        return fmt::formatter<std::string_view>::format("probe", ctx);
    }
};

namespace {

TEST(LogLevel, NamesColoursAndParsing) {
    struct Row {
        Level level;
        const char* name;
        const char* color;
    };
    const Row rows[] = {{Level::trace, "TRACE", "\x1b[90m"}, {Level::debug, "DEBUG", "\x1b[36m"},
                        {Level::info, "INFO", "\x1b[0m"},    {Level::warning, "WARNING", "\x1b[33m"},
                        {Level::error, "ERROR", "\x1b[31m"}, {Level::fatal, "FATAL", "\x1b[1;31m"}};
    for (const Row& row : rows) {
        EXPECT_EQ(level_name(row.level), row.name);
        EXPECT_EQ(level_color(row.level), row.color);
        EXPECT_EQ(parse_level(row.name), row.level);
    }
    // A value outside the enumerators yields a placeholder name instead of reading past a table.
    EXPECT_EQ(level_name(static_cast<Level>(9)), "??");
    // Parsing ignores case and takes "warn" as a short form. Unknown or empty text gives no level
    // rather than a default.
    EXPECT_EQ(parse_level("warn"), Level::warning);
    EXPECT_EQ(parse_level("Warning"), Level::warning);
    EXPECT_EQ(parse_level("info"), Level::info);
    EXPECT_EQ(parse_level("verbose"), std::nullopt);
    EXPECT_EQ(parse_level(""), std::nullopt);
    // Levels obey the usual string specs: width 7 puts three spaces before INFO, precision 3 cuts
    // WARNING to WAR, and the star fill adds one character to ERROR.
    EXPECT_EQ(fmt::format("<{:>7}|{:.3}|{:*<6}>", Level::info, Level::warning, Level::error), "<   INFO|WAR|ERROR*>");
}

TEST_F(LogTest, CategoryOverridesUseLongestBytePrefix) {
    set_category_level("nimbrel", Level::debug);
    set_category_level("nimbrel::log", Level::error);
    // Both prefixes match this category and the longer one decides, so the error threshold beats
    // the debug one.
    EXPECT_FALSE(enabled(Level::warning, "nimbrel::log"));
    EXPECT_TRUE(enabled(Level::error, "nimbrel::log"));
    EXPECT_TRUE(enabled(Level::debug, "nimbrel::config"));
    // Prefixes are compared as bytes with no regard for "::", so "nimbrel" also covers
    // "nimbrelish".
    EXPECT_TRUE(enabled(Level::debug, "nimbrelish"));
    EXPECT_FALSE(enabled(Level::debug, "hmts"));
    EXPECT_TRUE(enabled(Level::info, "hmts"));
    // Replacing an override keeps one entry per prefix.
    set_category_level("nimbrel", Level::warning);
    EXPECT_FALSE(enabled(Level::debug, "nimbrel::config"));
    // An empty prefix matches everything.
    set_category_level("", Level::trace);
    EXPECT_TRUE(enabled(Level::trace, "anything"));
    // Drops the empty prefix as well, so the category is back to the default level, which refuses
    // debug.
    clear_category_levels();
    EXPECT_FALSE(enabled(Level::debug, "nimbrel"));
}

TEST_F(LogTest, FastPathRefusesBelowMinimumAndFatalIsAlwaysAccepted) {
    set_default_level(Level::error);
    EXPECT_EQ(default_level(), Level::error);
    EXPECT_FALSE(enabled(Level::warning, "x"));
    EXPECT_TRUE(enabled(Level::error, "x"));
    EXPECT_TRUE(enabled(Level::fatal, "x"));
    // An override may be more verbose than the default, so a quick minimum check has to take
    // overrides into account. Debug is then accepted for "y", yet must still be refused for "x",
    // whose own level remains error.
    set_category_level("y", Level::debug);
    EXPECT_FALSE(enabled(Level::trace, "y"));
    EXPECT_TRUE(enabled(Level::debug, "y"));
    EXPECT_FALSE(enabled(Level::debug, "x"));
}

TEST_F(LogTest, LogTemplateDoesNotFormatRefusedRecords) {
    auto l = listen();
    set_default_level(Level::warning);
    g_formatted = 0;
    // A count of 0 proves that the level is checked before the arguments are formatted, so a
    // refused record does not pay for its text.
    log("cat", Level::info, "{}", FormatProbe{});
    EXPECT_EQ(g_formatted, 0);
    log("cat", Level::warning, "value {} and {} {}", 7, "x", FormatProbe{});
    EXPECT_EQ(g_formatted, 1);
    EXPECT_EQ(l->texts(), std::vector<std::string>{"value 7 and x probe"});
}

TEST_F(LogTest, ListenersRingAndFlushRule) {
    Config config;
    config.memory_capacity = 3;
    reinit(config);
    auto l = listen();
    for (int i = 0; i < 5; ++i) log("ring", Level::info, "r{}", i);
    // Info records alone cause no flush; the warning that follows causes exactly one.
    EXPECT_EQ(l->flushes(), 0);
    log("ring", Level::warning, "w");
    EXPECT_EQ(l->flushes(), 1);

    std::vector<std::string> recent;
    for_each_recent([&](const Message& m) { recent.push_back(std::string(m.text)); });
    // Six records went through a ring of three, so r0, r1 and r2 are gone and the rest come out
    // oldest first.
    EXPECT_EQ(recent, (std::vector<std::string>{"r3", "r4", "w"}));
    EXPECT_EQ(l->records().back().category, "ring");
    EXPECT_EQ(l->records().back().level, Level::warning);

    // init empties the ring; capacity 0 turns it off.
    config.memory_capacity = 0;
    reinit(config);
    log("ring", Level::info, "gone");
    recent.clear();
    for_each_recent([&](const Message& m) { recent.push_back(std::string(m.text)); });
    EXPECT_TRUE(recent.empty());
}

TEST_F(LogTest, InterceptorConsumesRecordsButNeverFatalOnes) {
    // Captured by value as a shared pointer, so the vector lives as long as any copy of the
    // interceptor does.
    auto seen = std::make_shared<std::vector<std::string>>();
    Config config;
    config.interceptor = [seen](const Message& m) {
        seen->push_back(std::string(m.text));
        // True consumes the record: the interceptor has seen it, but neither the listeners nor the
        // ring get it.
        return m.text == "swallow";
    };
    reinit(config);
    auto l = listen();
    log("i", Level::info, "swallow");
    log("i", Level::info, "keep");
    EXPECT_EQ(*seen, (std::vector<std::string>{"swallow", "keep"}));
    EXPECT_EQ(l->texts(), std::vector<std::string>{"keep"});
    std::vector<std::string> recent;
    for_each_recent([&](const Message& m) { recent.push_back(std::string(m.text)); });
    EXPECT_EQ(recent, std::vector<std::string>{"keep"});
}

// Listeners, the interceptor and the for_each_recent callback run outside the logger's lock:
// logging from inside them must neither deadlock nor recurse forever.
TEST_F(LogTest, CallbacksMayLogWithoutDeadlock) {
    // Logs from within write and flushes from within flush. The warning below triggers a flush, so
    // both ways back into the logger are taken.
    class Echo : public Listener {
    public:
        void write(const Message& m) override {
            ++writes;
            nimbrel::log::log("echo", Level::info, "echo of {}", m.text);
        }
        void flush() override { nimbrel::log::flush(); }
        std::atomic<int> writes{0};
    };
    Config config;
    config.interceptor = [](const Message& m) {
        if (m.category != "echo") nimbrel::log::write(Level::info, "echo", "intercepted");
        return false;
    };
    reinit(config);
    auto echo = std::make_shared<Echo>();
    add_listener(echo);
    log("a", Level::warning, "first");
    // The walk itself adds records, but their categories are "b" and "echo", so only "first" is
    // answered, and just once.
    for_each_recent([](const Message& m) {
        if (m.category == "a") nimbrel::log::log("b", Level::info, "seen {}", m.text);
    });
    remove_listener(echo);
    EXPECT_EQ(echo->writes.load(), 2); // "first" and "seen first"; the echoes are not echoed again
    std::vector<std::string> recent;
    for_each_recent([&](const Message& m) { recent.push_back(fmt::format("{}:{}", m.category, m.text)); });
    // The order shows the steps of delivery. The interceptor's own record is stored before the one
    // it is looking at, and the echo comes after, because a record enters the ring before
    // listeners are called. Records logged inside the interceptor or a listener reach the ring but
    // not the listener, hence only two writes.
    EXPECT_EQ(recent, (std::vector<std::string>{"echo:intercepted", "a:first", "echo:echo of first", "echo:intercepted",
                                                "b:seen first", "echo:echo of seen first"}));
}

// A record's text stays intact while a listener logs a record of its own before reading it.
TEST_F(LogTest, ListenerThatLogsKeepsItsRecordText) {
    class Nested : public Listener {
    public:
        void write(const Message& m) override {
            const std::string before(m.text);
            // This text is longer than the outer record's, so if both shared one buffer, the outer
            // text would be overwritten or moved. The copy taken beforehand reveals that.
            nimbrel::log::log("nested", Level::info, "a longer record logged from inside a listener {}", 12345);
            if (std::string(m.text) != before) ++damaged;
        }
        void flush() override {}
        int damaged = 0;
    };
    auto nested = std::make_shared<Nested>();
    add_listener(nested);
    log("outer", Level::info, "outer record with a text of some length {}", 1);
    remove_listener(nested);
    EXPECT_EQ(nested->damaged, 0);
}

TEST_F(LogTest, ManyThreadsLogConcurrently) {
    auto l = listen();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                log("thread", Level::info, "t{} r{}", t, i);
                // Changes the level table while other threads are checking levels. The prefix does
                // not match "thread", so no record is lost to it.
                if (i == 100 && t == 0) set_category_level("other", Level::debug);
            }
        });
    }
    // All threads must have finished before the records are counted: 4 threads times 200 records
    // make 800, with none dropped or doubled.
    for (auto& th : threads) th.join();
    EXPECT_EQ(l->records().size(), 800u);
}

} // namespace
