// The router layer "vantor.imgui": Dear ImGui's keyboard and mouse capture, its text fields'
// text-input sessions and the cursor lock.
#include "console/imgui/glue.h"

#include "console/window/window.h"

#include <imgui_internal.h>

#include <cmath>

namespace vantor::imgui {

namespace {
// State of the router layer and its one text session; 0 in layer or session means none. The last
// request and the widget it served tell set_ime_data() whether the session can be kept.
struct InputLayerState {
    uint64_t layer = 0;
    uint64_t session = 0;
    input::TextInputOptions request{};
    ImGuiID widget = 0;
    bool cursor_lock_held = false;
};
InputLayerState& layer_state() {
    static InputLayerState s;
    return s;
}

// Two areas are compared by value; if just one side has an area the requests differ, and if
// neither has one they match.
bool same_request(const input::TextInputOptions& a, const input::TextInputOptions& b) {
    if (a.kind != b.kind || a.multiline != b.multiline) return false;
    if (a.area && b.area) return *a.area == *b.area;
    return a.area.has_value() == b.area.has_value();
}

// Clearing the id makes a repeated call harmless.
void end_session() {
    InputLayerState& s = layer_state();
    if (s.session) input::end_text(s.session);
    s.session = 0;
}
} // namespace

uint64_t ime_session() { return layer_state().session; }
uint64_t input_layer() { return layer_state().layer; }

// Needs a current context, since the callback is stored in its platform data.
void add_input_layer() {
    ImGui::GetPlatformIO().Platform_SetImeDataFn = &set_ime_data;
    input::LayerDesc desc;
    desc.name = "vantor.imgui";
    desc.priority = 200;
    desc.on_event = &layer_event;
    desc.blocks_source = &layer_blocks_source;
    desc.enabled = true;
    layer_state().layer = input::add_layer(&desc);
}

void remove_input_layer() {
    InputLayerState& s = layer_state();
    // The session was begun under this layer's id, so it ends before the layer is removed.
    end_session();
    if (ImGui::GetCurrentContext()) ImGui::GetPlatformIO().Platform_SetImeDataFn = nullptr;
    if (s.layer) input::remove_layer(s.layer);
    s.layer = 0;
    s.widget = 0;
}

// Answers from the flags of the latest ImGui frame. An active text field blocks the keyboard even
// if general keyboard capture is off.
bool layer_blocks_source(const input::SourceIdentity* source, void*) {
    if (!ImGui::GetCurrentContext() || !source) return false;
    const ImGuiIO& io = ImGui::GetIO();
    if (source->kind == input::InputSourceKind::Keyboard) return io.WantCaptureKeyboard || io.WantTextInput;
    if (source->kind == input::InputSourceKind::Mouse) return io.WantCaptureMouse;
    return false;
}

// Returns 1 when ImGui takes the event and 0 otherwise. Text arrives as its own event kind and is
// queued directly; the remaining kinds go through the SDL backend.
int32_t layer_event(const input::Event* event, void*) {
    if (!ImGui::GetCurrentContext() || !event) return 0;
    const input::InputSourceKind kind = event->source.kind;
    const bool keyboard = kind == input::InputSourceKind::Keyboard;
    const bool mouse = kind == input::InputSourceKind::Mouse;
    if (!keyboard && !mouse) return 0;
    ImGuiIO& io = ImGui::GetIO();
    switch (event->kind()) {
    case input::KindTextSession:
        // Characters queued for a session that is no longer active would otherwise land in
        // whichever field has focus next.
        if (std::get<input::TextSessionEvent>(event->payload).state != input::TextActive) drop_pending_text();
        return 0;
    case input::KindText: io.AddInputCharactersUTF8(std::get<input::TextEvent>(event->payload).text.c_str()); return 1;
    case input::KindTextEditing: return 1;
    case input::KindReset:
        if (keyboard)
            io.ClearInputKeys();
        else
            io.ClearInputMouse();
        return 0;
    default: break;
    }
    // This merely queues input. The capture flags tested below still date from the last
    // ImGui::NewFrame(), so a click's effect on them shows one frame later.
    if (const void* sdl = input::current_platform_event()) process_event(*static_cast<const SDL_Event*>(sdl));
    if (keyboard) return io.WantCaptureKeyboard || io.WantTextInput ? 1 : 0;
    return io.WantCaptureMouse ? 1 : 0;
}

void drop_pending_text() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // The index advances only when nothing was erased, as erasing shifts the next entry into
    // place. From text, key, text, just the key remains.
    for (int i = 0; i < g.InputEventsQueue.Size;) {
        if (g.InputEventsQueue[i].Type == ImGuiInputEventType_Text)
            g.InputEventsQueue.erase(g.InputEventsQueue.Data + i);
        else
            ++i;
    }
    // Characters already taken from the event queue wait in this second list, so both must be
    // emptied.
    g.IO.InputQueueCharacters.clear();
}

// Called by ImGui with the caret position. It starts, updates or ends the text session so that it
// follows the active field.
void set_ime_data(ImGuiContext* context, ImGuiViewport* viewport, ImGuiPlatformImeData* data) {
    InputLayerState& s = layer_state();
    if (!data->WantVisible) {
        end_session();
        s.widget = 0;
        return;
    }
    const VantorWindowSize size = window::get_window_size();
    const ImGuiIO& io = context->IO;
    // Converts ImGui units to window units. With a display 1280 wide and a window 2560 wide the
    // factor is 2, so a caret at x 100 becomes 200. An empty display falls back to 1.
    const float scale_x = io.DisplaySize.x > 0 ? float(size.width) / io.DisplaySize.x : 1.0f;
    const float scale_y = io.DisplaySize.y > 0 ? float(size.height) / io.DisplaySize.y : 1.0f;
    const ImVec2 origin = viewport ? viewport->Pos : ImVec2(0, 0);
    input::TextInputOptions request;
    request.kind = 0;
    request.multiline = false;
    input::TextInputArea area;
    area.x = int32_t(std::lround((data->InputPos.x - origin.x) * scale_x));
    // Adding the line height places the area below the text line: y 50 with height 20 at factor 2
    // gives 140.
    area.y = int32_t(std::lround((data->InputPos.y - origin.y + data->InputLineHeight) * scale_y));
    area.width = 1;
    area.height = std::max(int32_t(std::lround(scale_y * data->InputLineHeight)), 1);
    area.cursor = 0;
    request.area = area;
    const ImGuiID active = context->ActiveId;
    // The session is kept only for the same widget and while the router still knows it; then an
    // update is sent just when the request changed.
    if (active == s.widget && s.session && input::text_state(s.session) != input::TextNone) {
        if (!same_request(request, s.request)) input::update_text(s.session, request);
    } else {
        // Saved because s.session is overwritten before the old session is ended.
        const uint64_t previous = s.session;
        s.session = input::begin_text(s.layer, request);
        if (previous) input::end_text(previous);
    }
    s.request = request;
    s.widget = active;
}

void lock_mouse_cursor(bool hidden) {
    if (!ImGui::GetCurrentContext()) return;
    InputLayerState& s = layer_state();
    ImGuiIO& io = ImGui::GetIO();
    if (hidden) {
        // Records the lock only if the flag was clear. A flag set by someone else is therefore
        // left alone when the lock is released.
        if (!(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange)) {
            io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
            s.cursor_lock_held = true;
        }
    } else if (s.cursor_lock_held) {
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
        s.cursor_lock_held = false;
    }
}

} // namespace vantor::imgui
