// WIA and RVZ: two headers, a raw-data table mapping disc ranges to runs of groups, and a
// group table locating each group's (possibly compressed) data. RVZ groups may also be
// packed: runs of data and of regenerated pseudo-random padding.
#include "console/discimage/block_cache.h"
#include "console/discimage/buffer_pool.h"
#include "console/discimage/decode_pool.h"
#include "console/discimage/decompress.h"
#include "console/discimage/error.h"
#include "console/discimage/image.h"
#include "console/discimage/junk.h"
#include "console/discimage/sha1.h"
#include "console/discimage/spin_mutex.h"
#include "framework/bytes/byte_order.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vantor::discimage {

using namespace nimbrel::bytes;

namespace {

constexpr uint64_t kHeader1Size = 0x48;
constexpr uint64_t kHeader1HashAt = 0x34; // its SHA-1 covers the bytes before it
constexpr uint64_t kHeader2HashAt = 0x10; // in header 1
constexpr uint64_t kHeader2MinSize = 0xDC;
constexpr uint64_t kPartitionHashAt = 0xA0; // in header 2
constexpr uint64_t kDiscHeadSize = 0x80;
constexpr uint64_t kRawEntrySize = 0x18;
constexpr uint64_t kSectorSize = 0x8000;
constexpr uint64_t kMaxTableSize = 16ull << 20;
constexpr uint64_t kPurgeHashSize = 20;

struct RawData {
    uint64_t offset;     // first disc byte of the range
    uint64_t end;        // one past its last byte
    uint64_t group_base; // disc offset of its first group: offset rounded down to a sector
    uint32_t group_index;
    uint32_t group_count;
};

struct Group {
    uint64_t file_offset;
    uint32_t size;
    bool compressed;
    uint32_t packed_size;
};

class WiaImage : public Image {
public:
    WiaImage(std::shared_ptr<Stream> stream, bool rvz, uint32_t chunk)
        : stream_(std::move(stream)), rvz_(rvz), chunk_(chunk), cache_(cache_capacity_for(chunk)),
          buffers_(BufferPool::make(cache_.capacity() / 2 + 8)),
          // One thread fewer than the cores: the reader copies out and decodes alongside them.
          pool_(std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 9) - 1),
          ahead_groups_(cache_.capacity() > 2
                            ? std::min(cache_.capacity() - 2, std::max(cache_.capacity() / 2, pool_.threads()))
                            : 0) {
        describe(rvz ? NOD_FORMAT_RVZ : NOD_FORMAT_WIA, NOD_COMPRESSION_NONE, chunk, 0, stream_->size());
    }

    void read(uint64_t offset, std::span<uint8_t> out) override {
        // Reads that follow each other also decode the groups after the request in advance, as
        // many as the run of reads has covered so far (at least one per pool thread, at most
        // ahead_groups_): a long run such as a verification keeps the pool busy across stretches
        // that decode slowly, while a short file load does not decode far past its end.
        const uint64_t end = offset + out.size();
        const bool sequential = next_read_.exchange(end) == offset;
        if (!sequential) run_start_.store(offset, std::memory_order_relaxed);
        const uint64_t run_groups = (end - std::min(end, run_start_.load(std::memory_order_relaxed))) / chunk_;
        const size_t ahead = std::min<uint64_t>(ahead_groups_, std::max<uint64_t>(pool_.threads(), run_groups));
        const uint64_t limit = sequential ? end + ahead * chunk_ : end;
        while (!out.empty()) {
            size_t n;
            if (offset < kDiscHeadSize) {
                n = size_t(std::min<uint64_t>(out.size(), kDiscHeadSize - offset));
                std::memcpy(out.data(), dhead_.data() + offset, n);
            } else {
                GroupAt at = locate(offset);
                n = size_t(std::min<uint64_t>(out.size(), at.end - offset));
                if (!at.covered) {
                    std::memset(out.data(), 0, n); // not covered by any range
                } else {
                    prefetch_from(at.start + at.len, limit, ahead);
                    Block block = group(at.index, at.start, at.len);
                    std::memcpy(out.data(), block->data() + (offset - at.start), n);
                }
            }
            out = out.subspan(n);
            offset += n;
        }
    }

    // Decodes a table or group payload stored with the file's method into exactly `size` bytes.
    std::vector<uint8_t> unpack_stored(std::span<const uint8_t> in, size_t size, bool compressed,
                                       const char* what) const {
        std::vector<uint8_t> out(size);
        unpack_into(in, out, compressed, what);
        return out;
    }

    void unpack_into(std::span<const uint8_t> in, std::span<uint8_t> out, bool compressed, const char* what) const {
        const size_t size = out.size();
        if (!compressed || method_ == NOD_COMPRESSION_NONE) {
            if (in.size() < size) fail_format("{} holds {} bytes, expected {}", what, in.size(), size);
            std::memcpy(out.data(), in.data(), size);
        } else if (method_ == NOD_COMPRESSION_PURGE) {
            std::memset(out.data(), 0, size);
            unpurge(in, out, what);
        } else {
            size_t produced = 0;
            try {
                produced = decompress(method_, std::span(props_.data(), props_len_), in, out);
            } catch (const DiscError& e) {
                throw DiscError(e.code(), fmt::format("{}: {}", what, e.what()));
            }
            if (produced != size) fail_format("{} decompresses to {} bytes, expected {}", what, produced, size);
        }
    }

    void set_layout(uint32_t method, uint64_t disc_size) {
        meta_.compression = method;
        meta_.disc_size = disc_size;
    }

    std::array<uint8_t, kDiscHeadSize> dhead_{};
    std::vector<RawData> raw_;
    std::vector<Group> groups_;
    NodCompression method_ = NOD_COMPRESSION_NONE;
    std::array<uint8_t, 7> props_{};
    size_t props_len_ = 0;

private:
    // The group holding a disc offset, or the stretch up to the next range that no range covers.
    struct GroupAt {
        bool covered = false;
        uint64_t end = 0; // of the group or of the uncovered stretch
        uint32_t index = 0;
        uint64_t start = 0, len = 0;
    };

    GroupAt locate(uint64_t offset) const {
        GroupAt at;
        auto it = std::upper_bound(raw_.begin(), raw_.end(), offset,
                                   [](uint64_t o, const RawData& r) { return o < r.offset; });
        const RawData* r = it == raw_.begin() ? nullptr : &*std::prev(it);
        if (!r || offset >= r->end) {
            at.end = it == raw_.end() ? size() : it->offset;
            return at;
        }
        uint64_t g = (offset - r->group_base) / chunk_;
        at.covered = true;
        at.index = r->group_index + uint32_t(g);
        at.start = r->group_base + g * chunk_;
        at.len = std::min<uint64_t>(chunk_, r->end - at.start);
        at.end = at.start + at.len;
        return at;
    }

    // A decode queued on the pool; whichever of a pool thread and a reader claims it first runs
    // it, so a reader never waits for a decode that has not started. Finishing wakes only a
    // reader that is waiting for it.
    struct PendingDecode {
        uint32_t index = 0;
        uint64_t start = 0, len = 0;
        std::shared_ptr<const std::vector<uint8_t>> batch; // stored bytes read with other groups'
        const uint8_t* stored = nullptr;                   // this group's, within the batch
        std::atomic<bool> claimed{false}, done{false};
        Block block;
        std::exception_ptr error;
        std::mutex mutex;
        std::condition_variable finished;
        bool waiting = false;

        bool claim() { return !claimed.load(std::memory_order_relaxed) && !claimed.exchange(true); }
        void finish(Block result, std::exception_ptr failure) {
            std::lock_guard lock(mutex);
            block = std::move(result);
            error = std::move(failure);
            done.store(true, std::memory_order_release);
            if (waiting) finished.notify_all();
        }
        // The decoded group; a failed decode throws its error here.
        Block wait() {
            if (!done.load(std::memory_order_acquire)) {
                std::unique_lock lock(mutex);
                waiting = true;
                finished.wait(lock, [&] { return done.load(std::memory_order_relaxed); });
            }
            if (error) std::rethrow_exception(error);
            return block;
        }
    };

    // Runs a claimed decode through the cache and records its outcome.
    void run(PendingDecode& p) {
        Block block;
        std::exception_ptr error;
        try {
            block = cache_.get_block(p.index, [&] { return decode(p.index, p.start, p.len, p.stored); });
        } catch (...) {
            error = std::current_exception();
        }
        p.stored = nullptr;
        p.batch.reset();
        {
            std::lock_guard lock(ahead_mutex_);
            pending_.erase(p.index);
        }
        p.finish(std::move(block), std::move(error));
    }

    // The decoded group: from the cache, from a decode queued on the pool, or decoded here.
    // While a pool thread decodes the group, the reader runs the queued decodes after it that
    // no thread has started rather than wait idle.
    Block group(uint32_t index, uint64_t start, uint64_t len) {
        std::shared_ptr<PendingDecode> pending;
        {
            std::lock_guard lock(ahead_mutex_);
            auto it = pending_.find(index);
            if (it != pending_.end()) pending = it->second;
        }
        if (!pending) return cache_.get_block(index, [&] { return decode(index, start, len); });
        if (pending->claim()) {
            run(*pending);
        } else {
            while (!pending->done.load(std::memory_order_acquire)) {
                std::shared_ptr<PendingDecode> later = unclaimed_after(index);
                if (!later) break;
                run(*later);
            }
        }
        return pending->wait();
    }

    // Claims the first queued decode after `index` that no thread has started.
    std::shared_ptr<PendingDecode> unclaimed_after(uint32_t index) {
        std::lock_guard lock(ahead_mutex_);
        for (auto it = pending_.upper_bound(index); it != pending_.end(); ++it)
            if (it->second->claim()) return it->second;
        return nullptr;
    }

    // Queues on the pool the decodes of the groups from `from` up to `limit`, at most `ahead`
    // groups past `from`; groups already queued are not queued again. The window
    // is topped up once half of it was read, so the pool's threads are woken for a batch of
    // groups rather than for every group read, and the batch's stored bytes are read at once
    // where they lie together in the file. A failed decode is left to the read that needs the
    // group.
    void prefetch_from(uint64_t from, uint64_t limit, size_t ahead) {
        if (ahead == 0 || from >= limit) return;
        std::vector<std::shared_ptr<PendingDecode>> batch;
        {
            std::lock_guard lock(ahead_mutex_);
            uint64_t window = std::min(limit, std::min(size(), from + ahead * chunk_));
            uint64_t at = from >= ahead_from_ && from <= ahead_to_ ? ahead_to_ : from;
            if (at == from) ahead_from_ = from;
            if (at >= std::min(window, from + (ahead + 1) / 2 * chunk_)) return;
            while (at < window) {
                GroupAt g = locate(at);
                if (g.end <= at) break;
                at = g.end;
                if (!g.covered || pending_.count(g.index)) continue;
                auto pending = std::make_shared<PendingDecode>();
                pending->index = g.index;
                pending->start = g.start;
                pending->len = g.len;
                batch.push_back(std::move(pending));
            }
            ahead_to_ = std::max(at, from);
        }
        read_stored_together(batch);
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(ahead_mutex_);
            for (auto& pending : batch) {
                if (!pending_.emplace(pending->index, pending).second) continue; // queued meanwhile
                work.push_back([this, pending] {
                    if (pending->claim()) run(*pending);
                });
            }
        }
        pool_.post(std::move(work));
    }

    // Reads the stored bytes of the batch's groups in one read when they lie close together in
    // the file; otherwise, or when that read fails, each decode reads its own.
    void read_stored_together(std::vector<std::shared_ptr<PendingDecode>>& batch) const {
        uint64_t lo = UINT64_MAX, hi = 0, total = 0;
        for (const auto& p : batch) {
            const Group& g = groups_[p->index];
            if (g.size == 0) continue;
            lo = std::min(lo, g.file_offset);
            hi = std::max(hi, g.file_offset + g.size);
            total += g.size;
        }
        constexpr uint64_t kMaxBatch = 16ull << 20;
        if (total == 0 || hi - lo > total + total / 4 + 0x10000 || hi - lo > kMaxBatch) return;
        std::shared_ptr<std::vector<uint8_t>> bytes;
        try {
            bytes = std::make_shared<std::vector<uint8_t>>(size_t(hi - lo));
            stream_->read(lo, *bytes);
        } catch (const std::exception&) {
            return;
        }
        for (auto& p : batch) {
            const Group& g = groups_[p->index];
            if (g.size == 0) continue;
            p->batch = bytes;
            p->stored = bytes->data() + (g.file_offset - lo);
        }
    }

    // Purged data: segments of (offset, size, bytes) over zeros, then the SHA-1 of the segments.
    static void unpurge(std::span<const uint8_t> in, std::span<uint8_t> out, const char* what) {
        if (in.size() < kPurgeHashSize) fail_format("{}: purged data is truncated", what);
        size_t end = in.size() - kPurgeHashSize, pos = 0;
        while (pos < end) {
            if (end - pos < 8) fail_format("{}: purged segment header is truncated", what);
            uint32_t off = load_be32(&in[pos]), len = load_be32(&in[pos + 4]);
            pos += 8;
            if (len > end - pos || off > out.size() || len > out.size() - off)
                fail_format("{}: purged segment ({:#x} bytes at {:#x}) is out of range", what, len, off);
            std::memcpy(out.data() + off, in.data() + pos, len);
            pos += len;
        }
        if (!sha1_matches(in.first(end), &in[end])) fail_format("{} is damaged: its SHA-1 hash does not match", what);
    }

    // The group's bytes, decoded into a recycled buffer: every byte of it is written.
    // `stored_bytes`, when given, holds the group's stored bytes already read.
    Block decode(uint32_t index, uint64_t disc_offset, uint64_t len, const uint8_t* stored_bytes = nullptr) const {
        const Group& g = groups_[index];
        std::vector<uint8_t> out = buffers_->take(size_t(len));
        if (g.size == 0) {
            std::memset(out.data(), 0, out.size());
            return buffers_->wrap(std::move(out));
        }
        // The stored bytes and a packed group's payload go through buffers each thread keeps,
        // so only the decoded group is newly allocated.
        thread_local std::vector<uint8_t> stored_buffer, payload_buffer;
        std::span<const uint8_t> stored;
        if (stored_bytes) {
            stored = std::span(stored_bytes, g.size);
        } else {
            if (stored_buffer.size() < g.size) stored_buffer.resize(g.size);
            stream_->read(g.file_offset, std::span(stored_buffer.data(), g.size));
            stored = std::span<const uint8_t>(stored_buffer.data(), g.size);
        }
        char what[48];
        std::snprintf(what, sizeof what, "Group %u", index);
        if (!rvz_ || !g.packed_size) {
            unpack_into(stored, out, !rvz_ || g.compressed, what);
        } else {
            if (payload_buffer.size() < g.packed_size) payload_buffer.resize(g.packed_size);
            std::span<uint8_t> payload(payload_buffer.data(), g.packed_size);
            unpack_into(stored, payload, g.compressed, what);
            unpack_rvz(payload, disc_offset, out, what);
        }
        return buffers_->wrap(std::move(out));
    }

    // RVZ packing: big-endian u32 sizes; bit 31 marks padding regenerated from the 68-byte
    // seed that follows, otherwise that many bytes of data follow.
    static void unpack_rvz(std::span<const uint8_t> in, uint64_t disc_offset, std::span<uint8_t> out,
                           const char* what) {
        const uint64_t len = out.size();
        size_t pos = 0;
        uint64_t done = 0;
        while (done < len) {
            if (in.size() - pos < 4) fail_format("{}: packed data ends after {} of {} bytes", what, done, len);
            uint32_t word = load_be32(&in[pos]);
            pos += 4;
            uint64_t n = word & 0x7FFFFFFFu;
            if (n > len - done) fail_format("{}: packed run of {} bytes overruns the group", what, n);
            if (word & 0x80000000u) {
                if (in.size() - pos < JunkGenerator::kSeedBytes) fail_format("{}: padding seed is truncated", what);
                JunkGenerator junk;
                junk.seed(std::span<const uint8_t, JunkGenerator::kSeedBytes>(&in[pos], JunkGenerator::kSeedBytes));
                pos += JunkGenerator::kSeedBytes;
                junk.skip((disc_offset + done) % kSectorSize);
                junk.generate(std::span(out.data() + done, size_t(n)));
            } else {
                if (in.size() - pos < n) fail_format("{}: packed data run is truncated", what);
                std::memcpy(out.data() + done, &in[pos], size_t(n));
                pos += size_t(n);
            }
            done += n;
        }
        if (pos != in.size()) fail_format("{}: {} bytes left over after unpacking", what, in.size() - pos);
    }

    std::shared_ptr<Stream> stream_;
    bool rvz_;
    uint64_t chunk_;
    mutable BlockCache cache_;
    std::shared_ptr<BufferPool> buffers_;
    std::atomic<uint64_t> next_read_{0};
    std::atomic<uint64_t> run_start_{0}; // first byte of the current run of reads that follow each other
    SpinMutex ahead_mutex_;
    std::map<uint32_t, std::shared_ptr<PendingDecode>> pending_; // decodes queued on the pool
    uint64_t ahead_from_ = 0, ahead_to_ = 0;                     // disc stretch whose groups were queued
    // Last: its threads are joined before the members they use go.
    DecodePool pool_;
    size_t ahead_groups_;
};

std::vector<uint8_t> read_table(Stream& stream, const WiaImage& image, uint64_t offset, uint64_t stored, uint64_t size,
                                const char* what) {
    if (size > kMaxTableSize) fail_format("{} of {} bytes is too large", what, size);
    if (offset > stream.size() || stored > stream.size() - offset || stored > kMaxTableSize * 2)
        fail_format("{} ({} bytes at {:#x}) lies outside the image", what, stored, offset);
    std::vector<uint8_t> in(stored);
    stream.read(offset, in);
    return image.unpack_stored(in, size, true, what);
}

} // namespace

std::unique_ptr<Image> open_wia(std::shared_ptr<Stream> stream, bool rvz) {
    const char* kind = rvz ? "RVZ" : "WIA";
    uint64_t file_size = stream->size();
    if (file_size < kHeader1Size + kHeader2MinSize) fail_format("{} headers are truncated", kind);
    std::array<uint8_t, kHeader1Size> h1{};
    stream->read(0, h1);
    if (!sha1_matches(std::span(h1).first(kHeader1HashAt), &h1[kHeader1HashAt]))
        fail_format("{} header 1 is damaged: its SHA-1 hash does not match", kind);
    uint32_t h2_size = load_be32(&h1[0x0C]);
    uint64_t disc_size = load_be64(&h1[0x24]);
    if (h2_size < kHeader2MinSize || h2_size > 0x10000 || h2_size > file_size - kHeader1Size)
        fail_format("{} disc header size {:#x} is out of range", kind, h2_size);
    std::vector<uint8_t> h2(h2_size);
    stream->read(kHeader1Size, h2);
    if (!sha1_matches(h2, &h1[kHeader2HashAt]))
        fail_format("{} header 2 is damaged: its SHA-1 hash does not match", kind);

    uint32_t disc_type = load_be32(&h2[0x00]);
    uint32_t method = load_be32(&h2[0x04]);
    uint32_t chunk = load_be32(&h2[0x0C]);
    uint32_t n_part = load_be32(&h2[0x90]);
    uint32_t n_raw = load_be32(&h2[0xB4]);
    uint64_t raw_off = load_be64(&h2[0xB8]);
    uint32_t raw_stored = load_be32(&h2[0xC0]);
    uint32_t n_groups = load_be32(&h2[0xC4]);
    uint64_t group_off = load_be64(&h2[0xC8]);
    uint32_t group_stored = load_be32(&h2[0xD0]);
    uint8_t props_len = h2[0xD4];

    if (disc_type == 2) refuse_later_console();
    if (disc_type != 1) fail_format("{} image has the unknown disc type {}", kind, disc_type);
    if (n_part != 0) fail_format("{} image of an unpartitioned disc lists {} partitions", kind, n_part);
    // With no partitions the partition table is empty: its hash is that of no bytes.
    if (!sha1_matches({}, &h2[kPartitionHashAt]))
        fail_format("{} partition table is damaged: its SHA-1 hash does not match", kind);
    bool method_ok = rvz ? (method == 0 || (method >= 2 && method <= 5)) : method <= 4;
    if (!method_ok) fail_format("{} image uses the unknown compression method {}", kind, method);
    if (disc_size < kBootHeaderSize || disc_size > kMaxDiscSize)
        fail_format("{} disc size {} is out of range", kind, disc_size);
    if (chunk < kSectorSize || chunk > kMaxBlockSize || chunk % kSectorSize != 0)
        fail_format("{} chunk size {:#x} is out of range", kind, chunk);
    if (props_len > 7) fail_format("{} compressor data length {} is out of range", kind, props_len);
    if (uint64_t(n_raw) * kRawEntrySize > kMaxTableSize) fail_format("{} lists too many raw-data ranges", kind);
    uint64_t max_groups = (disc_size + chunk - 1) / chunk + uint64_t(n_raw);
    if (n_groups > max_groups) fail_format("{} lists {} groups, more than the disc can hold", kind, n_groups);

    auto image = std::make_unique<WiaImage>(stream, rvz, chunk);
    image->set_layout(method, disc_size);
    image->method_ = NodCompression(method);
    std::memcpy(image->dhead_.data(), &h2[0x10], kDiscHeadSize);
    std::memcpy(image->props_.data(), &h2[0xD5], 7);
    image->props_len_ = props_len;

    std::vector<uint8_t> raw =
        read_table(*stream, *image, raw_off, raw_stored, uint64_t(n_raw) * kRawEntrySize, "Raw-data table");
    for (uint32_t i = 0; i < n_raw; ++i) {
        const uint8_t* e = &raw[i * kRawEntrySize];
        uint64_t offset = load_be64(e), size = load_be64(e + 8);
        uint32_t gi = load_be32(e + 16), gc = load_be32(e + 20);
        if (offset > disc_size || size > disc_size - offset)
            fail_format("{} raw-data range {} ({:#x} bytes at {:#x}) lies outside the disc", kind, i, size, offset);
        if (size == 0) continue;
        uint64_t base = offset - offset % kSectorSize;
        uint64_t need = (offset + size - base + chunk - 1) / chunk;
        if (gc != need || gi > n_groups || gc > n_groups - gi)
            fail_format("{} raw-data range {} has groups {}+{} where it needs {} of {}", kind, i, gi, gc, need,
                        n_groups);
        image->raw_.push_back({offset, offset + size, base, gi, gc});
    }
    std::sort(image->raw_.begin(), image->raw_.end(),
              [](const RawData& a, const RawData& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < image->raw_.size(); ++i)
        if (image->raw_[i].offset < image->raw_[i - 1].end) fail_format("{} raw-data ranges overlap", kind);
    // Past the last range no group holds data: a disc that claims more would read as zeros.
    uint64_t covered = image->raw_.empty() ? kDiscHeadSize : image->raw_.back().end;
    if (disc_size > covered)
        fail_format("{} disc size {} is larger than the {} bytes its groups hold", kind, disc_size, covered);

    uint64_t entry_size = rvz ? 12 : 8;
    std::vector<uint8_t> groups =
        read_table(*stream, *image, group_off, group_stored, uint64_t(n_groups) * entry_size, "Group table");
    uint64_t max_stored = uint64_t(chunk) * 2 + 0x10000;
    image->groups_.resize(n_groups);
    for (uint32_t i = 0; i < n_groups; ++i) {
        const uint8_t* e = &groups[i * entry_size];
        Group& g = image->groups_[i];
        g.file_offset = uint64_t(load_be32(e)) << 2;
        uint32_t size = load_be32(e + 4);
        g.compressed = rvz ? (size & 0x80000000u) != 0 : true;
        g.size = rvz ? size & 0x7FFFFFFFu : size;
        g.packed_size = rvz ? load_be32(e + 8) : 0;
        if (g.size > max_stored || g.packed_size > max_stored)
            fail_format("{} group {} declares {} bytes, more than a group can hold", kind, i, g.size);
        if (g.size != 0 && (g.file_offset > file_size || g.size > file_size - g.file_offset))
            fail_format("{} group {} ({} bytes at {:#x}) lies outside the image", kind, i, g.size, g.file_offset);
    }
    return image;
}

} // namespace vantor::discimage
