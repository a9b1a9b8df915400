/*
 * Decides where the port keeps its data and turns names into full paths, by wrapping one shared
 * DataLocation with the program's identity, migration list and messages. init_data_folders comes
 * first: it settles the roots, makes the subfolders and returns the data folder and the output
 * folder. Later queries and changes go to the same object. Failures reach the caller as a status,
 * a false or a 0, and the folder changes also log a warning.
 */
#include "port/data/data_folders.h"

#include "framework/log/log.h"

#include <cstring>
#include <system_error>

namespace hmts::data {

namespace stdfs = std::filesystem;
using nimbrel::data::Status;
using nimbrel::data::StatusCode;

namespace {

constexpr const char* kCategory = "hmts::data";

// u8string() yields UTF-8 on every platform, where string() would use the system's narrow
// encoding. Its characters are of another type, hence the copy.
std::string utf8(const stdfs::path& p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// The text must not be null; the two resolve functions check that before calling.
stdfs::path from_utf8(const char* text) {
    std::string_view v(text);
    return stdfs::path(std::u8string(v.begin(), v.end()));
}

// Never truncates: a path of 9 bytes needs a size of 10 for the terminator, and with 9 the result
// is 0 and the buffer stays untouched.
int copy_out(const stdfs::path& path, char* buffer, std::size_t size) {
    std::string text = utf8(path);
    if (size < text.size() + 1) return 0;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return 1;
}

} // namespace

nimbrel::data::MigrationPolicy migration_entries() {
    nimbrel::data::MigrationPolicy p;
    p.dir_names = {"save", "texture_pack", "qvn_roms"};
    p.file_names = {"config.json",     "config.json.bad",       "settings.ini",
                    "keybindings.ini", "controller_ports.dat",  "gamecontrollerdb.txt",
                    "imgui.ini",       "keyboard_bindings.dat", "input.json"};
    p.extensions = {".controller", ".tsi"};
    return p;
}

nimbrel::data::LocationOptions location_options() {
    nimbrel::data::LocationOptions o;
    // No documents-folder default on this platform: data stays out of the program's folder
    // unless the player chooses portable mode.
    o.executable_dir_default = false;
    o.portable_dir = ".";
    o.legacy_identities = {{"", "Hollowmere"}};
    o.migration = migration_entries();
    return o;
}

// Built on the first call and shared from then on, so a folder settled by init_data_folders is the
// one later calls see.
nimbrel::data::DataLocation& data_location() {
    static nimbrel::data::DataLocation location(nimbrel::data::AppIdentity{"", "Orvelan"}, location_options());
    return location;
}

std::pair<stdfs::path, stdfs::path> init_data_folders(const stdfs::path& user_dir) {
    Status status = data_location().initialize(user_dir);
    // Tested ahead of the general failure case, so an unfinished migration only warns and the run
    // goes on with the folders it has.
    if (status.code == StatusCode::migration_incomplete) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "{} Migration will be retried on the next launch.",
                          status_message(status));
    } else if (!status.ok()) {
        // The fatal record without the abort: the caller ends the program with its failure code.
        nimbrel::log::write(nimbrel::log::Level::fatal, kCategory,
                            fmt::format("Failed to initialize data folders: {}", status_message(status)));
        // Two empty paths tell the caller that there is no usable data folder.
        return {};
    }
    auto [active, system] = data_location().roots();
    nimbrel::log::log(kCategory, nimbrel::log::Level::info, "Data directory: {}", utf8(active));
    // A folder chosen for the run takes everything the run writes, logs and caches included.
    stdfs::path output = user_dir.empty() ? system : active;
    create_folders_in(active, output);
    return {active, output};
}

// Filesystem errors end in a warning, not an exception, so a caller cannot tell from this whether
// the folder exists. An empty path is skipped silently.
void ensure_folder(const stdfs::path& path) {
    if (path.empty()) return;
    std::error_code ec;
    if (stdfs::is_directory(path, ec)) return;
    ec.clear();
    stdfs::create_directories(path, ec);
    if (ec) {
        nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "Could not create folder {}: {}", utf8(path),
                          ec.message());
    }
}

// True when a folder of this name exists in the working directory or beside the executable and is
// not the target itself. create_folders_in then leaves the target uncreated, so no second, empty
// folder appears next to the one in use.
bool legacy_folder_in_use(const std::string& name, const stdfs::path& target) {
    std::vector<stdfs::path> candidates;
    std::error_code ec;
    stdfs::path cwd = stdfs::current_path(ec);
    if (!ec) candidates.push_back(cwd / name);
    candidates.push_back(executable_path(name));
    stdfs::path target_key = stdfs::weakly_canonical(target, ec);
    if (ec) target_key = target.lexically_normal();
    for (const auto& candidate : candidates) {
        // The executable's folder may be unknown, which leaves an empty candidate.
        if (candidate.empty()) continue;
        if (!stdfs::is_directory(candidate, ec)) continue;
        stdfs::path key = stdfs::weakly_canonical(candidate, ec);
        if (ec) key = candidate.lexically_normal();
        // Compared in resolved form, so the target reached by another spelling or a link does not
        // count as a legacy folder. When the root is the working directory, both keys match and
        // the answer is false.
        if (key != target_key) return true;
    }
    return false;
}

// The save folders are made unconditionally; only the two content folders give way to a legacy
// one.
void create_folders_in(const stdfs::path& root, const stdfs::path& system_folder) {
    ensure_folder(root / "save" / "card_a");
    ensure_folder(root / "save" / "card_b");
    for (const char* name : {"texture_pack", "qvn_roms"}) {
        if (!legacy_folder_in_use(name, root / name)) ensure_folder(root / name);
    }
    ensure_folder(system_folder);
}

void create_folders() {
    auto [active, system] = data_location().roots();
    create_folders_in(active, system);
}

// The sentence for the code comes first, then the path in brackets, then the system's reason, as
// in "The selected folder is not writable. (/data): Permission denied". The last two are left out
// when the status has none. A code without a sentence gives just those parts.
std::string status_message(const Status& status) {
    if (status.ok()) return {};
    std::string text;
    switch (status.code) {
    case StatusCode::not_initialized: text = "Data folders have not been initialized."; break;
    case StatusCode::system_path_unavailable: text = "The system data folder is unavailable."; break;
    case StatusCode::empty_path: text = "Choose a folder."; break;
    case StatusCode::create_failed: text = "The selected folder could not be created."; break;
    case StatusCode::not_directory: text = "The selected path is not a folder."; break;
    case StatusCode::not_writable: text = "The selected folder is not writable."; break;
    case StatusCode::validation_failed: text = "The selected folder could not be validated."; break;
    case StatusCode::save_failed: text = "The data folder setting could not be saved."; break;
    case StatusCode::migration_incomplete: text = "Data migration could not be completed."; break;
    case StatusCode::override_active: text = "The data folder is fixed by --user-dir for this session."; break;
    case StatusCode::unsupported: text = "Changing the data folder is not supported on this platform."; break;
    case StatusCode::open_failed: text = "The data folder could not be opened."; break;
    default: break;
    }
    if (!status.path.empty()) text += " (" + utf8(status.path) + ")";
    if (status.error) text += ": " + status.error.message();
    return text;
}

// Returns whether the status was ok, so that callers can log and answer in one expression.
bool log_status(const Status& status) {
    if (status.ok()) return true;
    nimbrel::log::log(kCategory, nimbrel::log::Level::warning, "{}", status_message(status));
    return false;
}

std::string home_relative(const stdfs::path& path) { return data_location().home_relative(path); }
stdfs::path executable_path(const stdfs::path& name) { return data_location().executable_path(name); }
stdfs::path configured_folder() { return data_location().configured_root(); }
bool restart_pending() { return data_location().restart_pending(); }
bool uses_default() { return data_location().uses_default(); }
stdfs::path system_folder() { return data_location().roots().second; }
bool open_folder() { return log_status(data_location().open_active_folder()); }
bool reset_folder() { return log_status(data_location().reset_to_default()); }

// Logs a failure like reset_folder, but hands back the whole status so the caller can show the
// reason.
Status choose_folder(const stdfs::path& path) {
    Status status = data_location().choose(path);
    log_status(status);
    return status;
}

// Gives 1 when the whole path was written and 0 for a null argument or a buffer that is too small.
// A relative name such as "save/card_a" is placed under the active root; an absolute one is kept
// as it is.
int resolve_data_path(const char* name, char* buffer, std::size_t size) {
    if (name == nullptr || buffer == nullptr || size == 0) return 0;
    stdfs::path relative = from_utf8(name);
    stdfs::path full = relative.is_absolute() ? relative : data_location().active_root() / relative;
    return copy_out(full, buffer, size);
}

int resolve_executable_path(const char* name, char* buffer, std::size_t size) {
    if (name == nullptr || buffer == nullptr || size == 0) return 0;
    stdfs::path full = executable_path(from_utf8(name));
    // A relative result would depend on the working directory, so it is refused along with an
    // empty one.
    if (full.empty() || !full.is_absolute()) return 0;
    return copy_out(full, buffer, size);
}

} // namespace hmts::data
