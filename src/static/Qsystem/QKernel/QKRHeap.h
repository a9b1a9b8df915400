// The engine heap family: a tree of heaps under one root over the OS arena, the global
// root, system and current heaps, the allocation error handler, and the disposer lists.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"
#include "static/Qsystem/QKernel/QKRDisposer.h"
#include "static/Qsystem/QSUPtrList.h"

struct QKRHeapState {
    uint32_t used_size = 0;
    uint32_t check_code = 0;
    uint32_t id = 0;
};

class QKRHeap;
using QKRHeapErrorHandler = void (*)(QKRHeap* heap, uint32_t size, int32_t alignment);

// Arena figures recorded when the root heap takes the OS arena (for the heap bar).
struct QKRArenaFigures {
    uint8_t* memory_start = nullptr;
    uint8_t* code_end = nullptr;
    uint8_t* user_start = nullptr;
    uint8_t* user_end = nullptr;
    uint32_t memory_size = 0;
};

class QKRHeap : public QKRDisposer {
public:
    ~QKRHeap() override;

    virtual void dispose_all();
    virtual void* allocate(uint32_t size, int32_t alignment) = 0;
    virtual void release(void* pointer) = 0;
    virtual void release_all() = 0;
    virtual void release_temporary() = 0;
    virtual int32_t resize_block(void* pointer, uint32_t size) = 0;
    virtual int32_t block_size(const void* pointer) = 0;
    virtual uint32_t largest_free() = 0;
    virtual uint32_t free_total() = 0;
    virtual uint32_t kind_tag() const = 0;
    virtual bool verify() = 0;
    virtual bool list_blocks_by_address() { return true; }
    virtual bool list_blocks() = 0;
    virtual int32_t set_group(int32_t) { return 0; }
    virtual int32_t group() const { return 0; }
    virtual void save_state(QKRHeapState*, uint32_t) {}
    virtual bool state_equal(const QKRHeapState& a, const QKRHeapState& b) { return a.check_code == b.check_code; }
    virtual void print_state(const QKRHeapState&) {}

    void* alloc(uint32_t size, int32_t alignment) { return allocate(size, alignment); }
    void free(void* pointer) { release(pointer); }
    static void* alloc_from(uint32_t size, int32_t alignment, QKRHeap* heap);
    static void free_to(void* pointer, QKRHeap* heap);
    static uint32_t block_size_of(const void* pointer, QKRHeap* heap);

    QKRHeap* find(const void* address);
    QKRHeap* find_all(const void* address);
    static QKRHeap* find_from_root(const void* address);
    bool is_sub_heap(const QKRHeap* heap) const;

    void dispose_range(const void* begin, const void* end);
    bool dispose_block(const void* pointer, uint32_t size);

    static QKRHeap* become_system_heap(QKRHeap* heap);
    static QKRHeap* become_current_heap(QKRHeap* heap);
    QKRHeap* become_current() { return become_current_heap(this); }
    static QKRHeapErrorHandler set_error_handler(QKRHeapErrorHandler handler);

    uint32_t used_size() { return size_ - free_total(); }
    static void copy_words(void* destination, const void* source, uint32_t size);

    // Takes the OS arena for the root heap: start and size of the usable range. False when the
    // arena is empty or the OS allocator cannot be set up over it.
    static bool init_arena(uint8_t** start, uint32_t* size, int32_t heap_count);

    uint8_t* start() const { return start_; }
    uint8_t* end() const { return end_; }
    uint32_t size() const { return size_; }
    uint8_t error_flag() const { return error_flag_; }
    const QSUPtrList& children() const { return children_; }
    const QSUPtrList& disposers() const { return disposers_; }

    static QKRHeap* root_heap;
    static QKRHeap* system_heap;
    static QKRHeap* current_heap;
    static QKRHeapErrorHandler error_handler;
    static QKRArenaFigures arena_figures;

protected:
    QKRHeap(void* start, uint32_t size, QKRHeap* parent, uint8_t error_flag);
    // Reports a failed allocation and calls the error handler when the error flag asks for it.
    void report_failure(uint32_t size, int32_t alignment);

    class Lock {
    public:
        explicit Lock(QKRHeap* heap);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        QKRHeap* heap_;
    };

    OSMutexObject mutex_;
    uint8_t* start_;
    uint8_t* end_;
    uint32_t size_;
    QSUPtrList children_;
    QSUPtrLink child_link_;
    QSUPtrList disposers_;
    uint8_t error_flag_;

private:
    friend class QKRDisposer;
};

// The default error handler: panics with "abort\n".
void qkr_default_memory_error(QKRHeap* heap, uint32_t size, int32_t alignment);

// True when no byte of [start, end) can be mistaken for a segmented display-list address.
bool qkr_range_clear_of_segments(const void* start, const void* end);
