// The memory of the GX command FIFO. The first FIFO starts GX on its memory; a later one only
// gets memory and FIFO pointers.
#pragma once

#include <cstdint>

struct GXFifoObject;

class QUTGraphFifo {
public:
    // `size` is rounded up to a multiple of 32; null when the system heap cannot hold it.
    static QUTGraphFifo* create(uint32_t size);
    static void destroy(QUTGraphFifo* fifo);
    // The FIFO GX was started on (null once it is destroyed), and whether one was started.
    static QUTGraphFifo* current();
    static bool started();

    virtual ~QUTGraphFifo();

    GXFifoObject* object() const { return object_; }
    void* memory() const { return memory_; }
    uint32_t size() const { return size_; }

private:
    explicit QUTGraphFifo(uint32_t size);

    GXFifoObject* object_ = nullptr;
    void* block_ = nullptr;
    void* memory_ = nullptr;
    uint32_t size_ = 0;
};
