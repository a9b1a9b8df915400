// The untyped half of a configuration variable: name, store link, flags, type operations,
// session-override sources and the change signal with its subscriptions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nimbrel::config {

class Store;
class VarBase;
class OverrideSource;

// Conversions of one value type, shared by every variable of that type.
struct VarOps {
    // The stored (user's) value when `stored` and one exists, else the effective value.
    nlohmann::json (*to_json)(const VarBase& var, bool stored);
    // Decodes and sets (quiet or not); throws InvalidValueError when the value does not fit.
    void (*from_json)(VarBase& var, const nlohmann::json& value, bool quiet);
    // Parses text; with a source installs its override, with null sets as a user change.
    void (*from_text)(VarBase& var, OverrideSource* source, std::string_view text);
};

// One origin of session overrides. Higher priority wins.
class OverrideSource {
public:
    OverrideSource(std::string name, std::int32_t priority, bool clear_on_set);
    ~OverrideSource();
    OverrideSource(const OverrideSource&) = delete;
    OverrideSource& operator=(const OverrideSource&) = delete;

    bool contains(const VarBase* var) const;
    void add(VarBase* var);
    void remove(VarBase* var);
    // Forgets the variable and drops this source's overrides from it.
    void release(VarBase& var);

    std::string name;
    std::int32_t priority;
    bool clear_on_set;
    std::vector<VarBase*> vars;
};

namespace detail {

using SlotCallback = std::function<void(const void* value, const void* previous)>;

struct Slot {
    std::uint64_t id = 0;
    SlotCallback callback;
    bool active = true;
};

struct Signal {
    std::vector<std::shared_ptr<Slot>> slots;
    std::uint64_t next_id = 1;
    bool notifying = false;
};

} // namespace detail

// One subscription; disconnects when destroyed. Safe to outlive its variable.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::Signal> signal, std::uint64_t id) : signal_(std::move(signal)), id_(id) {}
    ~Connection() { disconnect(); }
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void disconnect();
    bool connected() const;
    std::uint64_t id() const { return id_; }

private:
    std::weak_ptr<detail::Signal> signal_;
    std::uint64_t id_ = 0;
};

class VarBase {
public:
    VarBase(Store& store, std::string name, const VarOps& ops, bool persist);
    virtual ~VarBase();
    VarBase(const VarBase&) = delete;
    VarBase& operator=(const VarBase&) = delete;

    // Back to the default value (drops the stored value); nothing without a stored value.
    virtual void reset() = 0;
    // Former key names, tried in order when the own name is absent from the file.
    virtual std::span<const std::string> aliases() const = 0;
    // Drops every override of this source (the source's own list is the caller's business).
    virtual void unlink(OverrideSource& source) = 0;

    void attach();
    void detach();
    void mark_dirty();
    void notify(const void* value, const void* previous);
    Connection connect(detail::SlotCallback callback);
    Connection on_change(std::function<void()> callback);

    // An override whose source does not clear on a user change decides the value.
    bool locked() const;
    // The effective value as json, and as text (strings unquoted, others compact json).
    nlohmann::json to_json() const;
    std::string value_text() const;

    const std::string& name() const { return name_; }
    const VarOps& ops() const { return *ops_; }
    bool persist() const { return persist_; }
    bool registered() const { return registered_; }
    bool is_set() const { return is_set_; }
    Store* store() const { return store_; }
    OverrideSource* override_source() const { return override_source_; }

protected:
    OverrideSource* override_source_ = nullptr;
    bool is_set_ = false;

private:
    friend class Store;

    Store* store_;
    std::string name_;
    const VarOps* ops_;
    bool persist_;
    bool registered_ = false;
    std::shared_ptr<detail::Signal> signal_;
};

} // namespace nimbrel::config
