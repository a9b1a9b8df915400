#include "static/Qsystem/QKernel/QKRThread.h"

#include <cstddef>
#include <new>

#include "console/os/message_queue.h"
#include "console/os/thread.h"
#include "static/Qsystem/report_channel.h"

QSUPtrList QKRThread::thread_list;

namespace {

std::atomic<uint32_t> g_parked{0};

}  // namespace

uint32_t QKRThread::parked_count() { return g_parked.load(); }

bool QKRThread::make_mailbox(QKRHeap* heap, int32_t count) {
  if (count < 1) count = 1;
  const size_t bytes = offsetof(Mailbox, messages) + sizeof(OSMessage) * static_cast<size_t>(count);
  void* memory = qkr_heap_new(bytes, 8, heap);
  if (memory == nullptr) return false;
  mailbox_ = ::new (memory) Mailbox;
  message_count_ = count;
  os_init_message_queue(&mailbox_->queue, mailbox_->messages, count);
  return true;
}

QKRThread::QKRThread(uint32_t stack_size, int32_t message_count, int32_t priority) : list_link_(this) {
  owner_heap_ = QKRHeap::find_from_root(this);
  if (owner_heap_ == nullptr) owner_heap_ = QKRHeap::system_heap;
  stack_size_ = stack_size & ~31u;
  stack_ = static_cast<uint8_t*>(qkr_heap_new(stack_size_, 32, owner_heap_));
  void* record = qkr_heap_new(sizeof(OSThreadObject), 32, owner_heap_);
  if (record != nullptr) thread_ = ::new (record) OSThreadObject{};
  if (stack_ == nullptr || thread_ == nullptr || !make_mailbox(owner_heap_, message_count) ||
      os_create_thread(thread_, entry, this, stack_ + stack_size_, stack_size_, static_cast<uint32_t>(priority), 1) == 0) {
    qsu_report(":::cannot create a thread (stack 0x%x, priority %d)\n", stack_size_, priority);
    qkr_heap_delete(stack_);
    qkr_heap_delete(thread_);
    if (mailbox_ != nullptr) qkr_heap_delete(mailbox_);
    stack_ = nullptr;
    thread_ = nullptr;
    mailbox_ = nullptr;
  }
  thread_list.append(&list_link_);
}

QKRThread::QKRThread(OSThreadObject* thread, int32_t message_count) : list_link_(this), thread_(thread) {
  if (thread != nullptr) {
    stack_ = thread->stack_base;
    stack_size_ = static_cast<uint32_t>(thread->stack_base - thread->stack_end);
  }
  if (!make_mailbox(QKRHeap::system_heap, message_count)) thread_ = nullptr;
  thread_list.append(&list_link_);
}

QKRThread::~QKRThread() {
  thread_list.remove(&list_link_);
  if (owner_heap_ == nullptr) {
    if (mailbox_ != nullptr) qkr_heap_delete(mailbox_);
    return;
  }
  if (thread_ == nullptr) return;
  if (!os_is_thread_terminated(thread_)) {
    os_detach_thread(thread_);
    os_cancel_thread(thread_);
    // The native thread may still wait on the queue; its memory stays allocated for good.
    ++g_parked;
    return;
  }
  qkr_heap_delete(stack_);
  qkr_heap_delete(thread_);
  qkr_heap_delete(mailbox_);
}

void* QKRThread::entry(void* argument) { return static_cast<QKRThread*>(argument)->thread_body(); }

int32_t QKRThread::resume() { return thread_ != nullptr ? os_resume_thread(thread_) : 0; }

bool QKRThread::send_message(OSMessage message, int32_t flags) {
  return mailbox_ != nullptr && os_send_message(&mailbox_->queue, message, flags) == 1;
}

bool QKRThread::receive_message(OSMessage* message, int32_t flags) {
  return mailbox_ != nullptr && os_receive_message(&mailbox_->queue, message, flags) == 1;
}

// ---- tasks ----

QKRTask* QKRTask::create(int32_t slot_count, OSMessageQueueObject* result_queue) {
  void* memory = qkr_heap_new(sizeof(QKRTask), 8, nullptr);
  return memory != nullptr ? ::new (memory) QKRTask(slot_count, result_queue) : nullptr;
}

QKRTask::QKRTask(int32_t slot_count, OSMessageQueueObject* result_queue)
    : QKRThread(16 * 1024, 4, 31),
      slots_(qkr_new_array<QKRTaskRequest>(slot_count > 0 ? static_cast<size_t>(slot_count) : 0, nullptr, 8)),
      slot_count_(slots_ != nullptr ? slot_count : 0),
      result_queue_(result_queue) {}

QKRTask::~QKRTask() {
  // The request slots stay while the native thread may still read them.
  if (os_is_thread_terminated(os_thread())) qkr_delete_array(slots_, static_cast<size_t>(slot_count_));
}

QKRTaskRequest* QKRTask::free_slot() {
  for (int32_t i = 0; i < slot_count_; ++i)
    if (slots_[i].callback.load() == nullptr) return &slots_[i];
  return nullptr;
}

bool QKRTask::request(QKRTaskRequest::Callback callback, void* argument, void* result) {
  QKRTaskRequest* slot = free_slot();
  if (slot == nullptr || callback == nullptr) return false;
  slot->argument = argument;
  slot->result = result;
  slot->callback.store(callback);
  if (!send_message(slot, OS_MESSAGE_NOBLOCK)) {
    slot->callback.store(nullptr);
    return false;
  }
  return true;
}

void* QKRTask::thread_body() {
  for (;;) {
    OSMessage message = nullptr;
    if (!receive_message(&message, OS_MESSAGE_BLOCK)) return nullptr;
    auto* slot = static_cast<QKRTaskRequest*>(message);
    if (QKRTaskRequest::Callback callback = slot->callback.load()) {
      void* value = callback(slot->argument);
      (void)value;
      if (result_queue_ != nullptr) os_send_message(result_queue_, slot->result, OS_MESSAGE_NOBLOCK);
    }
    slot->callback.store(nullptr);
  }
}
