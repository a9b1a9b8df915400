// The installed implementation of a neighbour's interface: a default instance until one is
// installed; installing null restores the default.
#pragma once

namespace vantor::gfx {

template <typename Hooks>
class HookSlot {
public:
    Hooks& get() { return *installed_; }
    // Returns the previous implementation.
    Hooks* set(Hooks* hooks) {
        Hooks* previous = installed_;
        installed_ = hooks ? hooks : &fallback_;
        return previous;
    }

private:
    Hooks fallback_;
    Hooks* installed_ = &fallback_;
};

} // namespace vantor::gfx
