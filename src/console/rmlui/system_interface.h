// The interface engine's clock, log, cursor, clipboard and on-screen keyboard: text input goes
// through the input router's sessions on behalf of the layer chosen by the framework.
#pragma once

#include "console/input/router.h"
#include "console/rmlui/engine/interfaces.h"
#include "console/rmlui/sdl_platform.h"

#include <cstdint>
#include <memory>

namespace vantor::rmlui {

// Where a caret asks for the text-input area (window units); nullopt when nothing is to be done.
struct CaretGeometry {
    uint32_t window_width = 0, window_height = 0; // window units
    uint32_t fb_width = 0, fb_height = 0;         // framebuffer pixels
    uint32_t render_width = 0, render_height = 0;
    int32_t context_width = 0, context_height = 0; // 0: no context (the render size counts)
};
std::optional<input::TextInputArea> caret_area(const CaretGeometry& g, float caret_x, float caret_y, float line_height);

class SystemInterface_Vantor : public Rml::SystemInterface {
public:
    SystemInterface_Vantor();
    ~SystemInterface_Vantor() override;
    double GetElapsedTime() override;
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override;
    void SetMouseCursor(const Rml::String& cursor_name) override;
    void SetClipboardText(const Rml::String& text) override;
    void GetClipboardText(Rml::String& text) override;
    void ActivateKeyboard(Rml::Vector2f caret_position, float line_height) override;
    void DeactivateKeyboard() override;

    void set_input_layer(uint64_t layer);
    void set_numeric_keyboard(int32_t kind) { numeric_ = kind; }
    int32_t numeric_keyboard() const { return numeric_; }
    uint64_t session() const { return session_; }

private:
    std::unique_ptr<SystemInterface_SDL> sdl_;
    int32_t numeric_ = 0;
    uint64_t layer_ = 0;
    uint64_t session_ = 0;
    input::TextInputOptions last_request_{};
};

} // namespace vantor::rmlui
