// The game's console OS records, in the console's layout with pointers widened to 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct OSThreadObject;

// Embedded by value in the thread, message queue and mutex records, so a change in its size moves
// their later fields.
struct OSThreadQueueObject {
    OSThreadObject* head;
    OSThreadObject* tail;
};

struct OSThreadLink {
    OSThreadObject* next;
    OSThreadObject* prev;
};

// Thread states.
enum : uint16_t {
    // Each state other than NONE is its own bit. The termination query masks out FINISHED, so 0
    // and 8 both count as terminated while 1, 2 and 4 do not.
    OS_THREAD_STATE_NONE = 0,
    OS_THREAD_STATE_READY = 1,
    OS_THREAD_STATE_RUNNING = 2,
    OS_THREAD_STATE_WAITING = 4,
    OS_THREAD_STATE_FINISHED = 8,
};

enum : uint16_t { OS_THREAD_ATTR_DETACH = 1 };

struct OSThreadObject {
    uint8_t context[712];
    uint16_t state;
    uint16_t attributes;
    // Creation sets this to 1; the resume that brings it to 0 starts the native thread.
    int32_t suspend_count;
    int32_t priority;
    int32_t base_priority;
    void* exit_value;
    OSThreadQueueObject* wait_queue;
    OSThreadLink link;
    OSThreadQueueObject join_queue;
    void* mutex;
    void* owned_mutex_queue[2];
    OSThreadLink active_link;
    uint8_t* stack_base;
    uint8_t* stack_end;
    int32_t error;
    void* specific[2];
};
static_assert(sizeof(OSThreadObject) == 856);
static_assert(offsetof(OSThreadObject, state) == 712);
// After the 712-byte context come two 2-byte and three 4-byte fields, 16 bytes in all, which puts
// exit_value at 728.
static_assert(offsetof(OSThreadObject, exit_value) == 728);
static_assert(offsetof(OSThreadObject, stack_base) == 816);

typedef void* OSMessage;

// The live messages are the `used` slots from `first` onwards, wrapping at `capacity`; the array
// itself belongs to the caller.
struct OSMessageQueueObject {
    OSThreadQueueObject senders;
    OSThreadQueueObject receivers;
    OSMessage* messages;
    int32_t capacity;
    int32_t first;
    int32_t used;
};
// The fields take 52 bytes, and 8-byte pointer alignment pads the record to 56.
static_assert(sizeof(OSMessageQueueObject) == 56);

struct OSMutexObject {
    OSThreadQueueObject waiting;
    OSThreadObject* owner;
    int32_t lock_count;
    void* link[2];
};
// Four bytes of padding follow lock_count so that the link pointers are aligned: 16 + 8 + 4 + 4 +
// 16 = 48.
static_assert(sizeof(OSMutexObject) == 48);

struct OSAlarmObject;
typedef void (*OSAlarmHandler)(OSAlarmObject* alarm, void* context);

// Only the handler is written here; the rest belongs to the game's view of the record.
struct OSAlarmObject {
    OSAlarmHandler handler;
    uint32_t tag;
    int64_t fire_time;
    OSAlarmObject* prev;
    OSAlarmObject* next;
    int64_t period;
    int64_t start;
};
static_assert(sizeof(OSAlarmObject) == 56);

struct OSCalendarTimeObject {
    int32_t sec;
    int32_t min;
    int32_t hour;
    int32_t mday;
    int32_t mon;
    int32_t year;
    int32_t wday;
    int32_t yday;
    int32_t msec;
    int32_t usec;
};
static_assert(sizeof(OSCalendarTimeObject) == 40);

// Message-queue flags.
enum : int32_t { OS_MESSAGE_NOBLOCK = 0, OS_MESSAGE_BLOCK = 1 };
