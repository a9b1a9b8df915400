/*
 * Serves a raw memory-card image, kept in a file or in a byte vector, as a set of named files. A
 * load reads the header and both copies of the directory and block map into members, and prepare()
 * then picks the copies to work from. Changes that allocate, free or rename are made on local
 * tables, put in the older copy by install_tables() and marked dirty. They reach storage with the
 * next write_file(), commit() or unload, through an ImageWriter that leaves the stored image alone
 * until it commits. When such a write fails, reload() brings the tables back to what is stored.
 */
#include "console/card/card_raw_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "console/fs/file_access.h"
#include "console/log/log.h"

namespace vantor::card {

namespace {

// An image exactly four blocks short of its card size is the one kind of short image that
// repair_legacy_image() fills up.
constexpr uint64_t kLegacyShortfall = 4ull * kBlockSize;
// The two directory copies lie one block apart from here and the two map copies follow at
// kMapOffset, so the system area is header, directory, directory, map, map.
constexpr uint64_t kDirOffset = 0x2000;
constexpr uint64_t kMapOffset = 0x6000;

// A name that fills the whole field has no terminator, so the search must stop at the field's
// width.
size_t name_length(const char* field) { return strnlen(field, kNameLength); }

} // namespace

void report_null_handle() { std::fputs("Attempted to access null file\n", stderr); }

// Writes to a memory image collected as patches (the image itself stays as it is until they
// are applied), over a stream of the image's size.
struct MemoryPatches {
    uint64_t size = 0;
    int64_t position = 0;
    // Offset and bytes of each write, in the order made. Where two overlap, the later one wins
    // when they are applied.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> patches;

    static Sint64 stream_size(void* user) { return static_cast<Sint64>(static_cast<MemoryPatches*>(user)->size); }
    static Sint64 seek(void* user, Sint64 offset, SDL_IOWhence whence) {
        auto* p = static_cast<MemoryPatches*>(user);
        const Sint64 base = whence == SDL_IO_SEEK_SET   ? 0
                            : whence == SDL_IO_SEEK_CUR ? p->position
                                                        : static_cast<Sint64>(p->size);
        // The target may be anything from 0 to the size itself: with size 100 and base 40, offsets
        // from -40 to 60 are accepted.
        if (offset < -base || base + offset > static_cast<Sint64>(p->size)) return -1;
        p->position = base + offset;
        return p->position;
    }
    static size_t read(void*, void*, size_t, SDL_IOStatus* status) {
        *status = SDL_IO_STATUS_WRITEONLY;
        return 0;
    }
    static size_t write(void* user, const void* data, size_t count, SDL_IOStatus* status) {
        auto* p = static_cast<MemoryPatches*>(user);
        // A write that does not fit is refused whole, so the image can't grow. Seek and write both
        // keep position within the size, so the subtraction can't wrap.
        if (count > p->size - static_cast<uint64_t>(p->position)) {
            *status = SDL_IO_STATUS_ERROR;
            return 0;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The bytes are copied because the caller's buffer need not last until the commit.
        p->patches.emplace_back(static_cast<uint64_t>(p->position), std::vector<uint8_t>(bytes, bytes + count));
        p->position += static_cast<Sint64>(count);
        return count;
    }
    static bool flush(void*, SDL_IOStatus*) { return true; }
    // SDL_CloseIO() calls this, which makes the stream the owner of the patches.
    static bool close(void* user) {
        delete static_cast<MemoryPatches*>(user);
        return true;
    }
};

// A change of the image: a copy of the file that replaces it on commit, or patches of the
// memory image applied on commit. Dropped uncommitted, it changes nothing.
class CardRawFile::ImageWriter {
public:
    // A writer that is not open; open_writer() returns it when the card has neither a memory image
    // nor a path.
    ImageWriter() = default;
    explicit ImageWriter(fs::AtomicFileWriter file) : file_(std::move(file)) {}
    // Over `target`; with `fresh`, the image is replaced by `size` zero bytes and the patches.
    ImageWriter(std::shared_ptr<std::vector<uint8_t>> target, bool fresh, uint64_t size)
        : target_(std::move(target)), fresh_(fresh) {
        SDL_IOStreamInterface calls;
        // Clears the table and fills in its version, which SDL_OpenIO() checks.
        SDL_INIT_INTERFACE(&calls);
        calls.size = &MemoryPatches::stream_size;
        calls.seek = &MemoryPatches::seek;
        calls.read = &MemoryPatches::read;
        calls.write = &MemoryPatches::write;
        calls.flush = &MemoryPatches::flush;
        calls.close = &MemoryPatches::close;
        // Positions are checked against the size the image will have after the commit: the new
        // size when fresh, otherwise the present one.
        patches_ = new MemoryPatches{fresh ? size : target_->size(), 0, {}};
        memory_stream_ = SDL_OpenIO(&calls, patches_);
        // SDL calls close only for a stream it has opened, so after a failure the patches must be
        // freed here.
        if (memory_stream_ == nullptr) delete patches_;
    }
    // The source is left without a stream, so its destructor doesn't close the one that has moved.
    ImageWriter(ImageWriter&& other) noexcept
        : file_(std::move(other.file_)), target_(std::move(other.target_)), fresh_(other.fresh_),
          patches_(std::exchange(other.patches_, nullptr)),
          memory_stream_(std::exchange(other.memory_stream_, nullptr)) {}
    ImageWriter& operator=(ImageWriter&& other) noexcept {
        if (this != &other) {
            // The stream held so far goes first, and its uncommitted patches with it.
            close_memory();
            file_ = std::move(other.file_);
            target_ = std::move(other.target_);
            fresh_ = other.fresh_;
            patches_ = std::exchange(other.patches_, nullptr);
            memory_stream_ = std::exchange(other.memory_stream_, nullptr);
        }
        return *this;
    }
    ~ImageWriter() { close_memory(); }

    bool is_open() const { return memory_stream_ != nullptr || file_.is_open(); }
    SDL_IOStream* stream() const { return memory_stream_ != nullptr ? memory_stream_ : file_.stream(); }
    // A file writer commits by its own means. For a memory image this is the only place where the
    // target changes: fresh images are first set to zeros, then the patches are copied in the
    // order they were written.
    bool commit() {
        if (memory_stream_ == nullptr) return file_.commit();
        if (fresh_) target_->assign(patches_->size, 0);
        for (const auto& [offset, bytes] : patches_->patches)
            std::memcpy(target_->data() + offset, bytes.data(), bytes.size());
        // Must come after the loop, since closing the stream frees the patches being read there.
        close_memory();
        return true;
    }

private:
    // May be called repeatedly, as commit() followed by the destructor does: the stream is null
    // after the first call.
    void close_memory() {
        if (memory_stream_ != nullptr) SDL_CloseIO(memory_stream_); // frees the patches
        memory_stream_ = nullptr;
        patches_ = nullptr;
    }
    fs::AtomicFileWriter file_;
    // The same vector as the card's memory_image_, so a commit shows up there at once.
    std::shared_ptr<std::vector<uint8_t>> target_;
    bool fresh_ = false;
    MemoryPatches* patches_ = nullptr;
    SDL_IOStream* memory_stream_ = nullptr;
};

// With copy_existing the writer starts from the stored image and size is ignored; callers then
// pass 0. Without it the image is built anew, and size matters only in memory, because a file gets
// its length from what is written to it.
CardRawFile::ImageWriter CardRawFile::open_writer(bool copy_existing, uint64_t size) const {
    if (memory_image_ != nullptr) return ImageWriter(memory_image_, !copy_existing, size);
    if (image_path_.empty()) return {};
    return ImageWriter(
        fs::AtomicFileWriter::open(image_path_, copy_existing ? fs::CopyMode::Required : fs::CopyMode::None));
}

// Drops table changes that were not committed by loading the stored image again. A memory image is
// moved out and back in; patches that were never committed are not part of it.
bool CardRawFile::reload() {
    if (memory_image_ != nullptr) return load_image_bytes(std::move(*memory_image_));
    return load_image(image_path_);
}

// dirty_ is taken from the source along with the storage, so the source's destructor finds nothing
// to commit.
CardRawFile::CardRawFile(CardRawFile&& other) noexcept
    : header_(other.header_), image_path_(std::move(other.image_path_)), memory_image_(std::move(other.memory_image_)),
      dirs_(other.dirs_), maps_(other.maps_), cur_dir_(other.cur_dir_), cur_map_(other.cur_map_),
      block_count_(other.block_count_), game_code_(other.game_code_), maker_code_(other.maker_code_),
      dirty_(std::exchange(other.dirty_, false)), prepared_(other.prepared_) {
    ref_.take(other.ref_);
}

CardRawFile& CardRawFile::operator=(CardRawFile&& other) noexcept {
    if (this == &other) return *this;
    // Pending changes of the card being replaced are written before its path and tables are
    // overwritten.
    unload_image();
    header_ = other.header_;
    image_path_ = std::move(other.image_path_);
    memory_image_ = std::move(other.memory_image_);
    dirs_ = other.dirs_;
    maps_ = other.maps_;
    cur_dir_ = other.cur_dir_;
    cur_map_ = other.cur_map_;
    block_count_ = other.block_count_;
    game_code_ = other.game_code_;
    maker_code_ = other.maker_code_;
    dirty_ = std::exchange(other.dirty_, false);
    prepared_ = other.prepared_;
    ref_.take(other.ref_);
    return *this;
}

// Pending changes are still written here, but a failure can't be reported; call commit() first
// where the result matters.
CardRawFile::~CardRawFile() { unload_image(); }

// A code that code_if_width() turns down leaves the earlier one in place.
void CardRawFile::init(const char* game_code, const char* maker_code) {
    header_ = CardHeader();
    if (auto code = code_if_width(game_code, 4)) game_code_ = *code;
    if (auto code = code_if_width(maker_code, 2)) maker_code_ = *code;
}

// Runs its work once per load. Methods that use the tables come through here first, since
// block_count_, cur_dir_ and cur_map_ are not set for a newly read image until it has run.
int32_t CardRawFile::prepare() {
    if (prepared_) return kReady;
    if (!ref_.usable()) return kNoCard;
    // There are 16 blocks to a megabit: a 16 Mbit card has 256 blocks, system blocks included.
    block_count_ = static_cast<uint16_t>(header_.size_mbit() * 16);
    // A damaged copy is overwritten by its intact twin. If both are damaged they stay so, and
    // check() reports it. This alone doesn't set dirty_, so the mended copy is stored only with
    // the next write of the tables.
    auto repair = [](auto& copies) {
        bool valid0 = copies[0].checksums_valid();
        bool valid1 = copies[1].checksums_valid();
        if (!valid0 && valid1)
            copies[0] = copies[1];
        else if (!valid1 && valid0)
            copies[1] = copies[0];
    };
    repair(dirs_);
    repair(maps_);
    // Must follow the repair, or the counter of a damaged copy could decide which one is current.
    cur_dir_ = newer_copy(dirs_[0].counter(), dirs_[1].counter());
    cur_map_ = newer_copy(maps_[0].counter(), maps_[1].counter());
    prepared_ = true;
    return kReady;
}

// Puts the new tables in the copies not in use and makes those current, so the state before the
// change stays in the other copies. With cur_dir_ 1 and counter 7, the directory lands in copy 0
// with counter 8 and cur_dir_ becomes 0. Both tables advance even if only one has changed. Nothing
// is stored yet.
void CardRawFile::install_tables(const CardDirectory& dir, const CardBlockMap& map) {
    uint8_t dir_target = cur_dir_ ^ 1;
    dirs_[dir_target] = dir;
    // The counter has 16 bits and goes from 65535 back to 0.
    dirs_[dir_target].set_counter(static_cast<uint16_t>(dir.counter() + 1));
    // Comes after the counter, so that the checksums are taken from the table in its final state.
    dirs_[dir_target].update_checksums();
    cur_dir_ = dir_target;
    uint8_t map_target = cur_map_ ^ 1;
    // Callers may pass maps_[cur_map_] itself: the target is the other copy, so the source is not
    // overwritten while it is read.
    maps_[map_target] = map;
    maps_[map_target].set_counter(static_cast<uint16_t>(map.counter() + 1));
    maps_[map_target].update_checksums();
    cur_map_ = map_target;
    dirty_ = true;
}

// Every table change refreshes the checksums of the copy it lands in, so the copies are
// written as they are: a copy found damaged stays recognisably damaged on disc.
bool CardRawFile::write_system_blocks(SDL_IOStream* stream) const {
    if (!fs::write_at(stream, 0, header_.bytes.data(), kBlockSize)) return false;
    for (uint64_t copy = 0; copy < 2; ++copy) {
        if (!fs::write_at(stream, kDirOffset + kBlockSize * copy, dirs_[copy].bytes.data(), kBlockSize)) return false;
        if (!fs::write_at(stream, kMapOffset + kBlockSize * copy, maps_[copy].bytes.data(), kBlockSize)) return false;
    }
    return true;
}

// The guard to pass before reading an entry: the index is in range and its entry is in use.
int32_t CardRawFile::used_entry(int32_t index) {
    if (int32_t code = prepare(); code != kReady) return code;
    if (!valid_index(index) || !dirs_[cur_dir_].is_used(index)) return kNoFile;
    return kReady;
}

int32_t CardRawFile::open_file_index(int32_t index, FileHandle& handle) {
    if (int32_t code = prepare(); code != kReady) return code;
    // From here on a failure leaves index -1, which later calls treat as a null handle. If
    // prepare() fails, the handle keeps its old value.
    handle = {-1, 0};
    if (int32_t code = used_entry(index); code != kReady) return code;
    handle = {index, 0};
    return kReady;
}

int32_t CardRawFile::open_file(std::string_view name, FileHandle& handle) {
    if (int32_t code = prepare(); code != kReady) return code;
    handle = {-1, 0};
    // The name is looked up together with the current game and maker codes, so the same name can
    // stand for different files as the codes change.
    auto index = dirs_[cur_dir_].find(name, game_code_, maker_code_);
    if (!index) return kNoFile;
    handle = {*index, 0};
    return kReady;
}

// Reserves an entry and a chain of blocks in the tables only. The data blocks are not written, and
// the file reaches storage with the next write_file() or commit().
int32_t CardRawFile::create_file(std::string_view name, uint32_t size, FileHandle& handle) {
    if (int32_t code = prepare(); code != kReady) return code;
    handle = {-1, 0};
    // Files are made of whole blocks. With 8192-byte blocks, 16384 is accepted and 10000 is not.
    if (size == 0 || size % kBlockSize != 0) return kFatalError;
    if (name.size() > kNameLength) return kNameTooLong;
    const CardDirectory& current = dirs_[cur_dir_];
    if (current.find(name, game_code_, maker_code_)) return kExist;
    uint32_t blocks = size / kBlockSize;
    if (blocks > maps_[cur_map_].free_count()) return kInsufficientSpace;
    if (current.unused_count() == 0) return kNoEntry;
    // Entry and chain are reserved in local copies, so giving up below leaves the card's tables as
    // they were.
    CardDirectory dir = current;
    CardBlockMap map = maps_[cur_map_];
    auto index = dir.add_entry(name, game_code_, maker_code_);
    auto first = map.allocate(blocks, block_count_);
    if (!index || !first) return kFatalError;
    CardDirEntry entry = dir.entry(*index);
    entry.mod_time = static_cast<uint32_t>(current_card_time());
    entry.first_block = *first;
    entry.block_count = static_cast<uint16_t>(blocks);
    dir.set_entry(*index, entry);
    handle = {*index, 0};
    install_tables(dir, map);
    return kReady;
}

// Only rewinds: the index stays valid for further calls and nothing is written.
int32_t CardRawFile::close_file(FileHandle& handle) {
    handle.position = 0;
    return kReady;
}

// Expects prepare() to have succeeded and the index to be in range, which the three callers see
// to.
int32_t CardRawFile::remove_entry(int32_t index) {
    CardDirectory dir = dirs_[cur_dir_];
    CardBlockMap map = maps_[cur_map_];
    // Only a used entry has a chain to give back. The chain must be freed before the entry is
    // cleared, though here both work on local copies.
    if (dir.is_used(index)) map.free_chain(dir.entry(index).first_block, block_count_);
    dir.clear_entry(index);
    install_tables(dir, map);
    return kReady;
}

// Only the range is checked, so deleting an unused entry also answers kReady.
int32_t CardRawFile::delete_file_index(int32_t index) {
    if (int32_t code = prepare(); code != kReady) return code;
    if (!valid_index(index)) return kNoFile;
    return remove_entry(index);
}

int32_t CardRawFile::delete_file(std::string_view name) {
    if (int32_t code = prepare(); code != kReady) return code;
    auto index = dirs_[cur_dir_].find(name, game_code_, maker_code_);
    if (!index) return kNoFile;
    return remove_entry(*index);
}

// The handle keeps its index after the deletion. Failures are not returned.
void CardRawFile::delete_open_file(FileHandle& handle) {
    if (handle.index == -1) return report_null_handle();
    if (!valid_index(handle.index) || prepare() != kReady) return;
    remove_entry(handle.index);
}

int32_t CardRawFile::rename_file(std::string_view old_name, std::string_view new_name) {
    if (int32_t code = prepare(); code != kReady) return code;
    if (new_name.size() > kNameLength) return kNameTooLong;
    const CardDirectory& current = dirs_[cur_dir_];
    auto index = current.find(old_name, game_code_, maker_code_);
    if (!index) return kNoFile;
    // A new name equal to the old one also ends here, because the file finds itself.
    if (current.find(new_name, game_code_, maker_code_)) return kExist;
    CardDirectory dir = current;
    CardDirEntry entry = dir.entry(*index);
    // The whole field is cleared first, or the tail of a longer old name would stay: "SAVEDATA"
    // renamed to "GAME" would read "GAMEDATA".
    std::memset(entry.file_name, 0, kNameLength);
    std::memcpy(entry.file_name, new_name.data(), new_name.size());
    dir.set_entry(*index, entry);
    install_tables(dir, maps_[cur_map_]);
    return kReady;
}

// Follows one link for each whole block before position. With 8192-byte blocks, position 20000
// means two links, and the caller goes on at offset 3616. Reaching the end of the chain is no
// error here: block is then kChainEnd and the caller decides. The blocks passed stay in walk, so
// the caller's own steps also notice a loop back into them.
int32_t CardRawFile::seek_chain(uint16_t first, int32_t position, uint32_t& block, ChainWalk& walk) const {
    const CardBlockMap& map = maps_[cur_map_];
    block = first;
    for (int32_t skip = position / kBlockSize; skip > 0; --skip) {
        if (block == kChainEnd) return kReady;
        if (!is_data_block(block, block_count_) || !walk.enter(block)) return kBroken;
        block = map.next_block(block);
    }
    return kReady;
}

// Reads along the chain without first comparing the length with the file's size. If the chain ends
// early the answer is kNoFile; the buffer may then be partly filled, but the position has not
// moved.
int32_t CardRawFile::read_file(FileHandle& handle, void* buffer, int32_t length) {
    if (int32_t code = prepare(); code != kReady) return code;
    if (handle.index == -1) {
        report_null_handle();
        return kNoFile;
    }
    if (int32_t code = used_entry(handle.index); code != kReady) return code;
    if (handle.position < 0 || length < 0) return kLimit;
    const CardBlockMap& map = maps_[cur_map_];
    uint32_t block = 0;
    ChainWalk walk;
    if (int32_t code = seek_chain(dirs_[cur_dir_].entry(handle.index).first_block, handle.position, block, walk);
        code != kReady)
        return code;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t offset = handle.position % kBlockSize;
    int32_t remaining = length;
    // A chain that comes back to a block it passed loops: its data would be served twice.
    for (uint32_t steps = 0; remaining > 0; ++steps) {
        if (block == kChainEnd) return kNoFile;
        // Checked before each read: the block must be a data block, no more blocks may be read
        // than the card has for data, and none may come up twice.
        if (!is_data_block(block, block_count_) || steps + kSystemBlocks >= block_count_ || !walk.enter(block))
            return kBroken;
        // Only the first piece can start inside a block. With 8192-byte blocks, 10000 bytes from
        // offset 3616 are read as 4576 and then 5424.
        int32_t piece = std::min(remaining, kBlockSize - offset);
        if (!ref_.read(static_cast<int64_t>(block) * kBlockSize + offset, out, static_cast<size_t>(piece)))
            return kFatalError;
        out += piece;
        remaining -= piece;
        offset = 0;
        // The link is followed only if bytes remain, so a read that stops exactly at the file's
        // end doesn't run into kChainEnd.
        if (remaining > 0) block = map.next_block(block);
    }
    handle.position += length;
    return kReady;
}

// Writes data inside the file's existing blocks, together with any pending table changes, and
// commits both at once. Data goes to the writer's copy, so a failure halfway leaves the stored
// image unchanged.
int32_t CardRawFile::write_file(FileHandle& handle, const void* data, int32_t length) {
    if (int32_t code = prepare(); code != kReady) return code;
    if (handle.index == -1) {
        report_null_handle();
        return kNoFile;
    }
    if (int32_t code = used_entry(handle.index); code != kReady) return code;
    CardDirEntry entry = dirs_[cur_dir_].entry(handle.index);
    int64_t size = static_cast<int64_t>(entry.block_count) * kBlockSize;
    // Writing never extends a file. With two 8192-byte blocks and position 12000, at most 4384
    // bytes fit.
    if (handle.position < 0 || handle.position > size || length < 0 || length > size - handle.position) return kLimit;
    // Pending table changes, such as a file just created, are dropped when the write fails.
    // Without any, the reload is not needed.
    auto fail = [this](int32_t code) {
        if (dirty_) reload();
        return code;
    };
    ImageWriter writer = open_writer(true, 0);
    if (!writer.is_open()) return fail(kIoError);
    const CardBlockMap& map = maps_[cur_map_];
    uint32_t block = 0;
    ChainWalk walk;
    if (seek_chain(entry.first_block, handle.position, block, walk) != kReady) return fail(kBroken);
    auto* in = static_cast<const uint8_t*>(data);
    int32_t offset = handle.position % kBlockSize;
    int32_t remaining = length;
    while (remaining > 0) {
        if (!is_data_block(block, block_count_) || !walk.enter(block)) return fail(kBroken);
        int32_t piece = std::min(remaining, kBlockSize - offset);
        if (!fs::write_at(writer.stream(), static_cast<uint64_t>(block) * kBlockSize + offset, in,
                          static_cast<size_t>(piece)))
            return fail(kIoError);
        in += piece;
        remaining -= piece;
        offset = 0;
        if (remaining > 0) block = map.next_block(block);
    }
    // The tables go into the same commit as the data, so a new file's entry isn't stored without
    // its contents.
    if (dirty_ && !write_system_blocks(writer.stream())) return fail(kIoError);
    if (!writer.commit()) return fail(kIoError);
    // Cleared only after the commit, when the tables in memory and in storage agree.
    dirty_ = false;
    handle.position += length;
    return kReady;
}

// Doesn't check the result against the file's size. A negative or too large position is kept here
// and dealt with by the next read or write.
void CardRawFile::seek_file(FileHandle& handle, int32_t offset, int32_t origin) {
    if (handle.index == -1) return report_null_handle();
    if (!valid_index(handle.index)) return;
    // Computes in 64 bits and keeps the low 32, which avoids signed overflow; the result can come
    // out negative.
    auto wrap = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
    switch (origin) {
    case 0: handle.position = offset; break;
    case 1: handle.position = wrap(static_cast<int64_t>(handle.position) + offset); break;
    case 2: {
        if (prepare() != kReady) return;
        int64_t size = static_cast<int64_t>(dirs_[cur_dir_].entry(handle.index).block_count) * kBlockSize;
        // From the end, the offset counts backwards: 100 in a 16384-byte file gives 16284.
        handle.position = wrap(size - offset);
        break;
    }
    default: break;
    }
}

int32_t CardRawFile::get_status_index(int32_t index, CardStatusRecord& status) {
    if (int32_t code = used_entry(index); code != kReady) return code;
    fill_status(dirs_[cur_dir_].entry(index), status);
    return kReady;
}

int32_t CardRawFile::get_status_file(FileHandle& handle, CardStatusRecord& status) {
    // Tested apart from used_entry(), which would give the same code, so that the null handle is
    // also reported on stderr.
    if (handle.index == -1) {
        report_null_handle();
        return kNoFile;
    }
    return get_status_index(handle.index, status);
}

// Stays in memory until the next commit, like every change that goes through install_tables().
int32_t CardRawFile::set_status_index(int32_t index, const CardStatusRecord& status) {
    if (int32_t code = used_entry(index); code != kReady) return code;
    CardDirectory dir = dirs_[cur_dir_];
    CardDirEntry entry = dir.entry(index);
    apply_status(status, entry);
    dir.set_entry(index, entry);
    install_tables(dir, maps_[cur_map_]);
    return kReady;
}

int32_t CardRawFile::set_status_file(FileHandle& handle, const CardStatusRecord& status) {
    if (handle.index == -1) {
        report_null_handle();
        return kNoFile;
    }
    return set_status_index(handle.index, status);
}

// Null clears the code, while one of the wrong width is ignored and the earlier code stays.
void CardRawFile::set_game_code(const char* code) {
    if (!code)
        game_code_.clear();
    else if (auto value = code_if_width(code, 4))
        game_code_ = *value;
}

// A cleared code gives nullopt rather than an empty string.
std::optional<std::string> CardRawFile::get_game_code() const {
    return game_code_.size() == 4 ? std::optional(game_code_) : std::nullopt;
}

void CardRawFile::set_maker_code(const char* code) {
    if (!code)
        maker_code_.clear();
    else if (auto value = code_if_width(code, 2))
        maker_code_ = *value;
}

std::optional<std::string> CardRawFile::get_maker_code() const {
    return maker_code_.size() == 2 ? std::optional(maker_code_) : std::nullopt;
}

// Gives 0 when there is no usable card, as get_encoding() does.
void CardRawFile::get_serial_number(uint64_t& serial) { serial = prepare() == kReady ? header_.serial_number() : 0; }

// These are the checksums held in the header; they are not computed again here.
void CardRawFile::get_header_checksums(uint16_t& sum, uint16_t& inverse) {
    Checksums stored = prepare() == kReady ? header_.stored_checksums() : Checksums{};
    sum = stored.sum;
    inverse = stored.inverse;
}

void CardRawFile::get_free_space(int32_t& free_bytes, int32_t& free_entries) {
    if (prepare() != kReady) {
        free_bytes = free_entries = 0;
        return;
    }
    // For example, 251 free blocks of 8192 bytes give 2056192.
    free_bytes = static_cast<int32_t>(maps_[cur_map_].free_count()) * kBlockSize;
    free_entries = dirs_[cur_dir_].unused_count();
}

void CardRawFile::get_encoding(uint16_t& encoding) { encoding = prepare() == kReady ? header_.encoding() : 0; }

// Builds a new card in memory first and then writes it out whole. It doesn't need a loaded image,
// only a memory image or a path to write to.
int32_t CardRawFile::format(uint16_t slot, uint16_t size_mbit, uint16_t encoding) {
    if (slot > 1 || !is_valid_card_size(size_mbit)) return kFatalError;
    uint32_t blocks = size_mbit * 16u;
    header_ = CardHeader::formatted(slot, size_mbit, encoding, static_cast<uint64_t>(current_card_time()));
    for (int copy = 0; copy < 2; ++copy) {
        dirs_[copy].init();
        maps_[copy].init(blocks);
    }
    block_count_ = static_cast<uint16_t>(blocks);
    // Both copies start out alike, so either could be current; with copy 1 chosen, the first
    // change goes to copy 0.
    cur_dir_ = cur_map_ = 1;
    // Changes pending from before the format have no meaning any more.
    dirty_ = false;
    // Without a bound path there is nowhere to write (and no temporary to leave behind).
    ImageWriter writer = open_writer(false, static_cast<uint64_t>(blocks) * kBlockSize);
    bool ok = writer.is_open() && write_system_blocks(writer.stream());
    // Data blocks are filled with 0xFF, up to 64 at a time. The 251 data blocks of a 16 Mbit card
    // take four writes: 64, 64, 64 and 59.
    std::vector<uint8_t> erased(static_cast<size_t>(kBlockSize) * 64, 0xFF);
    for (uint64_t block = kSystemBlocks; ok && block < blocks;) {
        uint64_t count = std::min<uint64_t>(64, blocks - block);
        ok = fs::write_at(writer.stream(), block * kBlockSize, erased.data(), count * kBlockSize);
        block += count;
    }
    if (!ok || !writer.commit()) {
        // The members already describe the new card, so they are read back from the old image,
        // which has not been replaced.
        reload();
        return kIoError;
    }
    // The reader is opened again so that it works on the image just committed.
    if (memory_image_ != nullptr)
        ref_.open_memory(memory_image_);
    else
        ref_.open(image_path_, false);
    // The tables were built above, so prepare() has nothing left to choose or repair.
    prepared_ = true;
    return ref_.usable() ? kReady : kIoError;
}

int32_t CardRawFile::commit() {
    if (!dirty_) return kReady;
    ImageWriter writer = open_writer(true, 0);
    if (!writer.is_open() || !write_system_blocks(writer.stream()) || !writer.commit()) {
        // After a failure every change since the last successful write is lost, and the tables
        // match the stored image again.
        reload();
        return kIoError;
    }
    dirty_ = false;
    return kReady;
}

// Drops pending changes instead of writing them, which reload() relies on. Use unload_image()
// first to keep them.
bool CardRawFile::load_image(const std::filesystem::path& path) {
    dirty_ = false;
    prepared_ = false;
    // May be given image_path_ itself by reload(), so the member must not be cleared beforehand.
    // The path is kept even if the load fails, which lets format() create an image there.
    image_path_ = path;
    memory_image_.reset();
    ref_.open(path, false);
    return read_tables();
}

bool CardRawFile::load_image_bytes(std::vector<uint8_t> image) {
    dirty_ = false;
    prepared_ = false;
    image_path_.clear();
    memory_image_ = std::make_shared<std::vector<uint8_t>>(std::move(image));
    // The reader and memory_image_ share one vector, so reads see what an ImageWriter commits.
    ref_.open_memory(memory_image_);
    return read_tables();
}

bool CardRawFile::read_tables() {
    if (!ref_.usable()) return false;
    bool ok = ref_.read(0, header_.bytes.data(), kBlockSize);
    for (int copy = 0; ok && copy < 2; ++copy) {
        ok = ref_.read(static_cast<int64_t>(kDirOffset) + kBlockSize * copy, dirs_[copy].bytes.data(), kBlockSize) &&
             ref_.read(static_cast<int64_t>(kMapOffset) + kBlockSize * copy, maps_[copy].bytes.data(), kBlockSize);
    }
    if (!ok) {
        // What was read is not a card: answer "no card" until the next load or format.
        ref_.reset();
        return false;
    }
    // Must come before the length check, which would otherwise refuse a legacy image as too short.
    repair_legacy_image();
    // A card cut short would read its missing blocks as nothing and grow with zeros that pass
    // for data at the next write: it is refused, and the file is left as it is.
    const uint16_t size = header_.size_mbit();
    const uint64_t full = static_cast<uint64_t>(size) * 16 * kBlockSize;
    // A header without a valid card size passes this test, since no full length can be worked out
    // from it. A longer file is accepted too.
    if (const uint64_t have = ref_.size(); is_valid_card_size(size) && have < full) {
        log_at(modules::card, VANTOR_LOG_ERROR,
               "Raw card image is {} bytes, shorter than the {} bytes of its {} Mbit card; not loaded: {}", have, full,
               size, image_label());
        ref_.reset();
        // repair_legacy_image() may already have run prepare().
        prepared_ = false;
        return false;
    }
    return true;
}

std::string CardRawFile::image_label() const {
    return memory_image_ != nullptr ? std::string("(memory)") : fs::path_to_utf8(image_path_);
}

// Fills up an image whose last four blocks are missing, provided its tables are intact and leave
// those blocks free. A 16 Mbit card should have 2097152 bytes; only a length of exactly 2064384
// counts as legacy. Otherwise the image is left alone and read_tables() judges its length.
void CardRawFile::repair_legacy_image() {
    uint16_t size = header_.size_mbit();
    if (!is_valid_card_size(size)) return;
    uint64_t full = static_cast<uint64_t>(size) * 16 * kBlockSize;
    if (ref_.size() + kLegacyShortfall != full) return;
    std::string path = image_label();
    if (prepare() != kReady || check() != kReady) {
        log_at(modules::card, VANTOR_LOG_WARNING, "Not repairing legacy raw card image with invalid metadata: {}",
               path);
        return;
    }
    // The last four blocks, 252 to 255 on a 16 Mbit card. A map value of 0 means free; a block in
    // use has lost its data, and filling it would pass off 0xFF as contents.
    for (uint32_t block = block_count_ - 4u; block < block_count_; ++block) {
        if (maps_[cur_map_].next_block(block) != 0) {
            log_at(modules::card, VANTOR_LOG_WARNING,
                   "Not repairing legacy raw card image because missing block {} is allocated: {}", block, path);
            return;
        }
    }
    std::vector<uint8_t> erased(kLegacyShortfall, 0xFF);
    // Written directly through the reader at the old end of the image, so the bytes already there
    // are not touched.
    if (ref_.write(static_cast<int64_t>(full - kLegacyShortfall), erased.data(), erased.size()))
        log_at(modules::card, VANTOR_LOG_INFO, "Repaired legacy raw card image: {}", path);
    else
        log_at(modules::card, VANTOR_LOG_ERROR, "Failed to repair legacy raw card image: {}", path);
}

void CardRawFile::unload_image() {
    prepared_ = false;
    if (!ref_.usable()) return;
    // Must come before the reset: if the commit fails it reloads, which opens the reader again.
    commit();
    ref_.reset();
}

// One intact copy of each table is enough, but the header has no second copy and must be intact
// itself.
int32_t CardRawFile::check() {
    if (!ref_.usable()) return kNoCard;
    if (int32_t code = prepare(); code != kReady) return code;
    if (!header_.checksums_valid()) return kBroken;
    if (!dirs_[0].checksums_valid() && !dirs_[1].checksums_valid()) return kBroken;
    if (maps_[0].checksums_valid() || maps_[1].checksums_valid()) return kReady;
    return kBroken;
}

ProbeResult CardRawFile::probe(const std::filesystem::path& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return {kNoCard, 0, 0};
    // A megabit is 131072 bytes, so 2097152 bytes give 16. The division rounds down, and the
    // contents are not looked at.
    return {kReady, static_cast<int32_t>(CardFileRef::size_of(path) / 131072), kBlockSize};
}

// Gives the 64-byte directory entry followed by the file's blocks. With no buffer, or one too
// small, it returns the size needed and writes nothing, so a caller can ask first and call again.
// Two 8192-byte blocks need 16448 bytes. 0 means failure.
uint64_t CardRawFile::export_file(std::string_view name, uint8_t* buffer, uint64_t buffer_size) {
    FileHandle handle;
    if (open_file(name, handle) != kReady || block_count_ <= kSystemBlocks) return 0;
    CardDirEntry entry = dirs_[cur_dir_].entry(handle.index);
    if (entry.block_count == 0 || entry.block_count > block_count_ - kSystemBlocks) return 0;
    uint64_t data_size = static_cast<uint64_t>(entry.block_count) * kBlockSize;
    uint64_t size = 64 + data_size;
    if (!buffer || buffer_size < size) return size;
    store_dir_entry(entry, buffer);
    handle.position = 0;
    return read_file(handle, buffer + 64, static_cast<int32_t>(data_size)) == kReady ? size : 0;
}

// Takes the layout export_file() writes. Replacing a file is done in memory up to write_file(),
// which stores the deletion, the new entry and the data in one commit, so the old file survives a
// failure.
bool CardRawFile::import_file(const uint8_t* image, uint64_t size, bool replace) {
    if (!image || size < 64 || (size - 64) % kBlockSize != 0) return false;
    uint64_t data_size = size - 64;
    CardDirEntry imported = load_dir_entry(image);
    // The entry's own block count must agree with the data that follows it.
    if (data_size < static_cast<uint64_t>(kBlockSize) || imported.block_count != data_size / kBlockSize) return false;
    if (std::memchr(imported.game_code, 0, 4) || std::memchr(imported.maker_code, 0, 2)) return false;
    std::string_view name(imported.file_name, name_length(imported.file_name));
    if (name.empty()) return false;
    // The card's codes are switched to those of the imported file, so that the lookup and
    // create_file() work under its owner. They stay that way afterwards.
    game_code_.assign(imported.game_code, 4);
    maker_code_.assign(imported.maker_code, 2);
    uint32_t blocks = imported.block_count;
    FileHandle handle;
    int32_t code = open_file(name, handle);
    if (code == kReady) {
        uint32_t existing = dirs_[cur_dir_].entry(handle.index).block_count;
        // The blocks of the file being replaced count as free: with 3 free and 2 in the old file,
        // up to 5 blocks fit.
        if (!replace || blocks > maps_[cur_map_].free_count() + existing) return false;
        delete_open_file(handle);
    } else if (code != kNoFile) {
        return false;
    }
    if (create_file(name, static_cast<uint32_t>(data_size), handle) != kReady) {
        // Brings back the old file if it was deleted above.
        reload();
        return false;
    }
    CardDirectory dir = dirs_[cur_dir_];
    // The entry is restored as imported, including its time and permissions, except for the first
    // block, which must be the one allocated on this card.
    imported.first_block = dir.entry(handle.index).first_block;
    dir.set_entry(handle.index, imported);
    install_tables(dir, maps_[cur_map_]);
    if (write_file(handle, image + 64, static_cast<int32_t>(data_size)) != kReady) return false;
    // write_file() has already stored the tables, so this normally finds nothing left to write.
    return commit() == kReady;
}

FileHandle CardRawFile::first_file() { return next_file({-1, 0}); }

// Visits only files under the current codes. The index -1 marks the end, and passing that back
// starts again from the first file.
FileHandle CardRawFile::next_file(const FileHandle& after) {
    if (prepare() != kReady) return {-1, 0};
    auto index = dirs_[cur_dir_].next_matching(after.index + 1, game_code_, maker_code_);
    return index ? FileHandle{*index, 0} : FileHandle{-1, 0};
}

// Empty when the handle doesn't lead to a used entry.
std::string CardRawFile::file_name(const FileHandle& handle) {
    if (used_entry(handle.index) != kReady) return {};
    const char* field = dirs_[cur_dir_].raw_name(handle.index);
    return std::string(field, name_length(field));
}

int32_t CardRawFile::permission_entry(const FileHandle& handle) {
    if (handle.index == -1) {
        report_null_handle();
        return kNoFile;
    }
    return used_entry(handle.index);
}

bool CardRawFile::is_copy_allowed(const FileHandle& handle) {
    // This bit forbids copying when set, as 0x10 does for moving, whereas 0x04 grants public
    // access. A bad handle gives false in all three.
    return permission_entry(handle) == kReady && !(dirs_[cur_dir_].entry(handle.index).permissions & 0x08);
}

bool CardRawFile::is_move_allowed(const FileHandle& handle) {
    return permission_entry(handle) == kReady && !(dirs_[cur_dir_].entry(handle.index).permissions & 0x10);
}

bool CardRawFile::is_public(const FileHandle& handle) {
    return permission_entry(handle) == kReady && (dirs_[cur_dir_].entry(handle.index).permissions & 0x04);
}

// Permission changes stay in the current copy (no new counter) but keep its checksums right
// and reach the file with the next commit.
void CardRawFile::change_permission(const FileHandle& handle, uint8_t bit, bool set) {
    // A bad handle changes nothing, and the caller is not told.
    if (permission_entry(handle) != kReady) return;
    CardDirectory& dir = dirs_[cur_dir_];
    CardDirEntry entry = dir.entry(handle.index);
    entry.permissions = static_cast<uint8_t>(set ? entry.permissions | bit : entry.permissions & ~bit);
    dir.set_entry(handle.index, entry);
    dir.update_checksums();
    dirty_ = true;
}

void CardRawFile::set_copy_allowed(const FileHandle& handle, bool allowed) {
    // The flag is inverted because the stored bit means "not allowed".
    change_permission(handle, 0x08, !allowed);
}
void CardRawFile::set_move_allowed(const FileHandle& handle, bool allowed) {
    change_permission(handle, 0x10, !allowed);
}
void CardRawFile::set_public(const FileHandle& handle, bool on) { change_permission(handle, 0x04, on); }

} // namespace vantor::card
