// The four archive kinds: where the file data stays and how entries are fetched from there.
#include <algorithm>
#include <cstring>
#include <new>

#include "console/os/system_calls.h"
#include "framework/bytes/byte_order.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Qsystem/QKernel/QKRDecomp.h"
#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/QKRDvdRipper.h"
#include "static/Qsystem/QKernel/disc_port.h"

namespace {

// Rounds up to a multiple of 32: 33 gives 64, and 0 stays 0. Values above 0xFFFFFFE0 are held
// there, because adding 31 to 0xFFFFFFE1 would wrap round to 0.
uint32_t archive_round32(uint32_t v) { return v > 0xFFFFFFE0u ? 0xFFFFFFE0u : (v + 31) & ~31u; }
using nimbrel::bytes::load_be32;
// Turns a mount direction into the signed alignment that the heap calls take: (1, 32) gives 32,
// (2, 32) gives -32.
int32_t toward(int32_t direction, int32_t alignment) { return direction == 1 ? alignment : -alignment; }

// Ends the program when a compression kind is outside the values a function handles.
[[noreturn]] void bad_sequence() { OSPanic(__FILE__, __LINE__, ":::??? bad sequence\n"); }

// Copies a loaded entry into a caller buffer: whole 32-byte units, never more than the loaded
// block holds.
uint32_t copy_loaded(void* buffer, uint32_t buffer_size, const void* loaded, uint32_t size) {
    // The buffer size is rounded down and the entry size up, so a 100-byte buffer and a 50-byte
    // entry give min(96, 64) = 64.
    uint32_t count = std::min(buffer_size & ~31u, archive_round32(size));
    // The rounded size can be larger than the block, so the block size is a further limit.
    // 0xFFFFFFFF is the answer without a usable size, and then that limit is left out.
    const uint32_t held = QKRHeap::block_size_of(loaded, nullptr);
    if (held != 0xFFFFFFFFu) count = std::min(count, held);
    std::memcpy(buffer, loaded, count);
    return count;
}

// Decodes or copies an entry held in main memory (memory archives, memory partitions).
uint32_t fetch_memory(void* buffer, uint32_t buffer_size, const uint8_t* data, uint32_t available, uint32_t size,
                      int32_t kind) {
    // Stored data. Rounding the size up can reach past the end of the data, and available stops
    // that: 50 bytes with 50 available and a 64-byte buffer copy 50, not 64.
    if (kind == 0) {
        const uint32_t count = std::min({buffer_size & ~31u, archive_round32(size), available});
        std::memcpy(buffer, data, count);
        return count;
    }
    if (kind != 1 && kind != 2) bad_sequence();
    // The decoded size is read from the compression header, so data shorter than that header
    // cannot be decoded.
    if (size < szs::kHeaderSize) return 0;
    const uint32_t count = std::min(buffer_size & ~31u, szs::decoded_size_of(data, size));
    return QKRDecomp::order_sync(data, size, buffer, count, 0) ? count : 0;
}

// The file object comes from the system heap, not from the archive's heap. An object that did not
// open is deleted here, so callers have just null to test; otherwise they own it.
QKRDvdFile* open_file(int32_t entry, int32_t direction) {
    auto* file = new (QKRHeap::system_heap, toward(direction, 4)) QKRDvdFile(entry);
    if (file != nullptr && !file->is_open()) {
        qkr_delete_object(file);
        return nullptr;
    }
    return file;
}

// The file's length as the archive sees it: the decoded size from the compression header when
// the whole file is compressed; 0 when it cannot be read.
uint32_t real_length(QKRDvdFile* file, int32_t compression) {
    const int32_t stored = file->length();
    // A missing or empty file gives 0, which makes read_header refuse a header that claims more
    // than 0 bytes.
    if (stored <= 0) return 0;
    if (compression == 0) return static_cast<uint32_t>(stored);
    uint8_t head[szs::kHeaderSize];
    // A short read leaves part of the header unset, so it counts as unreadable.
    if (file->read_bytes_at(head, sizeof head, 0) != static_cast<int32_t>(sizeof head)) return 0;
    return szs::decoded_size_of(head, sizeof head);
}

// Reads the 32-byte header (decoded when the whole file is compressed); the size it claims
// must fit in the file.
bool read_header(QKRDvdFile* file, QKRArcHeader* header, int32_t* compression) {
    auto* buffer = static_cast<uint8_t*>(qkr_heap_new(32, -32, QKRHeap::system_heap));
    if (buffer == nullptr) return false;
    std::memset(buffer, 0, 32);
    // The order of the three tests matters: the load sets *compression, parse fills file_size, and
    // the last comparison needs both. For a compressed file it compares against the decoded
    // length.
    const bool ok =
        QKRDvdRipper::load_to_main(file, buffer, 1, 32, QKRHeap::system_heap, -1, 0, compression) != nullptr &&
        header->parse(buffer, 32) && header->file_size <= real_length(file, *compression);
    qkr_heap_delete(buffer);
    return ok;
}

// The metadata block read from the file (decoded on the way), or null.
uint8_t* read_metadata(QKRDvdFile* file, const QKRArcHeader& header, uint32_t size, QKRHeap* heap, int32_t direction) {
    // The block is rounded up to whole 32-byte units even if size is not. The caller gets
    // ownership and frees it once convert_metadata has made its own copy.
    auto* raw = static_cast<uint8_t*>(qkr_heap_new(archive_round32(size), toward(direction, 32), heap));
    if (raw == nullptr) return nullptr;
    // Starts behind the header. The compression kind is already known from read_header, so no
    // place for it is passed.
    if (QKRDvdRipper::load_to_main(file, raw, 1, size, heap, direction, header.header_size, nullptr) == nullptr) {
        qkr_heap_delete(raw);
        return nullptr;
    }
    return raw;
}

} // namespace

// ---- memory archives ----

QKRMemArchive::QKRMemArchive(int32_t entry, int32_t direction) : QKRArchive(entry, kMemory, direction) {
    // With no destination the ripper allocates the block, and the limit 0 means no limit, so the
    // whole file arrives decoded. compression_ receives the kind that was found.
    image_ = static_cast<uint8_t*>(
        QKRDvdRipper::load_entry_to_main(entry, nullptr, 1, 0, heap_, direction, 0, &compression_));
    if (image_ == nullptr) {
        OSReport("[PC] Could not load entry %d into memory RARC (heap=%p)\n", entry, static_cast<void*>(heap_));
        // mount_mode_ goes back to kNone and finish_mount is skipped, so mounted() stays false for
        // the caller to see.
        mount_mode_ = kNone;
        return;
    }
    owns_ = true;
    // The size of the heap block stands in for the number of bytes loaded. It bounds the header
    // parse and the file size the header claims.
    const uint32_t held = QKRHeap::block_size_of(image_, nullptr);
    QKRArcHeader header{};
    if (!header.parse(image_, held) || header.file_size > held) {
        OSReport("[PC] Invalid memory RARC header\n");
    } else if (!convert_metadata(image_ + header.header_size, header.metadata_size, header.data_size, nullptr, 0,
                                 nullptr, toward(direction, 32))) {
        OSReport("[PC] Invalid memory RARC metadata\n");
    } else {
        // convert_metadata built its tables in a separate block, but the file data is used in
        // place, so the image has to stay.
        data_ = image_ + header.header_size + header.metadata_size;
        data_size_ = header.data_size;
        finish_mount();
        return;
    }
    // owns_ is already true here, so image_ must be cleared or the destructor would free the block
    // a second time.
    qkr_heap_delete(image_);
    image_ = nullptr;
    mount_mode_ = kNone;
}

// There is no disc entry here, so the low 32 bits of the buffer address serve as the entry number.
QKRMemArchive::QKRMemArchive(void* buffer, uint32_t size, bool owns, int32_t direction)
    : QKRArchive(static_cast<int32_t>(reinterpret_cast<uintptr_t>(buffer)), kMemory, direction) {
    // Later allocations then come from the same heap as the buffer. A buffer outside the heaps
    // keeps the heap chosen by the base constructor.
    if (QKRHeap* holder = QKRHeap::find_from_root(buffer)) heap_ = holder;
    auto* image = static_cast<uint8_t*>(buffer);
    QKRArcHeader header{};
    // With 0xFFFF just the 32 header bytes are taken as present, and the check of file_size
    // against the size is skipped. Any other size bounds both.
    const bool known = size != 0xFFFF;
    if (!header.parse(image, known ? size : 32) || (known && header.file_size > size) ||
        !convert_metadata(image + header.header_size, header.metadata_size, header.data_size, nullptr, 0, nullptr,
                          32)) {
        OSReport("[PC] Invalid buffer-backed RARC\n");
        mount_mode_ = kNone;
        return;
    }
    // image_ and owns_ are set only after the checks have passed. A failed mount therefore leaves
    // owns_ false, and the destructor does not touch the caller's buffer.
    image_ = image;
    owns_ = owns;
    data_ = image + header.header_size + header.metadata_size;
    data_size_ = header.data_size;
    finish_mount();
}

QKRMemArchive::~QKRMemArchive() {
    free_metadata();
    if (owns_) qkr_heap_delete(image_);
}

void* QKRMemArchive::load_entry(QKRArcEntry* entry, uint32_t* out_size) {
    if (entry == nullptr || !entry->is_file()) return nullptr;
    // No copy and no decoding: a compressed entry is returned in its stored form, and out_size is
    // its stored size. The pointer is valid until the image is freed.
    entry->loaded = data_ + entry->data;
    if (out_size != nullptr) *out_size = entry->size;
    return entry->loaded;
}

void* QKRMemArchive::load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                                     bool decompress) {
    if (entry == nullptr || !entry->is_file()) return nullptr;
    // Bytes from the start of the entry to the end of the file data. The subtraction is unsigned,
    // so the entry must not start beyond data_size_.
    const uint32_t available = data_size_ - entry->data;
    const uint32_t count =
        entry->loaded != nullptr
            ? fetch_memory(buffer, size, static_cast<const uint8_t*>(entry->loaded), available, entry->size, 0)
            : fetch_memory(buffer, size, data_ + entry->data, available, entry->size,
                           decompress ? entry->compression() : 0);
    if (out_size != nullptr) *out_size = count;
    // The buffer is returned even when nothing could be copied or decoded. Callers have to look at
    // out_size, where 0 means no data; the other kinds do the same.
    return buffer;
}

// ---- ARAM archives ----

QKRAramArchive::QKRAramArchive() : QKRArchive(-1, kNone, 1) {
    mount_count_ = 0;
    // An empty archive has no tables to search, so it must not stay the loader that paths are
    // resolved against.
    if (current_loader == this) current_loader = nullptr; // nothing mounted yet
}

QKRAramArchive::QKRAramArchive(int32_t entry, int32_t direction) : QKRArchive(entry, kAram, direction) {
    if (open(direction)) {
        finish_mount();
    } else {
        mount_mode_ = kNone;
    }
}

QKRAramArchive::~QKRAramArchive() {
    // Must come before free_metadata, because the loaded pointers are kept in the entry table.
    // There is no memory partition here, hence false.
    release_loaded(false);
    free_metadata();
    qkr_delete_object(block_);
    qkr_delete_object(file_);
}

bool QKRAramArchive::mount_entry(QKRAramArchive* archive, int32_t entry, int32_t direction) {
    // Mounting over an archive that is already mounted would lose its block, file and tables, so
    // it is refused before anything changes.
    if (archive == nullptr || entry < 0 || archive->mounted()) return false;
    // If the entry is mounted by another archive the call fails and the given archive stays as it
    // was. The caller should use the one already mounted.
    if (QKRArchive* mounted = find_mounted(entry)) {
        (void)mounted; // its mount count was raised
        return false;
    }
    // Sets up by hand what the other constructor gets through the base class. The heap is the one
    // current at the time of mounting, not of construction.
    archive->mount_mode_ = kAram;
    archive->mount_count_ = 1;
    archive->heap_ = QKRHeap::current_heap;
    archive->entry_number_ = entry;
    archive->direction_ = direction;
    // Takes the place of current loader only when it is free; a loader already chosen is kept.
    if (current_loader == nullptr) {
        current_loader = archive;
        current_dir = 0;
    }
    if (!archive->open(direction)) {
        archive->mount_mode_ = kNone;
        // The archive has no tables after a failed open, so it must not remain the current loader.
        if (current_loader == archive) current_loader = nullptr;
        return false;
    }
    archive->finish_mount();
    return true;
}

bool QKRAramArchive::mount_path(QKRAramArchive* archive, const char* path, int32_t direction) {
    QKRDiscPort* port = qkr_disc_port();
    // A negative entry number from the port is refused by mount_entry.
    return port != nullptr && path != nullptr && mount_entry(archive, port->path_to_entry(path), direction);
}

bool QKRAramArchive::open(int32_t direction) {
    // May be null when there is no ARAM. That is tested only after the metadata was converted, and
    // the open then fails through the common exit below.
    QKRAramHeap* aram = QKRAram::instance != nullptr ? QKRAram::instance->heap() : nullptr;
    file_ = open_file(entry_number_, direction);
    QKRArcHeader header{};
    if (file_ == nullptr || !read_header(file_, &header, &compression_)) {
        if (file_ != nullptr) OSReport("[PC] Invalid RARC header\n");
    } else if (uint8_t* raw = read_metadata(file_, header, archive_round32(header.metadata_size), heap_, direction)) {
        const bool converted =
            convert_metadata(raw, header.metadata_size, header.data_size, nullptr, 0, nullptr, toward(direction, 32));
        // The tables now live in the block made by convert_metadata, so the raw copy can go
        // whether the conversion worked or not.
        qkr_heap_delete(raw);
        if (!converted) {
            OSReport("[PC] Invalid RARC metadata layout\n");
        } else if (aram != nullptr &&
                   (block_ = aram->alloc(archive_round32(header.data_size), direction != 1)) != nullptr) {
            os_trace_report("[PC] RARC: loading %u bytes of file data to ARAM at %u\n",
                            archive_round32(header.data_size), block_->address());
            // Skips header and metadata, so offset 0 of the entries is the start of the block.
            // With a 32-byte header and 0x400 bytes of metadata the load starts at 0x420.
            if (QKRDiscAramLoader::load_into(file_, block_, 1, header.header_size + header.metadata_size, 0))
                return true;
        }
    }
    // Common exit for failures at each stage. The pointers are cleared after deletion because the
    // destructor deletes them too.
    free_metadata();
    qkr_delete_object(block_);
    qkr_delete_object(file_);
    block_ = nullptr;
    file_ = nullptr;
    return false;
}

void* QKRAramArchive::fetch_new(QKRHeap* heap, uint32_t address, uint32_t size, int32_t kind, uint32_t* out_size) {
    if (kind == 0) {
        // Transfers go in whole 32-byte units, so the block is rounded up to take the last one.
        // out_size still gets the exact size: 50 bytes use a 64-byte block and report 50.
        auto* buffer = static_cast<uint8_t*>(qkr_heap_new(archive_round32(size), 32, heap));
        if (buffer == nullptr) return nullptr;
        QKRAram::aram_to_main(address, buffer, archive_round32(size), 0, 0, heap, nullptr);
        if (out_size != nullptr) *out_size = size;
        return buffer;
    }
    if (kind != 1 && kind != 2) bad_sequence();
    alignas(32) uint8_t head[32];
    // The decoded size has to be known before the block can be allocated, so the first 32 bytes
    // are fetched on their own.
    QKRAram::aram_to_main(address, head, 32, 0, 0, heap, nullptr);
    if (QKRDecomp::check_compression(head) == 0) return nullptr; // flagged compressed but is not
    // The decoded size is the big-endian word at byte 4: the bytes 00 00 10 00 give 4096.
    const uint32_t decoded = load_be32(head + 4);
    // Compares with the most that size stored bytes can decode to, before the heap is asked for a
    // block of that length.
    if (decoded > szs::max_decoded_size(size)) return nullptr; // damaged header
    auto* buffer = static_cast<uint8_t*>(qkr_heap_new(archive_round32(decoded), 32, heap));
    if (buffer == nullptr) return nullptr;
    uint32_t got = 0;
    // The stored size goes in and the decoded size is the output limit. If decoding fails, the new
    // block is freed here, as nobody else knows of it.
    if (QKRAram::aram_to_main(address, buffer, size, 1, decoded, heap, &got) == nullptr) {
        qkr_heap_delete(buffer);
        return nullptr;
    }
    if (out_size != nullptr) *out_size = got;
    return buffer;
}

uint32_t QKRAramArchive::fetch_into(void* buffer, uint32_t buffer_size, uint32_t address, uint32_t size, int32_t kind) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (kind == 0) {
        // Rounding the buffer size down keeps the last transfer unit inside the buffer: 100 bytes
        // take at most 96, and fewer than 32 take none.
        const uint32_t count = std::min(buffer_size & ~31u, archive_round32(size));
        if (count != 0) QKRAram::aram_to_main(address, out, count, 0, 0, nullptr, nullptr);
        return count;
    }
    if (kind != 1 && kind != 2) bad_sequence();
    alignas(32) uint8_t head[32];
    QKRAram::aram_to_main(address, head, 32, 0, 0, nullptr, nullptr);
    // The limit for the decoded output. A limit of 0 returns early, so a buffer under 32 bytes
    // gets nothing.
    const uint32_t maximum = buffer_size & ~31u;
    if (QKRDecomp::check_compression(head) == 0 || maximum == 0) return 0;
    uint32_t got = 0;
    return QKRAram::aram_to_main(address, out, size, 1, maximum, QKRHeap::current_heap, &got) != nullptr ? got : 0;
}

void* QKRAramArchive::load_entry(QKRArcEntry* entry, uint32_t* out_size) {
    if (entry == nullptr || !entry->is_file() || block_ == nullptr) return nullptr;
    // A failed fetch leaves loaded null, so the next call tries again. In that case out_size is
    // not written, and the null result is the sign of failure.
    if (entry->loaded == nullptr)
        entry->loaded = fetch_new(heap_, block_->address() + entry->data, entry->size, entry->compression(), out_size);
    else if (out_size != nullptr)
        *out_size = entry->size;
    return entry->loaded;
}

void* QKRAramArchive::load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                                      bool decompress) {
    if (entry == nullptr || !entry->is_file() || block_ == nullptr) return nullptr;
    uint32_t count;
    if (entry->loaded != nullptr) {
        // No rounding here, unlike copy_loaded: a 50-byte buffer and a 40-byte entry copy 40
        // bytes.
        count = std::min(size, entry->size);
        const uint32_t held = QKRHeap::block_size_of(entry->loaded, nullptr);
        if (held != 0xFFFFFFFFu) count = std::min(count, held);
        std::memcpy(buffer, entry->loaded, count); // exactly count bytes: the buffer may end there
    } else {
        // Without decompress the kind is passed as 0, and the caller gets the stored bytes even if
        // the entry is compressed.
        count = fetch_into(buffer, size, block_->address() + entry->data, entry->size,
                           decompress ? entry->compression() : 0);
    }
    if (out_size != nullptr) *out_size = count;
    return buffer;
}

uint32_t QKRAramArchive::aram_address_of(uint32_t type, const char* name) {
    // These two type values mean that the type does not matter, so the search goes by name alone.
    const QKRArcEntry* e = type == 0 || type == 0x3F3F3F3F ? find_name(name) : find_type_name(type, name);
    // This is the address of the stored form; a compressed entry is still compressed there.
    return e != nullptr && block_ != nullptr ? block_->address() + e->data : 0;
}

// ---- disc archives ----

QKRDvdArchive::QKRDvdArchive(int32_t entry, int32_t direction) : QKRArchive(entry, kDisc, direction) {
    if (open(direction)) {
        finish_mount();
    } else {
        mount_mode_ = kNone;
    }
}

QKRDvdArchive::~QKRDvdArchive() {
    // The entry table must still exist while the loaded blocks are freed, so this comes before
    // free_metadata.
    release_loaded(false);
    free_metadata();
    qkr_delete_object(file_);
}

bool QKRDvdArchive::open(int32_t direction) {
    file_ = open_file(entry_number_, direction);
    QKRArcHeader header{};
    if (file_ == nullptr || !read_header(file_, &header, &compression_)) {
        if (file_ != nullptr) OSReport("[PC] Invalid DVD RARC header\n");
    } else if (uint8_t* raw = read_metadata(file_, header, header.metadata_size, heap_, direction)) {
        const bool converted =
            convert_metadata(raw, header.metadata_size, header.data_size, nullptr, 0, nullptr, toward(direction, 32));
        qkr_heap_delete(raw);
        if (converted) {
            // Set only when the metadata was accepted. file_ is left open on this path, since the
            // load functions go on reading from it.
            data_start_ = header.header_size + header.metadata_size;
            return true;
        }
        OSReport("[PC] Invalid DVD RARC metadata\n");
    }
    free_metadata();
    qkr_delete_object(file_);
    file_ = nullptr;
    return false;
}

// Chooses between two layers of compression. If the whole file is Yaz0, the offset counts in its
// decoded data and the entry's own kind is not used; otherwise kind decides. A Yay0 archive file
// stops the program.
void* QKRDvdArchive::fetch_new(QKRDvdFile* file, uint32_t offset, uint32_t size, QKRHeap* heap, int32_t kind,
                               int32_t whole_file_kind, uint32_t* out_size) {
    if (whole_file_kind == 1) OSPanic(__FILE__, __LINE__, "Sorry, not prepared for SZP archive.\n");
    if (whole_file_kind != 0 && whole_file_kind != 2) bad_sequence();
    if (whole_file_kind == 2 || kind == 0) {
        // Mode 1 decodes while reading and mode 2 takes the bytes as they are. With no destination
        // the ripper allocates the block, which the entry then keeps.
        void* data = QKRDvdRipper::load_to_main(file, nullptr, whole_file_kind == 2 ? 1 : 2, archive_round32(size),
                                                heap, 1, offset, nullptr);
        if (data != nullptr && out_size != nullptr) *out_size = whole_file_kind == 2 ? size : archive_round32(size);
        return data;
    }
    if (kind != 1 && kind != 2) bad_sequence();
    alignas(32) uint8_t head[32] = {};
    // Read in mode 2 so that the compression header itself arrives, not the data decoded from it.
    if (QKRDvdRipper::load_to_main(file, head, 2, 32, heap, 1, offset, nullptr) == nullptr) return nullptr;
    const uint32_t decoded = load_be32(head + 4);
    // Reads from the same offset again, this time decoding. The decoded size serves as the output
    // limit, so the ripper stops at the end of the entry.
    void* data = QKRDvdRipper::load_to_main(file, nullptr, 1, decoded, heap, 1, offset, nullptr);
    if (data != nullptr && out_size != nullptr) *out_size = decoded;
    return data;
}

uint32_t QKRDvdArchive::fetch_into(QKRDvdFile* file, uint32_t offset, uint32_t size, void* buffer, uint32_t buffer_size,
                                   QKRHeap* heap, int32_t kind, int32_t whole_file_kind) {
    if (whole_file_kind == 1) OSPanic(__FILE__, __LINE__, "Sorry, not prepared for SZP archive.\n");
    if (whole_file_kind != 0 && whole_file_kind != 2) bad_sequence();
    uint32_t count = buffer_size & ~31u;
    if (whole_file_kind == 2 || kind == 0) {
        count = std::min(count, archive_round32(size));
        if (count == 0) return 0; // a limit of 0 would mean no limit
        return QKRDvdRipper::load_to_main(file, buffer, whole_file_kind == 2 ? 1 : 2, count, heap, 1, offset, nullptr)
                   ? count
                   : 0;
    }
    if (kind != 1 && kind != 2) bad_sequence();
    alignas(32) uint8_t head[32] = {};
    if (QKRDvdRipper::load_to_main(file, head, 2, 32, heap, 1, offset, nullptr) == nullptr) return 0;
    const uint32_t decoded = load_be32(head + 4);
    // Example: a 100-byte buffer gives 96. With 70 decoded bytes the rounded size is 96 as well,
    // and wanted becomes 70. With 200 decoded bytes wanted stays 96 and the output is cut there.
    count = std::min(count, archive_round32(decoded));
    const uint32_t wanted = std::min(count, decoded);
    // As above, a limit of 0 would lift the limit and let the load run past the buffer.
    if (wanted == 0) return 0;
    return QKRDvdRipper::load_to_main(file, buffer, 1, wanted, heap, 1, offset, nullptr) ? wanted : 0;
}

void* QKRDvdArchive::load_entry(QKRArcEntry* entry, uint32_t* out_size) {
    if (entry == nullptr || !entry->is_file()) return nullptr;
    // The file is read on the first load only; later calls return the block kept in the entry
    // until it is released.
    if (entry->loaded == nullptr)
        entry->loaded = fetch_new(file_, data_start_ + entry->data, entry->size, heap_, entry->compression(),
                                  compression_, out_size);
    else if (out_size != nullptr)
        *out_size = entry->size;
    return entry->loaded;
}

void* QKRDvdArchive::load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                                     bool decompress) {
    if (entry == nullptr || !entry->is_file()) return nullptr;
    // A loaded entry is copied from memory and saves the disc access. Otherwise the data goes
    // straight into the buffer and loaded stays null.
    const uint32_t count = entry->loaded != nullptr
                               ? copy_loaded(buffer, size, entry->loaded, entry->size)
                               : fetch_into(file_, data_start_ + entry->data, entry->size, buffer, size, heap_,
                                            decompress ? entry->compression() : 0, compression_);
    if (out_size != nullptr) *out_size = count;
    return buffer;
}

// ---- composite archives ----

QKRCompArchive::QKRCompArchive(int32_t entry, int32_t direction) : QKRArchive(entry, kComposite, direction) {
    if (open(direction)) {
        finish_mount();
    } else {
        mount_mode_ = kNone;
    }
}

QKRCompArchive::~QKRCompArchive() {
    // true keeps the release away from memory-partition entries: their pointers lie inside the
    // metadata block, which free_metadata frees as a whole on the next line.
    release_loaded(true);
    free_metadata();
    qkr_delete_object(block_);
    qkr_delete_object(file_);
}

// Checks the partition sizes, loads metadata and memory partition, checks that each file entry
// fits its partition, and then fills the ARAM block. The disc partition stays in the file. On
// failure all of it is undone.
bool QKRCompArchive::open(int32_t direction) {
    QKRAramHeap* aram = QKRAram::instance != nullptr ? QKRAram::instance->heap() : nullptr;
    file_ = open_file(entry_number_, direction);
    QKRArcHeader header{};
    uint8_t* image = nullptr; // the decoded whole file (Yay0) or metadata + memory partition
    const uint8_t* metadata = nullptr;
    bool ok = false;
    if (file_ == nullptr || !read_header(file_, &header, &compression_)) {
        if (file_ != nullptr) OSReport("[PC] Invalid composite RARC header\n");
    } else if ((header.memory_size & 31) != 0 || (header.aram_size & 31) != 0 ||
               uint64_t{header.memory_size} + header.aram_size > header.data_size) {
        OSReport("[PC] Invalid composite RARC partitions\n");
    } else {
        memory_size_ = header.memory_size;
        aram_size_ = header.aram_size;
        data_size_ = header.data_size;
        if (compression_ == 0 || compression_ == 2) {
            // The memory partition directly follows the metadata, so one read gets both: 0x400 and
            // 0x800 bytes make a read of 0xC00 from header_size on.
            const uint32_t size = header.metadata_size + memory_size_;
            image = static_cast<uint8_t*>(qkr_heap_new(archive_round32(size), toward(direction, 32), heap_));
            if (image != nullptr && QKRDvdRipper::load_to_main(file_, image, 1, size, heap_, direction,
                                                               header.header_size, nullptr) != nullptr)
                metadata = image;
        } else if (compression_ == 1) {
            // A Yay0 file is decoded as a whole, from offset 0 and without a limit, and the
            // partitions are then taken from that image.
            image = static_cast<uint8_t*>(QKRDvdRipper::load_to_main(file_, nullptr, 1, 0, heap_, 1, 0, nullptr));
            // The offsets used below reach up to the claimed file size, so the decoded block must
            // be at least that large.
            if (image != nullptr && QKRHeap::block_size_of(image, nullptr) >= header.file_size)
                metadata = image + header.header_size;
        }
        if (metadata == nullptr ||
            !convert_metadata(metadata, header.metadata_size, header.data_size, metadata + header.metadata_size,
                              memory_size_, &memory_, toward(direction, 32))) {
            OSReport("[PC] Invalid composite RARC metadata\n");
        } else {
            ok = true;
            uint32_t counts[3] = {};
            // With m = 0x400, a = 0x800 and d = 0x1000, memory covers 0 to 0x400, ARAM 0x400 to
            // 0xC00 and disc 0xC00 to 0x1000. An ARAM entry at 0x500 with size 0x100 passes, since
            // 0x100 <= 0xC00 - 0x500.
            const uint32_t m = memory_size_, a = aram_size_, d = data_size_;
            for (uint32_t i = 0; ok && i < info_->entry_count; ++i) {
                const QKRArcEntry& e = entries_[i];
                // In a directory entry data is a node index, not an offset, so the range checks do
                // not apply.
                if (!e.is_file() || e.is_directory()) continue;
                const uint8_t f = e.flags();
                // The offset is tested first so that m - e.data cannot wrap. Adding offset and
                // size instead could overflow and let a huge size through.
                if ((f & QKRArcEntry::kMemory) != 0 && e.data <= m && e.size <= m - e.data) {
                    ++counts[0];
                } else if ((f & QKRArcEntry::kAram) != 0 && e.data >= m && e.data <= m + a &&
                           e.size <= m + a - e.data) {
                    ++counts[1];
                } else if ((f & QKRArcEntry::kDisc) != 0 && e.data >= m + a && e.data <= d && e.size <= d - e.data) {
                    ++counts[2];
                } else {
                    OSReport("[PC] Invalid composite RARC file partition: index=%u flags=%02x offset=%u size=%u\n", i,
                             f, e.data, e.size);
                    ok = false;
                }
            }
            if (ok)
                os_trace_report("[PC] Composite RARC partitions: memory=%u ARAM=%u DVD=%u\n", counts[0], counts[1],
                                counts[2]);
            if (ok && aram_size_ != 0) {
                block_ = aram != nullptr ? aram->alloc(aram_size_, false) : nullptr;
                // The ARAM partition follows the memory partition. This position counts from the
                // start of the decoded file, so it fits both the image and the file.
                const uint32_t start = header.header_size + header.metadata_size + memory_size_;
                if (block_ == nullptr) {
                    ok = false;
                } else if (compression_ == 1) {
                    // The decoded image already holds this partition, so it is copied from there;
                    // the image must not be freed before this point.
                    ok = QKRAram::main_to_aram(image + start, block_->address(), aram_size_, 0, 0, heap_) != nullptr;
                } else {
                    ok = QKRDiscAramLoader::load_into(file_, block_, 1, start, 0);
                }
            }
            // Not moved past the memory and ARAM partitions, because the offsets of disc entries
            // count those too.
            data_start_ = header.header_size + header.metadata_size;
        }
    }
    // convert_metadata has copied the tables and the memory partition, so the image is no longer
    // needed on success or on failure.
    qkr_heap_delete(image);
    if (ok) return true;
    free_metadata();
    // It pointed into the block that free_metadata has just freed.
    memory_ = nullptr;
    qkr_delete_object(block_);
    qkr_delete_object(file_);
    block_ = nullptr;
    file_ = nullptr;
    return false;
}

void* QKRCompArchive::load_entry(QKRArcEntry* entry, uint32_t* out_size) {
    if (entry == nullptr || !entry->is_file()) return nullptr;
    if (entry->loaded != nullptr) {
        if (out_size != nullptr) *out_size = entry->size;
        return entry->loaded;
    }
    const uint8_t f = entry->flags();
    if ((f & QKRArcEntry::kMemory) != 0) {
        // Points straight into the memory partition, without decoding, as in a memory archive.
        entry->loaded = memory_ + entry->data;
        if (out_size != nullptr) *out_size = entry->size;
    } else if ((f & QKRArcEntry::kAram) != 0) {
        // The block holds only the ARAM partition, so the size of the memory partition is taken
        // off: data 0x500 with memory_size_ 0x400 lies at block address + 0x100.
        entry->loaded = QKRAramArchive::fetch_new(heap_, block_->address() + entry->data - memory_size_, entry->size,
                                                  entry->compression(), out_size);
    } else if ((f & QKRArcEntry::kDisc) != 0) {
        // No subtraction here, since data_start_ is the position of offset 0 in the file.
        entry->loaded = QKRDvdArchive::fetch_new(file_, data_start_ + entry->data, entry->size, heap_,
                                                 entry->compression(), compression_, out_size);
    }
    return entry->loaded;
}

void* QKRCompArchive::load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                                      bool decompress) {
    if (entry == nullptr || !entry->is_file()) return nullptr;
    // An entry of size 0 stops the program here; the other three kinds have no such test.
    if (archive_round32(entry->size) == 0) OSPanic(__FILE__, __LINE__, ":::bad resource size. size = 0\n");
    const int32_t kind = decompress ? entry->compression() : 0;
    const uint8_t f = entry->flags();
    uint32_t count;
    if (entry->loaded != nullptr) {
        // A memory entry starts in the middle of the metadata block, so its length cannot be asked
        // from the heap as copy_loaded does. The end of the partition is the limit instead.
        count = (f & QKRArcEntry::kMemory) != 0 ? fetch_memory(buffer, size, static_cast<const uint8_t*>(entry->loaded),
                                                               memory_size_ - entry->data, entry->size, 0)
                                                : copy_loaded(buffer, size, entry->loaded, entry->size);
    } else if ((f & QKRArcEntry::kMemory) != 0) {
        count = fetch_memory(buffer, size, memory_ + entry->data, memory_size_ - entry->data, entry->size, kind);
    } else if ((f & QKRArcEntry::kAram) != 0) {
        count =
            QKRAramArchive::fetch_into(buffer, size, block_->address() + entry->data - memory_size_, entry->size, kind);
    } else if ((f & QKRArcEntry::kDisc) != 0) {
        count = QKRDvdArchive::fetch_into(file_, data_start_ + entry->data, entry->size, buffer, size, heap_, kind,
                                          compression_);
    } else {
        // count has no value on this path, so the code relies on OSPanic not returning.
        OSPanic(__FILE__, __LINE__, ":::CompArchive: bad mode.");
    }
    if (out_size != nullptr) *out_size = count;
    return buffer;
}

bool QKRCompArchive::release_resource(void* pointer) {
    QKRArcEntry* e = find_data(pointer);
    if (e == nullptr) return false;
    // Memory entries are part of the metadata block and are only forgotten; the others have a heap
    // block of their own. Clearing loaded makes the next load_entry fetch the data again.
    if ((e->flags() & QKRArcEntry::kMemory) == 0) qkr_heap_delete(e->loaded);
    e->loaded = nullptr;
    return true;
}
