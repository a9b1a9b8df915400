#pragma once
// Binding capture: waits for the next physical input the player makes.

#include <cstdint>
#include <functional>
#include <optional>

#include "console/input/binding.h"
#include "console/input/event.h"

namespace vantor::input::capture {

using Callback = std::function<void(const binding::PhysicalInput&)>;

struct CaptureState {
    Callback callback;
    std::uint64_t layer = 0;
};

void start(Callback callback);
void stop();
bool is_active();
std::int32_t handle_event(const Event* event, void* user_data);
std::optional<binding::PhysicalInput> to_physical_input(const Event& event);

} // namespace vantor::input::capture
