#include "port/save/save_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "console/os/save_files.h"
#include "console/os/system_calls.h"
#include "port/save/file_ops.h"
#include "port/save/save_host.h"
#include "port/save/town_image.h"

namespace hmts::save {
namespace {

constexpr int kPathMax = PC_SAVE_PATH_MAX;

struct Paths {
    bool ready = false;
    char root[kPathMax] = {};
    char card_a[kPathMax] = {};
    char card_b[kPathMax] = {};
    char main[kPathMax] = {};
    char legacy[kPathMax] = {};
};
Paths g_paths;

const char* const kLevelSuffix[5] = {"", ".bak1", ".bak2", ".bak3", ".temp"};
const char* const kRecoverySuffix[8] = {"", ".write", ".write.temp", ".tmp", ".bak1", ".bak2", ".bak3", ".temp"};

// Whether two files hold the same bytes (false when either cannot be read).
bool same_contents(const char* a, const char* b) {
    std::FILE* fa = std::fopen(a, "rb");
    std::FILE* fb = fa != nullptr ? std::fopen(b, "rb") : nullptr;
    bool same = fb != nullptr;
    char x[4096];
    char y[4096];
    while (same) {
        const size_t n = std::fread(x, 1, sizeof x, fa);
        same = std::fread(y, 1, sizeof y, fb) == n && std::memcmp(x, y, n) == 0;
        if (n < sizeof x) {
            same = same && !std::ferror(fa) && !std::ferror(fb);
            break;
        }
    }
    if (fb != nullptr) std::fclose(fb);
    if (fa != nullptr) std::fclose(fa);
    return same;
}

bool path_exists(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) == 0;
}

// Whether the file is as long as a whole image: a leftover cut short is an interrupted write,
// a whole one that fails its checks is damage.
bool holds_whole_image(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && st.st_size >= static_cast<off_t>(kImageSize);
}

void sync_folder_of(const char* path) { sync_parent_folder(path); }

// Loads the first of the names that loads; `*loaded_index` receives its place in the list.
int32_t load_first(const char* const* names, int count, LoadedTownSave* result, const LoadOptions& options,
                   bool* any_zero_aux, int* loaded_index) {
    int32_t combined = kResultMissing;
    for (int i = 0; i < count; ++i) {
        LoadInfo info;
        const int32_t r = load_image(names[i], result, options, &info);
        if (r == kResultOk) {
            *loaded_index = i;
            return kResultOk;
        }
        if (info.zero_aux && any_zero_aux != nullptr) *any_zero_aux = true;
        combined = i == 0 ? r : pc_save_combine_results(combined, r);
    }
    return combined;
}

// Moves a damaged leftover out of the way under a name no other file has.
bool move_aside(const char* path) {
    char target[kPathMax];
    for (int n = 1; n <= 9; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, n == 1 ? ".bad" : ".bad%d", n);
        if (!pc_path_with_suffix(target, path, suffix)) break;
        const int err = file_ops().move_noreplace(path, target);
        if (err == 0) {
            sync_folder_of(path);
            OSReport("[PC] TSI save: leftover '%s' is not a usable save; moved aside to '%s'\n", path, target);
            return true;
        }
        if (err != EEXIST) break;
    }
    OSReport("[PC] TSI save: leftover '%s' is not a usable save and could not be moved aside; save refused\n", path);
    return false;
}

// Makes a complete leftover the current save: the backups rotate as for a save and the leftover takes P's name.
bool promote(const char* path, const char* leftover) {
    // A ".temp" left by an interrupted rotation holds the oldest backup, which a rotation
    // drops anyway; it must not block this one.
    char temp[kPathMax];
    if (!pc_path_with_suffix(temp, path, ".temp") || !pc_remove_if_present(temp)) return false;
    if (!pc_save_rotate_backups(path)) return false;
    if (file_ops().move_noreplace(leftover, path) != 0) {
        pc_save_restore_backups(path, 1);
        return false;
    }
    sync_folder_of(path);
    OSReport("[PC] TSI save: kept newer unfinished save '%s' as '%s'\n", leftover, path);
    return true;
}

// `loaded_from` (null, or room for PC_SAVE_PATH_MAX bytes) receives the name that loaded.
int32_t load_with_recovery(const char* path, LoadedTownSave* result, char* loaded_from);

// Where recovery of P finds the town: kResultOk with the name it loads from in `source`.
int32_t recovery_source(const char* path, char* source) {
    LoadedTownSave probe{};
    const int32_t r = load_with_recovery(path, &probe, source);
    if (r == kResultOk) pc_save_release_loaded(&probe);
    return r;
}

// Settles one leftover (".write" or ".write.temp") before a save.
bool settle_leftover(const char* path, const char* leftover) {
    LoadedTownSave probe{};
    const int32_t r = load_image(leftover, &probe, LoadOptions{}, nullptr);
    if (r == kResultMissing) return true;
    if (r == kResultOk) {
        pc_save_release_loaded(&probe);
        // The writer settles every leftover before it starts a ".write" and only a rename
        // turns a ".write" into P, so a complete leftover is always newer than P, whatever
        // the file times say. Only a copy of P itself (a move stopped between its link and
        // unlink) holds nothing new.
        if (!same_contents(leftover, path)) return promote(path, leftover);
        const bool removed = pc_remove_if_present(leftover);
        if (removed) sync_folder_of(path);
        return removed;
    }
    if (r == kResultInvalid) {
        char source[kPathMax];
        if (recovery_source(path, source) == kResultOk) {
            // Recovery's last resort (an all-zero letter or design block) may pick the
            // leftover itself: then it is the town the player has, and it is kept.
            if (std::strcmp(source, leftover) == 0) return promote(path, leftover);
            // A whole image that is damaged is kept for inspection; a cut one holds nothing.
            if (holds_whole_image(leftover)) return move_aside(leftover);
            const bool removed = pc_remove_if_present(leftover);
            if (removed) sync_folder_of(path);
            return removed;
        }
    }
    // Unreadable, or damaged while P cannot be loaded either: keep it, out of the way.
    return move_aside(leftover);
}

bool prepare_one(const char* relative, char* buffer) {
    if (save_host().resolve_data_path(relative, buffer, kPathMax)) return true;
    buffer[0] = '\0';
    return false;
}

bool copy_path(char* buffer, const char* path) {
    const size_t n = std::strlen(path);
    if (n + 1 > static_cast<size_t>(kPathMax)) return false;
    std::memcpy(buffer, path, n + 1);
    return true;
}

} // namespace

void reset_save_paths() { g_paths = Paths{}; }

} // namespace hmts::save

using namespace hmts::save;

extern "C" {

bool pc_save_prepare_paths(void) {
    if (g_paths.ready) return true;
    const bool ok = prepare_one("save", g_paths.root) && prepare_one("save/card_a", g_paths.card_a) &&
                    prepare_one("save/card_b", g_paths.card_b) &&
                    prepare_one("save/card_a/Hollowmeresave_RIZA.tsi", g_paths.main) &&
                    prepare_one("save/Hollowmeresave_RIZA.tsi", g_paths.legacy);
    if (!ok) {
        OSReport("[PC] Save path exceeds %d bytes\n", kPathMax);
        return false;
    }
    g_paths.ready = true;
    return true;
}

void pc_save_make_dirs(void) {
    if (!pc_save_prepare_paths()) return;
    std::error_code ec;
    std::filesystem::create_directories(g_paths.root, ec);
    std::filesystem::create_directories(g_paths.card_a, ec);
    std::filesystem::create_directories(g_paths.card_b, ec);
}

const char* pc_save_root_path(void) { return g_paths.root; }
const char* pc_save_card_path(int32_t card) { return card == 1 ? g_paths.card_b : g_paths.card_a; }
const char* pc_save_main_path(void) { return g_paths.main; }
const char* pc_save_legacy_path(void) { return g_paths.legacy; }

int32_t pc_save_combine_results(int32_t a, int32_t b) {
    if (a == kResultIo || b == kResultIo) return kResultIo;
    if (a == kResultInvalid || b == kResultInvalid) return kResultInvalid;
    return kResultMissing;
}

FILE* pc_fopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return std::fopen(path, mode);
}

bool pc_path_with_suffix(char* buffer, const char* path, const char* suffix) {
    const size_t a = std::strlen(path);
    const size_t b = std::strlen(suffix);
    if (a + b >= static_cast<size_t>(PC_SAVE_PATH_MAX)) return false;
    std::memmove(buffer, path, a);
    std::memcpy(buffer + a, suffix, b + 1);
    return true;
}

bool pc_remove_if_present(const char* path) {
    const int err = file_ops().remove(path);
    return err == 0 || err == ENOENT;
}

bool pc_move_if_vacant(const char* source, const char* target) {
    struct stat st {};
    if (::lstat(source, &st) != 0) return errno == ENOENT;
    return file_ops().move_noreplace(source, target) == 0;
}

bool pc_save_move_suffix(const char* path, int32_t from_level, int32_t to_level) {
    char from[PC_SAVE_PATH_MAX];
    char to[PC_SAVE_PATH_MAX];
    if (!pc_path_with_suffix(from, path, kLevelSuffix[from_level]) ||
        !pc_path_with_suffix(to, path, kLevelSuffix[to_level]))
        return false;
    const bool ok = pc_move_if_vacant(from, to);
    if (ok) sync_folder_of(path);
    return ok;
}

bool pc_save_rotate_backups(const char* path) {
    for (int k = 4; k >= 1; --k) {
        if (!pc_save_move_suffix(path, k - 1, k)) {
            if (k + 1 <= 4) pc_save_restore_backups(path, k + 1);
            return false;
        }
    }
    return true;
}

bool pc_save_restore_backups(const char* path, int32_t level) {
    for (int m = level < 1 ? 1 : level; m <= 4; ++m)
        if (!pc_save_move_suffix(path, m, m - 1)) return false;
    return true;
}

int32_t pc_save_load_with_recovery(const char* path, LoadedTownSave* result) {
    return load_with_recovery(path, result, nullptr);
}

} // extern "C"

namespace hmts::save {
namespace {

int32_t load_with_recovery(const char* path, LoadedTownSave* result, char* loaded_from) {
    if (path == nullptr || result == nullptr) return kResultIo;
    char names[8][PC_SAVE_PATH_MAX];
    for (int i = 0; i < 8; ++i) {
        if (pc_path_with_suffix(names[i], path, kRecoverySuffix[i])) continue;
        // Companion names that do not fit end the search after P itself.
        if (i == 0) return kResultIo;
        const int32_t r = load_image(path, result, LoadOptions{}, nullptr);
        if (r == kResultOk && loaded_from != nullptr) copy_path(loaded_from, path);
        return r == kResultOk ? r : kResultIo;
    }
    // By the writer's order a complete ".write" (or the ".write.temp" an earlier version set
    // aside) is newer than P: the leftovers come first.
    const char* order[8] = {names[1], names[2], names[0], names[3], names[4], names[5], names[6], names[7]};
    bool zero_aux = false;
    int index = -1;
    int32_t r = load_first(order, 8, result, LoadOptions{}, &zero_aux, &index);
    if (r != kResultOk && zero_aux) {
        LoadOptions last_resort;
        last_resort.accept_zero_aux = true;
        r = load_first(order, 8, result, last_resort, nullptr, &index);
        if (r == kResultOk)
            OSReport("[PC] TSI: no copy without damage; using '%s' with its all-zero letters or designs\n",
                     order[index]);
    }
    if (r == kResultOk && order[index] != names[0]) OSReport("[PC] TSI: recovered from '%s'\n", order[index]);
    if (r == kResultOk && loaded_from != nullptr) copy_path(loaded_from, order[index]);
    return r;
}

} // namespace
} // namespace hmts::save

extern "C" {

bool pc_save_clear_stale_write(const char* path) {
    char write_path[PC_SAVE_PATH_MAX];
    char write_temp[PC_SAVE_PATH_MAX];
    if (!pc_path_with_suffix(write_path, path, ".write") || !pc_path_with_suffix(write_temp, path, ".write.temp"))
        return false;
    // The older leftover first: the ".write" promoted last ends up as P.
    return settle_leftover(path, write_temp) && settle_leftover(path, write_path);
}

bool pc_save_write_image(const char* path, const Save_t* save, const struct keep_mail* mail,
                         const struct keep_original* original, const struct keep_diary* diary) {
    if (path == nullptr || save == nullptr || mail == nullptr || original == nullptr || diary == nullptr) return false;
    char write_path[PC_SAVE_PATH_MAX];
    char write_temp[PC_SAVE_PATH_MAX];
    char temp_path[PC_SAVE_PATH_MAX];
    if (!pc_path_with_suffix(write_path, path, ".write") || !pc_path_with_suffix(write_temp, path, ".write.temp") ||
        !pc_path_with_suffix(temp_path, path, ".temp"))
        return false;

    CardDirEntry entry;
    uint8_t* body = pc_save_assemble_image(&entry, save, mail, original, diary);
    if (body == nullptr) return false;
    // An image the loader would refuse must not push a good copy out of the backups.
    const int32_t check = check_assembled_body(body);
    if (check != kResultOk) {
        OSReport("[PC] TSI save: the assembled image does not pass validation (result %d); save refused, existing "
                 "saves retained\n",
                 static_cast<int>(check));
        std::free(body);
        return false;
    }
    if (!pc_save_clear_stale_write(path)) {
        std::free(body);
        return false;
    }

    FileOps& ops = file_ops();
    FILE* f = ops.open(write_path, "wb");
    if (f == nullptr) {
        OSReport("[PC] TSI save: failed to open temp file '%s'\n", write_path);
        std::free(body);
        return false;
    }
    if (ops.write(f, &entry, sizeof entry) != sizeof entry || ops.write(f, body, kBodySize) != kBodySize) {
        OSReport("[PC] TSI save: fwrite failed (disk full?)\n");
        ops.close(f);
        ops.remove(write_path);
        std::free(body);
        return false;
    }
    const bool committed = ops.commit(f);
    const bool closed = ops.close(f) == 0;
    std::free(body);
    if (!committed || !closed) {
        OSReport("[PC] TSI save: flush/close failed; existing saves retained\n");
        return false;
    }

    if (!pc_remove_if_present(temp_path) || !pc_save_rotate_backups(path)) {
        OSReport("[PC] TSI save: backup rotation failed; save replacement aborted\n");
        return false;
    }
    if (ops.move_noreplace(write_path, path) != 0) {
        OSReport("[PC] TSI save: rename '%s' -> '%s' failed, recovering...\n", write_path, path);
        pc_save_restore_backups(path, 1);
        return false;
    }
    sync_folder_of(path);
    pc_remove_if_present(temp_path);
    pc_remove_if_present(write_temp);
    sync_folder_of(path);
    OSReport("[PC] TSI save: written successfully to %s (backups rotated)\n", path);
    return true;
}

bool pc_is_legacy_save(const char* source) {
    struct stat st {};
    if (source == nullptr || ::stat(source, &st) != 0) return false;
    if (st.st_size < static_cast<off_t>(kImageSize)) return false;
    CardDirEntry entry;
    if (!pc_save_read_entry(source, &entry)) return false;
    return std::memcmp(entry.game_code, "QHW", 3) == 0;
}

bool pc_import_legacy_save(const char* source, const char* target) {
    if (source == nullptr || target == nullptr || std::strcmp(source, target) == 0) return false;
    if (path_exists(target) || !pc_is_legacy_save(source)) return false;
    char temp[PC_SAVE_PATH_MAX];
    if (!pc_path_with_suffix(temp, target, ".import")) return false;
    FILE* in = std::fopen(source, "rb");
    if (in == nullptr) return false;
    FileOps& ops = file_ops();
    pc_remove_if_present(temp);
    FILE* out = ops.open(temp, "wb");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    char chunk[4096];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, in);
        if (n == 0) break;
        if (ops.write(out, chunk, n) != n) {
            ok = false;
            break;
        }
    }
    ok = ok && !std::ferror(in);
    std::fclose(in);
    ok = ops.commit(out) && ok;
    ok = ops.close(out) == 0 && ok;
    // The target must still be vacant: the move never replaces a file.
    if (ok && ops.move_noreplace(temp, target) == 0) {
        sync_folder_of(target);
        OSReport("[PC] Imported legacy save '%s' -> '%s' (source retained)\n", source, target);
        return true;
    }
    pc_remove_if_present(temp);
    return false;
}

void pc_import_legacy_sidecars(const char* source, const char* target) {
    static const char* const kSuffixes[] = {".bak1", ".bak2", ".bak3", ".temp", ".write", ".write.temp", ".tmp"};
    for (const char* suffix : kSuffixes) {
        char from[PC_SAVE_PATH_MAX];
        char to[PC_SAVE_PATH_MAX];
        if (!pc_path_with_suffix(from, source, suffix) || !pc_path_with_suffix(to, target, suffix)) return;
        pc_import_legacy_save(from, to);
    }
}

bool pc_import_legacy_save_set(const char* source, const char* target) {
    if (!pc_import_legacy_save(source, target)) return false;
    pc_import_legacy_sidecars(source, target);
    return true;
}

int32_t pc_card_enumerate_saves(int32_t card, int32_t with_legacy, PcSaveEnumerateCallback callback, void* user) {
    const char* name = card == 1 ? "save/card_b" : "save/card_a";
    char folders[3][PC_SAVE_PATH_MAX];
    if (!save_host().resolve_data_path(name, folders[0], PC_SAVE_PATH_MAX)) return 0;
    copy_path(folders[1], name);
    const bool have_exe = save_host().resolve_executable_path(name, folders[2], PC_SAVE_PATH_MAX);
    const int folder_count = with_legacy != 0 ? 3 : 1;
    int32_t accepted = 0;
    for (int k = 0; k < folder_count; ++k) {
        if (k > 0 && accepted > 0) break;
        if (k == 2 && !have_exe) continue;
        char file[256] = "";
        while (pc_find_save_image(folders[k], file, sizeof file) == 1) {
            char data_path[PC_SAVE_PATH_MAX];
            if (!join_path(folders[0], file, data_path, sizeof data_path)) continue;
            bool ok = false;
            if (k == 0) {
                ok = pc_save_is_town_file(data_path);
            } else {
                char legacy[PC_SAVE_PATH_MAX];
                if (!join_path(folders[k], file, legacy, sizeof legacy)) continue;
                if (pc_save_is_town_file(legacy)) {
                    pc_save_make_dirs();
                    ok = pc_import_legacy_save_set(legacy, data_path);
                }
            }
            if (!ok) continue;
            if (callback != nullptr && callback(data_path, user) != 0) return accepted;
            ++accepted;
        }
    }
    return accepted;
}

} // extern "C"
