// "input.json": the whole pad configuration in one file of the layer's config folder.
#pragma once

#include <filesystem>

namespace vantor::pad {

inline constexpr const char* kInputFileName = "input.json";
inline constexpr std::uintmax_t kInputFileMaxBytes = 16u * 1024u * 1024u;
// Delay after the last edit of a stream of small edits before the file is written.
inline constexpr std::uint64_t kSaveDebounceMs = 1000;

// Replaces the store with the file's content, or imports the older files when it is absent.
// A file that cannot be used is moved aside to "input.json.bad" first, so that no later save
// overwrites it; when that move fails, saving stays off for the run.
bool pad_load_profiles(const std::filesystem::path& dir);
// Writes the whole store atomically; false when nothing was written.
bool pad_save_profiles();

// Debounced saving: the request is written once the edits pause, by the tick (run by PADRead)
// or by a flush at shutdown; a direct save takes it over.
void pad_request_save();
void pad_save_tick();
bool pad_flush_pending_save();

} // namespace vantor::pad
