/*
 * Decides which folder holds the user's data and remembers the choice for the next launch.
 * initialize reads the first usable descriptor file, prepares the root it names and migrates data
 * from the previous and legacy roots into it. The choose and reset methods only write a new
 * descriptor and change the configured root; the active root stays as it is until a later run
 * initializes. A root passed to initialize overrides all this for the run and blocks those
 * changes. Parsing and writing of the descriptor are separate functions that need no DataLocation.
 */
#include "framework/data/data_location.h"

#include "framework/data/paths.h"
#include "framework/files/atomic_file.h"
#include "framework/files/utf8_path.h"
#include "framework/files/json_bounds.h"
#include "framework/files/replace_file.h"
#include "framework/log/log.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_misc.h>
#include <SDL3/SDL_stdinc.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <iterator>

namespace nimbrel::data {

namespace stdfs = std::filesystem;

namespace {

constexpr const char* kDescriptorName = "data_location.json";
using nimbrel::log::Level;

using nimbrel::fs::from_utf8;
using nimbrel::fs::utf8;

// Null or empty text gives an empty path, which callers treat as "not available". Trailing slashes
// are dropped, so "/opt/app/" becomes "/opt/app", but a lone "/" is kept.
stdfs::path sdl_folder(const char* text) {
    if (!text || !*text) return {};
    std::string s(text);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return from_utf8(s);
}

// The preference folder of an identity, not created: SDL_GetPrefPath would create every folder
// on the way, also for a run whose data lives elsewhere and for legacy names that are only looked
// at. Elsewhere than Windows this is SDL's rule: $XDG_DATA_HOME, else ~/.local/share, then the
// organisation and the application.
stdfs::path sdl_pref_path(const AppIdentity& id) {
#ifdef _WIN32
    char* text = SDL_GetPrefPath(id.organisation.empty() ? nullptr : id.organisation.c_str(), id.application.c_str());
    stdfs::path p = sdl_folder(text);
    // SDL_GetPrefPath hands over memory that the caller must free, unlike SDL_GetBasePath and
    // SDL_GetUserFolder, whose results are used directly below.
    SDL_free(text);
    return p;
#else
    stdfs::path base;
    // A variable that is set but empty counts as unset, so the next source is tried.
    if (const char* data = SDL_getenv("XDG_DATA_HOME"); data && *data) {
        base = sdl_folder(data);
    } else if (const char* home = SDL_getenv("HOME"); home && *home) {
        base = sdl_folder(home) / ".local" / "share";
    } else {
        // Set by hand because no SDL call failed here, yet query_system_paths logs SDL_GetError()
        // when the path is empty.
        SDL_SetError("neither XDG_DATA_HOME nor HOME is set");
        return {};
    }
    if (!id.organisation.empty()) base /= from_utf8(id.organisation);
    return base / from_utf8(id.application);
#endif
}

// Serves only to make probe file names differ; the value has no meaning as a date.
uint64_t monotonic_ns() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

Status status(StatusCode code, stdfs::path path = {}, std::error_code error = {}) {
    return Status{code, std::move(path), error};
}

// The reverse of mode_name. The match is exact and case-sensitive, and other text gives no mode.
std::optional<DataMode> parse_mode(const std::string& text) {
    if (text == "default") return DataMode::default_root;
    if (text == "portable") return DataMode::portable;
    if (text == "custom") return DataMode::custom;
    return std::nullopt;
}

// An existing folder is not an error for create_directories, so this can be called on each start.
// The status check afterwards confirms that the path really is a directory, following symbolic
// links.
Status prepare_root(const stdfs::path& folder) {
    if (folder.empty()) return status(StatusCode::empty_path);
    std::error_code ec;
    stdfs::create_directories(folder, ec);
    if (ec) return status(StatusCode::create_failed, folder, ec);
    auto st = stdfs::status(folder, ec);
    if (!ec && stdfs::is_directory(st)) return status(StatusCode::ok);
    return status(StatusCode::not_directory, folder, ec);
}

} // namespace

// Tries a real write, since permission bits alone do not show a read-only mount or a full disk.
// The folder stays behind even if the probe fails.
Status probe_writable(const stdfs::path& folder) {
    Status prepared = prepare_root(folder);
    if (!prepared.ok()) return prepared;
    stdfs::path probe = folder / (".nimbrel-write-probe-" + std::to_string(monotonic_ns()) + ".tmp");
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out << "nimbrel";
        // Closed before the test because the text may still sit in the stream's buffer; a full
        // disk shows up only when it is flushed.
        out.close();
        if (!out) {
            std::error_code ignored;
            stdfs::remove(probe, ignored);
            return status(StatusCode::not_writable, folder, std::make_error_code(std::io_errc::stream));
        }
    }
    std::error_code ec;
    stdfs::remove(probe, ec);
    // A probe that was written but cannot be deleted is a failure of its own, and the status names
    // the probe file, not the folder.
    if (ec) return status(StatusCode::validation_failed, probe, ec);
    return status(StatusCode::ok);
}

namespace {

// Reports ok only once commit() has succeeded. A failure in opening, writing or committing gives
// save_failed with the file's own error code.
Status write_descriptor(const stdfs::path& file, const LocationDescriptor& d) {
    fs::AtomicFile out = fs::AtomicFile::create(file);
    if (out.is_open() && out.write(descriptor_json(d)) && out.commit()) return status(StatusCode::ok);
    return status(StatusCode::save_failed, file, out.error_code());
}

} // namespace

// These words are stored in the descriptor by descriptor_json, so a change here must be matched in
// parse_mode, or saved choices will no longer be read.
const char* mode_name(DataMode mode) {
    switch (mode) {
    case DataMode::portable: return "portable";
    case DataMode::custom: return "custom";
    default: return "default";
    }
}

// The checks run from the outside in: valid JSON, then an object of version 1, then a known mode,
// then a path if the mode is custom. The first one that fails sets the problem.
DescriptorText parse_descriptor_text(std::string_view text) {
    DescriptorText out;
    nlohmann::json j;
    int version = 0;
    std::string mode_text;
    try {
        j = nimbrel::fs::parse_first_json_value_bounded(text);
        if (j.is_object()) {
            // get throws when the value has the wrong type, so a version given as text ends in the
            // catch below as unreadable. A missing version stays 0 and is reported as unsupported.
            if (auto v = j.find("version"); v != j.end()) version = v->get<int>();
            if (auto m = j.find("mode"); m != j.end()) mode_text = m->get<std::string>();
        }
    } catch (const std::exception& e) {
        out.problem = DescriptorText::Problem::unreadable;
        out.detail = e.what();
        return out;
    }
    if (!j.is_object() || version != 1) {
        out.problem = DescriptorText::Problem::unsupported;
        return out;
    }
    auto mode = parse_mode(mode_text);
    if (!mode) {
        out.problem = DescriptorText::Problem::unknown_mode;
        out.detail = mode_text;
        return out;
    }
    LocationDescriptor& d = out.descriptor;
    d.mode = *mode;
    // A path that is not a string is skipped without an error. For custom mode that leaves
    // custom_path empty, which the last check reports.
    if (auto c = j.find("customPath"); c != j.end() && c->is_string()) d.custom_path = from_utf8(c->get<std::string>());
    if (auto p = j.find("previousPath"); p != j.end() && p->is_string())
        d.previous_path = from_utf8(p->get<std::string>());
    if (d.mode == DataMode::custom && d.custom_path.empty()) out.problem = DescriptorText::Problem::custom_without_path;
    return out;
}

// customPath is written only for custom mode, and previousPath only while data still has to be
// brought over from an earlier root.
std::string descriptor_json(const LocationDescriptor& d) {
    nlohmann::json j = nlohmann::json::object();
    j["version"] = 1;
    j["mode"] = mode_name(d.mode);
    if (d.mode == DataMode::custom) j["customPath"] = utf8(d.custom_path);
    if (!d.previous_path.empty()) j["previousPath"] = utf8(d.previous_path);
    return j.dump(4) + "\n";
}

std::string folder_url(const stdfs::path& path) {
    std::string text = utf8(path);
    for (char& c : text)
        if (c == '\\') c = '/';
    std::string url = "file://";
    if (text.empty() || text[0] != '/') url += '/';
    static const char* hex = "0123456789ABCDEF";
    // Works byte by byte on the UTF-8 text, so "é" becomes %C3%A9. The unsigned type keeps the
    // isalnum argument and the hex table indexes non-negative, and the 0x80 test keeps out bytes
    // that a locale might count as letters.
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80)
            url += char(c);
        else if (c == '-' || c == '.' || c == '/' || c == ':' || c == '_' || c == '~')
            url += char(c);
        else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// Paths that cannot be found stay empty, and the failure of a preference lookup is logged. Only an
// empty preference path later makes initialize fail.
SystemPaths query_system_paths(const AppIdentity& identity, const LocationOptions& options) {
    SystemPaths p;
    p.preference = sdl_pref_path(identity);
    if (p.preference.empty())
        nimbrel::log::log(kDataLogCategory, Level::error, "Unable to get the SDL preference path: {}", SDL_GetError());
    for (const auto& legacy : options.legacy_identities) {
        if (legacy.application.empty()) {
            nimbrel::log::log(kDataLogCategory, Level::warning,
                              "Ignoring a legacy SDL identity with an empty application name");
            continue;
        }
        stdfs::path folder = sdl_pref_path(legacy);
        if (folder.empty()) {
            nimbrel::log::log(kDataLogCategory, Level::warning,
                              "Unable to get the legacy SDL preference path for '{}': {}", legacy.application,
                              SDL_GetError());
            continue;
        }
        // A legacy folder that equals the preference folder or one already listed is dropped, so
        // that no folder is migrated into itself or visited twice.
        bool duplicate = !p.preference.empty() && paths_equal(folder, p.preference);
        for (const auto& known : p.legacy) duplicate = duplicate || paths_equal(folder, known);
        if (!duplicate) p.legacy.push_back(folder);
    }
    p.executable = sdl_folder(SDL_GetBasePath());
    p.home = sdl_folder(SDL_GetUserFolder(SDL_FOLDER_HOME));
    return p;
}

// The state behind DataLocation and the steps its methods share. The methods here do not lock, so
// calls from several threads need outside synchronization.
struct DataLocation::Impl {
    LocationOptions options;
    SystemPaths paths;
    // The root this run works with. Only initialize sets it; configured_root may move away from it
    // when the user makes a choice.
    stdfs::path active_root;
    stdfs::path system_root;
    stdfs::path configured_root;
    // The file the current choice was read from or last saved to. Empty while there is none, and
    // under an override.
    stdfs::path descriptor_path;
    DataMode mode = DataMode::default_root;
    bool initialized = false;
    bool override = false;
    MigrationIo io = default_migration_io();
    std::function<bool(const std::string&, std::string&)> open_url = [](const std::string& url, std::string& error) {
        if (SDL_OpenURL(url.c_str())) return true;
        error = SDL_GetError();
        return false;
    };

    bool portable_available() const { return !options.portable_dir.empty() && !paths.executable.empty(); }

    // May touch the disk: with executable_dir_default set, each call probes the executable's
    // folder by writing and deleting a file. If that fails, the preference folder is used.
    stdfs::path default_root() const {
        if (options.executable_dir_default && !paths.executable.empty()) {
            if (probe_writable(paths.executable).ok()) return paths.executable;
            nimbrel::log::log(kDataLogCategory, Level::warning, "Executable directory '{}' is not writable; using '{}'",
                              utf8(paths.executable), utf8(paths.preference));
        }
        return paths.preference;
    }

    // Filters duplicates again because SystemPaths can also be passed in directly, without going
    // through query_system_paths.
    std::vector<stdfs::path> legacy_roots() const {
        std::vector<stdfs::path> roots;
        for (const auto& folder : paths.legacy) {
            bool skip = !paths.preference.empty() && paths_equal(folder, paths.preference);
            for (const auto& known : roots) skip = skip || paths_equal(folder, known);
            if (!skip) roots.push_back(folder);
        }
        return roots;
    }

    // The order is the priority: a descriptor next to the executable wins over the one in the
    // preference folder, and legacy folders come last.
    std::vector<stdfs::path> descriptor_candidates() const {
        std::vector<stdfs::path> out;
        if (!paths.executable.empty()) out.push_back(paths.executable / kDescriptorName);
        if (!paths.preference.empty()) out.push_back(paths.preference / kDescriptorName);
        for (const auto& root : legacy_roots()) out.push_back(root / kDescriptorName);
        return out;
    }

    // Once a descriptor is in use, it is the only target, since a new file in a place of lower
    // priority would lose to it at the next launch. Otherwise portable mode tries the executable's
    // folder first and then the preference folder.
    std::vector<stdfs::path> descriptor_targets(DataMode target_mode) const {
        if (!descriptor_path.empty()) return {descriptor_path};
        std::vector<stdfs::path> out;
        if (target_mode == DataMode::portable && !paths.executable.empty())
            out.push_back(paths.executable / kDescriptorName);
        if (!paths.preference.empty()) out.push_back(paths.preference / kDescriptorName);
        return out;
    }

    // Returns the first descriptor that can be used. A missing file or a directory of that name is
    // passed over silently; a broken file is logged and the search goes on.
    std::optional<LocationDescriptor> read_descriptor() const {
        for (const auto& file : descriptor_candidates()) {
            std::error_code ec;
            auto st = stdfs::status(file, ec);
            if (ec || !stdfs::exists(st) || stdfs::is_directory(st)) continue;
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                nimbrel::log::log(kDataLogCategory, Level::warning, "Ignoring unreadable data location descriptor '{}'",
                                  utf8(file));
                continue;
            }
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            DescriptorText parsed = parse_descriptor_text(text);
            // Inside this switch, continue moves the enclosing loop on to the next candidate, and
            // only the case without a problem reaches the code below.
            switch (parsed.problem) {
            case DescriptorText::Problem::none: break;
            case DescriptorText::Problem::unreadable:
                nimbrel::log::log(kDataLogCategory, Level::warning, "Ignoring data location descriptor '{}': {}",
                                  utf8(file), parsed.detail);
                continue;
            case DescriptorText::Problem::unsupported:
                nimbrel::log::log(kDataLogCategory, Level::warning,
                                  "Ignoring data location descriptor '{}' with unsupported format", utf8(file));
                continue;
            case DescriptorText::Problem::unknown_mode:
                nimbrel::log::log(kDataLogCategory, Level::warning,
                                  "Ignoring data location descriptor '{}' with unknown mode '{}'", utf8(file),
                                  parsed.detail);
                continue;
            case DescriptorText::Problem::custom_without_path:
                nimbrel::log::log(kDataLogCategory, Level::warning,
                                  "Ignoring custom data location descriptor '{}' without a path", utf8(file));
                continue;
            }
            LocationDescriptor d = std::move(parsed.descriptor);
            // Kept so that later saves go back to the same file.
            d.source = file;
            return d;
        }
        return std::nullopt;
    }

    // No descriptor, default mode and portable mode that is not available all lead to the default
    // root. initialize corrects the mode by the same test, so mode and root have to be changed
    // together.
    stdfs::path root_from_descriptor(const std::optional<LocationDescriptor>& d) const {
        if (!d || d->mode == DataMode::default_root) return default_root();
        if (d->mode == DataMode::custom) return d->custom_path;
        if (portable_available()) return paths.executable / options.portable_dir;
        nimbrel::log::log(kDataLogCategory, Level::warning,
                          "Ignoring portable data mode because this application disables it");
        return default_root();
    }

    // Saves a choice for the next launch. The fields change only after a descriptor was written,
    // so a failed save leaves the earlier choice in force.
    Status set_configured_root(DataMode new_mode, stdfs::path root) {
        if (!initialized) return status(StatusCode::not_initialized);
        if (override) return status(StatusCode::override_active);
        if (new_mode == DataMode::custom) root = absolute_normal(root);
        LocationDescriptor d;
        d.mode = new_mode;
        if (new_mode == DataMode::custom) d.custom_path = root;
        // Records where this run's data lives so that the next launch can migrate it. With /a
        // active, choosing /b and then /c still records /a; choosing /a again records nothing, as
        // the data is already there.
        if (!paths_equal(active_root, root)) d.previous_path = active_root;
        // This value is what the caller gets if there is no place to write a descriptor.
        Status last = status(StatusCode::save_failed);
        // Stops at the first place that accepts the file; if all fail, the last error is returned.
        for (const auto& target : descriptor_targets(new_mode)) {
            last = write_descriptor(target, d);
            if (last.ok()) {
                descriptor_path = target;
                configured_root = root;
                mode = new_mode;
                return last;
            }
        }
        return last;
    }
};

DataLocation::DataLocation(const AppIdentity& identity, LocationOptions options)
    : DataLocation(query_system_paths(identity, options), std::move(options)) {}

DataLocation::DataLocation(SystemPaths paths, LocationOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->paths = std::move(paths);
}

DataLocation::~DataLocation() = default;

// Must succeed in setting up a root before the choose, reset and open methods will work. Errors up
// to that point return early and leave initialized false.
Status DataLocation::initialize(const stdfs::path& override_root) {
    Impl& s = *impl_;
    if (s.paths.preference.empty()) return status(StatusCode::system_path_unavailable);
    s.system_root = s.paths.preference;

    // A folder chosen for the run takes everything: the preference folder is not even created.
    if (!override_root.empty()) {
        stdfs::path root = absolute_normal(override_root);
        Status prepared = prepare_root(root);
        if (!prepared.ok()) return prepared;
        s.active_root = s.configured_root = root;
        s.mode = DataMode::custom;
        // With an override, no descriptor is read or written and no migration runs.
        s.descriptor_path.clear();
        s.override = true;
        s.initialized = true;
        return status(StatusCode::ok);
    }

    Status prepared = prepare_root(s.paths.preference);
    if (!prepared.ok()) return prepared;
    std::optional<LocationDescriptor> d = s.read_descriptor();
    DataMode mode = DataMode::default_root;
    if (d) {
        mode = d->mode;
        if (mode == DataMode::portable && !s.portable_available()) mode = DataMode::default_root;
    }
    stdfs::path root = s.root_from_descriptor(d);
    prepared = prepare_root(root);
    if (!prepared.ok()) return prepared;
    // Left empty when no descriptor was found, which lets the first save pick its place by mode.
    s.descriptor_path = d ? d->source : stdfs::path();
    s.mode = mode;
    s.active_root = s.configured_root = root;

    std::optional<stdfs::path> incomplete;
    // One source that fails does not stop the others; only the first incomplete one is kept, to be
    // named in the status.
    auto run = [&](const stdfs::path& source) {
        MigrationStats stats = migrate(source, s.active_root, s.system_root, s.options.migration, s.io);
        if (!stats.complete() && !incomplete) incomplete = source;
    };
    if (d && !d->previous_path.empty()) run(d->previous_path);
    bool previous_incomplete = incomplete.has_value();
    for (const auto& legacy : s.legacy_roots()) run(legacy);
    // Set before the migration result is looked at: after migration_incomplete, or a failed
    // rewrite of the descriptor below, the object is still usable with its active root.
    s.initialized = true;

    // previousPath is removed from the descriptor only when every source was completed. Until then
    // it stays in the file, so the next launch tries the migration again.
    if (d && !d->previous_path.empty()) {
        if (previous_incomplete || incomplete) return status(StatusCode::migration_incomplete, *incomplete);
        LocationDescriptor rewritten = *d;
        rewritten.previous_path.clear();
        return write_descriptor(s.descriptor_path, rewritten);
    }
    if (incomplete) return status(StatusCode::migration_incomplete, *incomplete);
    return status(StatusCode::ok);
}

// The state is checked before the probe because the probe creates the folder; a refused call
// should leave nothing on disk.
Status DataLocation::choose(const stdfs::path& path) {
    if (!impl_->initialized) return status(StatusCode::not_initialized);
    if (impl_->override) return status(StatusCode::override_active);
    Status probe = probe_writable(path);
    if (!probe.ok()) return probe;
    return impl_->set_configured_root(DataMode::custom, path);
}

Status DataLocation::choose_portable() {
    if (!impl_->portable_available()) return status(StatusCode::unsupported);
    return impl_->set_configured_root(DataMode::portable, impl_->paths.executable / impl_->options.portable_dir);
}

// set_configured_root repeats these checks, but they have to come first here as well, since
// default_root() may write a probe file.
Status DataLocation::reset_to_default() {
    if (!impl_->initialized) return status(StatusCode::not_initialized);
    if (impl_->override) return status(StatusCode::override_active);
    return impl_->set_configured_root(DataMode::default_root, impl_->default_root());
}

Status DataLocation::open_active_folder() { return open_folder(impl_->active_root); }

// Before initialization the answer is unsupported. The opener's error text goes only to the log,
// while the status carries the normalized path.
Status DataLocation::open_folder(const stdfs::path& path) {
    if (!impl_->initialized) return status(StatusCode::unsupported, path);
    stdfs::path normal = normalize(path);
    std::string error;
    if (!impl_->open_url(folder_url(normal), error)) {
        nimbrel::log::log(kDataLogCategory, Level::warning, "Failed to open folder '{}': {}", utf8(normal), error);
        return status(StatusCode::open_failed, normal);
    }
    return status(StatusCode::ok);
}

// True when the saved choice differs from the root in use. Choosing the active root again makes it
// false.
bool DataLocation::restart_pending() const {
    return impl_->initialized && !paths_equal(impl_->configured_root, impl_->active_root);
}

// Compares with a freshly computed default, so it can write a probe file as default_root() does;
// avoid calling it in a tight loop.
bool DataLocation::uses_default() const {
    return impl_->initialized && paths_equal(impl_->configured_root, impl_->default_root());
}

stdfs::path DataLocation::default_root() const { return impl_->default_root(); }

// Without a known executable folder the name comes back unchanged, and a relative one is then
// resolved against the working directory.
stdfs::path DataLocation::executable_path(const stdfs::path& name) const {
    return impl_->paths.executable.empty() ? name : impl_->paths.executable / name;
}

// Shortens a path for display. With home /home/me, "/home/me/games" becomes "~/games" and
// "/home/me" becomes "~". A path outside, such as "/home/me2", leads to a relative path starting
// with ".." and is returned as it was given.
std::string DataLocation::home_relative(const stdfs::path& path) const {
    const stdfs::path& home = impl_->paths.home;
    if (path.empty() || home.empty()) return utf8(path);
    stdfs::path p = normalize(path);
    stdfs::path h = normalize(home);
    if (p == h) return "~";
    stdfs::path rel = relative_path(p, h);
    if (!rel.empty() && !rel.is_absolute() && *rel.begin() != ".." && rel != ".") return utf8(stdfs::path("~") / rel);
    return utf8(path);
}

const stdfs::path& DataLocation::active_root() const { return impl_->active_root; }
std::pair<stdfs::path, stdfs::path> DataLocation::roots() const { return {impl_->active_root, impl_->system_root}; }
const stdfs::path& DataLocation::configured_root() const { return impl_->configured_root; }
DataMode DataLocation::mode() const { return impl_->mode; }
bool DataLocation::override_active() const { return impl_->override; }
const stdfs::path& DataLocation::home_folder() const { return impl_->paths.home; }

// Has to be called before initialize to have an effect there, since that is where the migration
// runs.
void DataLocation::set_migration_io(MigrationIo io) { impl_->io = std::move(io); }
void DataLocation::set_url_opener(std::function<bool(const std::string&, std::string&)> opener) {
    impl_->open_url = std::move(opener);
}

} // namespace nimbrel::data
