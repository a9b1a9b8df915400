/*
 * Serves a folder as a memory card in which each TSI file holds one save: a 64-byte directory
 * entry followed by its data blocks. load_image reads the entries into a list, and a file handle
 * is an index into that list plus a position in the data. Data reads and writes go straight to the
 * file, while status changes stay in memory, marked dirty, until commit writes the entry back.
 * state_ gates the work: load_image or format must make it kReady first, and a failure that leaves
 * memory and disk in doubt takes that away again.
 */
#include "console/card/card_tsi_folder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <utility>

#include "console/card/card_file_ref.h"
#include "console/card/card_format.h"
#include "console/card/tsi_name.h"
#include "console/fs/file_access.h"
#include "console/log/log.h"
#include "framework/files/utf8_path.h"

namespace vantor::card {

namespace stdfs = std::filesystem;

namespace {

// Lies inside the card folder, but load_image does not descend into subfolders, so files moved
// here no longer count as saves.
constexpr char kDeletedFolder[] = "_deleted";

using nimbrel::fs::utf8;

// strnlen is needed because a name that fills the field has no terminator. The view points into
// head, so head must outlive it.
std::string_view head_name(const CardDirEntry& head) { return {head.file_name, strnlen(head.file_name, kNameLength)}; }

// A code field as stored: the code's bytes, zero padded.
template <size_t N>
std::array<char, N> padded(const std::string& code) {
    std::array<char, N> field{};
    std::memcpy(field.data(), code.data(), std::min(code.size(), N));
    return field;
}

// head is left as it was when the file cannot be opened or is shorter than 64 bytes.
bool read_head(const stdfs::path& path, CardDirEntry& head) {
    fs::Stream stream = fs::open_io(path, "rb");
    uint8_t stored[64];
    if (!stream || !fs::read_exact(stream.get(), stored, sizeof stored)) return false;
    head = load_dir_entry(stored);
    return true;
}

} // namespace

// symlink_status does not follow links, so even a link to a missing target counts as occupied. A
// missing path gives kReady whether it comes back as an error or as a not-found status.
int32_t path_occupied(const stdfs::path& path) {
    std::error_code ec;
    stdfs::file_status status = stdfs::symlink_status(path, ec);
    if (ec) return ec == std::errc::no_such_file_or_directory ? kReady : kIoError;
    return stdfs::exists(status) ? kExist : kReady;
}

// Entries keep their order and open flags in the move, so handles made with the old object work
// with the new one.
CardTsiFolder::CardTsiFolder(CardTsiFolder&& other) noexcept
    : entries_(std::move(other.entries_)), folder_(other.folder_), state_(other.state_), encoding_(other.encoding_),
      game_code_(other.game_code_), maker_code_(other.maker_code_) {}

CardTsiFolder& CardTsiFolder::operator=(CardTsiFolder&& other) noexcept {
    // Moving a vector onto itself would leave its contents unspecified.
    if (this != &other) {
        entries_ = std::move(other.entries_);
        folder_ = other.folder_;
        state_ = other.state_;
        encoding_ = other.encoding_;
        game_code_ = other.game_code_;
        maker_code_ = other.maker_code_;
    }
    return *this;
}

void CardTsiFolder::init(const char* game_code, const char* maker_code) {
    set_game_code(game_code);
    set_maker_code(maker_code);
}

void CardTsiFolder::set_game_code(const char* code) {
    // When code_if_width yields no value, the earlier code stays in force.
    if (auto value = code_if_width(code, 4)) game_code_ = *value;
}

std::optional<std::string> CardTsiFolder::get_game_code() const {
    return game_code_.size() == 4 ? std::optional(game_code_) : std::nullopt;
}

void CardTsiFolder::set_maker_code(const char* code) {
    if (auto value = code_if_width(code, 2)) maker_code_ = *value;
}

std::optional<std::string> CardTsiFolder::get_maker_code() const {
    return maker_code_.size() == 2 ? std::optional(maker_code_) : std::nullopt;
}

// The pointer is good only until the list changes: create_file may move the storage, and
// load_image and unload_image clear it.
TsiFolderEntry* CardTsiFolder::entry_at(int32_t index) {
    // The cast turns a negative index into a huge one, -1 into 4294967295, so a single comparison
    // rejects both ends.
    if (state_ != kReady || static_cast<uint32_t>(index) >= entries_.size()) return nullptr;
    TsiFolderEntry& entry = entries_[static_cast<size_t>(index)];
    return entry.deleted ? nullptr : &entry;
}

// The open flag belongs to the entry, not the handle: one close_file shuts out each handle with
// that index until the file is opened again.
TsiFolderEntry* CardTsiFolder::entry_for_handle(const FileHandle& handle) {
    TsiFolderEntry* entry = entry_at(handle.index);
    return entry && entry->open ? entry : nullptr;
}

// Searches under the card's current codes only, so a save of the same name under another game or
// maker code is not found. A linear scan that returns the first match, or -1.
int32_t CardTsiFolder::find_file(std::string_view name) const {
    if (name.size() > kNameLength) return -1;
    auto game = padded<4>(game_code_);
    auto maker = padded<2>(maker_code_);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TsiFolderEntry& entry = entries_[i];
        if (entry.deleted) continue;
        if (std::memcmp(entry.head.game_code, game.data(), 4) != 0) continue;
        if (std::memcmp(entry.head.maker_code, maker.data(), 2) != 0) continue;
        // The whole zero-padded field is compared, so "save" does not match a stored "save1".
        std::array<char, kNameLength> wanted{};
        std::memcpy(wanted.data(), name.data(), name.size());
        if (std::memcmp(entry.head.file_name, wanted.data(), kNameLength) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

std::string CardTsiFolder::canonical_name(std::string_view save_name) const {
    return tsi_file_name(maker_code_, game_code_, save_name);
}

int32_t CardTsiFolder::open_file_index(int32_t index, FileHandle& handle) {
    // Checked before entry_at, which gives null for an unready card too; the caller would
    // otherwise see kNoFile instead of the real state.
    if (state_ != kReady) return state_;
    TsiFolderEntry* entry = entry_at(index);
    if (!entry) return kNoFile;
    handle = {index, 0};
    entry->open = true;
    return kReady;
}

int32_t CardTsiFolder::open_file(std::string_view name, FileHandle& handle) {
    if (state_ != kReady) return state_;
    if (int32_t index = find_file(name); index >= 0) return open_file_index(index, handle);
    std::string canonical = canonical_name(name);
    if (canonical.empty() || name.empty()) return kFatalError;
    // No entry matches, yet the path may still be taken, for instance by a file that appeared
    // after load_image. Only a free path is an ordinary kNoFile.
    if (path_occupied(folder_ / canonical) == kReady) return kNoFile;
    log_at(modules::card, VANTOR_LOG_ERROR, "TSI path '{}' is occupied by a file that does not match its CARD identity",
           canonical);
    // From here entry_at refuses each index, so files cannot be used until load_image or format
    // makes the card ready again.
    state_ = kIoError;
    return kIoError;
}

// The file is written before the list is touched, so a failed create leaves no entry behind.
int32_t CardTsiFolder::create_file(std::string_view name, uint32_t size, FileHandle& handle) {
    if (state_ != kReady) return state_;
    if (name.size() > kNameLength) return kNameTooLong;
    if (size == 0 || size % kBlockSize != 0) return kFatalError;
    if (find_file(name) >= 0) return kExist;
    int32_t free_bytes = 0;
    int32_t free_entries = 0;
    get_free_space(free_bytes, free_entries);
    if (free_entries <= 0) return kNoEntry;
    if (static_cast<int64_t>(free_bytes) < static_cast<int64_t>(size)) return kInsufficientSpace;
    std::string canonical = canonical_name(name);
    if (canonical.empty() || name.empty()) return kFatalError;
    stdfs::path path = folder_ / canonical;
    if (int32_t occupied = path_occupied(path); occupied != kReady) return occupied;

    CardDirEntry head = make_dir_entry();
    std::memcpy(head.file_name, name.data(), name.size());
    std::memcpy(head.game_code, game_code_.data(), 4);
    std::memcpy(head.maker_code, maker_code_.data(), 2);
    head.mod_time = static_cast<uint32_t>(current_card_time());
    head.image_offset = 0xFFFFFFFF;
    head.icon_speed = 1;
    head.permissions = 4;
    // The first block after the system blocks, the same for each file created here: data is found
    // by its offset in the file, not through a block chain.
    head.first_block = kSystemBlocks;
    head.block_count = static_cast<uint16_t>(size / kBlockSize);
    head.comment_offset = 0xFFFFFFFF;
    // A size of three blocks gives block_count 3 and a file of 3 * kBlockSize + 64 bytes, the
    // exact size load_image demands. Data the game has not written yet reads as zeros.
    std::vector<uint8_t> bytes(64 + static_cast<size_t>(size), 0);
    store_dir_entry(head, bytes.data());
    if (!fs::write_file_atomic(path, bytes)) return kIoError;

    TsiFolderEntry entry{head, bytes.size(), canonical, true, false, false};
    // A deleted slot is reused before the list grows: with slot 1 of 0, 1 and 2 deleted, the new
    // file gets index 1. Growth happens only when every slot is live, so the free_entries check
    // also bounds the list.
    auto slot = std::find_if(entries_.begin(), entries_.end(), [](const TsiFolderEntry& e) { return e.deleted; });
    // insert may move the storage, so slot must take the iterator it returns before the index is
    // computed from it.
    if (slot == entries_.end())
        slot = entries_.insert(entries_.end(), std::move(entry));
    else
        *slot = std::move(entry);
    handle = {static_cast<int32_t>(slot - entries_.begin()), 0};
    return kReady;
}

// Does not write pending status changes; the entry stays dirty until commit.
int32_t CardTsiFolder::close_file(FileHandle& handle) {
    TsiFolderEntry* entry = entry_for_handle(handle);
    if (!entry) return kNoFile;
    entry->open = false;
    return kReady;
}

int32_t CardTsiFolder::delete_file_index(int32_t index) {
    if (state_ != kReady) return state_;
    TsiFolderEntry* entry = entry_at(index);
    if (!entry) return kNoFile;
    std::error_code ec;
    stdfs::path bin = folder_ / kDeletedFolder;
    stdfs::create_directories(bin, ec);
    if (ec || !stdfs::is_directory(bin, ec)) return kIoError;
    // The file is kept in the bin rather than erased. A file of the same name deleted earlier is
    // replaced, as rename overwrites its target.
    stdfs::rename(entry_path(*entry), bin / entry->disk_name, ec);
    if (ec) return kIoError;
    entry->open = false;
    // The slot is marked rather than removed from the list, because removal would shift the
    // indexes that other handles hold.
    entry->deleted = true;
    entry->dirty = false;
    return kReady;
}

int32_t CardTsiFolder::delete_file(std::string_view name) {
    if (state_ != kReady) return state_;
    int32_t index = find_file(name);
    return index < 0 ? kNoFile : delete_file_index(index);
}

// Goes by the index alone, so the entry need not be open, and the result is dropped because the
// interface returns none.
void CardTsiFolder::delete_open_file(FileHandle& handle) { delete_file_index(handle.index); }

// Writes the new file, then removes the old one, and only then updates the entry, so the data is
// on disk under at least one name throughout a successful rename.
int32_t CardTsiFolder::rename_file(std::string_view old_name, std::string_view new_name) {
    if (state_ != kReady) return state_;
    if (new_name.size() > kNameLength) return kNameTooLong;
    int32_t index = find_file(old_name);
    if (index < 0) return kNoFile;
    // Renaming a file to its own name also ends here, since the search finds the file itself.
    if (find_file(new_name) >= 0) return kExist;
    std::string canonical = canonical_name(new_name);
    if (canonical.empty() || new_name.empty()) return kFatalError;
    TsiFolderEntry& entry = entries_[static_cast<size_t>(index)];
    stdfs::path old_path = entry_path(entry);
    stdfs::path new_path = folder_ / canonical;
    bool moves = old_path != new_path;
    // Two names can yield the same path; the check would then find the file being renamed and
    // refuse, so it is skipped and the file is rewritten in place.
    if (moves) {
        if (int32_t occupied = path_occupied(new_path); occupied != kReady) return occupied;
    }
    auto bytes = fs::read_file(old_path);
    // A size other than the one recorded means the file was changed from outside, and its contents
    // can no longer be matched to the entry.
    if (!bytes || bytes->size() != entry.file_size) return kIoError;
    CardDirEntry head = entry.head;
    std::memset(head.file_name, 0, kNameLength);
    std::memcpy(head.file_name, new_name.data(), new_name.size());
    // The head comes from memory and the data from disk, so pending status changes are written
    // too; that is why dirty is cleared below.
    store_dir_entry(head, bytes->data());
    if (!fs::write_file_atomic(new_path, *bytes)) return kIoError;
    if (moves) {
        std::error_code ec;
        if (!stdfs::remove(old_path, ec) || ec) {
            // The new copy is taken back so that disk and entry still agree. If that fails as
            // well, the card is stopped.
            if (!stdfs::remove(new_path, ec) || ec) state_ = kIoError;
            return kIoError;
        }
    }
    entry.head = head;
    entry.disk_name = canonical;
    entry.dirty = false;
    return kReady;
}

// Positions count from the end of the 64-byte head. Subtracting in 64 bits avoids the overflow
// that position + length could cause. With 8192 data bytes and position 8000, length 192 passes
// and 193 does not; a zero length at the very end passes.
bool CardTsiFolder::data_range_ok(const TsiFolderEntry& entry, int32_t position, int32_t length) const {
    int64_t data_size = static_cast<int64_t>(entry.file_size) - 64;
    return position >= 0 && length >= 0 && position <= data_size && length <= data_size - position;
}

// The position is not advanced, so a caller reading in sequence must seek between calls.
int32_t CardTsiFolder::read_file(FileHandle& handle, void* buffer, int32_t length) {
    TsiFolderEntry* entry = entry_for_handle(handle);
    if (!entry) return kNoCard;
    if (!data_range_ok(*entry, handle.position, length)) return kLimit;
    CardFileRef ref(entry_path(*entry), false);
    if (!ref.usable()) return kNoFile;
    return ref.read(static_cast<int64_t>(handle.position) + 64, buffer, static_cast<size_t>(length)) ? kReady
                                                                                                     : kIoError;
}

// Changes the file at once, without waiting for commit, and does not advance the position. The
// range check keeps a write from growing the file, whose size must go on matching block_count.
int32_t CardTsiFolder::write_file(FileHandle& handle, const void* data, int32_t length) {
    TsiFolderEntry* entry = entry_for_handle(handle);
    if (!entry) return kNoCard;
    if (!data_range_ok(*entry, handle.position, length)) return kLimit;
    CardFileRef ref(entry_path(*entry), false);
    if (!ref.usable()) return kNoFile;
    return ref.write(static_cast<int64_t>(handle.position) + 64, data, static_cast<size_t>(length)) ? kReady : kIoError;
}

void CardTsiFolder::seek_file(FileHandle& handle, int32_t offset, int32_t origin) {
    TsiFolderEntry* entry = entry_for_handle(handle);
    if (!entry) return;
    // Sums are made in 64 bits and cut to 32, so 2147483647 + 1 becomes -2147483648 instead of
    // overflowing. A negative position is allowed here and refused by data_range_ok on the next
    // read or write.
    auto wrap = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
    switch (origin) {
    case 0: handle.position = offset; break;
    case 1: handle.position = wrap(static_cast<int64_t>(handle.position) + offset); break;
    // The offset counts back from the end of the data: 100 in a file of 8192 data bytes gives
    // 8092.
    case 2: handle.position = wrap(static_cast<int64_t>(entry->file_size) - 64 - offset); break;
    default: break;
    }
}

// Answers from memory, so changes not yet committed are seen, and the file need not be open.
int32_t CardTsiFolder::get_status_index(int32_t index, CardStatusRecord& status) {
    TsiFolderEntry* entry = entry_at(index);
    if (!entry) return kNoFile;
    fill_status(entry->head, status);
    return kReady;
}

int32_t CardTsiFolder::get_status_file(FileHandle& handle, CardStatusRecord& status) {
    return get_status_index(handle.index, status);
}

// Only memory changes here; commit writes the head to the file.
int32_t CardTsiFolder::set_status_index(int32_t index, const CardStatusRecord& status) {
    TsiFolderEntry* entry = entry_at(index);
    if (!entry) return kNoFile;
    apply_status(status, entry->head);
    entry->dirty = true;
    return kReady;
}

int32_t CardTsiFolder::set_status_file(FileHandle& handle, const CardStatusRecord& status) {
    return set_status_index(handle.index, status);
}

void CardTsiFolder::get_free_space(int32_t& free_bytes, int32_t& free_entries) {
    int64_t used_bytes = 0;
    int32_t live = 0;
    for (const TsiFolderEntry& entry : entries_) {
        if (entry.deleted) continue;
        used_bytes += static_cast<int64_t>(entry.head.block_count) * kBlockSize;
        ++live;
    }
    // load_image limits the number of files but not their total size, so a folder may hold more
    // than kFolderDataBytes; the result is then 0, not negative.
    free_bytes = static_cast<int32_t>(std::max<int64_t>(0, kFolderDataBytes - used_bytes));
    free_entries = kDirEntries - live;
}

// Creates the folder if needed and makes the card ready, but erases neither files nor entries. The
// path comes from an earlier load_image, which keeps it even when the folder does not exist yet
// and it returns false.
int32_t CardTsiFolder::format(uint16_t, uint16_t, uint16_t encoding) {
    encoding_ = encoding;
    if (folder_.empty()) return kIoError;
    std::error_code ec;
    stdfs::create_directories(folder_, ec);
    if (ec || !stdfs::is_directory(folder_, ec)) return kIoError;
    state_ = kReady;
    return kReady;
}

// Stops at the first failure; entries after it stay dirty for the next commit, provided the card
// is still ready.
int32_t CardTsiFolder::commit() {
    if (state_ != kReady) return state_;
    for (TsiFolderEntry& entry : entries_) {
        if (entry.deleted || !entry.dirty) continue;
        uint8_t stored[64];
        store_dir_entry(entry.head, stored);
        CardFileRef ref(entry_path(entry), false);
        if (ref.write(0, stored, sizeof stored)) {
            entry.dirty = false;
            continue;
        }
        // Keep memory in step with the file: drop the change, or give up on the card.
        if (read_head(entry_path(entry), entry.head))
            entry.dirty = false;
        else
            state_ = kIoError;
        return kIoError;
    }
    return kReady;
}

bool CardTsiFolder::load_image(const stdfs::path& path) {
    entries_.clear();
    state_ = kNoCard;
    folder_ = path;
    std::error_code ec;
    stdfs::file_status status = stdfs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        log_at(modules::card, VANTOR_LOG_WARNING, "Failed to inspect TSI folder '{}': {}", utf8(path), ec.message());
        return false;
    }
    if (!stdfs::is_directory(status)) return false;
    // Set ahead of the work, so each early return below leaves the card in error without setting
    // it again.
    state_ = kIoError;
    stdfs::directory_iterator it(path, ec);
    if (ec) {
        log_at(modules::card, VANTOR_LOG_WARNING, "Failed to enumerate TSI folder '{}': {}", utf8(path), ec.message());
        return false;
    }
    std::vector<stdfs::directory_entry> items;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        items.push_back(*it);
    }
    // A failed increment turns the iterator into the end iterator, so the loop can finish without
    // reaching its break; this check catches that case.
    if (ec) {
        log_at(modules::card, VANTOR_LOG_WARNING, "Failed to continue enumerating TSI folder '{}': {}", utf8(path),
               ec.message());
        return false;
    }
    // Listing order is the file system's; sorting keeps the indexes stable between runs.
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });

    // Files that do not present themselves as saves are skipped, but one that cannot be read or
    // has the wrong size fails the whole load. Entries gather here first, so a failed load leaves
    // entries_ empty.
    std::vector<TsiFolderEntry> accepted;
    for (const stdfs::directory_entry& item : items) {
        const stdfs::path& file = item.path();
        if (file.extension() != ".tsi") continue;
        std::string name = utf8(file.filename());
        if (!is_canonical_tsi_name(name)) {
            log_at(modules::card, VANTOR_LOG_DEBUG, "Ignoring TSI file with a noncanonical filename: '{}'", utf8(file));
            continue;
        }
        stdfs::file_status item_status = item.status(ec);
        if (ec) {
            log_at(modules::card, VANTOR_LOG_WARNING, "Failed to inspect TSI folder entry '{}': {}", utf8(file),
                   ec.message());
            return false;
        }
        if (!stdfs::is_regular_file(item_status)) continue;
        CardDirEntry head;
        fs::Stream stream = fs::open_io(file, "rb");
        if (!stream) {
            log_at(modules::card, VANTOR_LOG_WARNING, "Failed to open TSI file '{}'", utf8(file));
            return false;
        }
        uint8_t stored[64];
        if (!fs::read_exact(stream.get(), stored, sizeof stored)) {
            log_at(modules::card, VANTOR_LOG_WARNING, "Failed to read TSI file '{}'", utf8(file));
            return false;
        }
        stream.reset();
        head = load_dir_entry(stored);
        // The filename must be the one its own head produces, because create_file and rename_file
        // look for a free path by that name.
        std::string identity =
            tsi_file_name(std::string_view(head.maker_code, 2), std::string_view(head.game_code, 4), head_name(head));
        if (identity != name) {
            log_at(modules::card, VANTOR_LOG_DEBUG,
                   "Ignoring TSI file whose filename does not match its CARD identity: '{}'", utf8(file));
            continue;
        }
        if (accepted.size() >= static_cast<size_t>(kDirEntries)) {
            state_ = kBroken;
            return false;
        }
        uint64_t size = CardFileRef::size_of(file);
        if (size < 64 || head.block_count == 0 || size != static_cast<uint64_t>(head.block_count) * kBlockSize + 64) {
            log_at(modules::card, VANTOR_LOG_WARNING, "Invalid TSI file size: '{}'", utf8(file));
            return false;
        }
        accepted.push_back({head, size, name, false, false, false});
    }
    entries_ = std::move(accepted);
    state_ = kReady;
    return true;
}

// Pending status changes are lost unless commit ran first. The game and maker codes stay set.
void CardTsiFolder::unload_image() {
    entries_.clear();
    folder_.clear();
    state_ = kNoCard;
}

// Checks only that the path is a folder and leaves this card untouched, so kReady does not promise
// that load_image will accept the files inside.
ProbeResult CardTsiFolder::probe(const stdfs::path& path) {
    std::error_code ec;
    if (stdfs::is_directory(path, ec) && !ec) return {kReady, 128, kBlockSize};
    return {kNoCard, 0, 0};
}

} // namespace vantor::card
