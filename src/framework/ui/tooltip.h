// A short text shown next to a control while it is hovered (pointer mode) or focused (navigation
// mode), placed inside the context.
#pragma once

#include "console/rmlui/engine/core.h"
#include "framework/ui/event_listener.h"

#include <string>

namespace nimbrel::ui {

class Tooltip {
public:
    Tooltip(Rml::Element* anchor, const std::string& text);
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    void set_text(const std::string& text);
    void update();

    Rml::Element* tip() const { return tip_.get(); }
    bool focus_mode() const { return focus_mode_; }

private:
    // Observed, not owned: the anchor's document may be destroyed before the tooltip.
    Rml::ObserverPtr<Rml::Element> anchor_;
    Rml::ObserverPtr<Rml::Element> tip_;
    bool focus_mode_ = false;
    ScopedEventListener on_mouse_move_;
    ScopedEventListener on_mouse_down_;
    ScopedEventListener on_nav_;
};

} // namespace nimbrel::ui
