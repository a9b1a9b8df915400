// An in-memory stream for the disc-image reader that counts its close calls.
#pragma once

#include "console/discimage/nod.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace orv::test {

struct MemStream {
    std::shared_ptr<const std::vector<uint8_t>> data;
    std::atomic<int>* closes = nullptr;
    bool fail_reads = false;
    std::atomic<int>* reads = nullptr;         // counts read calls when set
    std::atomic<uint64_t>* furthest = nullptr; // when set, the end of the furthest read

    static int64_t read_at(void* user, uint64_t offset, void* out, uint64_t length) {
        auto* s = static_cast<MemStream*>(user);
        if (s->reads) ++*s->reads;
        if (s->fail_reads) return -1;
        if (offset >= s->data->size()) return 0;
        uint64_t n = std::min<uint64_t>(length, s->data->size() - offset);
        std::memcpy(out, s->data->data() + offset, n);
        if (s->furthest) {
            uint64_t seen = s->furthest->load();
            while (seen < offset + n && !s->furthest->compare_exchange_weak(seen, offset + n)) {}
        }
        return int64_t(n);
    }
    static int64_t length(void* user) { return int64_t(static_cast<MemStream*>(user)->data->size()); }
    static void close(void* user) {
        auto* s = static_cast<MemStream*>(user);
        if (s->closes) ++*s->closes;
        delete s;
    }
};

// Callbacks over a copy of `bytes`; the stream object is freed by its close callback.
inline NodDiscStream mem_stream(std::vector<uint8_t> bytes, std::atomic<int>* closes = nullptr,
                                std::atomic<int>* reads = nullptr) {
    auto* s = new MemStream{std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), closes, false, reads};
    return {s, &MemStream::read_at, &MemStream::length, &MemStream::close};
}

// The same, recording in `furthest` the end of the furthest read.
inline NodDiscStream mem_stream_tracking(std::vector<uint8_t> bytes, std::atomic<uint64_t>* furthest) {
    auto* s = new MemStream{std::make_shared<const std::vector<uint8_t>>(std::move(bytes))};
    s->furthest = furthest;
    return {s, &MemStream::read_at, &MemStream::length, &MemStream::close};
}

// Opens `bytes`; returns the result and fills `disc` on success.
inline NodResult open_bytes(std::vector<uint8_t> bytes, NodHandle** disc, std::atomic<int>* closes = nullptr) {
    NodDiscStream s = mem_stream(std::move(bytes), closes);
    return nod_disc_open_stream(&s, nullptr, disc);
}

} // namespace orv::test
