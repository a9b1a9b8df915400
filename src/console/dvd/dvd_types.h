// The game's disc records in the console's layout (pointers widened to 8 bytes), their
// states, command numbers and callback types. The engine library places its own fields
// right after a DVDFileObject, so field order and widths must not change.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vantor::dvd {
class CommandDataBase;
}

struct DVDCommandObject;
struct DVDFileObject;

typedef void (*DVDCommandCallback)(int32_t result, DVDCommandObject* block);
typedef void (*DVDFileCallback)(int32_t result, DVDFileObject* file);
typedef void (*DVDLowCallback)(uint32_t value);

// Command block states.
enum : int32_t {
    DVD_STATE_FAILED = -1,
    DVD_STATE_END = 0,
    DVD_STATE_BUSY = 1,
    DVD_STATE_WAITING = 2,
    DVD_STATE_IGNORED = 9,
    DVD_STATE_CANCELED = 10,
};

// Results of reads, seeks and accepted calls besides byte counts and 0.
enum : int32_t {
    DVD_RESULT_FATAL = -1,
    DVD_RESULT_IGNORED = -2,
    DVD_RESULT_CANCELED = -6,
};

// Command numbers written into a block.
enum : uint32_t {
    DVD_COMMAND_READ = 1,
    DVD_COMMAND_SEEK = 2,
    DVD_COMMAND_BS_READ = 4,
    DVD_COMMAND_INITSTREAM = 6,
    DVD_COMMAND_REQUEST_AUDIO_ERROR = 9,
    DVD_COMMAND_REQUEST_PLAY_ADDR = 10,
    DVD_COMMAND_REQUEST_START_ADDR = 11,
    DVD_COMMAND_REQUEST_LENGTH = 12,
    DVD_COMMAND_CHANGE_DISK = 15,
};

struct DVDDiscId {
    char game_name[4];
    char company[2];
    uint8_t disc_number;
    uint8_t game_version;
    uint8_t streaming;
    uint8_t streaming_buffer_size;
    uint8_t padding[22];
};
static_assert(sizeof(DVDDiscId) == 32);

struct DVDCommandObject {
    DVDCommandObject* next;
    DVDCommandObject* prev;
    uint32_t command;
    int32_t state; // atomic in place
    uint32_t offset;
    uint32_t length;
    void* buffer;
    uint32_t current_transfer_size;
    uint32_t transferred; // atomic in place
    DVDDiscId* disc_id;
    DVDCommandCallback callback;
    void* user_data;
};
static_assert(sizeof(DVDCommandObject) == 72);
static_assert(offsetof(DVDCommandObject, state) == 20);
static_assert(offsetof(DVDCommandObject, transferred) == 44);
static_assert(offsetof(DVDCommandObject, callback) == 56);

struct DVDFileObject {
    DVDCommandObject block;
    uint32_t start;
    uint32_t file_length;
    DVDFileCallback file_callback;
    vantor::dvd::CommandDataBase* backing; // owned; null while closed
};
static_assert(sizeof(DVDFileObject) == 96);
static_assert(offsetof(DVDFileObject, start) == 72);
static_assert(offsetof(DVDFileObject, file_callback) == 80);
static_assert(offsetof(DVDFileObject, backing) == 88);

struct DVDDirObject {
    uint32_t entry_number;
    uint32_t location;
    uint32_t end;
};
static_assert(sizeof(DVDDirObject) == 12);

struct DVDDirEntryObject {
    uint32_t entry_number;
    uint32_t is_directory;
    const char* name;
};
static_assert(sizeof(DVDDirEntryObject) == 16);

namespace vantor::dvd {

static_assert(std::atomic_ref<int32_t>::required_alignment <= alignof(int32_t));
static_assert(std::atomic_ref<uint32_t>::required_alignment <= alignof(uint32_t));

// The block's state and byte count are polled by game threads while the worker writes them.
inline int32_t load_state(const DVDCommandObject* block) {
    return std::atomic_ref<int32_t>(const_cast<DVDCommandObject*>(block)->state).load();
}
inline void store_state(DVDCommandObject* block, int32_t state) { std::atomic_ref<int32_t>(block->state).store(state); }
inline uint32_t load_transferred(const DVDCommandObject* block) {
    return std::atomic_ref<uint32_t>(const_cast<DVDCommandObject*>(block)->transferred).load();
}
inline void store_transferred(DVDCommandObject* block, uint32_t count) {
    std::atomic_ref<uint32_t>(block->transferred).store(count);
}

// The state a completion result leaves: -6 cancelled, -2 ignored, other negatives failed.
constexpr int32_t state_for_result(int32_t result) {
    if (result == DVD_RESULT_CANCELED) return DVD_STATE_CANCELED;
    if (result == DVD_RESULT_IGNORED) return DVD_STATE_IGNORED;
    return result < 0 ? DVD_STATE_FAILED : DVD_STATE_END;
}

} // namespace vantor::dvd
