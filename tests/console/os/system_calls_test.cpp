/*
 * Pins down the console system calls and their compatibility wrappers, from the interrupt flag and
 * reports to queues and detached threads. Most report tests share one path: initialise the log
 * without console output, attach a Capture listener, report, detach it and compare the stored
 * lines. Several calls work on process-wide state, such as the interrupt flag, log levels and mode
 * settings, so a change left behind here can reach a later test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/os/compat.h"
#include "console/os/os_test_util.h"
#include "console/os/port_globals.h"
#include "console/os/system_calls.h"
#include "console/os/thread.h"
#include "framework/log/log.h"
#include "support/log_capture.h"

namespace {

using os_test::eventually;

TEST(OsInterrupts, NestedDisableRestoreTable) {
    os_enable_interrupts();
    // The calls return the flag as it was before them. Two disables give 1 and then 0; restoring 0
    // and then 1 returns 0 both times and leaves the flag at 1.
    EXPECT_EQ(os_disable_interrupts(), 1);
    EXPECT_EQ(os_disable_interrupts(), 0);
    EXPECT_EQ(os_restore_interrupts(0), 0);
    EXPECT_EQ(os_restore_interrupts(1), 0);
    EXPECT_EQ(os_enable_interrupts(), 1); // the flag ended at 1
    EXPECT_EQ(os_disable_interrupts(), 1);
    EXPECT_EQ(os_restore_interrupts(5), 0);
    EXPECT_EQ(os_disable_interrupts(), 1); // 5 counts as enabled
    os_enable_interrupts();
}

void handler_a(uint16_t, void*, uint32_t, uint32_t) {}
void handler_b(uint16_t, void*, uint32_t, uint32_t) {}

TEST(OsErrorHandlers, TableBounds) {
    // Slot 15 is the last one. Slot 16 is refused with null, the same answer as for an empty slot,
    // and the closing null empties slot 15 again.
    EXPECT_EQ(os_set_error_handler(15, handler_a), nullptr);
    EXPECT_EQ(os_set_error_handler(15, handler_b), handler_a);
    EXPECT_EQ(os_set_error_handler(16, handler_a), nullptr);
    EXPECT_EQ(os_set_error_handler(15, nullptr), handler_b);
}

// Stores records as level|category|text with the level as a number, 1 for debug and 2 for info. It
// keeps its own copies and locks around the push, so records may come from several threads.
class Capture : public nimbrel::log::Listener {
public:
    void write(const nimbrel::log::Message& m) override {
        std::lock_guard lock(mutex);
        lines.push_back(std::to_string(static_cast<int>(m.level)) + "|" + std::string(m.category) + "|" +
                        std::string(m.text));
    }
    void flush() override {}
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST(OsReports, ReachTheFrameworkLogAsGameInfo) {
    nimbrel::log::Config config;
    config.console = false;
    nimbrel::log::init(config);
    auto capture = std::make_shared<Capture>();
    nimbrel::log::add_listener(capture);
    OSReport("[PC] value %d of %s\n", 7, "x");
    os_compat_report("%05.1f", 2.5);
    // Raising game to warning drops the next info report, which is why only two lines are
    // expected. The level must be cleared afterwards or later tests would lose their reports.
    nimbrel::log::set_category_level("game", nimbrel::log::Level::warning);
    OSReport("below the level for game");
    nimbrel::log::clear_category_levels();
    nimbrel::log::remove_listener(capture);
    ASSERT_EQ(capture->lines.size(), 2u);
    EXPECT_EQ(capture->lines[0], "2|game|[PC] value 7 of x");
    EXPECT_EQ(capture->lines[1], "2|game|002.5");
}

// The port's progress lines: game records at debug level, dropped at the default level.
TEST(OsReports, TraceReportsAreGameDebugRecords) {
    nimbrel::log::Config config;
    config.console = false;
    nimbrel::log::init(config);
    auto capture = std::make_shared<Capture>();
    nimbrel::log::add_listener(capture);
    os_trace_report("[PC] step %d\n", 1);
    {
        // The debug level lasts until the closing brace, so only step 2 gets through.
        const orv::test::ScopedLogLevel debug(nimbrel::log::Level::debug);
        os_trace_report("[PC] step %d\n", 2);
    }
    nimbrel::log::remove_listener(capture);
    EXPECT_EQ(capture->lines, std::vector<std::string>{"1|game|[PC] step 2"});
}

// The game ends its report lines with a line feed; the log ends each record itself, so a record
// holds the text without that one line feed (a log line, not a line and an empty one).
TEST(OsReports, TheClosingLineFeedIsNotPartOfTheRecord) {
    nimbrel::log::Config config;
    config.console = false;
    nimbrel::log::init(config);
    auto capture = std::make_shared<Capture>();
    nimbrel::log::add_listener(capture);
    OSReport("plain\n");
    OSReport("windows line end\r\n");
    // The line feed comes from the argument, so trimming has to work on the formatted text and not
    // on the format string.
    OSReport("%s", "from an argument\n");
    OSReport("two lines\nin one report\n");
    OSReport("an empty line after\n\n");
    OSReport("no line feed");
    os_compat_report("compat %d\n", 3);
    nimbrel::log::remove_listener(capture);
    const std::vector<std::string> want = {
        "2|game|plain",
        "2|game|windows line end",
        "2|game|from an argument",
        "2|game|two lines\nin one report",
        "2|game|an empty line after\n",
        "2|game|no line feed",
        "2|game|compat 3",
    };
    EXPECT_EQ(capture->lines, want);
}

TEST(OsReportsDeathTest, PanicLogsThenEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's standard error. Its middle part bridges whatever
    // stands between the location and the formatted message, line breaks included.
    EXPECT_DEATH(OSPanic("x", 3, "broken %s", "state"), "Hollowmere panic at x:3(.|\n)*broken state");
}

TEST(OsSystemCalls, ResetBootAndModes) {
    game_reset_state = 0;
    os_request_reset(3);
    EXPECT_EQ(game_reset_state, 1);
    hmts_run_flag = 1;
    os_restart_system(0, 0, 1);
    EXPECT_EQ(hmts_run_flag, 0);
    hmts_run_flag = 1;
    EXPECT_EQ(os_get_reset_code(), 0u);
    EXPECT_EQ(os_get_reset_switch_state(), 0u);
    EXPECT_EQ(os_get_console_type(), 0x10000004u);
    EXPECT_EQ(os_get_font_encode(), 0);
    // Both start as non-null pointers so that the nulls written by the call show.
    void* start = &start;
    void* end = &end;
    os_get_save_region(&start, &end);
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(end, nullptr);
    os_set_sound_mode(2);
    os_set_progressive_mode(1);
    EXPECT_EQ(os_get_sound_mode(), 2u);
    EXPECT_EQ(os_get_progressive_mode(), 1u);
    EXPECT_EQ(os_link_module(nullptr, nullptr), 1);
    EXPECT_EQ(os_unlink_module(nullptr), 1);
    uint8_t status = 0;
    EXPECT_EQ(xlk_probe(0, nullptr), -1);
    EXPECT_EQ(xlk_get_status(1, &status), -1);
    EXPECT_EQ(xlk_boot(0, 0, 0, nullptr, 0, &status), -1);
    EXPECT_EQ(xlk_read(0, nullptr, &status), -1);
    EXPECT_EQ(xlk_reset(0, &status), -1);
    EXPECT_EQ(xlk_write(0, nullptr, &status), -1);
    // The non-zero starting values add up to 7, so a sum of 0 shows the outputs were written. The
    // null pointer must be skipped.
    uint32_t a = 1, b = 2, d = 4;
    gx_read_xf_ras_metrics(&a, &b, nullptr, &d);
    EXPECT_EQ(a + b + d, 0u);
    EXPECT_EQ(ar_audio_base(), 0u);
    EXPECT_EQ(float_passthrough(1.25f), 1.25f);
}

TEST(OsCompat, MemoryHelpersAndAbs) {
    char buf[8] = "abcdefg";
    // The source comes first, unlike memmove. A plain forward byte loop would reread its own
    // output and give abababg.
    compat_bcopy(buf, buf + 2, 4); // overlapping move
    EXPECT_STREQ(buf, "ababcdg");
    // Clears exactly one byte; widening the range to a whole cache line would wipe the rest of the
    // text.
    os_dcache_zero_range(buf + 6, 1);
    EXPECT_STREQ(buf, "ababcd");
    compat_bzero(buf, 2);
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(compat_bcmp("ab", "ac", 2) < 0, true);
    EXPECT_EQ(compat_bcmp("ab", "ac", 0), 0);
    // INT_MIN maps to itself because 2147483648 does not fit in int32_t.
    const struct {
        int32_t in, out;
    } abs_cases[] = {{0, 0}, {5, 5}, {-5, 5}, {INT_MAX, INT_MAX}, {-INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    for (const auto& c : abs_cases) EXPECT_EQ(compat_abs(c.in), c.out) << c.in;
}

TEST(OsCompat, QueueResultsAndPriority) {
    OSMessageQueueObject q{};
    OSMessage slot[1];
    os_compat_create_message_queue(&q, slot, 1);
    OSMessage m = nullptr;
    // These wrappers answer 0 for success and -1 for a full or empty queue, unlike the 1 and 0 of
    // os_send_message and os_receive_message.
    EXPECT_EQ(os_compat_receive_message(&q, &m, 0), -1);
    EXPECT_EQ(os_compat_send_message(&q, &q, 0), 0);
    EXPECT_EQ(os_compat_send_message(&q, &q, 0), -1);
    EXPECT_EQ(os_compat_receive_message(&q, &m, 0), 0);
    EXPECT_EQ(m, &q);

    OSThreadObject* self = os_get_current_thread();
    const int32_t saved = self->priority;
    // Null selects the calling thread, so the test thread's own priority changes and has to be put
    // back below.
    os_compat_set_thread_priority(nullptr, 3);
    EXPECT_EQ(self->priority, 3);
    EXPECT_EQ(os_compat_get_current_thread(), self);
    self->priority = saved;
    OSThreadObject other{};
    os_compat_set_thread_priority(&other, 9);
    EXPECT_EQ(other.priority, 9);

    malloc_arena_init(nullptr, 0x200000);
    uint64_t maximum = 1, free = 1, allocated = 1;
    malloc_arena_get_free(&maximum, &free, &allocated);
    // Nothing is allocated, so the largest block and the free total both equal the size given at
    // init. After cleanup the maximum reads 0.
    EXPECT_EQ(maximum, 0x200000u);
    EXPECT_EQ(free, 0x200000u);
    EXPECT_EQ(allocated, 0u);
    malloc_arena_get_free(nullptr, nullptr, nullptr);
    malloc_arena_cleanup();
    malloc_arena_get_free(&maximum, nullptr, nullptr);
    EXPECT_EQ(maximum, 0u);
}

std::atomic<int> g_compat_runs{0};

TEST(OsCompat, ThreadsRunDetachedAndRefusalsAreReported) {
    OSThreadObject t{};
    EXPECT_EQ(
        os_compat_create_thread(
            &t, 0, [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &g_compat_runs, nullptr, 0, 40),
        -1); // priority above 31
    EXPECT_EQ(os_compat_create_thread(&t, 0, nullptr, nullptr, nullptr, 0, 4), -1);
    ASSERT_EQ(
        os_compat_create_thread(
            &t, 0, [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &g_compat_runs, nullptr, 0, 4),
        0);
    EXPECT_EQ(t.attributes, OS_THREAD_ATTR_DETACH);
    EXPECT_EQ(g_compat_runs.load(), 0);
    EXPECT_EQ(os_compat_start_thread(&t), 1);
    // The thread is detached and cannot be joined, so the test polls its state. The atomic_ref is
    // needed because another thread writes that field.
    ASSERT_TRUE(eventually([&] { return std::atomic_ref<uint16_t>(t.state).load() == OS_THREAD_STATE_FINISHED; }));
    EXPECT_EQ(g_compat_runs.load(), 1);
    EXPECT_EQ(std::atomic_ref<void*>(t.exit_value).load(), nullptr);
}

} // namespace
