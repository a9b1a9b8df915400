/*
 * Runs engine threads that each own a mailbox, and a worker that executes queued callbacks on such
 * a thread. A thread object and its native thread share a counted control block: resume() adds the
 * native side's reference, entry() runs thread_body and marks it finished, and stop() waits for
 * that mark. Destruction stops the thread before its stack, record and mailbox are freed. QKRTask
 * builds on this by sending slot pointers through the mailbox, with the slot's callback field
 * showing whether it is in use.
 */
#include "static/Qsystem/QKernel/QKRThread.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>

#include "console/os/message_queue.h"
#include "console/os/thread.h"
#include "static/Qsystem/report_channel.h"

// Threads whose creation failed are listed as well, so a walker must expect entries with a null
// thread_.
QSUPtrList QKRThread::thread_list;

// The hand-over between a thread object and its native thread. It lives outside the engine
// heaps (the heap holding the object may go right after the object) and is freed by the
// side that lets go of it last.
struct QKRThread::Control {
    QKRThread* object;
    std::mutex mutex;
    std::condition_variable finished_cv;
    std::atomic<bool> stopping{false};
    bool resumed = false; // the native thread may start: it holds a reference
    // Set under the mutex, as is abandoned, so either the body starts or the object's destruction
    // prevents it, not both.
    bool started = false;
    bool abandoned = false; // destroyed before the native thread began: never run
    bool finished = false;
    int references = 1; // the object, plus the native thread once resumed

    void release() {
        bool last;
        {
            // The lock has to end before the delete, since the mutex is a member of the block
            // being deleted.
            std::lock_guard lock(mutex);
            last = --references == 0;
        }
        if (last) delete this;
    }
};

namespace {

// Wakes a receiver blocked on the thread's queue; never handed to thread_body.
char g_stop_token;

} // namespace

// Header and message array share one allocation: the bytes up to messages plus count entries. A
// count below 1 is raised to 1.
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
    // The parts come from the heap that holds the object itself, or from the system heap when the
    // object lies outside the tree.
    owner_heap_ = QKRHeap::find_from_root(this);
    if (owner_heap_ == nullptr) owner_heap_ = QKRHeap::system_heap;
    // Rounds down to a multiple of 32, so 0x1010 becomes 0x1000 and the stack top passed below
    // keeps the alignment of the base.
    stack_size_ = stack_size & ~31u;
    stack_ = static_cast<uint8_t*>(qkr_heap_new(stack_size_, 32, owner_heap_));
    void* record = qkr_heap_new(sizeof(OSThreadObject), 32, owner_heap_);
    if (record != nullptr) thread_ = ::new (record) OSThreadObject{};
    control_ = new Control{this};
    if (stack_ == nullptr || thread_ == nullptr || !make_mailbox(owner_heap_, message_count) ||
        os_create_thread(thread_, entry, control_, stack_ + stack_size_, stack_size_, static_cast<uint32_t>(priority),
                         1) == 0) {
        qsu_report(":::cannot create a thread (stack 0x%x, priority %d)\n", stack_size_, priority);
        // On failure all parts go back and the pointers become null, which turns resume() into a
        // no-op and lets the destructor leave early.
        qkr_heap_delete(stack_);
        qkr_heap_delete(thread_);
        if (mailbox_ != nullptr) qkr_heap_delete(mailbox_);
        stack_ = nullptr;
        thread_ = nullptr;
        mailbox_ = nullptr;
        delete control_;
        control_ = nullptr;
    }
    thread_list.append(&list_link_);
}

// Wraps a thread that already exists. No owner heap or control block is set here, so the
// destructor frees only the mailbox and stop() does nothing.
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
    // The body must have left before its stack, record and mailbox are freed below.
    stop();
    // The OS layer leaves a cancelled record alone, so it can go back with the stack.
    os_detach_thread(thread_);
    os_cancel_thread(thread_);
    control_->release();
    control_ = nullptr;
    qkr_heap_delete(stack_);
    qkr_heap_delete(thread_);
    qkr_heap_delete(mailbox_);
}

// Ends in one of three ways: a thread that has not begun is marked so that its body never runs, a
// finished thread or a call from the thread itself returns at once, and otherwise the caller
// waits. The wait lasts until thread_body returns, so a body has to react to a failed receive or
// to stop_requested().
void QKRThread::stop() {
    if (control_ == nullptr) return;
    Control& c = *control_;
    c.stopping.store(true);
    std::unique_lock lock(c.mutex);
    if (!c.started) {
        c.abandoned = true;
        return;
    }
    // A thread waiting here for its own finish would never wake.
    if (c.finished || os_get_current_thread() == thread_) return;
    lock.unlock();
    // A receiver blocked on an empty queue wakes on the token; with a full queue it is busy
    // and sees the request at its next receive.
    os_jam_message(&mailbox_->queue, &g_stop_token, OS_MESSAGE_NOBLOCK);
    lock.lock();
    c.finished_cv.wait(lock, [&] { return c.finished; });
}

bool QKRThread::stop_requested() const { return control_ != nullptr && control_->stopping.load(); }

void* QKRThread::entry(void* argument) {
    auto* control = static_cast<Control*>(argument);
    bool run;
    {
        std::lock_guard lock(control->mutex);
        run = !control->abandoned;
        control->started = run;
    }
    // The object is touched only when the body may run, because an abandoned one can already be
    // gone. After finished is set, only the control block is used.
    void* result = run ? control->object->thread_body() : nullptr;
    {
        std::lock_guard lock(control->mutex);
        control->finished = true;
    }
    control->finished_cv.notify_all();
    control->release();
    return result;
}

int32_t QKRThread::resume() {
    if (thread_ == nullptr) return 0;
    if (control_ != nullptr) {
        std::lock_guard lock(control_->mutex);
        // The reference is added once, before the native thread can run and drop it. The count
        // goes from 1 to 2 and stays there on later resumes.
        if (!control_->resumed) {
            control_->resumed = true;
            ++control_->references;
        }
    }
    return os_resume_thread(thread_);
}

bool QKRThread::send_message(OSMessage message, int32_t flags) {
    return mailbox_ != nullptr && os_send_message(&mailbox_->queue, message, flags) == 1;
}

// False covers a missing mailbox, a stop request and an empty queue in a non-blocking call. A
// genuine message that arrives together with a stop request is dropped.
bool QKRThread::receive_message(OSMessage* message, int32_t flags) {
    if (mailbox_ == nullptr || stop_requested()) return false;
    OSMessage received = nullptr;
    if (os_receive_message(&mailbox_->queue, &received, flags) != 1) return false;
    if (received == &g_stop_token || stop_requested()) return false;
    if (message != nullptr) *message = received;
    return true;
}

// ---- tasks ----

QKRTask* QKRTask::create(int32_t slot_count, OSMessageQueueObject* result_queue) {
    // The null heap means the current heap, and the thread's parts then follow the task into the
    // heap found by its address. The caller still has to resume the task.
    void* memory = qkr_heap_new(sizeof(QKRTask), 8, nullptr);
    return memory != nullptr ? ::new (memory) QKRTask(slot_count, result_queue) : nullptr;
}

// The mailbox holds four messages, so extra slots do not let more requests wait. If the slot array
// cannot be allocated, the count becomes 0 and every request is refused.
QKRTask::QKRTask(int32_t slot_count, OSMessageQueueObject* result_queue)
    : QKRThread(16 * 1024, 4, 31),
      slots_(qkr_new_array<QKRTaskRequest>(slot_count > 0 ? static_cast<size_t>(slot_count) : 0, nullptr, 8)),
      slot_count_(slots_ != nullptr ? slot_count : 0), result_queue_(result_queue) {}

QKRTask::~QKRTask() {
    stop(); // the native thread reads the slots until it has left thread_body
    qkr_delete_array(slots_, static_cast<size_t>(slot_count_));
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
    // The callback is stored after the argument and result because a non-null callback marks the
    // slot as taken. When the mailbox is full, the slot is given back.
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
            // The queue receives the result pointer given to request(), not the callback's return
            // value. A full queue does not hold up the worker.
            if (result_queue_ != nullptr) os_send_message(result_queue_, slot->result, OS_MESSAGE_NOBLOCK);
        }
        // The slot is freed last, so its argument and result stay untouched while the callback
        // runs.
        slot->callback.store(nullptr);
    }
}
