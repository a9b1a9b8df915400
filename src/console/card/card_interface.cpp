/*
 * Carries the C card API to two slot objects that hold either raw images or folders. The slot
 * calls share one state: the storage mode, a path per slot and the slot's card. Mode and paths are
 * chosen first, then CARDInit builds and loads the cards; later card operations pass through
 * with_card, and file changes end in a commit through committed. The asynchronous forms do their
 * work before they return. The card_image_ functions at the end stay outside this state and open
 * their own raw card from a path.
 */
#include "console/card/card_interface.h"

#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "console/card/card_raw_file.h"
#include "console/card/card_tsi_folder.h"
#include "console/card/outside_cards.h"
#include "console/config/layer_config.h"
#include "console/fs/file_access.h"
#include "console/log/log.h"

namespace vantor::card {

namespace stdfs = std::filesystem;

namespace {

// Shared by the slot calls without a lock. The slots are null until CARDInit, and after it too
// when the storage mode is neither raw nor folders.
struct Interface {
    bool initialised = false;
    int32_t storage_mode = kCardStorageFolders;
    bool fast_mode = false;
    std::array<std::unique_ptr<ICard>, 2> slots;
    // Where each slot loads from; an empty path makes CARDInit fill in the default.
    std::array<stdfs::path, 2> paths;
};

Interface& state() {
    static Interface instance;
    return instance;
}

bool folder_mode() { return state().storage_mode == kCardStorageFolders; }
int32_t mode_kind() { return folder_mode() ? kCardKindFolder : kCardKindRaw; }
// The cast turns negative channels into large values, so -1 fails the same test as 2.
bool bad_channel(int32_t channel) { return static_cast<uint32_t>(channel) > 1; }

// strnlen stops at four characters, so a code field without a terminator is not read past its end.
std::string disc_game_code() { return std::string(current_game_code, strnlen(current_game_code, 4)); }

// The configured directory wins over the working directory. An empty result means neither was
// available, and slot_path then gives no path.
stdfs::path base_directory() {
    if (const char* dir = layer_config().configDirectory) return fs::utf8_to_path(dir);
    std::error_code ec;
    stdfs::path current = stdfs::current_path(ec);
    return ec ? stdfs::path() : current;
}

// Raw images must exist as files before a call may touch them; folders answer for themselves.
int32_t image_test(int32_t channel) {
    if (folder_mode()) return kReady;
    ICard* card = state().slots[static_cast<size_t>(channel)].get();
    if (!card) return kNoCard;
    stdfs::path path = card->image_path();
    std::error_code ec;
    return !path.empty() && stdfs::exists(path, ec) && !ec ? kReady : kNoCard;
}

// The common steps of a channel call: the channel check, the image test when asked, and a
// slot object to act on. File-system errors become "no card" rather than leaving the call.
template <typename F>
int32_t with_card(int32_t channel, bool tested, F&& operation) {
    // Comes first because the channel indexes the slot array, in image_test as well.
    if (bad_channel(channel)) return kFatalError;
    try {
        if (tested) {
            if (int32_t code = image_test(channel); code != kReady) return code;
        }
        ICard* card = state().slots[static_cast<size_t>(channel)].get();
        if (!card) return kNoCard;
        return operation(*card);
    } catch (const std::exception&) {
        return kNoCard;
    }
}

// A storage change followed by a commit; failures log their line and skip the commit.
template <typename F, typename L>
int32_t committed(ICard& card, F&& operation, L&& log_failure) {
    int32_t code = operation();
    if (code != kReady) {
        log_failure();
        return code;
    }
    // The caller sees the commit's own code, so kReady means both the change and its commit
    // succeeded.
    return card.commit();
}

int32_t call_back(int32_t channel, int32_t result, CARDCallback callback) {
    if (callback) callback(channel, result);
    return result;
}

// A refused channel returns without a callback; otherwise the operation runs to its end first and
// the callback gets its result, failure codes included.
template <typename F>
int32_t async_form(int32_t channel, CARDCallback callback, F&& operation) {
    if (bad_channel(channel)) return kFatalError;
    return call_back(channel, operation(), callback);
}

int32_t stub(int32_t channel, const char* name, bool tested = false) {
    if (bad_channel(channel)) return kFatalError;
    if (tested) {
        if (int32_t code = with_card(channel, true, [](ICard&) { return kReady; }); code != kReady) return code;
    }
    log_at(modules::card, VANTOR_LOG_DEBUG, "{} is stubbed.", name);
    return kReady;
}

void copy_handle(int32_t channel, const FileHandle& handle, CardFileHandle* file) {
    // The position starts at 0 whatever the card's own handle says; a null target is allowed for
    // callers that want no handle.
    if (file) *file = {channel, handle.index, 0};
}

std::string_view text(const char* value) { return value ? std::string_view(value) : std::string_view(); }

} // namespace

// Only the fourth character counts: "GABJ" gives JAP, "GABP" gives EUR, and every other character
// gives USA. A code of another length gives an empty region, which leaves slot_path without a
// path.
std::string region_of(std::string_view game_code) {
    if (game_code.size() != 4) return {};
    switch (game_code[3]) {
    case 'J': return "JAP";
    case 'P': return "EUR";
    default: return "USA";
    }
}

// For "GABE" and slot 0 a folder card is base/USA/Card A and a raw card is
// base/MemoryCardA.USA.raw. Slots other than 0 use the letter B. Only the path is built; nothing
// is created on disk.
stdfs::path slot_path(const stdfs::path& base, std::string_view game_code, int32_t kind, int32_t slot) {
    if (base.empty()) return {};
    std::string region = region_of(game_code);
    if (region.empty()) return {};
    const char* letter = slot == 0 ? "A" : "B";
    if (kind == kCardKindFolder) return base / region / (std::string("Card ") + letter);
    return base / fmt::format("MemoryCard{}.{}.raw", letter, region);
}

ICard* slot_card(int32_t slot) { return bad_channel(slot) ? nullptr : state().slots[static_cast<size_t>(slot)].get(); }

stdfs::path slot_card_path(int32_t slot) {
    return bad_channel(slot) ? stdfs::path() : state().paths[static_cast<size_t>(slot)];
}

// Destroys both cards and clears the initialised flag, so paths may be set and CARDInit run again;
// pointers from slot_card are dead afterwards.
void reset_card_interface() { state() = Interface(); }

} // namespace vantor::card

using namespace vantor::card;

extern "C" {

// Set this before the base path and CARDInit: the slot paths and card types are derived from the
// mode at that moment and are not redone here.
void card_set_storage_mode(int32_t mode) { state().storage_mode = mode; }

int32_t card_get_storage_mode(void) { return folder_mode() ? kCardKindFolder : kCardKindRaw; }

void CARDSetBasePath(const char* path_text, int32_t slot) {
    if (state().initialised) vantor::log_fatal(vantor::modules::card, "CARDSetBasePath() called after CARDInit()!");
    stdfs::path path = vantor::fs::utf8_to_path(text(path_text));
    std::error_code ec;
    // A last part that is not an existing directory is dropped: "/saves/new" becomes "/saves" when
    // "new" does not exist, while "/saves/new/" has no filename and is kept.
    if (path.has_filename() && !stdfs::is_directory(path, ec)) {
        path = path.parent_path();
        vantor::log_at(vantor::modules::card, VANTOR_LOG_WARNING, "Path supplied a filename, discarding. New Path: {}",
                       vantor::fs::path_to_utf8(path));
    }
    // The region comes from current_game_code. Without a four-character code the path stays empty
    // and CARDInit builds a default from its own argument.
    std::string code = disc_game_code();
    for (int32_t s = 0; s < 2; ++s) {
        // A slot number other than 0 or 1 selects both slots.
        if (static_cast<uint32_t>(slot) < 2 && s != slot) continue;
        state().paths[static_cast<size_t>(s)] = slot_path(path, code, mode_kind(), s);
    }
}

void CARDDetectOutside(int32_t slot) {
    if (state().initialised) vantor::log_fatal(vantor::modules::card, "CARDDetectOutside() called after CARDInit()!");
    std::string region = region_of(disc_game_code());
    bool one = static_cast<uint32_t>(slot) < 2;
    std::array<std::string, 2> found;
    for (int32_t s = 0; s < 2; ++s) {
        if (one && s != slot) continue;
        try {
            found[static_cast<size_t>(s)] =
                detect_outside_emulator_cards(static_cast<uint16_t>(s), region, folder_mode());
        } catch (const std::exception&) {
            // A failed search is treated as not found for that slot only, so the other slot is
            // still searched.
            found[static_cast<size_t>(s)].clear();
        }
        // Written even when nothing was found, which replaces an earlier base path by an empty one
        // and leaves the choice to CARDInit.
        state().paths[static_cast<size_t>(s)] = vantor::fs::utf8_to_path(found[static_cast<size_t>(s)]);
    }
    if (one) {
        const std::string& path = found[static_cast<size_t>(slot)];
        if (path.empty())
            vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to detect Outside Card!");
        else
            vantor::log_at(vantor::modules::card, VANTOR_LOG_INFO, "Detected Outside Card at: {}", path);
    } else if (found[0].empty() && found[1].empty()) {
        vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to detect Outside Card!");
    } else {
        vantor::log_at(vantor::modules::card, VANTOR_LOG_INFO, "Detected Outside Card at: {} and {}", found[0],
                       found[1]);
    }
}

void CARDInit(const char* game_code, const char* maker_code) {
    Interface& s = state();
    // A repeated call changes nothing, not even the codes; card_set_codes can do that later.
    if (s.initialised) return;
    s.initialised = true;
    vantor::log_at(vantor::modules::card, VANTOR_LOG_INFO, "CARD API Initialized BUILT <{} {}>", __DATE__, __TIME__);
    // The card type is fixed here by the storage mode. Each card gets its codes before an image is
    // loaded into it.
    for (auto& slot : s.slots) {
        if (s.storage_mode == kCardStorageRaw)
            slot = std::make_unique<CardRawFile>();
        else if (s.storage_mode == kCardStorageFolders)
            slot = std::make_unique<CardTsiFolder>();
        else
            slot.reset();
        if (slot) slot->init(game_code, maker_code);
    }
    stdfs::path base = base_directory();
    bool loaded = false;
    for (size_t i = 0; i < 2; ++i) {
        stdfs::path& path = s.paths[i];
        if (path.empty()) path = slot_path(base, text(game_code), mode_kind(), static_cast<int32_t>(i));
        if (path.empty() || !s.slots[i]) continue;
        std::error_code ec;
        stdfs::file_status status = stdfs::status(path, ec);
        // A missing file is normal on a first start and is not reported; another error skips the
        // slot without trying to load it.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            vantor::log_at(vantor::modules::card, VANTOR_LOG_WARNING, "Failed to inspect TS Card path '{}': {}",
                           vantor::fs::path_to_utf8(path), ec.message());
            continue;
        }
        if (stdfs::exists(status) && s.slots[i]->load_image(path)) {
            vantor::log_at(vantor::modules::card, VANTOR_LOG_INFO, "Loaded TS Card Image: {}",
                           vantor::fs::path_to_utf8(path));
            loaded = true;
            continue;
        }
        if (stdfs::exists(path, ec))
            vantor::log_at(vantor::modules::card, VANTOR_LOG_WARNING, "Failed to load TS Card Image: {}",
                           vantor::fs::path_to_utf8(path));
    }
    std::error_code ec;
    const stdfs::path& card_a = s.paths[0];
    // Only slot A gets a new card, and only when neither slot loaded and its path is known to be
    // absent. An error from the check also prevents it, so a path that cannot be inspected is not
    // formatted over.
    if (!loaded && s.slots[0] && !card_a.empty() && !stdfs::exists(card_a, ec) && !ec) {
        ICard& card = *s.slots[0];
        // Comes first because format takes no path, and its result is not used since nothing
        // exists there yet. After formatting, the card is unloaded and loaded again from the path.
        // A size of 128 Mbit is 16,777,216 bytes, or 2048 blocks of 8192.
        card.load_image(card_a);
        card.format(0, 128, 0);
        card.unload_image();
        card.load_image(card_a);
    }
}

void card_set_codes(int32_t channel, const char* game_code, const char* maker_code) {
    if (ICard* card = slot_card(channel)) {
        card->set_game_code(game_code);
        card->set_maker_code(maker_code);
    }
}

// Returns the previous setting as 1 or 0, so a caller can put it back.
int32_t card_set_fast_mode(int32_t flag) {
    bool previous = std::exchange(state().fast_mode, flag != 0);
    return previous ? 1 : 0;
}

int32_t card_get_fast_mode(void) { return state().fast_mode ? 1 : 0; }

int32_t card_get_slot_kind(int32_t slot) {
    // Tells whether a path is assigned, not whether an image was loaded from it.
    if (!state().initialised || static_cast<uint32_t>(slot) >= 2 || state().paths[static_cast<size_t>(slot)].empty())
        return kCardKindNone;
    return mode_kind();
}

// Returns the bytes needed including the terminator, or 0 for a bad slot, kind or path, so a call
// with a null buffer can ask for the size. "/a" needs 3; a smaller buffer gets an empty string
// rather than a cut path.
uint64_t card_get_slot_path(const char* game_code, int32_t kind, int32_t slot, char* buffer, uint64_t buffer_size) {
    if (buffer && buffer_size > 0) buffer[0] = '\0';
    if (static_cast<uint32_t>(slot) >= 2 || (kind != kCardKindFolder && kind != kCardKindRaw)) return 0;
    // The slot's own path is used only when the interface is initialised and of the requested
    // kind; otherwise the default for that kind is built.
    stdfs::path path = kind == card_get_slot_kind(slot) ? state().paths[static_cast<size_t>(slot)]
                                                        : slot_path(base_directory(), text(game_code), kind, slot);
    if (path.empty()) return 0;
    std::string utf8 = vantor::fs::path_to_utf8(path);
    uint64_t needed = utf8.size() + 1;
    if (buffer && buffer_size >= needed) std::memcpy(buffer, utf8.c_str(), needed);
    return needed;
}

bool card_reload(int32_t slot) {
    Interface& s = state();
    if (!s.initialised || static_cast<uint32_t>(slot) >= 2) return false;
    ICard* card = s.slots[static_cast<size_t>(slot)].get();
    const stdfs::path& path = s.paths[static_cast<size_t>(slot)];
    if (!card || path.empty()) return false;
    try {
        // Unloads first so the load starts from the path anew. If it fails, nothing here brings
        // the earlier image back.
        card->unload_image();
        return card->load_image(path);
    } catch (const std::exception&) {
        return false;
    }
}

int32_t card_probe(int32_t channel) {
    // The probe result becomes 1 or 0, while with_card's own codes pass through: kFatalError for a
    // bad channel, kNoCard for an empty slot.
    return with_card(channel, false, [&](ICard& card) {
        return card.probe(state().paths[static_cast<size_t>(channel)]).result != kNoCard ? 1 : 0;
    });
}

int32_t card_probe_ex(int32_t channel, int32_t* size_mbit, int32_t* sector_size) {
    // Checked ahead of with_card so a bad channel leaves both outputs untouched; in every other
    // case they are written, with a default ProbeResult's values if no probe ran.
    if (bad_channel(channel)) return kFatalError;
    ProbeResult probe;
    int32_t code = with_card(channel, false, [&](ICard& card) {
        probe = card.probe(state().paths[static_cast<size_t>(channel)]);
        return probe.result;
    });
    if (size_mbit) *size_mbit = probe.size_mbit;
    if (sector_size) *sector_size = probe.sector_size;
    return code;
}

int32_t card_mount(int32_t channel, void*, CARDCallback) { return bad_channel(channel) ? kFatalError : kReady; }

int32_t card_mount_async(int32_t channel, void*, CARDCallback, CARDCallback attach) {
    if (bad_channel(channel)) return kFatalError;
    with_card(channel, false, [&](ICard& card) {
        // attach runs before this function returns and receives the card's state; with no card in
        // the slot it is not called, and the result is kReady all the same.
        if (attach) attach(channel, card.check());
        return kReady;
    });
    return kReady;
}

int32_t card_unmount(int32_t channel) { return bad_channel(channel) ? kFatalError : kNoCard; }

int32_t card_check(int32_t channel) {
    return with_card(channel, true, [](ICard& card) { return card.check(); });
}

int32_t card_check_async(int32_t channel, CARDCallback callback) {
    // The card is checked again after the callback, which may have changed it, so the returned
    // code can differ from the one passed on. If with_card stops early the callback does not run.
    return with_card(channel, true, [&](ICard& card) {
        call_back(channel, card.check(), callback);
        return card.check();
    });
}

int32_t card_check_ex(int32_t channel, int32_t*) { return card_check(channel); }

int32_t card_check_ex_async(int32_t channel, int32_t*, CARDCallback callback) {
    return with_card(channel, false, [&](ICard& card) {
        call_back(channel, card.check(), callback);
        return card.check();
    });
}

int32_t card_get_result_code(int32_t channel) { return card_check(channel); }

int32_t card_get_current_mode(int32_t channel) { return bad_channel(channel) ? kFatalError : kNoCard; }

int32_t card_format(int32_t channel) {
    // For raw cards the image file must already exist; a first card for slot A is created in
    // CARDInit.
    return with_card(channel, true, [&](ICard& card) { return card.format(static_cast<uint16_t>(channel), 128, 0); });
}

int32_t card_format_async(int32_t channel, CARDCallback callback) {
    return async_form(channel, callback, [&] { return card_format(channel); });
}

int32_t card_free_blocks(int32_t channel, int32_t* free_bytes, int32_t* free_entries) {
    return with_card(channel, true, [&](ICard& card) {
        // Start at 0 so the outputs hold defined values whatever the card fills in; they are
        // written even when the check reports a failure.
        int32_t bytes = 0;
        int32_t entries = 0;
        card.get_free_space(bytes, entries);
        if (free_bytes) *free_bytes = bytes;
        if (free_entries) *free_entries = entries;
        return card.check();
    });
}

int32_t card_get_sector_size(int32_t channel, int32_t* size) {
    return with_card(channel, true, [&](ICard&) {
        if (size) *size = kBlockSize;
        return kReady;
    });
}

int32_t card_get_serial_number(int32_t channel, uint64_t* serial) {
    return with_card(channel, true, [&](ICard& card) {
        uint64_t value = 0;
        card.get_serial_number(value);
        if (serial) *serial = value;
        return kReady;
    });
}

int32_t card_get_encoding(int32_t channel, uint16_t* encoding) {
    return with_card(channel, true, [&](ICard& card) {
        uint16_t value = 0;
        card.get_encoding(value);
        if (encoding) *encoding = value;
        return kReady;
    });
}

int32_t card_open(int32_t channel, const char* name, CardFileHandle* file) {
    return with_card(channel, true, [&](ICard& card) {
        FileHandle handle;
        int32_t code = card.open_file(text(name), handle);
        if (code != kReady) {
            vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to open file: {}", text(name));
            return code;
        }
        copy_handle(channel, handle, file);
        return kReady;
    });
}

int32_t card_fast_open(int32_t channel, int32_t index, CardFileHandle* file) {
    return with_card(channel, true, [&](ICard& card) {
        FileHandle handle;
        int32_t code = card.open_file_index(index, handle);
        if (code != kReady) {
            vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to open file at idx: {}", index);
            return code;
        }
        copy_handle(channel, handle, file);
        return kReady;
    });
}

int32_t card_create(int32_t channel, const char* name, uint32_t size, CardFileHandle* file) {
    return with_card(channel, true, [&](ICard& card) {
        FileHandle handle;
        return committed(
            card,
            [&] {
                int32_t code = card.create_file(text(name), size, handle);
                // The handle is given out before the commit, so after a failed commit the caller's
                // handle is filled although the call reports the failure.
                if (code == kReady) copy_handle(channel, handle, file);
                return code;
            },
            [&] { vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to create file: {}", text(name)); });
    });
}

int32_t card_create_async(int32_t channel, const char* name, uint32_t size, CardFileHandle* file,
                          CARDCallback callback) {
    return async_form(channel, callback, [&] { return card_create(channel, name, size, file); });
}

int32_t card_delete(int32_t channel, const char* name) {
    return with_card(channel, true, [&](ICard& card) {
        return committed(
            card, [&] { return card.delete_file(text(name)); },
            [&] { vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to delete file: {}", text(name)); });
    });
}

int32_t card_delete_async(int32_t channel, const char* name, CARDCallback callback) {
    return async_form(channel, callback, [&] { return card_delete(channel, name); });
}

int32_t card_fast_delete(int32_t channel, int32_t index) {
    return with_card(channel, true, [&](ICard& card) {
        return committed(
            card, [&] { return card.delete_file_index(index); },
            [&] {
                vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to delete file at idx: {}", index);
            });
    });
}

int32_t card_fast_delete_async(int32_t channel, int32_t index, CARDCallback callback) {
    return async_form(channel, callback, [&] { return card_fast_delete(channel, index); });
}

int32_t card_rename(int32_t channel, const char* old_name, const char* new_name) {
    return with_card(channel, true, [&](ICard& card) {
        return committed(
            card, [&] { return card.rename_file(text(old_name), text(new_name)); }, [] {});
    });
}

int32_t card_rename_async(int32_t channel, const char* old_name, const char* new_name, CARDCallback callback) {
    return async_form(channel, callback, [&] { return card_rename(channel, old_name, new_name); });
}

int32_t card_read(CardFileHandle* file, void* buffer, int32_t length, int32_t offset) {
    if (!file) return kFatalError;
    return with_card(file->channel, true, [&](ICard& card) {
        // Only channel and index come from the caller's handle. The position is set from the
        // offset argument each time and file->position is neither used nor advanced, so sequential
        // reads must pass growing offsets.
        FileHandle handle{file->index, 0};
        card.seek_file(handle, offset, 0);
        int32_t code = card.read_file(handle, buffer, length);
        if (code != kReady)
            vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to read {} bytes from card", length);
        return code;
    });
}

int32_t card_read_async(CardFileHandle* file, void* buffer, int32_t length, int32_t offset, CARDCallback callback) {
    // A null file still reaches the callback, with channel -1 and kFatalError; a bad channel does
    // too, unlike the calls built on async_form.
    return call_back(file ? file->channel : -1, card_read(file, buffer, length, offset), callback);
}

int32_t card_write(CardFileHandle* file, const void* data, int32_t length, int32_t offset) {
    if (!file) return kFatalError;
    return with_card(file->channel, true, [&](ICard& card) {
        FileHandle handle{file->index, 0};
        card.seek_file(handle, offset, 0);
        return committed(
            card, [&] { return card.write_file(handle, data, length); },
            [&] {
                vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to write {} bytes to card", length);
            });
    });
}

int32_t card_write_async(CardFileHandle* file, const void* data, int32_t length, int32_t offset,
                         CARDCallback callback) {
    return call_back(file ? file->channel : -1, card_write(file, data, length, offset), callback);
}

int32_t card_close(CardFileHandle* file) {
    if (!file) return kFatalError;
    return with_card(file->channel, true, [&](ICard& card) {
        FileHandle handle{file->index, file->position};
        int32_t code = card.close_file(handle);
        if (code != kReady)
            vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to close file at idx: {}", file->index);
        return code;
    });
}

int32_t card_get_status(int32_t channel, int32_t index, CardStatusRecord* status) {
    return with_card(channel, true, [&](ICard& card) {
        CardStatusRecord record{};
        int32_t code = card.get_status_index(index, record);
        if (code != kReady) {
            vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to get status of file at idx: {}", index);
            return code;
        }
        if (status) *status = record;
        return kReady;
    });
}

int32_t card_set_status(int32_t channel, int32_t index, const CardStatusRecord* status) {
    // Tested before the channel, so a null record gives kFatalError even for an empty slot.
    if (!status) return kFatalError;
    return with_card(channel, true, [&](ICard& card) {
        CardStatusRecord record = *status;
        return committed(
            card, [&] { return card.set_status_index(index, record); },
            [&] {
                vantor::log_at(vantor::modules::card, VANTOR_LOG_ERROR, "Failed to set status of file at idx: {}",
                               index);
            });
    });
}

int32_t card_set_status_async(int32_t channel, int32_t index, const CardStatusRecord* status, CARDCallback callback) {
    return async_form(channel, callback, [&] { return card_set_status(channel, index, status); });
}

int32_t CARDGetAttributes(int32_t channel, int32_t, uint8_t*) { return stub(channel, "CARDGetAttributes"); }
int32_t CARDGetMemSize(int32_t channel, uint16_t*) { return stub(channel, "CARDGetMemSize"); }
int32_t CARDSetAttributes(int32_t channel, int32_t, uint8_t) { return stub(channel, "CARDSetAttributes"); }
int32_t CARDSetAttributesAsync(int32_t channel, int32_t, uint8_t, CARDCallback) {
    return stub(channel, "CARDSetAttributesAsync");
}
int32_t __CARDGetStatusEx(int32_t channel, int32_t, void*) { return stub(channel, "__CARDGetStatusEx"); }
int32_t __CARDSetStatusEx(int32_t channel, int32_t, void*) { return stub(channel, "__CARDSetStatusEx"); }
int32_t CARDGetXferredBytes(int32_t channel) { return stub(channel, "CARDGetXferredBytes", true); }

// Edits the image at the path through a card of its own. A slot that has the same image loaded is
// not told; card_reload makes it load the path again. The deletion counts only once the commit
// succeeds.
bool card_image_delete_file(const char* path, const char* game_code, const char* maker_code, const char* file_name) {
    if (!path || !game_code || !maker_code || !file_name) return false;
    try {
        CardRawFile card;
        card.init(game_code, maker_code);
        if (!card.load_image(vantor::fs::utf8_to_path(path)) || card.check() != kReady) return false;
        return card.delete_file(file_name) == kReady && card.commit() == kReady;
    } catch (const std::exception&) {
        return false;
    }
}

// Failures seen here return 0, including an exception or a card that loads but fails its check;
// otherwise the result comes from export_file.
uint64_t card_image_export_file(const char* path, const char* game_code, const char* maker_code, const char* file_name,
                                uint8_t* buffer, uint64_t buffer_size) {
    if (!path || !game_code || !maker_code || !file_name) return 0;
    try {
        CardRawFile card;
        card.init(game_code, maker_code);
        if (!card.load_image(vantor::fs::utf8_to_path(path)) || card.check() != kReady) return 0;
        return card.export_file(file_name, buffer, buffer_size);
    } catch (const std::exception&) {
        return 0;
    }
}

bool card_image_import_file(const char* path, const uint8_t* image, uint64_t size, bool replace) {
    if (!path) return false;
    try {
        stdfs::path card_path = vantor::fs::utf8_to_path(path);
        CardRawFile card;
        if (!card.load_image(card_path)) {
            std::error_code ec;
            // Only a path with nothing at it may get a new card. symlink_status does not follow
            // links, so even a dangling link counts as present, and a file that failed to load is
            // never formatted over.
            auto status = stdfs::symlink_status(card_path, ec);
            if (ec && ec != std::errc::no_such_file_or_directory) return false;
            if (stdfs::exists(status)) return false;
            if (card.format(0, 128, 0) != kReady) return false;
            card.unload_image();
            if (!card.load_image(card_path)) return false;
        }
        if (card.check() != kReady) return false;
        return card.import_file(image, size, replace);
    } catch (const std::exception&) {
        return false;
    }
}

bool card_image_list_files(const char* path, const char* game_code, const char* maker_code, CardListCallback callback,
                           void* user) {
    if (!path || !game_code || !maker_code || !callback) return false;
    // Exact lengths matter because CardDirectory searches let a code of another length match
    // everything.
    if (std::strlen(game_code) != 4 || std::strlen(maker_code) != 2) return false;
    try {
        CardRawFile card;
        card.init(game_code, maker_code);
        if (!card.load_image(vantor::fs::utf8_to_path(path)) || card.check() != kReady) return false;
        for (FileHandle handle = card.first_file(); handle.index != -1; handle = card.next_file(handle)) {
            // One byte longer than a stored name and zeroed, since a full-length name has no
            // terminator. The buffer lives only for this turn of the loop, so the callback must
            // copy a name it wants to keep.
            char name[kNameLength + 1] = {};
            std::memcpy(name, card.directory().raw_name(handle.index), kNameLength);
            callback(name, user);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // extern "C"
