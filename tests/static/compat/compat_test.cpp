/*
 * Exercises the compatibility layer: timers that post to a message queue, formatting through a
 * callback, thread ids and microcode addresses. The timer tests replace the alarm clock with a
 * counter they move by hand, so a timer fires when the test says so and no real time has to pass.
 * The queue then hands the timer's message back to the test thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <string>

#include "console/os/alarm.h"
#include "console/os/compat.h"
#include "console/os/message_queue.h"
#include "console/os/time_base.h"
#include "static/compat/compat.h"

namespace {

// Alarm time under test control: ticks of the 40.5 MHz base are converted to nanoseconds.
std::atomic<int64_t> g_now_ns{0};
int64_t fake_now() { return g_now_ns.load(); }
void advance_ticks(int64_t ticks) {
    // The division rounds down, so one extra nanosecond makes sure the deadline is reached: 5
    // ticks are 123.45 ns, which gives 123 and then 124. 4050 ticks are exactly 100000 ns.
    g_now_ns += ticks * 1'000'000'000 / vantor::os::kTicksPerSecond + 1;
    // Comes after the clock has moved, so that the alarm code looks at the new time.
    vantor::os::alarm::wake();
}

int32_t receive(OSMessageQueueObject* q, OSMessage* m) { return os_compat_receive_message(q, m, OS_MESSAGE_BLOCK); }

class CompatTimers : public ::testing::Test {
protected:
    void SetUp() override {
        vantor::os::alarm::set_time_source(fake_now);
        timer_list_init();
        os_compat_create_message_queue(&queue, slots, 8);
    }
    void TearDown() override { vantor::os::alarm::set_time_source(nullptr); }
    OSMessageQueueObject queue;
    OSMessage slots[8];
};

TEST_F(CompatTimers, PeriodicTimerFiresEveryInterval) {
    CompatTimer timer{};
    timer_set(&timer, 0, 4050, &queue, 671);
    for (int i = 0; i < 3; ++i) {
        advance_ticks(4050);
        OSMessage m = nullptr;
        ASSERT_EQ(receive(&queue, &m), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m), 671u);
    }
    EXPECT_TRUE(timer_is_linked(&timer));
    os_create_alarm(&timer.alarm); // stop it
}

TEST_F(CompatTimers, OneShotTimerFiresOnceAndLeavesTheList) {
    CompatTimer timer{};
    timer_set(&timer, 5, 0, &queue, 672);
    EXPECT_TRUE(timer_is_linked(&timer));
    advance_ticks(5);
    OSMessage m = nullptr;
    ASSERT_EQ(receive(&queue, &m), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m), 672u);
    // The message can be received before the timer has left the list, so the test waits for the
    // unlinking instead of checking it at once.
    while (timer_is_linked(&timer)) {}
    // Nothing is left in the queue, so the timer posted only once.
    EXPECT_EQ(os_compat_receive_message(&queue, &m, OS_MESSAGE_NOBLOCK), -1);
    CompatTimer silent{};
    timer_set(&silent, 0, 0, &queue, 1); // linked, never fires
    EXPECT_TRUE(timer_is_linked(&silent));
}

struct Collect : CompatWriter {
    std::string text;
    bool refuse = false;
};
void* collect(CompatWriter* w, const char* text, uint32_t length) {
    auto* c = static_cast<Collect*>(w);
    // Replaces the text instead of appending, so "x=42" can only appear if it arrives whole in the
    // last call. It also shows that an empty result still reaches the callback, with length 0: the
    // old text is gone afterwards.
    c->text.assign(text, length);
    return c->refuse ? nullptr : c;
}
int32_t format_to(Collect* c, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t n = callback_vformat(c, format, args);
    va_end(args);
    return n;
}

TEST(CompatServices, FormatThreadIdsAndMicrocode) {
    Collect c;
    c.write = collect;
    EXPECT_EQ(format_to(&c, "%s=%d", "x", 42), 4);
    EXPECT_EQ(c.text, "x=42");
    EXPECT_EQ(format_to(&c, "%s", ""), 0);
    EXPECT_EQ(c.text, "");
    c.refuse = true;
    // A null return from the callback turns the result into -1 instead of the length 3.
    EXPECT_EQ(format_to(&c, "abc"), -1);
    EXPECT_EQ(thread_get_id(nullptr), 0);
    OSThreadObject other{};
    EXPECT_EQ(thread_get_id(&other), 0);
    EXPECT_NE(ucode_main_text(), ucode_2d_text());
    EXPECT_NE(ucode_main_text(), ucode_main_data());
    video_set_black(1);
}

} // namespace
