// ARAM: the audio, graphics and user areas of the layer's ARAM, the ARAM heap over the
// graphics area, transfers both ways (decompressing on the way), the stream copy into ARAM
// and loading disc files straight into ARAM. Every transfer completes inside the call.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"
#include "static/Qsystem/QKernel/QKRThread.h"
#include "static/Qsystem/QSUPtrList.h"

class QKRDvdFile;
class QSURandomInputStream;

class QKRAramBlock {
public:
    QKRAramBlock(uint32_t address, uint32_t size, uint32_t free_size, uint8_t group, uint8_t temporary);
    // Gives the bytes back to the block in front (the first block turns its size into free space).
    virtual ~QKRAramBlock();

    uint32_t address() const { return address_; }
    uint32_t size() const { return size_; }
    uint32_t free_size() const { return free_size_; }
    uint8_t group() const { return group_; }
    bool temporary() const { return temporary_ != 0; }

    static QSUPtrList block_list; // every block of the ARAM heap, in address order

private:
    friend class QKRAramHeap;
    QSUPtrLink link_;
    uint32_t address_;
    uint32_t size_;
    uint32_t free_size_;
    uint8_t group_;
    uint8_t temporary_;
};

class QKRAramHeap : public QKRDisposer {
public:
    QKRAramHeap(uint32_t address, uint32_t size);
    ~QKRAramHeap() override;

    // A block of `size` rounded up to 32: best fit from the head, first fit from the tail; null
    // when none fits.
    QKRAramBlock* alloc(uint32_t size, bool from_tail);
    uint32_t largest_free();
    uint32_t free_total();
    uint32_t used_size(uint8_t group); // group 0: everything used
    void dump() {}
    int32_t set_group(int32_t id);
    uint32_t head() const { return head_; }
    uint32_t tail() const { return tail_; }

private:
    QKRHeap* owner_;
    uint32_t head_, tail_, size_;
    uint8_t group_ = 255;
};

// Magic of a main_to_aram result when the caller named the ARAM address.
inline QKRAramBlock* const kAramGivenAddress = reinterpret_cast<QKRAramBlock*>(~uintptr_t{0});

class QKRAram : public QKRThread {
public:
    static QKRAram* create(uint32_t audio_size, int32_t graphics_size, int32_t stream_priority, int32_t decomp_priority,
                           int32_t aram_priority);
    ~QKRAram() override;
    void* thread_body() override;

    static QKRAram* instance;

    QKRAramHeap* heap() const { return heap_; }
    uint32_t audio_address() const { return audio_address_; }
    uint32_t audio_size() const { return audio_size_; }
    uint32_t graphics_address() const { return graphics_address_; }
    uint32_t graphics_size() const { return graphics_size_; }
    uint32_t user_address() const { return user_address_; }
    uint32_t user_size() const { return user_size_; }

    static uint8_t* aram_to_main(uint32_t address, uint8_t* buffer, uint32_t length, int32_t expand, uint32_t maximum,
                                 QKRHeap* heap, uint32_t* out_size);
    static uint8_t* aram_block_to_main(QKRAramBlock* block, uint8_t* buffer, uint32_t offset, uint32_t length,
                                       int32_t expand, uint32_t maximum, QKRHeap* heap, uint32_t* out_size);
    static QKRAramBlock* main_to_aram(const uint8_t* buffer, uint32_t address, uint32_t length, int32_t expand,
                                      uint32_t maximum, QKRHeap* heap);
    static QKRAramBlock* main_to_aram_block(const uint8_t* buffer, QKRAramBlock* block, uint32_t length, int32_t expand,
                                            uint32_t maximum, QKRHeap* heap);

private:
    QKRAram(uint32_t audio_size, int32_t graphics_size, int32_t priority);

    uint32_t audio_address_ = 0, audio_size_ = 0;
    uint32_t graphics_address_ = 0, graphics_size_ = 0;
    uint32_t user_address_ = 0, user_size_ = 0;
    QKRAramHeap* heap_ = nullptr;
    uint32_t reservations_[3] = {};
};

class QKRAramTransfer {
public:
    enum Direction : uint32_t { kMainToAram = 0, kAramToMain = 1 };
    // One transfer under the global ARAM transfer lock; true when its completion arrived.
    static bool order_sync(Direction direction, uintptr_t source, uintptr_t destination, uint32_t length);
};

class QKRAramStream {
public:
    // The buffer (rounded to 32), its size (rounded down to 32; 0x8000 by default) and the heap
    // for a temporary buffer when none is set.
    static void set_trans_buffer(uint8_t* buffer, uint32_t size, QKRHeap* heap);
    // Copies `length` bytes of the stream from `offset` to ARAM at `address`; returns the bytes
    // copied. `capacity` (0: no limit) caps what reaches ARAM.
    static uint32_t stream_to_aram(QSURandomInputStream* stream, uint32_t address, uint32_t length, uint32_t offset,
                                   uint32_t capacity = 0);
};

class QKRDiscAramLoader {
public:
    // Loads a disc file into ARAM: at `address`, else into a new head block of the ARAM heap.
    // Returns the block, kAramGivenAddress when the caller gave the address, or null.
    static QKRAramBlock* load(int32_t entry, uint32_t address, int32_t expand, uint32_t start_offset, uint32_t length);
    static QKRAramBlock* load_file(QKRDvdFile* file, uint32_t address, int32_t expand, uint32_t start_offset,
                                   uint32_t length);
    // Into an existing block: nothing is written past its end.
    static bool load_into(QKRDvdFile* file, QKRAramBlock* block, int32_t expand, uint32_t start_offset,
                          uint32_t length);

    static bool error_retry;
};
