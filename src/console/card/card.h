// The card storage behind one memory-card slot: a raw card image or a folder of save files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/card/card_types.h"

namespace vantor::card {

// Codes are the result codes of card_types.h. Text arguments may be absent (none).
class ICard {
public:
    // Virtual so that an implementation can be destroyed through an ICard pointer.
    virtual ~ICard();
    virtual void init(const char* game_code, const char* maker_code) = 0;
    virtual int32_t open_file_index(int32_t index, FileHandle& handle) = 0;
    // Names arrive as string views, which need not end in a null character; implementations must
    // go by the view's length.
    virtual int32_t open_file(std::string_view name, FileHandle& handle) = 0;
    virtual int32_t create_file(std::string_view name, uint32_t size, FileHandle& handle) = 0;
    virtual int32_t close_file(FileHandle& handle) = 0;
    virtual int32_t delete_file_index(int32_t index) = 0;
    virtual int32_t delete_file(std::string_view name) = 0;
    // Returns no code, unlike the two deletes above, so a caller cannot learn of a failure from
    // the call.
    virtual void delete_open_file(FileHandle& handle) = 0;
    virtual int32_t rename_file(std::string_view old_name, std::string_view new_name) = 0;
    // The length is signed and no offset is passed; the position belongs to the handle's side and
    // is moved with seek_file.
    virtual int32_t write_file(FileHandle& handle, const void* data, int32_t length) = 0;
    virtual int32_t read_file(FileHandle& handle, void* buffer, int32_t length) = 0;
    // Also without a result code; a bad offset or origin cannot be reported through the return.
    virtual void seek_file(FileHandle& handle, int32_t offset, int32_t origin) = 0;
    // Status records are reached either by directory index or through an open handle, and the
    // setters below mirror this pair.
    virtual int32_t get_status_index(int32_t index, CardStatusRecord& status) = 0;
    virtual int32_t get_status_file(FileHandle& handle, CardStatusRecord& status) = 0;
    virtual int32_t set_status_index(int32_t index, const CardStatusRecord& status) = 0;
    virtual int32_t set_status_file(FileHandle& handle, const CardStatusRecord& status) = 0;
    virtual void set_game_code(const char* code) = 0;
    // An optional keeps "no code" distinct from an empty text.
    virtual std::optional<std::string> get_game_code() const = 0;
    virtual void set_maker_code(const char* code) = 0;
    virtual std::optional<std::string> get_maker_code() const = 0;
    // This and the next three getters answer through reference parameters and return nothing, so
    // the caller must supply the variables and gets no error code.
    virtual void get_serial_number(uint64_t& serial) = 0;
    virtual void get_header_checksums(uint16_t& sum, uint16_t& inverse) = 0;
    virtual void get_free_space(int32_t& free_bytes, int32_t& free_entries) = 0;
    virtual void get_encoding(uint16_t& encoding) = 0;
    virtual int32_t format(uint16_t slot, uint16_t size_mbit, uint16_t encoding) = 0;
    virtual int32_t commit() = 0;
    // Reports plain success or failure as a bool, not one of the result codes.
    virtual bool load_image(const std::filesystem::path& path) = 0;
    virtual void unload_image() = 0;
    virtual std::filesystem::path image_path() const = 0;
    virtual int32_t check() = 0;
    // Takes its own path instead of relying on load_image, and answers with a ProbeResult instead
    // of a result code.
    virtual ProbeResult probe(const std::filesystem::path& path) = 0;
};

// A fixed-width code field: the text when it has exactly `width` characters.
std::optional<std::string> code_if_width(const char* code, size_t width);

} // namespace vantor::card
