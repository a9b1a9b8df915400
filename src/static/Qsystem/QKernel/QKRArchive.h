// RARC resource archives: validation and host-order conversion of the metadata, lookups by
// type, name, path, id and data, the mounted-loader list with volume paths, directory finders
// and the four archive kinds (memory, ARAM, disc, composite).
#pragma once

#include <cstdint>

#include "static/Qsystem/QKernel/QKRHeap.h"
#include "static/Qsystem/QSUPtrList.h"

class QKRDvdFile;
class QKRAramBlock;
class QKRFileFinder;

inline constexpr uint32_t kRarcMagic = 0x52415243; // "RARC"

// The table sizes and offsets as host-order numbers. entry_count is the bound of the partition
// check in QKRCompArchive::open, which walks entries_ from 0.
struct QKRArcInfo {
    uint32_t node_count, node_offset, entry_count, entry_offset, string_size, string_offset;
    uint16_t next_id;
    uint8_t id_sync;
};

struct QKRArcNode {
    uint32_t type;
    uint32_t name_offset;
    uint16_t hash;
    uint16_t count;
    uint32_t first;
};

struct QKRArcEntry {
    // kMemory, kAram and kDisc name the partition of a composite archive that holds the data;
    // load_entry there tests them in that order. kYaz0 counts for compression() only together with
    // kCompressed.
    static constexpr uint8_t kFile = 0x01, kDirectory = 0x02, kCompressed = 0x04, kMemory = 0x10, kAram = 0x20,
                             kDisc = 0x40, kYaz0 = 0x80;
    uint16_t id;
    uint16_t hash;
    // Example: 0x95000010 splits into flags 0x95 (kYaz0, kMemory, kCompressed, kFile) and name
    // offset 0x10, so compression() gives 2. With 0x11000010 the flags are 0x11 and compression()
    // gives 0.
    uint32_t flags_name; // flag byte in bits 24-31, name offset in bits 0-23
    // For a file the offset counts from the end of the metadata, not from the start of the
    // archive. In a composite archive it runs on through the memory, ARAM and disc partitions.
    uint32_t data;       // data offset, or the node index of a directory
    // The stored size, so for a compressed entry the packed length. The decoded length comes from
    // the header of the compressed data.
    uint32_t size;
    // Null until the first load. In memory archives and memory partitions it points into a larger
    // block and must not be freed alone; in the other cases it is a heap block of its own.
    void* loaded;

    uint8_t flags() const { return static_cast<uint8_t>(flags_name >> 24); }
    uint32_t name_offset() const { return flags_name & 0xFFFFFF; }
    bool is_file() const { return (flags() & kFile) != 0; }
    bool is_directory() const { return (flags() & kDirectory) != 0; }
    // 0 stored, 1 Yay0, 2 Yaz0.
    int32_t compression() const { return (flags() & kCompressed) == 0 ? 0 : (flags() & kYaz0) != 0 ? 2 : 1; }
};

// A lower-cased query name and its 16-bit hash.
struct QKRNameKey {
    explicit QKRNameKey(const char* name);
    char text[257];
    uint32_t length;
    uint16_t hash;
};

// The 32-byte file header, host order.
struct QKRArcHeader {
    // File data starts at header_size + metadata_size. In a composite archive memory_size and
    // aram_size cut data_size into partitions, and the rest stays on disc: 0x1000 bytes with 0x400
    // and 0x800 leave 0x400 there.
    uint32_t magic, file_size, header_size, metadata_size, data_size, memory_size, aram_size;
    // Reads and checks a header of `available` bytes (at least 32).
    bool parse(const void* bytes, uint32_t available);
};

// Holds what a mounted source needs whatever its kind: the list link, the volume name and type,
// the mounted flag and the mount count. QKRArchive fills in the resource calls on top of it.
class QKRFileLoader : public QKRDisposer {
public:
    QKRFileLoader();
    ~QKRFileLoader() override;

    virtual void release_mount();
    virtual bool set_current_dir(const char* path) = 0;
    virtual void* resource(uint32_t type, const char* name) = 0;
    virtual void* resource_at(const char* path) = 0;
    virtual uint32_t copy_resource(void* buffer, uint32_t size, uint32_t type, const char* name) = 0;
    virtual uint32_t copy_resource_at(void* buffer, uint32_t size, const char* path, bool decompress) = 0;
    virtual void release_all_resources() = 0;
    // Gives up the data together with the entry's pointer to it, where the data has a block of its
    // own. Memory archives forward this to forget_resource, as their entries lie inside one image.
    virtual bool release_resource(void* pointer) = 0;
    virtual bool forget_resource(void* pointer) = 0;
    virtual int32_t resource_size(const void* pointer) = 0;
    virtual uint32_t dir_file_count(const char* path) = 0;
    virtual QKRFileFinder* open_dir_finder(const char* path) = 0;

    // Path operations: a leading "/volume" names a mounted loader; other paths use the current.
    static QKRFileLoader* loader_for_path(const char** cursor);
    static void* resource_path(const char* path);
    static uint32_t read_resource_path(void* buffer, uint32_t size, const char* path, bool decompress);
    static QKRFileFinder* open_dir_path(const char* path);
    static bool set_current_dir_path(const char* path);
    static bool release_resource_any(void* pointer, QKRFileLoader* loader);
    static bool detach_resource_any(void* pointer, QKRFileLoader* loader);
    static void* resource_any(uint32_t type, const char* name, QKRFileLoader* loader);
    static void* resource_named(const char* name, QKRFileLoader* loader);

    const char* volume_name() const { return volume_name_; }
    uint32_t volume_type() const { return volume_type_; }
    // The constructors of the archive kinds cannot return a failure, so this tells whether one
    // worked: finish_mount runs only after a successful open.
    bool mounted() const { return mounted_; }
    int32_t mount_count() const { return mount_count_; }

    static QSUPtrList mount_list;
    // Paths without a volume name go to this loader. QKRAramArchive::mount_entry sets it when it
    // is null and takes it back if the open fails.
    static QKRFileLoader* current_loader;
    // Belongs to current_loader and has no meaning for another loader, so the two must change
    // together.
    static uint32_t current_dir;

protected:
    void join_mount_list(); // the front place, the mounted flag
    void leave_mount_list();

    QSUPtrLink mount_link_;
    const char* volume_name_ = nullptr;
    uint32_t volume_type_ = 0;
    bool mounted_ = false;
    int32_t mount_count_ = 0;
};

// Shares the metadata tables and lookups between the kinds. A kind calls the base constructor,
// opens its source, converts the metadata and calls finish_mount; after that it only has to supply
// load_entry and load_entry_into.
class QKRArchive : public QKRFileLoader {
public:
    // kNone marks an archive that is still empty or whose open failed.
    enum MountMode : uint8_t { kNone = 0, kMemory = 1, kAram = 2, kDisc = 3, kComposite = 4 };

    ~QKRArchive() override;

    bool set_current_dir(const char* path) override;
    void* resource(uint32_t type, const char* name) override;
    void* resource_at(const char* path) override;
    uint32_t copy_resource(void* buffer, uint32_t size, uint32_t type, const char* name) override;
    uint32_t copy_resource_at(void* buffer, uint32_t size, const char* path, bool decompress) override;
    void release_all_resources() override;
    bool release_resource(void* pointer) override;
    bool forget_resource(void* pointer) override;
    int32_t resource_size(const void* pointer) override;
    uint32_t dir_file_count(const char* path) override;
    QKRFileFinder* open_dir_finder(const char* path) override;
    // Kind-specific loading: into a caller buffer (byte count to out_size) or cached.
    virtual void* load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                                  bool decompress) = 0;
    // Keeps the result in entry->loaded, so a second call returns the same pointer without
    // fetching again. The archive stays the owner of the data.
    virtual void* load_entry(QKRArcEntry* entry, uint32_t* out_size) = 0;

    static QKRArchive* mount_by_path(const char* path, int32_t kind, QKRHeap* heap, int32_t direction);
    static QKRArchive* mount_by_entry(int32_t entry, int32_t kind, QKRHeap* heap, int32_t direction);
    static QKRArchive* mount_buffer(void* buffer, QKRHeap* heap, int32_t direction);
    // Not a plain lookup: a hit also raises the mount count of the archive found.
    static QKRArchive* find_mounted(int32_t entry);
    static QKRArchive* find_mounted_in(int32_t entry, QKRHeap* heap);
    // Frees loaded entries and tables, the disc file and the ARAM block; leaves the mount list.
    void unmount_cleanup();

    QKRArcEntry* find_name(const char* name) const;
    QKRArcEntry* find_type_name(uint32_t type, const char* name) const;
    const QKRArcNode* find_dir(const char* path, const QKRArcNode* start) const;
    QKRArcEntry* find_path(const char* path, const QKRArcNode* start) const;
    QKRArcEntry* find_id(uint32_t id) const;
    QKRArcEntry* entry_at(uint32_t index) const;
    // Leads from a data pointer back to its entry, which release_resource needs to clear the
    // cached pointer. Null means the pointer belongs to no entry here.
    QKRArcEntry* find_data(const void* pointer) const;
    // Flag byte, id and name of an entry; false when there is none.
    bool entry_info(uint32_t index, uint8_t* flags, uint16_t* id, const char** name) const;
    void* resource_by_index(uint32_t index);
    uint32_t copy_resource_by_id(void* buffer, uint32_t size, uint32_t id);

    // Converts validated metadata into one heap block (optionally followed by a partition copy).
    bool convert_metadata(const uint8_t* info, uint32_t available, uint32_t data_size, const uint8_t* partition,
                          uint32_t partition_length, uint8_t** partition_out, int32_t alignment);

    uint8_t mount_mode() const { return mount_mode_; }
    int32_t entry_number() const { return entry_number_; }
    int32_t compression() const { return compression_; }
    QKRHeap* heap() const { return heap_; }
    const QKRArcInfo* info() const { return info_; }
    const QKRArcNode* nodes() const { return nodes_; }
    const char* strings() const { return strings_; }

protected:
    // Sets heap_ and entry_number_, which the kinds read as soon as their own constructor body
    // starts.
    QKRArchive(int32_t entry, MountMode mode, int32_t direction);
    // After a successful open: volume type and name, the front of the mount list, mounted.
    void finish_mount();
    // Also runs when an open fails before the metadata was converted, so it has to accept null
    // tables.
    void free_metadata();
    // Frees the data of every loaded entry the kind owns.
    void release_loaded(bool keep_memory_partition);
    const char* name_of(uint32_t offset) const { return strings_ + offset; }
    bool matches(const QKRArcEntry& entry, const QKRNameKey& key) const;

    // Takes the metadata block and the loaded entries. An archive over a caller buffer switches to
    // the heap that holds the buffer, if there is one.
    QKRHeap* heap_;
    uint8_t mount_mode_;
    // The disc entry, -1 for an empty ARAM archive, or the low 32 bits of the buffer address for
    // an archive over a caller buffer.
    int32_t entry_number_;
    // The one block behind info_, nodes_, entries_ and strings_, and behind the memory partition
    // of a composite archive. Freeing it makes those pointers invalid at once.
    void* metadata_ = nullptr;
    QKRArcInfo* info_ = nullptr;
    QKRArcNode* nodes_ = nullptr;
    QKRArcEntry* entries_ = nullptr;
    char* strings_ = nullptr;
    // Compression of the whole archive file, in the same numbers as QKRArcEntry::compression(),
    // but independent of what single entries use.
    int32_t compression_ = 0;
    // 1 asks for blocks with a positive alignment; other values negate it, see toward().
    int32_t direction_;
};

// Keeps the whole decoded file in main memory. Loading an entry is just address arithmetic on
// data_, with no allocation, so returned pointers live as long as the image.
class QKRMemArchive : public QKRArchive {
public:
    QKRMemArchive(int32_t entry, int32_t direction);
    // Over a caller buffer; size 0xFFFF means unknown.
    QKRMemArchive(void* buffer, uint32_t size, bool owns, int32_t direction = 1);
    ~QKRMemArchive() override;
    // Nothing to do: the entries have no blocks of their own.
    void release_all_resources() override {}
    bool release_resource(void* pointer) override { return forget_resource(pointer); }
    void* load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                          bool decompress) override;
    void* load_entry(QKRArcEntry* entry, uint32_t* out_size) override;

private:
    uint8_t* image_ = nullptr;
    uint8_t* data_ = nullptr;
    uint32_t data_size_ = 0;
    bool owns_ = false;
};

// Keeps the metadata in main memory and the file data in one ARAM block. Loading an entry copies
// or decodes it from there into a new heap block.
class QKRAramArchive : public QKRArchive {
public:
    QKRAramArchive(); // empty, for mount_entry / mount_path
    QKRAramArchive(int32_t entry, int32_t direction);
    ~QKRAramArchive() override;
    static bool mount_entry(QKRAramArchive* archive, int32_t entry, int32_t direction);
    static bool mount_path(QKRAramArchive* archive, const char* path, int32_t direction);
    void* load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                          bool decompress) override;
    void* load_entry(QKRArcEntry* entry, uint32_t* out_size) override;
    // The ARAM address of an entry's data; 0 when not found.
    uint32_t aram_address_of(uint32_t type, const char* name);
    QKRAramBlock* block() const { return block_; }

    // Shared with the composite kind: entries fetched from ARAM.
    static void* fetch_new(QKRHeap* heap, uint32_t address, uint32_t size, int32_t kind, uint32_t* out_size);
    // Returns the bytes written, or 0 on failure. The buffer size is first rounded down to a
    // multiple of 32.
    static uint32_t fetch_into(void* buffer, uint32_t buffer_size, uint32_t address, uint32_t size, int32_t kind);

private:
    bool open(int32_t direction);
    // Null while nothing is open, which the load functions test before they use its address.
    QKRAramBlock* block_ = nullptr;
    QKRDvdFile* file_ = nullptr;
};

// Keeps only the metadata in memory and reads an entry from the file when it is asked for, so
// file_ must stay open as long as the archive is mounted.
class QKRDvdArchive : public QKRArchive {
public:
    QKRDvdArchive(int32_t entry, int32_t direction);
    ~QKRDvdArchive() override;
    void* load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                          bool decompress) override;
    void* load_entry(QKRArcEntry* entry, uint32_t* out_size) override;

    // Shared with the composite kind: entries read from the disc file.
    static void* fetch_new(QKRDvdFile* file, uint32_t offset, uint32_t size, QKRHeap* heap, int32_t kind,
                           int32_t whole_file_kind, uint32_t* out_size);
    static uint32_t fetch_into(QKRDvdFile* file, uint32_t offset, uint32_t size, void* buffer, uint32_t buffer_size,
                               QKRHeap* heap, int32_t kind, int32_t whole_file_kind);

private:
    bool open(int32_t direction);
    uint32_t data_start_ = 0;
    QKRDvdFile* file_ = nullptr;
};

// Splits its data over main memory, ARAM and disc. The entry flags choose the source, and the ARAM
// and disc cases reuse the static fetch functions of those two kinds.
class QKRCompArchive : public QKRArchive {
public:
    QKRCompArchive(int32_t entry, int32_t direction);
    ~QKRCompArchive() override;
    // true spares the entries of the memory partition, whose data is part of the metadata block.
    void release_all_resources() override { release_loaded(true); }
    bool release_resource(void* pointer) override;
    void* load_entry_into(void* buffer, uint32_t size, QKRArcEntry* entry, uint32_t* out_size,
                          bool decompress) override;
    void* load_entry(QKRArcEntry* entry, uint32_t* out_size) override;
    uint32_t memory_size() const { return memory_size_; }
    uint32_t aram_size() const { return aram_size_; }
    QKRAramBlock* block() const { return block_; }

private:
    bool open(int32_t direction);
    // Points into the metadata block, so it is not freed by itself.
    uint8_t* memory_ = nullptr;
    QKRAramBlock* block_ = nullptr;
    // Where offset 0 of the entry data lies in the file, the memory and ARAM partitions included.
    uint32_t data_start_ = 0;
    QKRDvdFile* file_ = nullptr;
    uint32_t memory_size_ = 0;
    uint32_t aram_size_ = 0;
    uint32_t data_size_ = 0;
};

class QKRFileFinder {
public:
    // open_dir_finder returns this base type, so deleting through it has to reach the destructor
    // of the derived finder.
    virtual ~QKRFileFinder() = default;
    virtual bool advance() = 0;
    bool valid = false;
    const char* name = nullptr;
    uint32_t index = 0;
    uint16_t id = 0;
    uint16_t type_flags = 0;
    bool directory = false;
};

class QKRArcFinder : public QKRFileFinder {
public:
    QKRArcFinder(QKRArchive* archive, uint32_t first, uint32_t count);
    bool advance() override;

private:
    QKRArchive* archive_;
    uint32_t first_, last_, next_;
};

class QKRDvdFinder : public QKRFileFinder {
public:
    explicit QKRDvdFinder(const char* path);
    ~QKRDvdFinder() override;
    bool advance() override;

private:
    void* dir_ = nullptr;
};
