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
  EXPECT_EQ(t->stack_size(), 0x4000u);
  EXPECT_EQ(t->owner_heap(), heap.get());
  EXPECT_EQ(QKRHeap::find_from_root(t->stack()), heap.get());
  EXPECT_EQ(QKRThread::thread_list.last()->object(), t);
  delete t;  // never started: its memory goes back
  EXPECT_EQ(QKRThread::thread_list.count(), 0u);
  QKRHeap::become_current_heap(previous);
}

TEST(QKRThread, DestroyingARunningThreadKeepsTheMemoryItWaitsOn) {
  ScopedHeap heap(0x40000);
  QKRHeap* previous = QKRHeap::become_current_heap(heap.get());
  auto* t = new Waiter;
  t->resume();
  while (!t->started) {
  }
  uint8_t* stack = t->stack();
  const uint32_t parked = QKRThread::parked_count();
  delete t;
  EXPECT_EQ(QKRThread::parked_count(), parked + 1);
  EXPECT_EQ(heap->block_size(stack), 0x4000);  // still allocated
  QKRHeap::become_current_heap(previous);
}

std::atomic<int> g_calls{0};
void* count_call(void* argument) {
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
  EXPECT_FALSE(task->request(count_call, nullptr, nullptr));  // both slots busy
  task->resume();
  OSMessage m = nullptr;
  os_receive_message(&results, &m, OS_MESSAGE_BLOCK);
  EXPECT_EQ(reinterpret_cast<intptr_t>(m), 30);
  os_receive_message(&results, &m, OS_MESSAGE_BLOCK);
  EXPECT_EQ(reinterpret_cast<intptr_t>(m), 40);
  EXPECT_EQ(g_calls.load(), 7);
  QKRHeap::become_current_heap(previous);
}

}  // namespace
