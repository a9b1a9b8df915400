// Engine threads: an OS thread with its own message queue, created suspended, running
// thread_body once resumed. Every thread object is a member of QKRThread::thread_list.
//
// Lifetime: destroying a thread object first stops its native thread. receive_message then
// returns false, thread_body must return, and the destructor waits for that before any
// memory goes back; a thread that never started is kept from ever starting. A class whose
// thread_body uses its own members calls stop() first in its destructor.
#pragma once

#include <atomic>
#include <cstdint>

#include "console/os/os_types.h"
#include "static/Qsystem/QKernel/QKRHeap.h"
#include "static/Qsystem/QSUPtrList.h"

class QKRThread : public QKRDisposer {
public:
    QKRThread(uint32_t stack_size, int32_t message_count, int32_t priority);
    // A thread object over an OS thread that is already running (no owner heap).
    QKRThread(OSThreadObject* thread, int32_t message_count);
    ~QKRThread() override;

    virtual void* thread_body() { return nullptr; }
    // The OS thread's entry; its argument is the thread's control record.
    static void* entry(void* argument);

    int32_t resume();
    bool send_message(OSMessage message, int32_t flags);
    // False once a stop was requested (the body should then return) or when nothing came.
    bool receive_message(OSMessage* message, int32_t flags);
    // Asks the native thread to finish and waits until it left thread_body; a thread that
    // has not started never will. Called from the thread itself it only marks the request.
    void stop();
    bool stop_requested() const;

    // False when construction could not get its stack, record or message array.
    bool valid() const { return thread_ != nullptr && mailbox_ != nullptr; }
    OSThreadObject* os_thread() const { return thread_; }
    OSMessageQueueObject* queue() const { return mailbox_ != nullptr ? &mailbox_->queue : nullptr; }
    uint8_t* stack() const { return stack_; }
    uint32_t stack_size() const { return stack_size_; }
    QKRHeap* owner_heap() const { return owner_heap_; }
    int32_t message_count() const { return message_count_; }

    static QSUPtrList thread_list;

private:
    struct Control;
    struct Mailbox {
        OSMessageQueueObject queue;
        OSMessage messages[1]; // message_count entries
    };
    bool make_mailbox(QKRHeap* heap, int32_t count);

    QSUPtrLink list_link_;
    QKRHeap* owner_heap_ = nullptr;
    OSThreadObject* thread_ = nullptr;
    Mailbox* mailbox_ = nullptr;
    int32_t message_count_ = 0;
    uint8_t* stack_ = nullptr;
    uint32_t stack_size_ = 0;
    Control* control_ = nullptr; // shared with the native thread; outlives whichever ends last
};

// A worker that runs requested callbacks one at a time.
struct QKRTaskRequest {
    using Callback = void* (*)(void* argument);
    std::atomic<Callback> callback{nullptr}; // null: the slot is free
    void* argument = nullptr;
    void* result = nullptr;
};

class QKRTask : public QKRThread {
public:
    // A task with `slot_count` request slots and an optional queue for the callbacks' results.
    static QKRTask* create(int32_t slot_count, OSMessageQueueObject* result_queue);
    ~QKRTask() override;

    bool request(QKRTaskRequest::Callback callback, void* argument, void* result);
    void* thread_body() override;

private:
    QKRTask(int32_t slot_count, OSMessageQueueObject* result_queue);
    QKRTaskRequest* free_slot();

    QKRTaskRequest* slots_;
    int32_t slot_count_;
    OSMessageQueueObject* result_queue_;
};
