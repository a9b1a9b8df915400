// The registry and persistence of configuration variables: the versioned json config file
// with migrations and former key names, debounced autosave and session overrides.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nimbrel::config {

class VarBase;
class OverrideSource;

enum class ResultCode : std::int32_t {
    ok = 0,
    not_found = 1,
    no_path = 2,
    read_failed = 3,
    parse_failed = 4,
    write_failed = 5,
    invalid = 6,
};

struct Result {
    ResultCode code = ResultCode::ok;
    std::string message;
    bool ok() const { return code == ResultCode::ok; }
};

using MigrateFn = std::function<void(nlohmann::json& document, std::int32_t stored_version)>;

struct LoadOptions {
    std::filesystem::path path;
    std::int32_t version = 0;
    MigrateFn migrate;
    std::int64_t debounce_ms = 1000;
};

class Store {
public:
    using Clock = std::chrono::steady_clock;

    Store();
    virtual ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Result load(LoadOptions options);
    Result save();
    Result save_if_dirty();
    // Saves once the debounce delay has passed since the last change; call every frame.
    void autosave_tick();

    void register_var(VarBase& var);
    void unregister_var(VarBase& var);
    void erase_key(VarBase& var);

    VarBase* find(std::string_view name) const;
    void for_each(const std::function<void(VarBase&)>& fn) const;

    Result apply_overrides(const std::vector<std::string>& items);
    Result apply_override(std::string_view key, std::string_view value);
    OverrideSource& cli_source();

    bool dirty() const;
    // The raw document: entries no registered persisted variable has taken.
    const nlohmann::json& document() const;

    // Replaces the steady clock of the autosave delay (tests).
    void set_clock(std::function<Clock::time_point()> now);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process-wide store, for programs without a settings class of their own.
Store& global_store();
Result load(LoadOptions options);
Result save();
Result save_if_dirty();
void autosave_tick();
VarBase* find(std::string_view name);
void for_each(const std::function<void(VarBase&)>& fn);
Result apply_overrides(const std::vector<std::string>& items);
OverrideSource& cli_source();

} // namespace nimbrel::config
