// The C interface: reference-counted handles over a shared disc, per-handle positions,
// and errors turned into result codes and a per-thread message.
#include "console/discimage/nod.h"

#include "console/discimage/error.h"
#include "console/discimage/image.h"
#include "console/discimage/partition.h"
#include "console/discimage/stream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

// Record layouts callers read by byte position.
static_assert(sizeof(NodDiscHeader) == 1024 && offsetof(NodDiscHeader, later_console_magic) == 24 &&
              offsetof(NodDiscHeader, console_magic) == 28 && offsetof(NodDiscHeader, game_title) == 32);
static_assert(sizeof(NodPartitionMeta) == 144 && offsetof(NodPartitionMeta, dol) == 48 &&
              offsetof(NodPartitionMeta, dol.size) == 56);
static_assert(sizeof(NodDiscOptions) == 8);

namespace vantor::discimage {

namespace {

thread_local std::string last_error;

struct DiscCore {
    std::unique_ptr<Image> image; // owns the stream: closing happens when the last handle goes
};

struct PartitionCore {
    std::shared_ptr<DiscCore> disc;
    Partition partition;
};

} // namespace

} // namespace vantor::discimage

using namespace vantor::discimage;

struct NodHandle {
    enum class Kind { disc, partition, file } kind;
    std::shared_ptr<DiscCore> disc;
    std::shared_ptr<PartitionCore> partition;
    uint64_t base = 0; // the handle's window of the decoded disc
    uint64_t size = 0;
    std::mutex mutex; // guards pos
    uint64_t pos = 0;
};

namespace {

// Runs `body`, turning exceptions into a result code and the thread's message.
template <typename F>
NodResult guarded(F&& body) {
    try {
        last_error.clear();
        body();
        return NOD_RESULT_OK;
    } catch (const DiscError& e) {
        last_error = e.what();
        return e.code();
    } catch (const std::bad_alloc&) {
        last_error = "Out of memory";
        return NOD_RESULT_ERR_OTHER;
    } catch (const std::exception& e) {
        last_error = e.what();
        return NOD_RESULT_ERR_OTHER;
    }
}

NodResult bad_argument(const char* what) {
    last_error = what;
    return NOD_RESULT_ERR_OTHER;
}

int64_t read_window(NodHandle* h, uint64_t pos, void* out, uint64_t length) {
    if (pos >= h->size || length == 0) return 0;
    uint64_t n = std::min(length, h->size - pos);
    NodResult rc = guarded([&] { h->disc->image->read(h->base + pos, {static_cast<uint8_t*>(out), size_t(n)}); });
    return rc == NOD_RESULT_OK ? int64_t(n) : -1;
}

NodHandle* new_handle(NodHandle::Kind kind, std::shared_ptr<DiscCore> disc, std::shared_ptr<PartitionCore> part,
                      uint64_t base, uint64_t size) {
    auto* h = new NodHandle{kind, std::move(disc), std::move(part), base, size};
    return h;
}

} // namespace

extern "C" {

NodResult nod_disc_open_stream(const NodDiscStream* stream, const NodDiscOptions* options, NodHandle** out_disc) {
    if (out_disc) *out_disc = nullptr;
    if (!stream) return bad_argument("Disc stream is null");
    std::shared_ptr<Stream> owned;
    try {
        owned = std::make_shared<Stream>(*stream);
    } catch (...) {
        if (stream->close) stream->close(stream->user_data);
        return bad_argument("Out of memory");
    }
    if (!out_disc) return bad_argument("No place for the disc handle");
    OpenOptions opts;
    if (options) opts.verify_checksums = options->verify_checksums != 0;
    NodHandle* handle = nullptr;
    NodResult rc = guarded([&] {
        owned->init_size();
        auto core = std::make_shared<DiscCore>();
        core->image = open_image(std::move(owned), opts);
        uint64_t size = core->image->size();
        handle = new_handle(NodHandle::Kind::disc, std::move(core), nullptr, 0, size);
    });
    *out_disc = handle;
    return rc;
}

NodResult nod_disc_header(const NodHandle* disc, NodDiscHeader* out) {
    if (!disc || !out) return bad_argument("Null disc handle or header record");
    return guarded([&] {
        uint8_t raw[sizeof(NodDiscHeader)] = {};
        disc->disc->image->read(0, {raw, std::min<size_t>(sizeof raw, disc->disc->image->size())});
        std::memcpy(out, raw, sizeof raw);
    });
}

uint64_t nod_disc_size(const NodHandle* disc) { return disc ? disc->disc->image->size() : 0; }

NodResult nod_disc_meta(const NodHandle* disc, NodDiscMeta* out) {
    if (!disc || !out) return bad_argument("Null disc handle or meta record");
    *out = disc->disc->image->meta();
    return NOD_RESULT_OK;
}

NodResult nod_disc_open_partition_kind(NodHandle* disc, uint32_t kind, const NodDiscOptions*,
                                       NodHandle** out_partition) {
    if (out_partition) *out_partition = nullptr;
    if (!disc || !out_partition) return bad_argument("Null disc handle or partition out pointer");
    return guarded([&] {
        if (kind != NOD_PARTITION_KIND_DATA) fail_other("The disc has no partition of kind {}", kind);
        auto core = std::make_shared<PartitionCore>(PartitionCore{disc->disc, Partition(*disc->disc->image)});
        uint64_t size = disc->disc->image->size();
        *out_partition = new_handle(NodHandle::Kind::partition, disc->disc, std::move(core), 0, size);
    });
}

NodResult nod_partition_meta(const NodHandle* partition, NodPartitionMeta* out) {
    if (!partition || !out || !partition->partition) return bad_argument("Null partition handle or meta record");
    *out = partition->partition->partition.meta();
    return NOD_RESULT_OK;
}

uint32_t nod_partition_iterate_fst(const NodHandle* partition, NodFstCallback callback, void* user_data) {
    if (!partition || !partition->partition || !callback) return 0;
    const Partition& p = partition->partition->partition;
    uint32_t visited = 0;
    // The callback chooses the next index; only forward steps are taken, so the walk ends.
    for (uint32_t i = 1; i < p.entry_count();) {
        const Partition::Entry& e = p.entry(i);
        uint32_t next =
            callback(i, e.directory ? NOD_NODE_KIND_DIRECTORY : NOD_NODE_KIND_FILE, e.name, e.size, user_data);
        ++visited;
        if (next <= i) break;
        i = next;
    }
    return visited;
}

NodResult nod_partition_open_file(NodHandle* partition, uint32_t index, NodHandle** out_file) {
    if (out_file) *out_file = nullptr;
    if (!partition || !partition->partition || !out_file) return bad_argument("Null partition handle or out pointer");
    return guarded([&] {
        const Partition& p = partition->partition->partition;
        if (index == 0 || index >= p.entry_count()) fail_other("No file-system table entry {}", index);
        const Partition::Entry& e = p.entry(index);
        if (e.directory) fail_other("File-system table entry {} is a directory", index);
        uint64_t disc_size = partition->disc->image->size();
        if (e.offset > disc_size || e.size > disc_size - e.offset)
            fail_format("File {} ({:#x} bytes at {:#x}) lies outside the disc", index, e.size, e.offset);
        *out_file = new_handle(NodHandle::Kind::file, partition->disc, partition->partition, e.offset, e.size);
    });
}

int64_t nod_read(NodHandle* handle, void* out, uint64_t length) {
    if (!handle || (!out && length)) {
        bad_argument("Null handle or buffer");
        return -1;
    }
    std::lock_guard lock(handle->mutex);
    int64_t n = read_window(handle, handle->pos, out, length);
    if (n > 0) handle->pos += uint64_t(n);
    return n;
}

int64_t nod_read_at(NodHandle* handle, uint64_t offset, void* out, uint64_t length) {
    if (!handle || (!out && length)) {
        bad_argument("Null handle or buffer");
        return -1;
    }
    return read_window(handle, offset, out, length);
}

int64_t nod_seek(NodHandle* handle, int64_t offset, int32_t whence) {
    if (!handle) {
        bad_argument("Null handle");
        return -1;
    }
    std::lock_guard lock(handle->mutex);
    int64_t base;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = int64_t(handle->pos); break;
    case 2: base = int64_t(handle->size); break;
    default: bad_argument("Invalid seek origin"); return -1;
    }
    if ((offset < 0 && base < -offset) || (offset > 0 && offset > INT64_MAX - base)) {
        bad_argument("Seek to a negative or unrepresentable position");
        return -1;
    }
    handle->pos = uint64_t(base + offset);
    return int64_t(handle->pos);
}

const char* nod_error_message(void) { return last_error.c_str(); }

void nod_free(NodHandle* handle) { delete handle; }

} // extern "C"
