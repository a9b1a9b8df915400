#pragma once
// The input router: prioritised layers, sources, held inputs, text sessions and the cursor wish.
// Main thread only. Changes requested while the router delivers are applied by the next refresh.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/input/event.h"
#include "console/input/input_state.h"

namespace vantor::input {

using EventCallback = std::int32_t (*)(const Event* event, void* user_data);
using BlocksSourceCallback = bool (*)(const SourceIdentity* source, void* user_data);
using CursorModeCallback = std::int32_t (*)(void* user_data);

struct LayerDesc {
    const char* name = nullptr;
    std::int32_t priority = 0;
    EventCallback on_event = nullptr;
    BlocksSourceCallback blocks_source = nullptr;
    CursorModeCallback cursor_mode = nullptr;
    void* user_data = nullptr;
    bool enabled = true;
};

struct Layer {
    std::uint64_t id = 0;
    std::string name;
    std::int32_t priority = 0;
    EventCallback on_event = nullptr;
    BlocksSourceCallback blocks_source = nullptr;
    CursorModeCallback cursor_mode = nullptr;
    void* user_data = nullptr;
    bool enabled = true;
    bool removed = false;
};

// Cursor modes a layer may wish for.
enum CursorMode : std::int32_t {
    CursorNoWish = 0,
    CursorVisible = 1,
    CursorAutoHide = 2,
    CursorHidden = 3,
    CursorRelative = 4,
};

struct TextInputArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t cursor = 0;
    friend bool operator==(const TextInputArea&, const TextInputArea&) = default;
};

struct TextInputOptions {
    std::int32_t kind = 0; // 0 text, 1 number
    bool multiline = false;
    std::optional<TextInputArea> area;
    friend bool operator==(const TextInputOptions&, const TextInputOptions&) = default;
};

enum TextState : std::int32_t {
    TextNone = 0,
    TextPending = 1,
    TextInactive = 2,
    TextActive = 3,
    TextFailed = 4,
};

namespace detail {

// The platform's text input, driven by the router's text arbitration.
class TextInputBackend {
public:
    virtual ~TextInputBackend() = default;
    virtual bool start(const TextInputOptions* options) = 0;
    virtual void stop() = 0;
    virtual void clear_composition() = 0;
    virtual void set_area(const std::optional<TextInputArea>* area) = 0;
};

void focus_gained();
void focus_lost();
void set_text_input_backend(TextInputBackend* backend);
void text_window_destroyed();

} // namespace detail

// Layers and dispatch.
std::uint64_t add_layer(const LayerDesc* desc);
void remove_layer(std::uint64_t layer);
void set_layer_enabled(std::uint64_t layer, bool enabled);
void post_event(Event event, const void* platform_event = nullptr);
void refresh();
const void* current_platform_event();

// Text sessions and the cursor wish.
std::uint64_t begin_text(std::uint64_t layer, const TextInputOptions& options);
bool update_text(std::uint64_t session, const TextInputOptions& options);
void end_text(std::uint64_t session);
std::int32_t text_state(std::uint64_t session);
std::int32_t cursor_wish();

// Sources.
SourceIdentity add_gamepad_source(std::int32_t instance_id, const std::string& name, const InputState& polled);
void gamepad_source_changed(std::int32_t instance_id);
void remove_gamepad_source(std::int32_t instance_id);
SourceIdentity add_custom_source(std::int32_t kind, const std::string& name);
void post_custom_event(Event event);
void remove_custom_source(std::uint64_t source);
void reset_router();
bool is_source_blocked(std::uint64_t source, std::int32_t priority);
// Tells every layer where the gamepad axes stand now, for layers whose view of them went stale
// while a higher layer swallowed axis events; engaged axes gain the layers as holders.
void resync_axes();

SourceIdentity keyboard_source();
SourceIdentity mouse_source();
SourceIdentity touch_source();
SourceIdentity device_sensor_source();
std::uint64_t find_gamepad_source(std::int32_t instance_id);
std::optional<SourceIdentity> find_source(std::uint64_t source);
std::int32_t source_device_id(std::uint64_t source);
std::vector<SourceIdentity> list_sources();
// The same into the caller's list (cleared first), so that a per-frame caller reuses its buffer.
void list_sources(std::vector<SourceIdentity>& out);
float source_axis(std::uint64_t source, std::int32_t axis);
bool source_button_down(std::uint64_t source, std::int32_t button);
std::optional<SensorReading> source_sensor(std::uint64_t source, std::uint8_t slot);
std::string source_name(std::uint64_t source);

} // namespace vantor::input
