/*
 * Finds mounted volumes by path and serves files from RARC archives. A static call such as
 * resource_path picks a loader through loader_for_path, and the archive then looks up an entry and
 * passes it to load_entry or load_entry_into, which the archive kinds provide. Mounting needs
 * convert_metadata before finish_mount, because the volume name comes from the converted tables.
 * The mount list, current_loader and current_dir are shared by all loaders and are used here
 * without a lock. Mounted archives are counted, so repeated mounts share one object until
 * release_mount drops the last count.
 */
#include "static/Qsystem/QKernel/QKRArchive.h"

#include <cctype>
#include <cstring>
#include <new>

#include "console/os/system_calls.h"
#include "framework/bytes/byte_order.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/disc_port.h"

QSUPtrList QKRFileLoader::mount_list;
// Loader for paths that do not begin with a slash; null until an archive is built or a directory
// is set.
QKRFileLoader* QKRFileLoader::current_loader = nullptr;
// A node index, meaningful for the archive in current_loader.
uint32_t QKRFileLoader::current_dir = 0;

namespace {

using nimbrel::bytes::load_be16;
using nimbrel::bytes::load_be32;
// Works in 64 bits so that sums past 4 GiB stay visible to the size check in convert_metadata
// instead of wrapping.
uint64_t round32(uint64_t v) { return (v + 31) & ~uint64_t{31}; }
constexpr uint32_t kAnyType = 0x3F3F3F3F; // "????"

} // namespace

// Lower-cases the name and hashes it as hash * 3 + character in 16 bits: "ab" gives 97 * 3 + 98 =
// 389. The hash must match the one stored in the archive's entries, so the formula cannot change.
// A null name gives an empty key, and names are cut after 256 characters.
QKRNameKey::QKRNameKey(const char* name) : length(0), hash(0) {
    while (name != nullptr && name[length] != '\0' && length < 256) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[length])));
        text[length++] = c;
        hash = static_cast<uint16_t>(hash * 3 + static_cast<uint8_t>(c));
    }
    text[length] = '\0';
}

// Reads the big-endian header and checks that header, metadata and data fit in file_size. With
// file_size 0x1000, header 0x20 and metadata 0x400, data may be at most 0xBE0. Subtracting step by
// step avoids sums that could wrap. Only 32 bytes need to be available, so a header can be checked
// before the rest is read. The fields may be filled in even when the result is false.
bool QKRArcHeader::parse(const void* bytes, uint32_t available) {
    if (bytes == nullptr || available < 32) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    magic = load_be32(p);
    file_size = load_be32(p + 4);
    header_size = load_be32(p + 8);
    metadata_size = load_be32(p + 12);
    data_size = load_be32(p + 16);
    memory_size = load_be32(p + 20);
    aram_size = load_be32(p + 24);
    return magic == kRarcMagic && header_size > 31 && file_size >= header_size &&
           file_size - header_size >= metadata_size && file_size - header_size - metadata_size >= data_size;
}

// ---- loaders ----

QKRFileLoader::QKRFileLoader() : mount_link_(this) {}

// Leaves the list so that no later path search can reach a destroyed loader.
QKRFileLoader::~QKRFileLoader() { leave_mount_list(); }

void QKRFileLoader::join_mount_list() {
    // New loaders go to the front, so when two volumes share a name, the latest mount is found
    // first.
    mount_list.prepend(&mount_link_);
    mounted_ = true;
}

void QKRFileLoader::leave_mount_list() {
    mount_list.remove(&mount_link_);
    mounted_ = false;
    // Relative paths would otherwise reach a loader that is no longer mounted.
    if (current_loader == this) current_loader = nullptr;
}

void QKRFileLoader::release_mount() {
    if (mount_count_ == 0) return;
    // The object may be gone after this line, so neither this method nor its caller may touch it
    // again.
    if (--mount_count_ == 0) qkr_delete_object(this);
}

// Splits "/Stage/arc/a.bin" into the volume "stage" and leaves the cursor at "/arc/a.bin". A
// relative path keeps its cursor and goes to current_loader, which may be null. For an absolute
// path the cursor moves even when no volume matches.
QKRFileLoader* QKRFileLoader::loader_for_path(const char** cursor) {
    const char* path = *cursor;
    if (path == nullptr) return nullptr;
    if (path[0] != '/') return current_loader;
    char volume[257];
    size_t n = 0;
    const char* p = path + 1;
    while (*p != '\0' && *p != '/' && n < 256) {
        // The volume part is lower-cased and then compared exactly, so only volumes whose stored
        // name is in lower case can match.
        volume[n++] = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
        ++p;
    }
    volume[n] = '\0';
    // A path with nothing between the first two slashes, or just "/", selects the volume named
    // "/".
    if (n == 0) std::strcpy(volume, "/");
    while (*p != '\0' && *p != '/') ++p;
    *cursor = *p == '\0' ? "/" : p;
    for (QSUPtrLink* l = mount_list.first(); l != nullptr; l = l->next()) {
        auto* loader = l->object_as<QKRFileLoader>();
        // volume_name_ is null once free_metadata has run, so such a loader is skipped.
        if (loader->volume_name_ != nullptr && std::strcmp(loader->volume_name_, volume) == 0) return loader;
    }
    return nullptr;
}

// After the volume is removed the rest still starts with a slash, so the loader resolves it from
// its root. A relative path arrives unchanged and is resolved from current_dir.
void* QKRFileLoader::resource_path(const char* path) {
    QKRFileLoader* loader = loader_for_path(&path);
    return loader != nullptr ? loader->resource_at(path) : nullptr;
}

uint32_t QKRFileLoader::read_resource_path(void* buffer, uint32_t size, const char* path, bool decompress) {
    QKRFileLoader* loader = loader_for_path(&path);
    // Zero stands for an unknown volume as well as for a copy that delivered nothing.
    return loader != nullptr ? loader->copy_resource_at(buffer, size, path, decompress) : 0;
}

QKRFileFinder* QKRFileLoader::open_dir_path(const char* path) {
    QKRFileLoader* loader = loader_for_path(&path);
    return loader != nullptr ? loader->open_dir_finder(path) : nullptr;
}

bool QKRFileLoader::set_current_dir_path(const char* path) {
    QKRFileLoader* loader = loader_for_path(&path);
    return loader != nullptr && loader->set_current_dir(path);
}

bool QKRFileLoader::release_resource_any(void* pointer, QKRFileLoader* loader) {
    // With a loader given, only that one is asked. Otherwise each mounted loader is tried until
    // one recognises the pointer.
    if (loader != nullptr) return loader->release_resource(pointer);
    for (QSUPtrLink* l = mount_list.first(); l != nullptr; l = l->next())
        if (l->object_as<QKRFileLoader>()->release_resource(pointer)) return true;
    return false;
}

// Works like release_resource_any but without freeing: the loader forgets the pointer and the
// memory stays valid for the caller.
bool QKRFileLoader::detach_resource_any(void* pointer, QKRFileLoader* loader) {
    if (loader != nullptr) return loader->forget_resource(pointer);
    for (QSUPtrLink* l = mount_list.first(); l != nullptr; l = l->next())
        if (l->object_as<QKRFileLoader>()->forget_resource(pointer)) return true;
    return false;
}

void* QKRFileLoader::resource_any(uint32_t type, const char* name, QKRFileLoader* loader) {
    if (loader != nullptr) return loader->resource(type, name);
    for (QSUPtrLink* l = mount_list.first(); l != nullptr; l = l->next()) {
        auto* each = l->object_as<QKRFileLoader>();
        // Other kinds of volume are left out of the search, though a loader passed in explicitly
        // is asked whatever its type.
        if (each->volume_type_ != kRarcMagic) continue;
        // The first volume that can deliver the data wins; one that has the name but fails to load
        // it does not end the search.
        if (void* data = each->resource(type, name)) return data;
    }
    return nullptr;
}

// Type 0 stands for any type.
void* QKRFileLoader::resource_named(const char* name, QKRFileLoader* loader) { return resource_any(0, name, loader); }

// ---- archives ----

QKRArchive::QKRArchive(int32_t entry, MountMode mode, int32_t direction)
    : heap_(QKRHeap::find_from_root(this)), mount_mode_(mode), entry_number_(entry), direction_(direction) {
    // An archive that does not lie inside a known heap takes its memory from the current one.
    if (heap_ == nullptr) heap_ = QKRHeap::current_heap;
    // The creator holds the first count and gives it back with release_mount.
    mount_count_ = 1;
    // The first archive becomes the target of relative paths; later ones do not displace it.
    if (current_loader == nullptr) {
        current_loader = this;
        current_dir = 0;
    }
}

// The base destructor takes the archive off the mount list after this. Loaded files are not
// touched here; unmount_cleanup handles those.
QKRArchive::~QKRArchive() { free_metadata(); }

void QKRArchive::finish_mount() {
    volume_type_ = kRarcMagic;
    // The first node is the root, and its name is the volume name. convert_metadata refuses
    // archives without nodes, so it exists after a successful conversion.
    volume_name_ = name_of(nodes_[0].name_offset);
    // Joining comes last, so a path search finds only archives whose type and name are set.
    join_mount_list();
}

// All the tables and the volume name point into the one metadata block, so they must be cleared
// together with it. A null info_ is what makes the lookups below report nothing, and clearing
// metadata_ makes a second call harmless.
void QKRArchive::free_metadata() {
    if (metadata_ != nullptr) qkr_heap_delete(metadata_);
    metadata_ = nullptr;
    info_ = nullptr;
    nodes_ = nullptr;
    entries_ = nullptr;
    strings_ = nullptr;
    volume_name_ = nullptr;
}

void QKRArchive::release_loaded(bool keep_memory_partition) {
    // The entry table lives in the metadata block, so this has to run before free_metadata.
    if (info_ == nullptr) return;
    for (uint32_t i = 0; i < info_->entry_count; ++i) {
        QKRArcEntry& e = entries_[i];
        if (e.loaded == nullptr) continue;
        // With keep_memory_partition, entries flagged kMemory lose their pointer but are not freed
        // one by one.
        if (!(keep_memory_partition && (e.flags() & QKRArcEntry::kMemory) != 0)) qkr_heap_delete(e.loaded);
        e.loaded = nullptr;
    }
}

void QKRArchive::unmount_cleanup() {
    // In kMemory mode the loaded files are not freed singly. The order matters: files first, then
    // the metadata that lists them.
    if (mount_mode_ != kMemory) release_loaded(mount_mode_ == kComposite);
    free_metadata();
    leave_mount_list();
}

// Checks the big-endian tables and rebuilds them in one heap block laid out as info, nodes,
// entries, strings and an optional partition rounded to 32. Nothing in the archive object changes
// until every check has passed, so a failed call leaves it as it was. A data_size of 0 means that
// file ranges are not checked.
bool QKRArchive::convert_metadata(const uint8_t* info, uint32_t available, uint32_t data_size, const uint8_t* partition,
                                  uint32_t partition_length, uint8_t** partition_out, int32_t alignment) {
    if (info == nullptr || available < 32 || (partition_length != 0 && partition == nullptr)) return false;
    const uint32_t node_count = load_be32(info), node_offset = load_be32(info + 4);
    const uint32_t entry_count = load_be32(info + 8), entry_offset = load_be32(info + 12);
    const uint32_t string_size = load_be32(info + 16), string_offset = load_be32(info + 20);
    // On disc a node takes 16 bytes and an entry 20. The sums are done in 64 bits, since a large
    // 32-bit offset plus a size could wrap and appear to fit.
    if (uint64_t{node_offset} + uint64_t{node_count} * 16 > available ||
        uint64_t{entry_offset} + uint64_t{entry_count} * 20 > available ||
        uint64_t{string_offset} + string_size > available)
        return false;
    // Each table starts 8-byte aligned: entries hold host pointers.
    const auto align8 = [](uint64_t v) { return (v + 7) & ~uint64_t{7}; };
    // The tables are placed by the host's struct sizes, which differ from those on disc. The
    // entries in particular hold a host pointer.
    const uint64_t nodes_at = align8(sizeof(QKRArcInfo));
    const uint64_t entries_at = align8(nodes_at + uint64_t{node_count} * sizeof(QKRArcNode));
    const uint64_t strings_at = entries_at + uint64_t{entry_count} * sizeof(QKRArcEntry);
    const uint64_t partition_at = round32(strings_at + string_size);
    const uint64_t total = round32(partition_at + partition_length);
    // Offsets in QKRArcInfo are 32-bit, so a block of 4 GiB or more could not be described.
    if (total >= (uint64_t{1} << 32)) return false;
    auto* block = static_cast<uint8_t*>(qkr_heap_new(static_cast<size_t>(total), alignment, heap_));
    if (block == nullptr || QKRHeap::find_from_root(block) == nullptr) {
        qkr_heap_delete(block);
        return false;
    }
    // Clears the gaps between the tables and the padding at the end as well.
    std::memset(block, 0, static_cast<size_t>(total));
    auto* strings = reinterpret_cast<char*>(block + strings_at);
    std::memcpy(strings, info + string_offset, string_size);
    const auto fail = [&] {
        qkr_heap_delete(block);
        return false;
    };
    // finish_mount and the path lookups use node 0 without testing for it, so an archive without
    // nodes must not get through.
    if (node_count == 0 || string_size == 0) return fail();
    const auto name_ok = [&](uint32_t offset) {
        // The name must start inside the table and also end there. Without the terminator, strcmp
        // in the lookups would run past the strings.
        return offset < string_size && std::memchr(strings + offset, 0, string_size - offset) != nullptr;
    };
    auto* nodes = reinterpret_cast<QKRArcNode*>(block + nodes_at);
    for (uint32_t i = 0; i < node_count; ++i) {
        const uint8_t* n = info + node_offset + 16 * i;
        QKRArcNode& node = nodes[i];
        node = {load_be32(n), load_be32(n + 4), load_be16(n + 8), load_be16(n + 10), load_be32(n + 12)};
        // The entry range is tested by subtraction so that it cannot wrap: with 12 entries, first
        // 10 and count 5 fail because only 2 remain. The lookups index entries_ with this range
        // unchecked.
        if (!name_ok(node.name_offset) || node.first > entry_count || node.count > entry_count - node.first) {
            OSReport("[PC] Invalid RARC node %u: name=%u first=%u count=%u strings=%u files=%u\n", i, node.name_offset,
                     node.first, node.count, string_size, entry_count);
            return fail();
        }
    }
    auto* entries = reinterpret_cast<QKRArcEntry*>(block + entries_at);
    for (uint32_t i = 0; i < entry_count; ++i) {
        const uint8_t* e = info + entry_offset + 20 * i;
        QKRArcEntry& entry = entries[i];
        // loaded starts as null, meaning that the file has not been brought into memory yet.
        entry = {load_be16(e), load_be16(e + 2), load_be32(e + 4), load_be32(e + 8), load_be32(e + 12), nullptr};
        bool ok = name_ok(entry.name_offset());
        if (ok && entry.is_directory()) {
            // For a directory, data is a node index. 0xFFFFFFFF is accepted only for "..", where
            // there is no parent node; the path lookups refuse to follow it.
            ok = entry.data < node_count ||
                 (entry.data == 0xFFFFFFFFu && std::strcmp(strings + entry.name_offset(), "..") == 0);
        } else if (ok && data_size != 0) {
            // For a file, data is an offset into the data section: with data_size 1000 and data
            // 900, size may be at most 100.
            ok = entry.data <= data_size && entry.size <= data_size - entry.data;
        }
        if (!ok) {
            OSReport("[PC] Invalid RARC file %u: flags=%08x name=%u data=%u size=%u strings=%u nodes=%u dataSize=%u\n",
                     i, entry.flags_name, entry.name_offset(), entry.data, entry.size, string_size, node_count,
                     data_size);
            return fail();
        }
    }
    if (partition_length != 0) {
        // Copied into the same block, so the partition lives exactly as long as the metadata and
        // must not be freed separately.
        std::memcpy(block + partition_at, partition, partition_length);
        if (partition_out != nullptr) *partition_out = block + partition_at;
    }
    // The stored offsets are those of the new layout, not the ones read from the archive.
    auto* out_info = reinterpret_cast<QKRArcInfo*>(block);
    *out_info = {
        node_count,  static_cast<uint32_t>(nodes_at),   entry_count,          static_cast<uint32_t>(entries_at),
        string_size, static_cast<uint32_t>(strings_at), load_be16(info + 24), static_cast<uint8_t>(info[26] != 0)};
    // From here the archive owns the block, and free_metadata gives it back.
    metadata_ = block;
    info_ = out_info;
    nodes_ = nodes;
    entries_ = entries;
    strings_ = strings;
    os_trace_report("[PC] RARC info: mode=%u nodes=%u files=%u\n", mount_mode_, node_count, entry_count);
    return true;
}

// ---- lookups ----

bool QKRArchive::matches(const QKRArcEntry& entry, const QKRNameKey& key) const {
    // The hash rejects most names cheaply, but different names can share one, so the string
    // comparison decides.
    return entry.hash == key.hash && std::strcmp(name_of(entry.name_offset()), key.text) == 0;
}

// Searches the whole entry table regardless of directory and returns the first match, so a name
// used twice always gives the earlier entry.
QKRArcEntry* QKRArchive::find_name(const char* name) const {
    if (info_ == nullptr) return nullptr;
    const QKRNameKey key(name);
    for (uint32_t i = 0; i < info_->entry_count; ++i)
        if (matches(entries_[i], key)) return &entries_[i];
    return nullptr;
}

// Looks only in the first node of the given type. If the name is missing there, later nodes of the
// same type are not tried.
QKRArcEntry* QKRArchive::find_type_name(uint32_t type, const char* name) const {
    if (info_ == nullptr || type == 0) return nullptr;
    const QKRNameKey key(name);
    for (uint32_t n = 0; n < info_->node_count; ++n) {
        if (nodes_[n].type != type) continue;
        for (uint32_t i = 0; i < nodes_[n].count; ++i)
            if (matches(entries_[nodes_[n].first + i], key)) return &entries_[nodes_[n].first + i];
        return nullptr;
    }
    return nullptr;
}

namespace {

// Splits off the next path component; false when none is left.
bool next_component(const char*& path, char (&out)[257]) {
    while (*path == '/') ++path;
    if (*path == '\0') return false;
    size_t n = 0;
    while (*path != '\0' && *path != '/') {
        // A longer component is cut at 256 characters but skipped as a whole, so its tail is not
        // taken for another component.
        if (n < 256) out[n++] = *path;
        ++path;
    }
    out[n] = '\0';
    return true;
}

} // namespace

// Walks down one component at a time. An empty path or "/" gives the starting node itself, and a
// null start means the root.
const QKRArcNode* QKRArchive::find_dir(const char* path, const QKRArcNode* start) const {
    if (info_ == nullptr || path == nullptr) return start;
    const QKRArcNode* node = start != nullptr ? start : nodes_;
    char component[257];
    while (next_component(path, component)) {
        const QKRNameKey key(component);
        const QKRArcEntry* found = nullptr;
        for (uint32_t i = 0; i < node->count; ++i)
            if (matches(entries_[node->first + i], key)) found = &entries_[node->first + i];
        // The value 0xFFFFFFFF marks the entry above the root, which has no node to go to.
        if (found == nullptr || !found->is_directory() || found->data == 0xFFFFFFFFu) return nullptr;
        node = &nodes_[found->data];
    }
    return node;
}

// Finds files only: a path that ends at a directory gives null. So does one that goes on after a
// file, as in "a.bin/x", while a trailing slash is accepted.
QKRArcEntry* QKRArchive::find_path(const char* path, const QKRArcNode* start) const {
    if (info_ == nullptr || path == nullptr) return nullptr;
    const QKRArcNode* node = start != nullptr ? start : nodes_;
    char component[257];
    while (next_component(path, component)) {
        const QKRNameKey key(component);
        QKRArcEntry* found = nullptr;
        for (uint32_t i = 0; i < node->count && found == nullptr; ++i)
            if (matches(entries_[node->first + i], key)) found = &entries_[node->first + i];
        if (found == nullptr) return nullptr;
        if (found->is_directory()) {
            if (found->data == 0xFFFFFFFFu) return nullptr;
            node = &nodes_[found->data];
            continue;
        }
        const char* rest = path;
        char more[257];
        return next_component(rest, more) ? nullptr : found;
    }
    return nullptr;
}

QKRArcEntry* QKRArchive::find_id(uint32_t id) const {
    if (info_ == nullptr || id == 0xFFFF) return nullptr;
    // Quick path for archives where an entry's id equals its index; otherwise the whole table is
    // searched.
    if (id < info_->entry_count && entries_[id].id == id && entries_[id].is_file()) return &entries_[id];
    for (uint32_t i = 0; i < info_->entry_count; ++i)
        if (entries_[i].id == id && entries_[i].is_file()) return &entries_[i];
    return nullptr;
}

QKRArcEntry* QKRArchive::entry_at(uint32_t index) const {
    return info_ != nullptr && index < info_->entry_count ? &entries_[index] : nullptr;
}

QKRArcEntry* QKRArchive::find_data(const void* pointer) const {
    // Null must be refused here, since it would match the first entry that is not loaded.
    if (info_ == nullptr || pointer == nullptr) return nullptr;
    for (uint32_t i = 0; i < info_->entry_count; ++i)
        if (entries_[i].loaded == pointer) return &entries_[i];
    return nullptr;
}

// Each output may be null when it is not wanted. For an index outside the table nothing is
// written.
bool QKRArchive::entry_info(uint32_t index, uint8_t* flags, uint16_t* id, const char** name) const {
    const QKRArcEntry* e = entry_at(index);
    if (e == nullptr) return false;
    if (flags != nullptr) *flags = e->flags();
    if (id != nullptr) *id = e->id;
    if (name != nullptr) *name = name_of(e->name_offset());
    return true;
}

// ---- slots ----

bool QKRArchive::set_current_dir(const char* path) {
    if (info_ == nullptr || path == nullptr) return false;
    // current_dir is shared by all archives, so the index may come from another one. If it is too
    // large for this table, the search starts at the root.
    const QKRArcNode* start = path[0] == '/' ? nodes_ : &nodes_[current_dir < info_->node_count ? current_dir : 0];
    const QKRArcNode* node = find_dir(path, start);
    if (node == nullptr) return false;
    // Changed only after the directory was found, so a bad path keeps the earlier setting.
    current_loader = this;
    current_dir = static_cast<uint32_t>(node - nodes_);
    return true;
}

void* QKRArchive::resource(uint32_t type, const char* name) {
    // Type 0 and kAnyType search the whole archive by name; other types are limited to the
    // matching node.
    QKRArcEntry* e = type == 0 || type == kAnyType ? find_name(name) : find_type_name(type, name);
    return e != nullptr ? load_entry(e, nullptr) : nullptr;
}

void* QKRArchive::resource_at(const char* path) {
    if (info_ == nullptr || path == nullptr) return nullptr;
    const QKRArcNode* start = path[0] == '/' ? nodes_ : &nodes_[current_dir < info_->node_count ? current_dir : 0];
    QKRArcEntry* e = find_path(path, start);
    return e != nullptr ? load_entry(e, nullptr) : nullptr;
}

uint32_t QKRArchive::copy_resource(void* buffer, uint32_t size, uint32_t type, const char* name) {
    QKRArcEntry* e = type == 0 || type == kAnyType ? find_name(name) : find_type_name(type, name);
    // Stays 0 when the name is unknown, so the caller cannot tell that from a copy of nothing.
    uint32_t count = 0;
    if (e != nullptr) load_entry_into(buffer, size, e, &count, true);
    return count;
}

uint32_t QKRArchive::copy_resource_at(void* buffer, uint32_t size, const char* path, bool decompress) {
    if (info_ == nullptr || path == nullptr) return 0;
    const QKRArcNode* start = path[0] == '/' ? nodes_ : &nodes_[current_dir < info_->node_count ? current_dir : 0];
    QKRArcEntry* e = find_path(path, start);
    uint32_t count = 0;
    if (e != nullptr) load_entry_into(buffer, size, e, &count, decompress);
    return count;
}

void QKRArchive::release_all_resources() {
    // In kMemory mode the file pointers are not separate heap blocks to be freed, so nothing is
    // done.
    if (mount_mode_ != kMemory) release_loaded(false);
}

bool QKRArchive::release_resource(void* pointer) {
    QKRArcEntry* e = find_data(pointer);
    if (e == nullptr) return false;
    qkr_heap_delete(e->loaded);
    // The next request for this file loads it again.
    e->loaded = nullptr;
    return true;
}

bool QKRArchive::forget_resource(void* pointer) {
    QKRArcEntry* e = find_data(pointer);
    if (e == nullptr) return false;
    // The memory is not freed, and the archive no longer knows the pointer: resource_size then
    // gives -1 for it.
    e->loaded = nullptr;
    return true;
}

int32_t QKRArchive::resource_size(const void* pointer) {
    const QKRArcEntry* e = find_data(pointer);
    // The size comes from the entry table. A pointer must be the exact start of a loaded file; one
    // into its middle is not found.
    return e != nullptr ? static_cast<int32_t>(e->size) : -1;
}

uint32_t QKRArchive::dir_file_count(const char* path) {
    if (info_ == nullptr || path == nullptr) return 0;
    const QKRArcNode* start = path[0] == '/' ? nodes_ : &nodes_[current_dir < info_->node_count ? current_dir : 0];
    const QKRArcNode* node = find_dir(path, start);
    return node != nullptr ? node->count : 0;
}

QKRFileFinder* QKRArchive::open_dir_finder(const char* path) {
    if (info_ == nullptr || path == nullptr) return nullptr;
    const QKRArcNode* start = path[0] == '/' ? nodes_ : &nodes_[current_dir < info_->node_count ? current_dir : 0];
    const QKRArcNode* node = find_dir(path, start);
    if (node == nullptr) return nullptr;
    // The finder keeps a pointer to this archive and to names in its string table, so the archive
    // must stay mounted while the finder is in use.
    void* memory = qkr_heap_new(sizeof(QKRArcFinder), 8, QKRHeap::system_heap);
    return memory != nullptr ? ::new (memory) QKRArcFinder(this, node->first, node->count) : nullptr;
}

void* QKRArchive::resource_by_index(uint32_t index) {
    QKRArcEntry* e = entry_at(index);
    // Directory entries have an index too but no data to load.
    return e != nullptr && e->is_file() ? load_entry(e, nullptr) : nullptr;
}

uint32_t QKRArchive::copy_resource_by_id(void* buffer, uint32_t size, uint32_t id) {
    QKRArcEntry* e = find_id(id);
    uint32_t count = 0;
    if (e != nullptr) load_entry_into(buffer, size, e, &count, true);
    return count;
}

// ---- mounting ----

QKRArchive* QKRArchive::find_mounted(int32_t entry) { return find_mounted_in(entry, nullptr); }

// A hit raises the mount count, so each successful call must be matched by a release_mount. A null
// heap accepts an archive from any heap.
QKRArchive* QKRArchive::find_mounted_in(int32_t entry, QKRHeap* heap) {
    for (QSUPtrLink* l = mount_list.first(); l != nullptr; l = l->next()) {
        auto* loader = l->object_as<QKRFileLoader>();
        if (loader->volume_type() != kRarcMagic) continue;
        auto* archive = static_cast<QKRArchive*>(loader);
        if (archive->entry_number_ != entry || (heap != nullptr && archive->heap_ != heap)) continue;
        ++archive->mount_count_;
        return archive;
    }
    return nullptr;
}

namespace {

// Builds the archive kind for the given number. The constructors report a failed mount by leaving
// the mode at kNone, and such an object is deleted here so that callers see only null or a usable
// archive.
QKRArchive* construct(int32_t entry, int32_t kind, QKRHeap* heap, int32_t direction) {
    const int32_t alignment = direction == 1 ? 4 : -4;
    QKRArchive* archive = nullptr;
    switch (kind) {
    case 1: archive = new (heap, alignment) QKRMemArchive(entry, direction); break;
    case 2: archive = new (heap, alignment) QKRAramArchive(entry, direction); break;
    case 3: archive = new (heap, alignment) QKRDvdArchive(entry, direction); break;
    case 4: archive = new (heap, alignment) QKRCompArchive(entry, direction); break;
    default: return nullptr;
    }
    if (archive != nullptr && archive->mount_mode() == QKRArchive::kNone) {
        qkr_delete_object(archive);
        return nullptr;
    }
    return archive;
}

} // namespace

QKRArchive* QKRArchive::mount_by_path(const char* path, int32_t kind, QKRHeap* heap, int32_t direction) {
    QKRDiscPort* port = qkr_disc_port();
    const int32_t entry = port != nullptr && path != nullptr ? port->path_to_entry(path) : -1;
    if (entry < 0) return nullptr;
    // An archive already mounted is shared whatever heap it is in, and the requested kind is then
    // ignored.
    if (QKRArchive* mounted = find_mounted(entry)) return mounted;
    return construct(entry, kind, heap != nullptr ? heap : QKRHeap::current_heap, direction);
}

QKRArchive* QKRArchive::mount_by_entry(int32_t entry, int32_t kind, QKRHeap* heap, int32_t direction) {
    if (entry < 0) return nullptr;
    if (heap == nullptr) heap = QKRHeap::current_heap;
    // Unlike mounting by path, only an archive in the same heap is shared; another heap gets its
    // own copy.
    if (QKRArchive* mounted = find_mounted_in(entry, heap)) return mounted;
    return construct(entry, kind, heap, direction);
}

QKRArchive* QKRArchive::mount_buffer(void* buffer, QKRHeap* heap, int32_t direction) {
    if (buffer == nullptr) return nullptr;
    // Builds a new archive each time, with no search for an earlier mount of the same buffer.
    QKRArchive* archive = new (heap != nullptr ? heap : QKRHeap::current_heap, direction == 1 ? 4 : -4)
        QKRMemArchive(buffer, 0xFFFF, false, direction);
    if (archive != nullptr && archive->mount_mode() == kNone) {
        qkr_delete_object(archive);
        return nullptr;
    }
    return archive;
}

// ---- finders ----

QKRArcFinder::QKRArcFinder(QKRArchive* archive, uint32_t first, uint32_t count)
    : archive_(archive), first_(first), last_(first + count - 1), next_(first) {
    // With count 0, last_ lies one before first_ and wraps when first is 0. The range alone would
    // not stop advance then, so valid has to.
    valid = count > 0;
    // The first item is loaded at once: callers read the fields and then call advance, as long as
    // valid is true.
    advance();
}

// valid stays true while the last item is shown and turns false on the call after it. With first 5
// and count 3, the constructor loads 5, two calls load 6 and 7, and the third ends the walk.
bool QKRArcFinder::advance() {
    if (!valid) return false;
    if (next_ > last_) {
        valid = false;
        return false;
    }
    uint8_t flags = 0;
    const bool found = archive_->entry_info(next_, &flags, &id, &name);
    type_flags = flags;
    index = next_;
    directory = (flags & QKRArcEntry::kDirectory) != 0;
    ++next_;
    return found;
}

QKRDvdFinder::QKRDvdFinder(const char* path) {
    if (QKRDiscPort* port = qkr_disc_port()) dir_ = port->open_dir(path);
    valid = dir_ != nullptr;
    // Reads the first item as QKRArcFinder does. It also sets valid again, so an empty directory
    // ends up invalid although it could be opened.
    advance();
}

QKRDvdFinder::~QKRDvdFinder() {
    if (dir_ != nullptr)
        if (QKRDiscPort* port = qkr_disc_port()) port->close_dir(dir_);
}

bool QKRDvdFinder::advance() {
    QKRDiscPort* port = qkr_disc_port();
    QKRDiscPort::DirEntry item{};
    // Covers a directory that never opened, a missing disc port and the end of the listing alike.
    if (dir_ == nullptr || port == nullptr || !port->read_dir(dir_, &item)) {
        valid = false;
        return false;
    }
    valid = true;
    name = item.name;
    index = static_cast<uint32_t>(item.entry);
    id = 0;
    directory = item.is_directory;
    // Files on the disc have no archive flags, so 2 is set for a directory and 1 for a file.
    type_flags = item.is_directory ? 2 : 1;
    return true;
}
