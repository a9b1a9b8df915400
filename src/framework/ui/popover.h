// A floating document anchored beside an element of another document: it stays inside the window,
// follows its anchor, and closes on a press outside, back, the menu command or a vanished anchor.
#pragma once

#include "framework/ui/document.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nimbrel::ui {

class Popover : public Document {
public:
    enum class Side : int32_t { Bottom = 0, Top = 1, Left = 2, Right = 3 };

    Popover(Rml::Element* anchor, Side side, const std::string& class_name);
    ~Popover() override;

    void show() override;
    void hide(bool close) override;
    void update() override;
    bool focus_default() override;
    bool visible() override;
    bool handle_nav(Rml::Event& event, NavCommand command) override;

    void set_on_close(std::function<void()> callback) { on_close_ = std::move(callback); }
    void set_focus_handler(std::function<bool()> handler) { focus_handler_ = std::move(handler); }
    void set_position(std::optional<Rml::Vector2f> position) { position_ = position; }
    void close(bool restore_focus);
    void position_now();

    Rml::Element* popover_element() const { return element_; }
    Rml::Element* anchor() const { return anchor_.get(); }

private:
    bool anchor_shown() const;

    Rml::ObserverPtr<Rml::Element> anchor_;
    std::optional<Rml::Vector2f> position_;
    Side side_;
    Rml::Element* element_ = nullptr;
    std::function<void()> on_close_;
    std::function<bool()> focus_handler_;
};

// Where a popover of size (pw, ph) goes beside an anchor box, inside a W × H window with margin m:
// the side's placement or the given position, clamped to [m, max(W - pw - m, m)] on each axis.
Rml::Vector2f popover_place(Popover::Side side, Rml::Vector2f anchor_offset, Rml::Vector2f anchor_size,
                            Rml::Vector2f size, Rml::Vector2f window, float margin,
                            std::optional<Rml::Vector2f> position);

} // namespace nimbrel::ui
