/*
 * Connects registered variables with one json file. Loading hands each entry to the variable of
 * that name, or of that former name, and keeps the rest in a raw document; a variable registering
 * later takes its entry from there. Saving lays the set variables over a copy of that document, so
 * unknown settings survive a round trip. Command-line overrides go through a separate source and
 * wait by name until their variable registers. When a file can be neither read nor kept aside,
 * saving is disabled so that its content is not overwritten.
 */
#include "framework/config/store.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "framework/config/parse.h"
#include "framework/config/var_base.h"
#include "framework/files/atomic_file.h"
#include "framework/files/json_bounds.h"
#include "framework/files/replace_file.h"
#include "framework/files/set_aside.h"
#include "framework/files/utf8_path.h"
#include "framework/log/log.h"
#include "framework/log/record_text.h"

namespace nimbrel::config {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kCategory = "nimbrel::config";

template <typename... Args>
void log_at(log::Level level, fmt::format_string<Args...> format, Args&&... args) {
    log::log(kCategory, level, format, std::forward<Args>(args)...);
}

using nimbrel::fs::utf8;

// Appends to the file name without replacing the extension: "config.json" with ".bad" gives
// "config.json.bad".
fs::path with_suffix(const fs::path& p, std::string_view suffix) {
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

// Writes `bytes` to `path` through a ".tmp" sibling and one replacing move.
bool write_atomically(const fs::path& path, std::string_view bytes, std::string& error) {
    // A sibling lies in the target's directory, so the final move does not have to cross file
    // systems.
    const fs::path tmp = with_suffix(path, ".tmp");
    nimbrel::fs::AtomicFile file = nimbrel::fs::AtomicFile::create_at(path, tmp);
    if (file.is_open() && file.write(bytes) && file.commit()) return true;
    // Only a failed replacing move reports the file's own error; an earlier failure concerns the
    // temporary file, so the message names that one.
    if (file.failed_stage() == nimbrel::fs::AtomicFile::Stage::replace) {
        error = file.error();
    } else {
        error = fmt::format("could not write '{}'", utf8(tmp));
    }
    return false;
}

} // namespace

struct Store::State {
    // Not owned. Each pointer must be taken out by unregister_var before its variable dies. The
    // map's order makes loading, saving and for_each run in name order.
    std::map<std::string, VarBase*, std::less<>> vars;
    // Entries that no variable has taken: unknown keys, values that failed to convert and keys of
    // variables that do not persist.
    json document = json::object();
    std::map<std::string, std::string, std::less<>> pending_overrides;
    OverrideSource cli{"cli", 2147483647, true};
    fs::path path;
    std::int32_t version = 0;
    // What "$version" says when saving: `version`, or the stored one after a failed migration
    // so that the next load tries that migration again.
    std::int32_t saved_version = 0;
    MigrateFn migrate;
    std::int64_t debounce_ms = 1000;
    // Differs from autosave_pending: this stays set until a save succeeds, while autosave_pending
    // is dropped as soon as one automatic attempt starts.
    bool dirty = false;
    bool autosave_pending = false;
    bool saving_disabled = false;
    // A change was refused because saving is disabled, and the user has been told.
    bool disabled_warned = false;
    Clock::time_point last_change{};
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    void mark_changed() {
        dirty = true;
        autosave_pending = true;
        // Each change restarts the delay, so a run of quick changes ends in one save.
        last_change = now();
    }

    // Keeps the bytes that were read under a ".v<version>.bad" sibling (an earlier copy is
    // never overwritten: this one takes the next free number) before anything can be written
    // over them. Failing that, saving is disabled so the original stays.
    void keep_copy(std::string_view bytes, std::int32_t stored_version) {
        const std::string suffix = fmt::format(".v{}.bad", stored_version);
        std::string error;
        const fs::path copy = nimbrel::fs::write_aside_unique(path, suffix, bytes, error);
        if (copy.empty()) {
            saving_disabled = true;
            log_at(log::Level::error, "Could not keep a copy of config '{}' as '{}': {}; saving is disabled",
                   utf8(path), utf8(with_suffix(path, suffix)), error);
        } else if (copy != with_suffix(path, suffix)) {
            log_at(log::Level::warning, "Kept a copy of config '{}' as '{}'; '{}' holds an earlier one", utf8(path),
                   utf8(copy), utf8(with_suffix(path, suffix)));
        } else {
            log_at(log::Level::info, "Kept a copy of config '{}' as '{}'", utf8(path), utf8(copy));
        }
    }
};

Store::Store() : state_(std::make_unique<State>()) {}

Store::~Store() {
    // Variables may outlive the store, so each one is told that it no longer belongs to it and
    // keeps no pointer to freed state.
    for (auto& [name, var] : state_->vars) {
        var->store_ = nullptr;
        var->registered_ = false;
    }
    state_->vars.clear();
}

// Sets the path and options first, even when reading then fails, so that a later save knows its
// target. Every early return leaves the document, the variables and the dirty flag as they were.
// Variables may register before or after this call.
Result Store::load(LoadOptions options) {
    State& s = *state_;
    s.path = std::move(options.path);
    s.version = options.version;
    s.saved_version = options.version;
    s.migrate = std::move(options.migrate);
    s.debounce_ms = options.debounce_ms;
    s.saving_disabled = false;
    s.disabled_warned = false;

    if (s.path.empty()) return {ResultCode::no_path, "No config path given"};
    const std::string shown = utf8(s.path);

    // Common exit for a file that exists but cannot be read. Without disabling saving, the next
    // save would replace it with little more than defaults.
    auto unreadable = [&](const std::string& reason) -> Result {
        s.saving_disabled = true;
        log_at(log::Level::error, "Could not read config '{}': {}; saving is disabled", shown, reason);
        return {ResultCode::read_failed, reason};
    };

    std::error_code ec;
    fs::file_status status = fs::status(s.path, ec);
    // Must come before the test of ec, which may be set for a missing file too. A first run would
    // otherwise count as unreadable and could never create its config.
    if (status.type() == fs::file_type::not_found) {
        log_at(log::Level::info, "Config '{}' does not exist; using defaults", shown);
        return {ResultCode::not_found, fmt::format("'{}' does not exist", shown)};
    }
    if (ec) return unreadable(ec.message());
    if (!fs::is_regular_file(status)) return unreadable("not a regular file");

    std::ifstream in(s.path, std::ios::binary);
    if (!in) return unreadable("could not open the file");
    // The whole text is kept, not just parsed, because keep_copy may have to write the same bytes
    // aside. The extra parentheses stop the line from declaring a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return unreadable("could not read the file");

    json root;
    std::string parse_error;
    try {
        // Comments are accepted on reading but do not reach the json value, so the next save
        // writes the file without them.
        root = nimbrel::fs::parse_json_bounded(text, /*ignore_comments=*/true);
        if (!root.is_object()) parse_error = "the root is not an object";
    } catch (const json::exception& e) {
        // Malformed text, and numbers no double holds (the library's out_of_range).
        parse_error = e.what();
    } catch (const nimbrel::fs::JsonTooDeep& e) {
        parse_error = e.what();
    }
    if (!parse_error.empty()) {
        // An earlier broken file kept as ".bad" stays: this one takes the next free number.
        std::string move_error;
        // Once the broken file has been moved, its path is free and saving stays enabled; the next
        // save creates a fresh file there.
        const fs::path bad = nimbrel::fs::move_aside_unique(s.path, ".bad", move_error);
        if (!bad.empty()) {
            log_at(log::Level::error, "Could not parse config '{}' ({}); moved it to '{}' and using defaults", shown,
                   log::excerpt(parse_error), utf8(bad));
            if (bad != with_suffix(s.path, ".bad"))
                log_at(log::Level::warning, "'{}' holds an earlier broken config; kept this one as '{}'",
                       utf8(with_suffix(s.path, ".bad")), utf8(bad));
        } else {
            s.saving_disabled = true;
            log_at(log::Level::error, "Could not parse config '{}' ({}) or move it aside ({}); saving is disabled",
                   shown, log::excerpt(parse_error), move_error);
        }
        return {ResultCode::parse_failed, parse_error};
    }

    // A missing or non-integer "$version" counts as 0, so such a file is migrated when the
    // program's version is above 0.
    std::int32_t stored_version = 0;
    if (auto it = root.find("$version"); it != root.end()) {
        // Asked first because is_number_integer is also true for unsigned numbers.
        if (it->is_number_unsigned()) {
            stored_version = static_cast<std::int32_t>(static_cast<std::uint32_t>(it->get<std::uint64_t>()));
        } else if (it->is_number_integer()) {
            stored_version = static_cast<std::int32_t>(static_cast<std::uint32_t>(it->get<std::int64_t>()));
        }
        // Taken out so that it is not treated as a setting; save writes it anew from
        // saved_version.
        root.erase(it);
    }

    bool changed = false;
    // The migration is called once with the stored version and must cover all steps itself: for a
    // file at 1 and a program at 3 it receives 1. Without a migration function an older file is
    // loaded as it stands.
    if (stored_version < s.version && s.migrate) {
        // The migration works on a copy: a failure leaves the document as it was read, never
        // half migrated, and the file as read is kept aside before anything can replace it.
        json migrated = root;
        bool migration_ok = false;
        bool replaced_root = false;
        try {
            s.migrate(migrated, stored_version);
            migration_ok = true;
        } catch (const std::exception& e) {
            log_at(log::Level::error, "Config migration from version {} failed: {}", stored_version, e.what());
        }
        if (migration_ok && !migrated.is_object()) {
            log_at(log::Level::error, "Config migration replaced the root object; using defaults");
            migrated = json::object();
            replaced_root = true;
        }
        if (migration_ok) {
            root = std::move(migrated);
            changed = true;
        }
        if (!migration_ok) s.saved_version = stored_version;
        // A successful migration keeps no copy. The two other outcomes do, since a later save
        // could lose what the file held.
        if (!migration_ok || replaced_root) s.keep_copy(text, stored_version);
    } else if (stored_version > s.version) {
        log_at(log::Level::warning, "Config '{}' is version {}, newer than {}; unknown settings are kept", shown,
               stored_version, s.version);
        s.keep_copy(text, stored_version);
    }

    // Former key names, the first variable in name order keeping a contested one.
    std::map<std::string, VarBase*, std::less<>> alias_owner;
    for (auto& [name, var] : s.vars) {
        for (const std::string& alias : var->aliases()) alias_owner.emplace(alias, var);
    }

    // Rebuilt from nothing, so entries of an earlier load do not linger. Each key of the file now
    // goes to a variable or back into the document.
    s.document = json::object();
    for (auto& [key, value] : root.items()) {
        try {
            if (auto it = s.vars.find(key); it != s.vars.end()) {
                VarBase& var = *it->second;
                if (var.persist()) {
                    // Loaded quietly: the variable neither marks the store dirty nor drops its
                    // session overrides.
                    var.ops().from_json(var, value, true);
                } else {
                    // A variable that does not persist ignores the file, but its entry is passed
                    // through so that saving does not delete it.
                    s.document[key] = value;
                }
            } else if (auto alias = alias_owner.find(key); alias != alias_owner.end()) {
                VarBase& var = *alias->second;
                if (root.contains(var.name())) {
                    changed = true; // the own key wins; the former one disappears at the next save
                } else {
                    var.ops().from_json(var, value, true);
                    changed = true;
                }
            } else {
                s.document[key] = value;
            }
        } catch (const std::exception& e) {
            log_at(log::Level::warning, "Ignoring invalid value for '{}': {}", log::excerpt(key),
                   log::excerpt(e.what()));
            // The unusable value stays in the document and is written back, unless the variable
            // has a set value by the time of saving.
            s.document[key] = value;
        }
    }

    // A migration or a former key name means the file no longer matches memory, so a save is
    // scheduled even though the user changed nothing.
    s.dirty = changed;
    s.autosave_pending = changed;
    s.last_change = s.now();
    log_at(log::Level::info, "Loaded config '{}'", shown);
    return {};
}

Result Store::save() {
    State& s = *state_;
    if (s.path.empty()) return {ResultCode::no_path, "No config path; call load() first"};
    const std::string shown = utf8(s.path);
    if (s.saving_disabled) {
        // The file on disk could not be read and is kept as it is; a change made meanwhile is
        // held in memory only, and the user is told so once.
        if (s.dirty && !s.disabled_warned) {
            s.disabled_warned = true;
            log_at(log::Level::warning,
                   "Could not save config '{}': saving is disabled because it could not be read; "
                   "changes are kept for this session only",
                   shown);
        }
        return {ResultCode::write_failed, fmt::format("Saving is disabled because '{}' could not be read", shown)};
    }

    // Works on a copy so that values owned by variables do not enter the document, where they
    // would go stale.
    json out = s.document;
    for (auto& [name, var] : s.vars) {
        // Variables without a stored value are left out, so they follow the program's default if
        // that changes.
        if (!var->persist() || !var->is_set()) continue;
        try {
            // Asks for the stored value rather than the effective one, which keeps session
            // overrides out of the file. A variable that fails to encode does not stop the others.
            out[name] = var->ops().to_json(*var, true);
        } catch (const std::exception& e) {
            log_at(log::Level::error, "Failed to encode '{}': {}", name, e.what());
        }
    }
    // Written last, so it wins over any entry of the same name in the document.
    out["$version"] = s.saved_version;
    // Values kept as read are bounded in depth; deep ones go on one line, so the file stays of
    // the size of what was read.
    std::string bytes = nimbrel::fs::dump_json_bounded(out, 4);
    bytes += '\n';

    auto failure = [&](const std::string& reason) -> Result {
        log_at(log::Level::warning, "Could not save config '{}': {}", shown, reason);
        return {ResultCode::write_failed, reason};
    };
    // A bare file name has no parent, and create_directories would then be given an empty path.
    if (s.path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(s.path.parent_path(), ec);
        if (ec) return failure(ec.message());
    }
    std::string error;
    if (!write_atomically(s.path, bytes, error)) return failure(error);
    // Reached only after the replacing move; on failure the flag stays set and save_if_dirty tries
    // again.
    s.dirty = false;
    log_at(log::Level::debug, "Saved config '{}'", shown);
    return {};
}

Result Store::save_if_dirty() { return state_->dirty ? save() : Result{}; }

void Store::autosave_tick() {
    State& s = *state_;
    if (!s.autosave_pending || s.path.empty()) return;
    // With the default 1000 ms and changes at 0 and 600 ms, a tick at 1100 ms still waits and the
    // first one from 1600 ms on saves.
    if (s.now() - s.last_change < std::chrono::milliseconds(s.debounce_ms)) return;
    // Cleared before saving, so a failing save is not repeated every frame. The next change arms
    // it again.
    s.autosave_pending = false;
    save();
}

// Brings a new variable up to date whatever came first: it takes its stored value from the
// document, then any override that was waiting for it. A name may be registered only once at a
// time.
void Store::register_var(VarBase& var) {
    State& s = *state_;
    if (s.vars.count(var.name())) log::log_fatal(kCategory, "Config var '{}' is registered twice", var.name());
    s.vars.emplace(var.name(), &var);

    if (var.persist()) {
        auto entry = s.document.find(var.name());
        bool from_alias = false;
        if (entry == s.document.end()) {
            // Former names are tried in the order the variable lists them, and only when its own
            // key is absent.
            for (const std::string& alias : var.aliases()) {
                entry = s.document.find(alias);
                if (entry != s.document.end()) {
                    from_alias = true;
                    break;
                }
            }
        }
        if (entry != s.document.end()) {
            try {
                var.ops().from_json(var, *entry, true);
                // Erased only after the conversion succeeded; an invalid value throws before this
                // and stays in the document.
                s.document.erase(entry);
                if (from_alias) {
                    // The file still holds the former key, so it has to be rewritten under the
                    // current one.
                    s.dirty = true;
                    s.autosave_pending = true;
                }
            } catch (const std::exception& e) {
                log_at(log::Level::warning, "Ignoring invalid value for '{}': {}", var.name(), log::excerpt(e.what()));
            }
        }
    }

    if (auto pending = s.pending_overrides.find(var.name()); pending != s.pending_overrides.end()) {
        // Moved out before the entry is erased, which would destroy the string. An override is
        // used up here even if it proves invalid.
        std::string text = std::move(pending->second);
        s.pending_overrides.erase(pending);
        try {
            var.ops().from_text(var, &s.cli, text);
        } catch (const std::exception& e) {
            log_at(log::Level::error, "Invalid override '{}' for '{}': {}", log::excerpt(text), var.name(),
                   log::excerpt(e.what()));
        }
    }
}

void Store::unregister_var(VarBase& var) {
    State& s = *state_;
    auto it = s.vars.find(var.name());
    // The address is compared too, so a variable that is not the registered one cannot remove
    // another of the same name.
    if (it == s.vars.end() || it->second != &var) return;
    s.vars.erase(it);
    if (var.persist() && var.is_set()) {
        try {
            // Gives the stored value back to the document, so that it is still saved and a later
            // registration finds it again.
            s.document[var.name()] = var.ops().to_json(var, true);
        } catch (const std::exception& e) {
            log_at(log::Level::error, "Failed to encode '{}': {}", var.name(), e.what());
        }
    }
}

void Store::erase_key(VarBase& var) {
    if (!var.persist()) return;
    // Also removes a raw value that had failed to convert, which save would otherwise keep writing
    // back while the variable is unset.
    state_->document.erase(var.name());
    state_->mark_changed();
}

VarBase* Store::find(std::string_view name) const {
    auto it = state_->vars.find(name);
    return it == state_->vars.end() ? nullptr : it->second;
}

// The callback must not register or unregister variables, since erasing the current entry would
// invalidate the loop's iterator.
void Store::for_each(const std::function<void(VarBase&)>& fn) const {
    for (auto& [name, var] : state_->vars) fn(*var);
}

// Applies every item even after a failure and returns the first error. For "a=1", "b", "c=2" both
// a and c take effect and the result describes b.
Result Store::apply_overrides(const std::vector<std::string>& items) {
    Result first;
    for (const std::string& item : items) {
        Result r;
        auto eq = item.find('=');
        if (eq == std::string::npos) {
            r = {ResultCode::invalid, fmt::format("Config override '{}' is not KEY=VALUE", item)};
        } else {
            std::string_view view(item);
            // Splits at the first '=', so "k=x=y" gives the value "x=y". The key is trimmed, the
            // value is passed on as written.
            r = apply_override(trim(view.substr(0, eq)), view.substr(eq + 1));
        }
        if (first.ok() && !r.ok()) first = std::move(r);
    }
    return first;
}

Result Store::apply_override(std::string_view key, std::string_view value) {
    if (key.empty()) return {ResultCode::invalid, "Config override has an empty key"};
    if (VarBase* var = find(key)) {
        try {
            var->ops().from_text(*var, &state_->cli, value);
        } catch (const std::exception& e) {
            return {ResultCode::invalid, fmt::format("Invalid value '{}' for '{}': {}", value, key, e.what())};
        }
        return {};
    }
    log_at(log::Level::info, "No config var '{}' yet; its override applies if one registers", key);
    // An unknown key is not an error, as its variable may register later. A second override for
    // the same key replaces the first.
    state_->pending_overrides.insert_or_assign(std::string(key), std::string(value));
    return {};
}

OverrideSource& Store::cli_source() { return state_->cli; }

bool Store::dirty() const { return state_->dirty; }

const json& Store::document() const { return state_->document; }

// Call it before load or any change: last_change from the old clock cannot be compared with times
// of the new one.
void Store::set_clock(std::function<Clock::time_point()> now) { state_->now = std::move(now); }

Store& global_store() {
    // Built on first use, so variables created during static initialization can already register
    // with it.
    static Store store;
    return store;
}

Result load(LoadOptions options) { return global_store().load(std::move(options)); }
Result save() { return global_store().save(); }
Result save_if_dirty() { return global_store().save_if_dirty(); }
void autosave_tick() { global_store().autosave_tick(); }
VarBase* find(std::string_view name) { return global_store().find(name); }
void for_each(const std::function<void(VarBase&)>& fn) { global_store().for_each(fn); }
Result apply_overrides(const std::vector<std::string>& items) { return global_store().apply_overrides(items); }
OverrideSource& cli_source() { return global_store().cli_source(); }

} // namespace nimbrel::config
