// A memory card kept as a folder of TSI save files, one file per save: its 64-byte directory
// entry followed by the data. A directory index is the save's position in the entry list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/card/card.h"

namespace vantor::card {

// One save as the card keeps it in memory: its directory entry plus bookkeeping about the file on
// disk. The save's data has no place here, so reading or writing it needs the file that disk_name
// leads to.
struct TsiFolderEntry {
    // Stored bytes are big-endian, so they have to pass through load_dir_entry on the way in and
    // store_dir_entry on the way out. There is no default initializer; make_dir_entry supplies a
    // zeroed entry.
    CardDirEntry head; // host order
    uint64_t file_size = 0;
    std::string disk_name;
    bool open = false;
    bool deleted = false;
    bool dirty = false;
};

// 2043 blocks are 2048 less the 5 system blocks, which gives 2043 * 8192 = 16,736,256 data bytes.
inline constexpr int32_t kFolderDataBytes = 2043 * kBlockSize;

// 0 when nothing is at the path, -7 when something is, -5 when the query fails.
int32_t path_occupied(const std::filesystem::path& path);

// Directory calls take a position in entries_, and open files are known by a FileHandle holding
// such an index and a position, so reordering or erasing entries changes what an existing index or
// handle refers to. The declared move operations leave the class without copying.
class CardTsiFolder final : public ICard {
public:
    CardTsiFolder() = default;
    CardTsiFolder(CardTsiFolder&& other) noexcept;
    CardTsiFolder& operator=(CardTsiFolder&& other) noexcept;
    ~CardTsiFolder() override = default;

    void init(const char* game_code, const char* maker_code) override;
    int32_t open_file_index(int32_t index, FileHandle& handle) override;
    int32_t open_file(std::string_view name, FileHandle& handle) override;
    int32_t create_file(std::string_view name, uint32_t size, FileHandle& handle) override;
    int32_t close_file(FileHandle& handle) override;
    int32_t delete_file_index(int32_t index) override;
    int32_t delete_file(std::string_view name) override;
    void delete_open_file(FileHandle& handle) override;
    int32_t rename_file(std::string_view old_name, std::string_view new_name) override;
    int32_t write_file(FileHandle& handle, const void* data, int32_t length) override;
    int32_t read_file(FileHandle& handle, void* buffer, int32_t length) override;
    void seek_file(FileHandle& handle, int32_t offset, int32_t origin) override;
    int32_t get_status_index(int32_t index, CardStatusRecord& status) override;
    int32_t get_status_file(FileHandle& handle, CardStatusRecord& status) override;
    int32_t set_status_index(int32_t index, const CardStatusRecord& status) override;
    int32_t set_status_file(FileHandle& handle, const CardStatusRecord& status) override;
    void set_game_code(const char* code) override;
    std::optional<std::string> get_game_code() const override;
    void set_maker_code(const char* code) override;
    std::optional<std::string> get_maker_code() const override;
    void get_serial_number(uint64_t& serial) override { serial = 0; }
    void get_header_checksums(uint16_t& sum, uint16_t& inverse) override { sum = inverse = 0; }
    void get_free_space(int32_t& free_bytes, int32_t& free_entries) override;
    void get_encoding(uint16_t& encoding) override { encoding = encoding_; }
    int32_t format(uint16_t slot, uint16_t size_mbit, uint16_t encoding) override;
    int32_t commit() override;
    bool load_image(const std::filesystem::path& path) override;
    void unload_image() override;
    std::filesystem::path image_path() const override { return {}; }
    // Reports the stored state without touching the disk.
    int32_t check() override { return state_; }
    ProbeResult probe(const std::filesystem::path& path) override;

    // The reference shows the live list; adding or removing entries can invalidate iterators and
    // element pointers taken from it.
    const std::vector<TsiFolderEntry>& entries() const { return entries_; }

private:
    // The pointer leads into entries_, so don't keep it across a call that may grow the list.
    TsiFolderEntry* entry_at(int32_t index);
    TsiFolderEntry* entry_for_handle(const FileHandle& handle);
    int32_t find_file(std::string_view name) const;
    std::string canonical_name(std::string_view save_name) const;
    // disk_name must stay relative, because joining an absolute path would discard folder_.
    std::filesystem::path entry_path(const TsiFolderEntry& entry) const { return folder_ / entry.disk_name; }
    bool data_range_ok(const TsiFolderEntry& entry, int32_t position, int32_t length) const;

    std::vector<TsiFolderEntry> entries_;
    std::filesystem::path folder_;
    // A new object answers check() with -3 until another state is set.
    int32_t state_ = kNoCard;
    uint16_t encoding_ = 0;
    std::string game_code_;
    std::string maker_code_;
};

} // namespace vantor::card
