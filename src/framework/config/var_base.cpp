/*
 * Keeps variables linked to their store, to the override sources that list them and to change
 * subscribers. A variable enters the store through attach and leaves it through detach, which its
 * destructor also runs. Callbacks hang on a signal that the first connect creates and that a
 * Connection holds weakly, so a handle may outlive its variable.
 */
#include "framework/config/var_base.h"

#include <algorithm>

#include "framework/config/store.h"
#include "framework/log/log.h"

namespace nimbrel::config {

// A priority below 1 is raised to 1, so 0 and -5 both end up as 1.
OverrideSource::OverrideSource(std::string name_, std::int32_t priority_, bool clear_on_set_)
    : name(std::move(name_)), priority(std::max<std::int32_t>(priority_, 1)), clear_on_set(clear_on_set_) {}

OverrideSource::~OverrideSource() {
    std::vector<VarBase*> listed;
    // Swapped out first, so the loop stays valid even if unlink leads back to this source's list.
    listed.swap(vars);
    for (VarBase* var : listed) var->unlink(*this);
}

bool OverrideSource::contains(const VarBase* var) const {
    return std::find(vars.begin(), vars.end(), var) != vars.end();
}

void OverrideSource::add(VarBase* var) {
    if (!contains(var)) vars.push_back(var);
}

void OverrideSource::remove(VarBase* var) { std::erase(vars, var); }

void OverrideSource::release(VarBase& var) {
    auto it = std::find(vars.begin(), vars.end(), &var);
    if (it == vars.end()) return;
    vars.erase(it);
    var.unlink(*this);
}

Connection::Connection(Connection&& other) noexcept : signal_(std::move(other.signal_)), id_(other.id_) {
    other.signal_.reset();
    other.id_ = 0;
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // Ends the current subscription first; its slot would otherwise stay active with no handle
        // left to remove it.
        disconnect();
        signal_ = std::move(other.signal_);
        id_ = other.id_;
        other.signal_.reset();
        other.id_ = 0;
    }
    return *this;
}

void Connection::disconnect() {
    if (auto signal = signal_.lock()) {
        auto& slots = signal->slots;
        for (auto& slot : slots) {
            // A running notify walks a copied list that shares these slots, so erasing alone would
            // not stop a callback still waiting there.
            if (slot->id == id_) slot->active = false;
        }
        std::erase_if(slots, [this](const std::shared_ptr<detail::Slot>& slot) { return slot->id == id_; });
    }
    signal_.reset();
    id_ = 0;
}

bool Connection::connected() const {
    auto signal = signal_.lock();
    if (!signal) return false;
    return std::any_of(signal->slots.begin(), signal->slots.end(),
                       [this](const std::shared_ptr<detail::Slot>& slot) { return slot->id == id_; });
}

VarBase::VarBase(Store& store, std::string name, const VarOps& ops, bool persist)
    : store_(&store), name_(std::move(name)), ops_(&ops), persist_(persist) {}

VarBase::~VarBase() { detach(); }

void VarBase::attach() {
    if (registered_ || store_ == nullptr) return;
    store_->register_var(*this);
    // Set after the call, so a throwing register_var leaves the variable unregistered.
    registered_ = true;
}

void VarBase::detach() {
    if (!registered_) return;
    // Cleared before the store call, so a nested detach or mark_dirty does nothing.
    registered_ = false;
    if (store_ != nullptr) store_->unregister_var(*this);
    signal_.reset();
}

void VarBase::mark_dirty() {
    if (registered_ && store_ != nullptr) store_->erase_key(*this);
}

void VarBase::notify(const void* value, const void* previous) {
    if (!signal_ || signal_->slots.empty()) return;
    if (signal_->notifying) {
        log::log("nimbrel::config", log::Level::debug, "Skipped nested change notification for '{}'", name_);
        return;
    }
    // The extra reference and the copied list survive callbacks that detach, connect or
    // disconnect. A slot added meanwhile first runs at the next notification.
    std::shared_ptr<detail::Signal> signal = signal_;
    std::vector<std::shared_ptr<detail::Slot>> slots = signal->slots;
    // Clears the flag even when a callback throws; otherwise later notifications would be skipped
    // as nested.
    struct Reset {
        detail::Signal& signal;
        ~Reset() { signal.notifying = false; }
    } reset{*signal};
    signal->notifying = true;
    for (const auto& slot : slots) {
        if (slot->active) slot->callback(value, previous);
    }
}

Connection VarBase::connect(detail::SlotCallback callback) {
    if (!signal_) signal_ = std::make_shared<detail::Signal>();
    // Ids start at 1, so the 0 of an empty Connection matches no slot.
    std::uint64_t id = signal_->next_id++;
    signal_->slots.push_back(std::make_shared<detail::Slot>(detail::Slot{id, std::move(callback), true}));
    return Connection(signal_, id);
}

Connection VarBase::on_change(std::function<void()> callback) {
    return connect([callback = std::move(callback)](const void*, const void*) { callback(); });
}

bool VarBase::locked() const { return override_source_ != nullptr && !override_source_->clear_on_set; }

nlohmann::json VarBase::to_json() const { return ops_->to_json(*this, false); }

std::string VarBase::value_text() const {
    nlohmann::json value = to_json();
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

} // namespace nimbrel::config
