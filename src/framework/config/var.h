// The typed configuration variable.
#pragma once

#include <algorithm>
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/config/store.h"
#include "framework/config/var_base.h"
#include "framework/config/var_codec.h"

namespace nimbrel::config {

// Rules that a Var applies to each value it accepts. The bounds are inclusive and clamp instead of
// rejecting; they have no effect on types without a total order.
template <typename T>
struct VarOptions {
    std::optional<T> min;
    std::optional<T> max;
    // Runs after clamping and its result is not clamped again, so it must stay within the bounds
    // itself.
    std::function<T(T)> normalize;
    std::vector<std::string> aliases;
    bool persist = true;
};

// Holds a default, an optional stored value and any session overrides. The effective value is the
// first override, else the stored value, else the default; recompute keeps it in value_.
template <typename T>
class Var : public VarBase {
public:
    Var(Store& store, std::string name, T default_value, VarOptions<T> options = {})
        : VarBase(store, std::move(name), ops_table(), options.persist), options_(std::move(options)),
          default_(validate(std::move(default_value))), value_(default_) {
        // Comes last because registration calls back through ops_table and aliases, which need the
        // finished object.
        attach();
    }

    ~Var() override {
        // Each source is told to forget this variable, or it would keep a dangling pointer.
        for (auto& entry : overrides_) entry.first->remove(this);
        overrides_.clear();
        // Done here and not in the base destructor, since unregistering encodes stored_, which
        // must still exist.
        detach();
    }

    const T& get() const { return value_; }
    const T& default_value() const { return default_; }
    const VarOptions<T>& options() const { return options_; }
    const std::optional<T>& stored() const { return stored_; }

    // A user change (quiet: loading) of the stored value.
    void set(T value, bool quiet = false) {
        T valid = validate(std::move(value));
        // Compares with the stored value, not the effective one: setting 5 over a default of 5
        // still counts as a change and gets saved.
        bool changed = !stored_ || !(*stored_ == valid);
        stored_ = std::move(valid);
        is_set_ = true;
        if (!quiet) {
            // Drops overrides marked clear_on_set, which would otherwise hide the value the user
            // just chose.
            drop_clearing_overrides();
            if (changed) mark_dirty();
        }
        recompute();
    }

    // A session override of `source`; never marks the store dirty.
    void override_from(OverrideSource& source, T value) {
        T valid = validate(std::move(value));
        auto existing =
            std::find_if(overrides_.begin(), overrides_.end(), [&](const auto& e) { return e.first == &source; });
        if (existing != overrides_.end()) {
            existing->second = std::move(valid);
        } else {
            // Keeps priorities descending with the newest first among equals: adding 5 to 10, 5
            // gives 10, new 5, old 5.
            auto pos = std::find_if(overrides_.begin(), overrides_.end(),
                                    [&](const auto& e) { return e.first->priority <= source.priority; });
            overrides_.insert(pos, {&source, std::move(valid)});
            source.add(this);
        }
        recompute();
    }

    void reset() override {
        if (!stored_) return;
        stored_.reset();
        is_set_ = false;
        drop_clearing_overrides();
        mark_dirty();
        recompute();
    }

    std::span<const std::string> aliases() const override { return options_.aliases; }

    void unlink(OverrideSource& source) override {
        // Does not call source.remove, unlike drop_clearing_overrides.
        std::erase_if(overrides_, [&](const auto& e) { return e.first == &source; });
        recompute();
    }

    // Callable taking the new value (const T&) or nothing.
    template <typename F>
    Connection on_change(F&& callback) {
        if constexpr (std::is_invocable_v<F&, const T&>) {
            return connect([cb = std::forward<F>(callback)](const void* value, const void*) mutable {
                cb(*static_cast<const T*>(value));
            });
        } else {
            return VarBase::on_change(std::function<void()>(std::forward<F>(callback)));
        }
    }

private:
    static const VarOps& ops_table() {
        static const VarOps ops{
            [](const VarBase& base, bool stored) {
                const auto& var = static_cast<const Var&>(base);
                // With `stored` set but nothing stored, the effective value is returned.
                return VarCodec<T>::to_json(stored && var.stored_ ? *var.stored_ : var.value_);
            },
            [](VarBase& base, const nlohmann::json& json, bool quiet) {
                static_cast<Var&>(base).set(VarCodec<T>::from_json(json), quiet);
            },
            [](VarBase& base, OverrideSource* source, std::string_view text) {
                auto& var = static_cast<Var&>(base);
                // Converted first, so text that throws leaves the variable untouched.
                T value = VarCodec<T>::from_text(text);
                if (source != nullptr) {
                    var.override_from(*source, std::move(value));
                } else {
                    var.set(std::move(value), false);
                }
            },
        };
        return ops;
    }

    T validate(T value) const {
        if constexpr (std::totally_ordered<T>) {
            if (options_.min && value < *options_.min) value = *options_.min;
            if (options_.max && *options_.max < value) value = *options_.max;
        }
        if (options_.normalize) value = options_.normalize(std::move(value));
        return value;
    }

    void drop_clearing_overrides() {
        std::erase_if(overrides_, [this](const auto& e) {
            if (!e.first->clear_on_set) return false;
            e.first->remove(this);
            return true;
        });
    }

    void recompute() {
        const T* next = &default_;
        OverrideSource* source = nullptr;
        if (!overrides_.empty()) {
            next = &overrides_.front().second;
            source = overrides_.front().first;
        } else if (stored_) {
            next = &*stored_;
        }
        // Updated even when the value stays the same, because the source may have changed.
        override_source_ = source;
        if (*next == value_) return;
        T previous = std::move(value_);
        // Assigned before notifying, so a callback that calls get() sees the new value.
        value_ = *next;
        notify(&value_, &previous);
    }

    // Declared before default_, whose initializer calls validate and reads these options.
    VarOptions<T> options_;
    T default_;
    std::optional<T> stored_;
    // Sorted by descending priority; the front entry is the one in effect.
    std::vector<std::pair<OverrideSource*, T>> overrides_;
    T value_;
};

} // namespace nimbrel::config
