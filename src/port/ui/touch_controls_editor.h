// The touch controls layout editor: the touch controls on a full-screen editing surface, moved
// by dragging and resized by the corner handles of the selection frame, with Save, Reset and
// Cancel. It edits a copy of "input.touchLayout" and stores it only on Save.
#pragma once

#include "port/ui/touch_controls.h"

#include <array>
#include <cstdint>
#include <string>

namespace hmts::ui {

std::string touch_controls_editor_markup();

class TouchControlsEditor : public nimbrel::ui::Document {
public:
    TouchControlsEditor();
    ~TouchControlsEditor() override = default;

    void show() override;
    void hide(bool close) override;
    void update() override;
    bool focus_default() override;
    bool handle_nav(Rml::Event& event, nimbrel::ui::NavCommand command) override;

    const TouchLayout& layout() const { return layout_; }
    std::int64_t selected() const { return selected_; }
    bool editing() const { return editing_; }
    const TouchControlSlots& slots() const { return slots_; }

    bool begin_edit(std::size_t row, std::int32_t handle, TouchVec point, bool by_touch, std::int64_t finger);
    void drag_to(TouchVec point);
    bool end_edit(bool by_touch, std::int64_t finger, bool cancelled);
    void run_command(std::uint64_t index);

private:
    struct Edited {
        TouchRect rect;
        float scale = 1.0f;
    };
    TouchVec to_area_dp(TouchVec point) const;
    Edited edited_rect(TouchVec p, TouchSize area) const;
    void clear_edit();
    void select(std::int64_t index);
    void update_selection();
    void finish_hide(Rml::Event& event);

    Rml::Element* area_ = nullptr;
    Rml::Element* selection_frame_ = nullptr;
    std::array<Rml::Element*, 3> toolbar_{};
    TouchControlSlots slots_{};
    TouchLayout layout_;
    TouchLayout snapshot_;
    nimbrel::ui::Insets insets_;
    std::uint64_t edit_index_ = 0;
    std::int64_t edit_finger_ = 0;
    TouchVec start_point_;
    TouchRect start_rect_;
    TouchPlacement start_placement_;
    std::int32_t edit_handle_ = 0;
    bool editing_ = false;
    bool edit_by_touch_ = false;
    bool moved_ = false;
    std::int64_t selected_ = -1;
    std::uint64_t focused_command_ = 0;
    bool close_on_hide_ = false;
};

} // namespace hmts::ui
