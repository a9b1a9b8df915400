// A memory card kept as one raw card image file. Only the five system blocks live in memory;
// data blocks are read from and written to the file on each call, and every write replaces
// the whole image atomically.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL3/SDL_iostream.h>

#include "console/card/card.h"
#include "console/card/card_file_ref.h"
#include "console/card/card_format.h"

namespace vantor::card {

class CardRawFile final : public ICard {
public:
    CardRawFile() = default;
    CardRawFile(CardRawFile&& other) noexcept;
    CardRawFile& operator=(CardRawFile&& other) noexcept;
    CardRawFile(const CardRawFile&) = delete;
    CardRawFile& operator=(const CardRawFile&) = delete;
    ~CardRawFile() override;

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
    void get_serial_number(uint64_t& serial) override;
    void get_header_checksums(uint16_t& sum, uint16_t& inverse) override;
    void get_free_space(int32_t& free_bytes, int32_t& free_entries) override;
    void get_encoding(uint16_t& encoding) override;
    int32_t format(uint16_t slot, uint16_t size_mbit, uint16_t encoding) override;
    int32_t commit() override;
    bool load_image(const std::filesystem::path& path) override;
    // Serves an image held in memory (no file): every change is made to a copy that replaces
    // the buffer on commit, as a file would be replaced.
    bool load_image_bytes(std::vector<uint8_t> image);
    // The image held in memory, or null when the card is a file.
    std::shared_ptr<const std::vector<uint8_t>> memory_image() const { return memory_image_; }
    void unload_image() override;
    std::filesystem::path image_path() const override { return image_path_; }
    int32_t check() override;
    ProbeResult probe(const std::filesystem::path& path) override;

    // The file as a TSI image (entry then data); its size, or 0. With no buffer or a smaller
    // one only the size is returned.
    uint64_t export_file(std::string_view name, uint8_t* buffer, uint64_t buffer_size);
    // Adds a TSI image as a file, replacing one of the same name when asked; the card takes
    // the image's codes.
    bool import_file(const uint8_t* image, uint64_t size, bool replace);
    FileHandle first_file();
    FileHandle next_file(const FileHandle& after);
    // The entry's 32-byte name field (not terminated when 32 long); empty for no file.
    std::string file_name(const FileHandle& handle);

    bool is_copy_allowed(const FileHandle& handle);
    bool is_move_allowed(const FileHandle& handle);
    bool is_public(const FileHandle& handle);
    void set_copy_allowed(const FileHandle& handle, bool allowed);
    void set_move_allowed(const FileHandle& handle, bool allowed);
    void set_public(const FileHandle& handle, bool on);

    // The current copies (after preparing), for inspection.
    const CardHeader& header() const { return header_; }
    const CardDirectory& directory() const { return dirs_[cur_dir_]; }
    const CardBlockMap& block_map() const { return maps_[cur_map_]; }
    uint8_t current_directory_copy() const { return cur_dir_; }
    uint8_t current_block_map_copy() const { return cur_map_; }

private:
    int32_t prepare();
    void install_tables(const CardDirectory& dir, const CardBlockMap& map);
    bool write_system_blocks(SDL_IOStream* stream) const;
    class ImageWriter;
    // A writer over the card's image (file or memory); `size` sizes a fresh memory image.
    ImageWriter open_writer(bool copy_existing, uint64_t size) const;
    // Reads the system blocks again from wherever the image is held.
    bool reload();
    bool read_tables();
    void repair_legacy_image();
    // The image's path for messages ("(memory)" for a memory image).
    std::string image_label() const;
    bool valid_index(int32_t index) const { return index >= 0 && index < kDirEntries; }
    // Prepared and naming a used entry.
    int32_t used_entry(int32_t index);
    int32_t remove_entry(int32_t index);
    // The blocks a chain walk has passed: a chain that comes back to one of them loops.
    struct ChainWalk {
        std::bitset<kLastChainBlock + 1> seen;
        // False when the data block was passed before.
        bool enter(uint32_t block) {
            if (seen[block]) return false;
            seen[block] = true;
            return true;
        }
    };
    // Walks position ÷ 8192 blocks along a chain; the block reached (maybe the end mark).
    int32_t seek_chain(uint16_t first, int32_t position, uint32_t& block, ChainWalk& walk) const;
    int32_t permission_entry(const FileHandle& handle);
    void change_permission(const FileHandle& handle, uint8_t bit, bool set);

    CardHeader header_;
    std::filesystem::path image_path_;
    std::shared_ptr<std::vector<uint8_t>> memory_image_;
    CardFileRef ref_;
    std::array<CardDirectory, 2> dirs_;
    std::array<CardBlockMap, 2> maps_;
    uint8_t cur_dir_ = 1;
    uint8_t cur_map_ = 1;
    uint16_t block_count_ = 2048;
    std::string game_code_;
    std::string maker_code_;
    bool dirty_ = false;
    bool prepared_ = false;
};

// Reports a null file handle on standard error.
void report_null_handle();

} // namespace vantor::card
