// The disc module's state: opening and releasing the image and building the file table.
#include "console/config/layer_config.h"
#include "console/dvd/dvd.h"
#include "console/dvd/io_stream.h"
#include "console/dvd/module.h"
#include "console/dvd/nod_calls.h"
#include "console/log/log.h"

#include <SDL3/SDL_iostream.h>

#include <cstring>
#include <limits>
#include <string>

namespace vantor::dvd {

namespace {

thread_local std::string open_error;

// Records why an open failed: the library's own words when it has them.
void open_failed(const char* fallback) {
    const char* text = nod().error_message ? nod().error_message() : nullptr;
    open_error = text && *text ? text : fallback;
}

// Frees the partition and the disc and forgets the table; the overlay state survives.
// Files still open keep their own library handles.
void release_image(DiscModule& m) {
    // Moving the backing out here lets the disc handle be freed after the lock is dropped, while
    // the partition opened from that disc goes first. A thread still holding a copy from
    // disc_backing() keeps the disc alive until it lets go.
    std::shared_ptr<CommandDataNod> backing;
    {
        std::lock_guard lock(m.table_mutex);
        if (m.partition) nod().free(m.partition);
        m.partition = nullptr;
        backing = std::move(m.disc_backing);
        m.table = FileTable{};
        m.fst_count = 0;
        m.current_dir = 0;
        m.current_dir_text = "/";
        m.disc_open = false;
        m.disc_id = DVDDiscId{};
    }
    backing.reset();
}

} // namespace

DiscModule::~DiscModule() {
    stop_worker(worker);
    release_image(*this);
}

DiscModule& module() {
    static DiscModule state;
    return state;
}

int32_t fst_entry_count() {
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    return m.fst_count;
}

// Returns a shared copy, so a caller can finish its read even if release_image runs meanwhile;
// null once the image has been released.
std::shared_ptr<CommandDataBase> disc_backing() {
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    return m.disc_backing;
}

// Registers the file as the backing's owner; destroy_backing deletes only what is registered here.
// A null backing just clears the field.
void adopt_backing(DVDFileObject* file, CommandDataBase* backing) {
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    file->backing = backing;
    if (backing) m.open_backings[backing] = file;
}

void destroy_backing(DVDFileObject* file) {
    auto& m = module();
    CommandDataBase* owned = nullptr;
    {
        std::lock_guard lock(m.table_mutex);
        auto it = m.open_backings.find(file->backing);
        // Ownership needs both the pointer and the file's address to match. A byte copy of a file
        // object shares the backing pointer but is not the registered owner, so closing the copy
        // clears its own field and deletes nothing.
        if (it != m.open_backings.end() && it->second == file) {
            owned = it->first;
            m.open_backings.erase(it);
        }
        file->backing = nullptr;
    }
    delete owned; // an overlay backing calls the host's close: never under the table lock
}

bool build_file_table() {
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    if (!m.partition) return false;

    std::string remembered_text = m.current_dir_text;
    // A table index shifts when entries come or go, so the current directory is remembered by
    // entry number. If entry 9 sat at index 5 and new files push it to 7, index_of(9) gives 7 and
    // the directory is kept.
    int32_t remembered = -1;
    if (m.current_dir >= 0 && size_t(m.current_dir) < m.table.entries.size() &&
        m.table.entries[size_t(m.current_dir)].is_directory)
        remembered = m.table.entries[size_t(m.current_dir)].entry_number;

    m.table = FileTable{};
    impl::IterateNode root;
    root.is_directory = true;
    root.entry_number = 0;
    FstWalk walk;
    walk.stack.emplace_back(&root, std::numeric_limits<uint32_t>::max());
    nod().partition_iterate_fst(m.partition, &fst_visit, &walk);
    // Capped before narrowing to a signed type: 3,000,000,000 nodes are stored as 2,147,483,647
    // rather than as a negative count.
    m.fst_count = int32_t(std::min<uint32_t>(walk.nodes, uint32_t(std::numeric_limits<int32_t>::max())));

    reset_overlay_numbers(m.overlay.numbers, m.fst_count);
    merge_overlays(root, m.overlay.list, m.overlay.numbers, m.fst_count);
    flatten_tree(root, m.table);

    int32_t index = remembered >= 0 ? m.table.index_of(remembered) : -1;
    if (index >= 0 && m.table.entries[size_t(index)].is_directory) {
        m.current_dir = index;
        m.current_dir_text = remembered_text;
    } else {
        if (remembered >= 0)
            log_at(modules::dvd, VANTOR_LOG_WARNING,
                   "Current DVD directory {} with entryNum {} was lost during FST rebuild; resetting to root",
                   remembered_text, remembered);
        m.current_dir = 0;
        m.current_dir_text = "/";
    }
    return true;
}

void reset_for_testing() {
    auto& m = module();
    stop_worker(m.worker);
    release_image(m);
    // Taken only now because release_image locks table_mutex itself. That call keeps the overlay
    // state, so a full reset has to clear it here.
    std::lock_guard lock(m.table_mutex);
    m.overlay = OverlayState{};
    m.low_callback = nullptr;
    m.auto_invalidation = 0;
    m.auto_fatal_messaging = 0;
}

} // namespace vantor::dvd

using namespace vantor::dvd;

extern "C" {

bool vantor_dvd_open_disc(const char* path) {
    open_error.clear();
    if (!path) {
        open_error = "No path was given";
        return false;
    }
    auto& m = module();
    // An earlier disc is closed before the new path is tried, so a failed open leaves no disc
    // open. Only a null path returns early and keeps the current one.
    stop_worker(m.worker);
    release_image(m);

    SDL_IOStream* io = SDL_IOFromFile(path, "rb");
    if (!io) {
        const char* text = SDL_GetError();
        open_error = text && *text ? text : "The file could not be opened";
        return false;
    }
    NodDiscStream stream{io, &io_read_at, &io_length, &io_close};
    NodDiscOptions options{0, 1};
    NodHandle* disc = nullptr;
    if (nod().disc_open_stream(&stream, &options, &disc) != NOD_RESULT_OK || !disc) {
        open_failed("The disc image could not be opened");
        // The handle has no owner yet, so it is freed by hand; once disc_backing holds it,
        // release_image does this.
        if (disc) nod().free(disc);
        release_image(m);
        return false;
    }
    {
        std::lock_guard lock(m.table_mutex);
        m.disc_backing = std::make_shared<CommandDataNod>(disc);
    }
    NodHandle* partition = nullptr;
    if (nod().disc_open_partition_kind(disc, NOD_PARTITION_KIND_DATA, nullptr, &partition) != NOD_RESULT_OK ||
        !partition) {
        open_failed("The disc's data partition could not be opened");
        // The partition is not in the module yet, so release_image would miss it. It has to go
        // before that call frees the disc.
        if (partition) nod().free(partition);
        release_image(m);
        return false;
    }
    NodDiscHeader header;
    std::memset(&header, 0, sizeof header);
    // A failed header query does not fail the open: disc_id then stays zeroed from release_image
    // and current_game_code keeps its old value.
    bool have_header = nod().disc_header(disc, &header) == NOD_RESULT_OK;
    {
        std::lock_guard lock(m.table_mutex);
        m.partition = partition;
        if (have_header) {
            std::memcpy(&m.disc_id, &header, 10);
            std::memcpy(vantor::current_game_code, &header, 4);
        }
    }
    if (!build_file_table()) {
        open_error = "The disc's file table could not be built";
        release_image(m);
        return false;
    }
    {
        std::lock_guard lock(m.table_mutex);
        m.current_dir = 0;
        m.current_dir_text = "/";
    }
    // Set only once the table is complete, so the status calls do not report a disc during a
    // half-finished open.
    m.disc_open = true;
    m.worker.start();
    return true;
}

// The text belongs to the calling thread, and the pointer holds until that thread's next open
// attempt. After a successful open it is empty.
const char* vantor_dvd_open_error(void) { return open_error.c_str(); }

void vantor_dvd_close_disc(void) {
    auto& m = module();
    stop_worker(m.worker);
    release_image(m);
}

void vantor_dvd_overlay_callbacks(const VantorOverlayCallbacks* callbacks) {
    if (!callbacks) return;
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    m.overlay.callbacks = *callbacks;
    m.overlay.callbacks_set = true;
}

void vantor_dvd_overlay_files(const VantorOverlayFile* files, size_t count, int32_t* out_entries) {
    auto& m = module();
    {
        std::lock_guard lock(m.table_mutex);
        if (!m.overlay.callbacks_set)
            vantor::log_fatal(vantor::modules::dvd,
                              "vantor_dvd_overlay_callbacks not called before vantor_dvd_overlay_files!");
        m.overlay.list.clear();
    }
    if (!files) count = 0;
    if (out_entries)
        for (size_t i = 0; i < count; ++i) out_entries[i] = -1;
    std::vector<OverlayRecord> list;
    for (size_t i = 0; i < count; ++i) {
        if (!validate_overlay_entry(files[i])) continue;
        // Rejected files leave gaps, so each record keeps its input position: if file 1 of 0, 1
        // and 2 is refused, the list holds two records with source_index 0 and 2.
        list.push_back({files[i].path, files[i].user_handle, uint32_t(files[i].size), -1, i});
    }
    {
        std::lock_guard lock(m.table_mutex);
        m.overlay.list = std::move(list);
    }
    // Without an open partition this returns false and changes nothing, but the list stays stored
    // and is merged by the next successful open. The output entries then remain -1.
    build_file_table();
    if (!out_entries) return;
    std::lock_guard lock(m.table_mutex);
    for (const auto& record : m.overlay.list)
        if (record.entry_number != -1) out_entries[record.source_index] = record.entry_number;
}

int32_t dvd_get_drive_status(void) { return module().disc_open ? 0 : 4; }

int32_t dvd_disc_ready(void) { return module().disc_open ? 1 : 0; }

DVDDiscId* dvd_get_disc_id(void) { return &module().disc_id; }

// The pointer leads straight into the entry storage, so a rebuild or release of the table
// invalidates it.
void* dvd_get_fst_location(void) {
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    return m.table.entries.empty() ? nullptr : m.table.entries.data();
}

void* dvd_get_program_image(uint32_t* size) {
    auto& m = module();
    std::lock_guard lock(m.table_mutex);
    NodPartitionMeta meta;
    std::memset(&meta, 0, sizeof meta);
    if (!m.partition || nod().partition_meta(m.partition, &meta) != NOD_RESULT_OK) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = uint32_t(meta.dol.size);
    return const_cast<uint8_t*>(meta.dol.data);
}

} // extern "C"
