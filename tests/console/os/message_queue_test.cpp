/*
 * Runs the message queue through sends, jams at the front and receives, blocking and not, on one
 * thread and across several. The caller supplies the slot array, which the queue uses as a ring
 * tracked by first and used. A result of 1 means done and 0 means refused. The threaded cases hold
 * whichever side gets there first, so they need no sleeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "console/os/message_queue.h"
#include "console/os/os_test_util.h"

namespace {

OSMessage msg(uintptr_t v) { return reinterpret_cast<OSMessage>(v); }

TEST(OsMessageQueue, CapacityOneNonBlockingAndBlocking) {
    OSMessageQueueObject q{};
    OSMessage slots[1];
    os_init_message_queue(&q, slots, 1);
    EXPECT_EQ(os_send_message(&q, msg(1), OS_MESSAGE_NOBLOCK), 1);
    EXPECT_EQ(os_send_message(&q, msg(2), OS_MESSAGE_NOBLOCK), 0);
    EXPECT_EQ(os_send_message(&q, msg(2), 7), 0); // anything but 1 does not block
    EXPECT_EQ(q.used, 1);

    // The only slot still holds 1, so the sender either waits or arrives after the receive. Both
    // orders deliver 1 and then 2.
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        EXPECT_EQ(os_send_message(&q, msg(2), OS_MESSAGE_BLOCK), 1);
        sent = true;
    });
    OSMessage out = nullptr;
    EXPECT_EQ(os_receive_message(&q, &out, OS_MESSAGE_BLOCK), 1);
    EXPECT_EQ(out, msg(1));
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(os_receive_message(&q, &out, OS_MESSAGE_NOBLOCK), 1);
    EXPECT_EQ(out, msg(2));
    EXPECT_EQ(os_receive_message(&q, &out, OS_MESSAGE_NOBLOCK), 0);
}

TEST(OsMessageQueue, JamOrderRingWrapAndNullOut) {
    OSMessageQueueObject q{};
    OSMessage slots[3];
    os_init_message_queue(&q, slots, 3);
    os_send_message(&q, msg(1), 0);
    os_send_message(&q, msg(2), 0);
    EXPECT_EQ(os_jam_message(&q, msg(9), 0), 1);
    EXPECT_EQ(os_jam_message(&q, msg(10), 0), 0); // full: refused like a send
    // A jam steps first back by one with wrap-around: in a ring of three it goes from 0 to 2, so 9
    // comes out before 1 and 2.
    EXPECT_EQ(q.first, 2);
    OSMessage out = nullptr;
    const uintptr_t expected[] = {9, 1, 2};
    for (uintptr_t e : expected) {
        ASSERT_EQ(os_receive_message(&q, &out, 0), 1);
        EXPECT_EQ(out, msg(e));
    }
    os_send_message(&q, msg(5), 0);
    EXPECT_EQ(os_receive_message(&q, nullptr, 0), 1); // removes without storing
    EXPECT_EQ(q.used, 0);
}

TEST(OsMessageQueue, ZeroCapacityAndNullQueueRefuseEverything) {
    OSMessageQueueObject q{};
    os_init_message_queue(&q, nullptr, 0);
    // No slot can ever come free here, so even a blocking call must return 0; waiting would hang
    // the test.
    for (int32_t flags : {OS_MESSAGE_NOBLOCK, OS_MESSAGE_BLOCK}) {
        EXPECT_EQ(os_send_message(&q, msg(1), flags), 0);
        EXPECT_EQ(os_jam_message(&q, msg(1), flags), 0);
        EXPECT_EQ(os_receive_message(&q, nullptr, flags), 0);
        EXPECT_EQ(os_send_message(nullptr, msg(1), flags), 0);
        EXPECT_EQ(os_receive_message(nullptr, nullptr, flags), 0);
    }
}

TEST(OsMessageQueue, BlockedReceiverGetsMessageIntact) {
    OSMessageQueueObject q{};
    OSMessage slots[2];
    os_init_message_queue(&q, slots, 2);
    OSMessage got = nullptr;
    std::thread receiver([&] { os_receive_message(&q, &got, OS_MESSAGE_BLOCK); });
    os_send_message(&q, msg(0xFEEDFACE), OS_MESSAGE_BLOCK);
    receiver.join();
    EXPECT_EQ(got, msg(0xFEEDFACE));
}

TEST(OsMessageQueue, ManyProducersOneConsumerKeepsEveryMessage) {
    OSMessageQueueObject q{};
    OSMessage slots[4];
    os_init_message_queue(&q, slots, 4);
    constexpr int kPerProducer = 500;
    std::thread producers[3];
    for (int p = 0; p < 3; ++p) {
        producers[p] = std::thread([&q, p] {
            // The producer number goes above the low 16 bits and the counter into them: message 5
            // of producer 2 is 0x20005. Counting from 1 lets last start at 0.
            for (int i = 1; i <= kPerProducer; ++i) os_send_message(&q, msg(uintptr_t(p) << 16 | i), OS_MESSAGE_BLOCK);
        });
    }
    int last[3] = {0, 0, 0};
    // Takes out exactly the 1500 messages sent, so no producer is left blocked on the four slots
    // when the joins come.
    for (int n = 0; n < 3 * kPerProducer; ++n) {
        OSMessage m = nullptr;
        ASSERT_EQ(os_receive_message(&q, &m, OS_MESSAGE_BLOCK), 1);
        const auto v = reinterpret_cast<uintptr_t>(m);
        const int p = static_cast<int>(v >> 16), i = static_cast<int>(v & 0xFFFF);
        ASSERT_LT(p, 3);
        EXPECT_EQ(i, last[p] + 1); // per-producer order holds
        last[p] = i;
    }
    for (auto& t : producers) t.join();
}

} // namespace
