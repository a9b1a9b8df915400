// The expanding heap: best fit from the head, first fit from the tail (temporary blocks),
// an address-ordered coalesced free list, a used list, group ids and a self-check.
#pragma once

#include <cstdint>

#include "static/Qsystem/QKernel/QKRHeap.h"

struct QKRHeapBlock {
    static constexpr uint16_t kSignature = 0x484D; // "HM"
    static constexpr uint8_t kTemporary = 0x80;

    uint16_t signature;
    uint8_t flags; // bit 7 temporary; bits 0-6 alignment gap in front of the header
    uint8_t group;
    uint32_t size; // data bytes after the header
    QKRHeapBlock* prev;
    QKRHeapBlock* next;

    uint8_t* data() { return reinterpret_cast<uint8_t*>(this) + sizeof(QKRHeapBlock); }
    uint8_t* data_end() { return data() + size; }
    uint32_t gap() const { return flags & 0x7Fu; }
};
static_assert(sizeof(QKRHeapBlock) == 24);

class QKRExpHeap : public QKRHeap {
public:
    static constexpr uint32_t kKindTag = 0x45585048; // "EXPH"
    static constexpr uint32_t kHeader = sizeof(QKRHeapBlock);

    ~QKRExpHeap() override;

    // The root heap over the OS arena (once); panics when the arena cannot be taken.
    static QKRExpHeap* create_root(int32_t heap_count, uint8_t error_flag);
    static QKRExpHeap* create(uint32_t size, QKRHeap* parent, uint8_t error_flag);
    static QKRExpHeap* create_in_place(void* memory, uint32_t size, QKRHeap* parent, uint8_t error_flag);
    // The size of the heap record in front of a created heap's range.
    static uint32_t record_size();

    void* allocate(uint32_t size, int32_t alignment) override;
    void release(void* pointer) override;
    void release_all() override;
    void release_temporary() override;
    int32_t resize_block(void* pointer, uint32_t size) override;
    int32_t block_size(const void* pointer) override;
    uint32_t largest_free() override;
    uint32_t free_total() override;
    uint32_t kind_tag() const override { return kKindTag; }
    bool verify() override;
    bool list_blocks_by_address() override;
    bool list_blocks() override;
    int32_t set_group(int32_t id) override;
    int32_t group() const override { return group_; }
    void save_state(QKRHeapState* state, uint32_t id) override;
    bool state_equal(const QKRHeapState& a, const QKRHeapState& b) override;

    uint32_t release_group(uint8_t id);
    uint32_t group_used_size(uint8_t id);

    QKRHeapBlock* free_head() const { return free_head_; }
    QKRHeapBlock* used_head() const { return used_head_; }

private:
    QKRExpHeap(void* start, uint32_t size, QKRHeap* parent, uint8_t error_flag);

    void reset_blocks();
    void* alloc_head(uint32_t size);
    void* alloc_head_aligned(uint32_t size, uint32_t alignment);
    void* alloc_tail(uint32_t size);
    void* alloc_tail_aligned(uint32_t size, uint32_t alignment);
    static QKRHeapBlock* split_front(QKRHeapBlock* block, uint32_t size, uint8_t group1, uint8_t flags1, uint8_t group2,
                                     uint8_t flags2);
    static QKRHeapBlock* split_back(QKRHeapBlock* block, uint32_t size, uint8_t group1, uint8_t flags1, uint8_t group2,
                                    uint8_t flags2);
    // Puts `block` into the free list between prev and next.
    void set_free(QKRHeapBlock* block, QKRHeapBlock* prev, QKRHeapBlock* next);
    void remove_free(QKRHeapBlock* block);
    void remove_used(QKRHeapBlock* block);
    void append_used(QKRHeapBlock* block);
    void recycle_free(QKRHeapBlock* block);
    void join_two(QKRHeapBlock* block);
    QKRHeapBlock* used_block_of(const void* pointer) const;
    void free_used(QKRHeapBlock* block);
    bool list(bool by_address);
    void print_used(QKRHeapBlock* block, uint32_t* total);

    uint8_t group_ = 255;
    QKRHeapBlock* free_head_ = nullptr;
    QKRHeapBlock* free_tail_ = nullptr;
    QKRHeapBlock* used_head_ = nullptr;
    QKRHeapBlock* used_tail_ = nullptr;
};
