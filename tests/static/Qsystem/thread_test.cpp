/*
 * Runs worker threads and a request task on small temporary heaps and checks that taking them down
 * stops the worker first and gives every byte back. Each test makes its heap the current one
 * before creating a thread, so that the thread and its stack land there, and restores the previous
 * heap at the end. Flags and counters shared with a worker are atomic, because the test thread
 * spins on them while the worker writes.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "console/os/message_queue.h"
#include "console/os/thread.h"
#include "engine_test_support.h"
#include "static/Qsystem/QKernel/QKRThread.h"

namespace {

using engine_test::ScopedHeap;

// A worker that blocks on its queue forever.
struct Waiter : QKRThread {
    Waiter() : QKRThread(0x4010, 4, 20) {}
    void* thread_body() override {
        started = true;
        OSMessage m;
        receive_message(&m, OS_MESSAGE_BLOCK);
        return nullptr;
    }
    std::atomic<bool> started{false};
};

TEST(QKRThread, StackRoundsDownAndObjectsJoinTheThreadList) {
    ScopedHeap heap(0x40000);
    QKRHeap* previous = QKRHeap::become_current_heap(heap.get());
    auto* t = new Waiter;
    EXPECT_TRUE(t->valid());
    // The requested 0x4010 bytes are cut to 0x4000 rather than raised to the next step.
    EXPECT_EQ(t->stack_size(), 0x4000u);
    EXPECT_EQ(t->owner_heap(), heap.get());
    EXPECT_EQ(QKRHeap::find_from_root(t->stack()), heap.get());
    EXPECT_EQ(QKRThread::thread_list.last()->object(), t);
    delete t; // never started: its memory goes back
    EXPECT_EQ(QKRThread::thread_list.count(), 0u);
    QKRHeap::become_current_heap(previous);
}

// A worker that serves its queue until it is stopped.
struct Server : QKRThread {
    Server() : QKRThread(0x2000, 2, 20) {}
    // Stops here, in the derived destructor, because the body still writes served and left; both
    // members are already gone once the base destructor runs.
    ~Server() override { stop(); }
    void* thread_body() override {
        // The loop below goes by the return value and not by the message, so the null messages the
        // tests send count as served.
        OSMessage m;
        while (receive_message(&m, OS_MESSAGE_BLOCK)) served.fetch_add(1);
        left.store(true);
        return nullptr;
    }
    std::atomic<int> served{0};
    std::atomic<bool> left{false};
};

TEST(QKRThread, DestroyingARunningThreadStopsItBeforeItsMemoryGoesBack) {
    ScopedHeap heap(0x40000);
    QKRHeap* previous = QKRHeap::become_current_heap(heap.get());
    const uint32_t free_before = heap->free_total();
    auto* t = new Waiter;
    t->resume();
    while (!t->started) {}
    // Read before the delete, because the object can't be asked afterwards; block_size then
    // answers -1 for an address that is no longer an allocated block.
    uint8_t* stack = t->stack();
    delete t; // wakes the blocked receive and waits for the body to return
    EXPECT_EQ(heap->block_size(stack), -1);
    EXPECT_EQ(heap->free_total(), free_before);
    QKRHeap::become_current_heap(previous);
}

TEST(QKRThread, ThreadsStopWhetherIdleBusyOrNeverStarted) {
    ScopedHeap heap(0x40000);
    QKRHeap* previous = QKRHeap::become_current_heap(heap.get());
    const uint32_t free_before = heap->free_total();
    auto* never = new Server; // never resumed: destroyed without running
    delete never;
    auto* busy = new Server;
    EXPECT_TRUE(busy->send_message(nullptr, OS_MESSAGE_NOBLOCK));
    // Takes the second of two slots before the worker runs, so the stop must work even when the
    // queue has no room for another message.
    EXPECT_TRUE(busy->send_message(nullptr, OS_MESSAGE_NOBLOCK)); // queue full
    busy->resume();
    delete busy;
    EXPECT_EQ(heap->free_total(), free_before);
    // Threads living in a heap are stopped when the heap is released.
    auto* idle = new Server;
    idle->resume();
    EXPECT_TRUE(idle->send_message(nullptr, OS_MESSAGE_BLOCK));
    // Once one message is served the worker has nothing left to do and heads back to its blocking
    // receive, which is the idle case.
    while (idle->served.load() == 0) {}
    // No delete follows: releasing the heap takes the thread down with it, and the empty thread
    // list below confirms that.
    heap->release_all();
    EXPECT_EQ(QKRThread::thread_list.count(), 0u);
    QKRHeap::become_current_heap(previous);
}

std::atomic<int> g_calls{0};
void* count_call(void* argument) {
    // The pointer argument carries a small integer, not an address, so it is converted back and
    // never dereferenced.
    g_calls += static_cast<int>(reinterpret_cast<intptr_t>(argument));
    return nullptr;
}

TEST(QKRTask, RequestsRunInOrderAndReportResults) {
    ScopedHeap heap(0x40000);
    QKRHeap* previous = QKRHeap::become_current_heap(heap.get());
    OSMessageQueueObject results;
    OSMessage slots[8];
    os_init_message_queue(&results, slots, 8);
    QKRTask* task = QKRTask::create(2, &results);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->request(count_call, reinterpret_cast<void*>(3), reinterpret_cast<void*>(30)));
    EXPECT_TRUE(task->request(count_call, reinterpret_cast<void*>(4), reinterpret_cast<void*>(40)));
    // The task has two slots and isn't resumed yet, so nothing can drain them and the third
    // request is refused.
    EXPECT_FALSE(task->request(count_call, nullptr, nullptr)); // both slots busy
    task->resume();
    OSMessage m = nullptr;
    os_receive_message(&results, &m, OS_MESSAGE_BLOCK);
    EXPECT_EQ(reinterpret_cast<intptr_t>(m), 30);
    os_receive_message(&results, &m, OS_MESSAGE_BLOCK);
    EXPECT_EQ(reinterpret_cast<intptr_t>(m), 40);
    // Both results have been received, so both calls have run: 3 + 4 = 7.
    EXPECT_EQ(g_calls.load(), 7);
    qkr_delete_object(task); // stops the worker before its slots go
    QKRHeap::become_current_heap(previous);
}

} // namespace
