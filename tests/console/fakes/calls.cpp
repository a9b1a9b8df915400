/*
 * Holds the shared call list and the settable fake states as function-local statics, each built on
 * first use. record appends under one lock, and reset empties the list and gives the three states
 * their default values.
 */
#include "fakes/calls.h"

#include <mutex>

namespace orv::fakes {

namespace {
std::mutex g_lock;
}

std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

void record(std::string call) {
    std::lock_guard lock(g_lock);
    calls().push_back(std::move(call));
}

GfxState& gfx() {
    static GfxState s;
    return s;
}
UiState& ui() {
    static UiState s;
    return s;
}
InputState& input() {
    static InputState s;
    return s;
}

void reset() {
    calls().clear();
    gfx() = GfxState{};
    ui() = UiState{};
    input() = InputState{};
}

} // namespace orv::fakes
