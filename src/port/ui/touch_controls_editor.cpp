/*
 * Lets the user drag and resize the touch controls on a working copy of the layout. Pointer events
 * are converted to dp within the controls area; begin_edit records the starting state, drag_to
 * works out a new rectangle from it and stores that in layout_ as an anchored placement, and
 * end_edit closes the gesture. update() then places the controls from layout_ and fits the
 * selection frame to the selected one. One gesture runs at a time, guarded by editing_, and the
 * selection outlives it. Toolbar presses and navigation input both end in run_command.
 */
#include "port/ui/touch_controls_editor.h"

#include "port/config/settings.h"
#include "port/ui/catalog.h"

#include <algorithm>

namespace hmts::ui {

namespace {

// In dp, since drag_to compares points already converted by to_area_dp.
constexpr float kDeadZone = 6.0f;
// The order gives the index passed to run_command: 0 saves, 1 resets, 2 cancels.
constexpr const char* kToolbarIds[3] = {"editor-save", "editor-reset", "editor-cancel"};
// Entry k becomes edit_handle_ k + 1, because 0 stands for moving. edited_rect relies on this
// order to tell left from right and top from bottom.
constexpr const char* kHandleIds[4] = {"handle-top-left", "handle-top-right", "handle-bottom-left",
                                       "handle-bottom-right"};

std::int64_t editor_finger_of(const Rml::Event& e) { return e.GetParameter<std::int64_t>("finger_id", 0); }
TouchVec touch_point(const Rml::Event& e) {
    return {e.GetParameter<float>("x", 0.0f), e.GetParameter<float>("y", 0.0f)};
}
TouchVec mouse_point(const Rml::Event& e) {
    return {e.GetParameter<float>("mouse_x", 0.0f), e.GetParameter<float>("mouse_y", 0.0f)};
}
// A missing button parameter reads as -1, so it does not pass for the left button.
bool left_button(const Rml::Event& e) { return e.GetParameter<int>("button", -1) == 0; }

std::string toolbar_button(const char* id, const char* cls, const char* key) {
    return std::string("<button id=\"") + id + "\" class=\"" + cls + "\"><span>" +
           nimbrel::ui::escape_rml(translate(key)) + "</span></button>";
}

void set_dp(Rml::Element* e, Rml::PropertyId id, float value) {
    e->SetProperty(id, Rml::Property(value, Rml::Unit::DP));
}

} // namespace

std::string touch_controls_editor_markup() {
    return "<rml><head>"
           "<link type=\"text/rcss\" href=\"res/rml/theme.rcss\" />"
           "<link type=\"text/rcss\" href=\"res/rml/touch_controls.rcss\" />"
           "<link type=\"text/rcss\" href=\"res/rml/touch_controls_editor.rcss\" />"
           "</head><body class=\"touch-editor\">"
           "<touch-area id=\"area\">" +
           touch_controls_body_markup() +
           "<selection-frame id=\"selection\">"
           "<resize-handle id=\"handle-top-left\" class=\"top left\"></resize-handle>"
           "<resize-handle id=\"handle-top-right\" class=\"top right\"></resize-handle>"
           "<resize-handle id=\"handle-bottom-left\" class=\"bottom left\"></resize-handle>"
           "<resize-handle id=\"handle-bottom-right\" class=\"bottom right\"></resize-handle>"
           "</selection-frame></touch-area>"
           "<editor-toolbar>" +
           toolbar_button("editor-save", "editor-command primary", "common.save") +
           toolbar_button("editor-reset", "editor-command", "common.reset") +
           toolbar_button("editor-cancel", "editor-command", "common.cancel") + "</editor-toolbar></body></rml>";
}

TouchControlsEditor::TouchControlsEditor()
    : Document(touch_controls_editor_markup(), false, 18), layout_(hmts::config::settings().input.touchLayout.get()) {
    Rml::ElementDocument* root = element();
    if (!root) return;
    area_ = root->GetElementById("area");
    selection_frame_ = root->GetElementById("selection");
    bind_touch_control_slots(root, slots_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Rml::Element* e = slots_[i].element;
        if (!e) continue;
        listen(e, "touchstart", [this, i](Rml::Event& ev) {
            begin_edit(i, 0, touch_point(ev), true, editor_finger_of(ev));
            // Without this, a press that begin_edit refused because the area is empty would reach
            // the root listener and clear the selection.
            ev.StopPropagation();
        });
        listen(e, "mousedown", [this, i](Rml::Event& ev) {
            if (!left_button(ev)) return;
            begin_edit(i, 0, mouse_point(ev), false, 0);
            ev.StopPropagation();
        });
    }
    for (int k = 0; k < 4; ++k) {
        Rml::Element* handle = root->GetElementById(kHandleIds[k]);
        if (!handle) continue;
        listen(handle, "touchstart", [this, k](Rml::Event& ev) {
            // Handles act on the selected control, so the press starts nothing while selected_ is
            // -1.
            if (selected_ >= 0) begin_edit(std::size_t(selected_), k + 1, touch_point(ev), true, editor_finger_of(ev));
            ev.StopPropagation();
        });
        listen(handle, "mousedown", [this, k](Rml::Event& ev) {
            if (!left_button(ev) || selected_ < 0) return;
            begin_edit(std::size_t(selected_), k + 1, mouse_point(ev), false, 0);
            ev.StopPropagation();
        });
    }
    for (std::uint64_t i = 0; i < toolbar_.size(); ++i) {
        toolbar_[i] = root->GetElementById(kToolbarIds[i]);
        if (!toolbar_[i]) continue;
        for (const char* name : {"click", "touchend"}) {
            listen(toolbar_[i], name, [this, i](Rml::Event& ev) {
                if (active()) run_command(i);
                ev.StopPropagation();
            });
        }
        // Follows focus gained in ways other than handle_nav too, so that NavActivate runs the
        // focused button.
        listen(toolbar_[i], "focus", [this, i](Rml::Event&) { focused_command_ = i; });
    }
    // A press that gets this far missed the controls and handles, so it clears the selection
    // unless a gesture is running.
    listen(root, "touchstart", [this](Rml::Event&) {
        if (!editing_) select(-1);
    });
    listen(root, "mousedown", [this](Rml::Event& ev) {
        if (left_button(ev) && !editing_) select(-1);
    });
    listen(root, "touchmove", [this](Rml::Event& ev) { drag_to(touch_point(ev)); });
    listen(root, "mousemove", [this](Rml::Event& ev) {
        // Mouse movement during a touch gesture would otherwise pull the control to the mouse
        // position.
        if (!(editing_ && edit_by_touch_)) drag_to(mouse_point(ev));
    });
    listen(root, "touchend", [this](Rml::Event& ev) { end_edit(true, editor_finger_of(ev), false); });
    listen(root, "touchcancel", [this](Rml::Event& ev) { end_edit(true, editor_finger_of(ev), true); });
    listen(root, "mouseup", [this](Rml::Event&) { end_edit(false, 0, false); });
    listen(root, "transitionend", [this](Rml::Event& ev) { finish_hide(ev); });
}

// Insets are subtracted before the division because they are in the same unit as the event point.
// With a ratio of 2 and a left inset of 40, x = 240 becomes (240 - 40) / 2 = 100 dp.
TouchVec TouchControlsEditor::to_area_dp(TouchVec p) const {
    const float r = touch_dp_ratio(this);
    return {(p.x - insets_.left) / r, (p.y - insets_.top) / r};
}

// Handle 0 moves the control, 1 to 4 resize it. Returns false and changes nothing while another
// gesture runs, for a row outside the table, or when the area has no size; the negated comparisons
// also reject NaN.
bool TouchControlsEditor::begin_edit(std::size_t row, std::int32_t handle, TouchVec point, bool by_touch,
                                     std::int64_t finger) {
    const TouchSize area = touch_area_size(this, insets_);
    if (editing_ || row >= kTouchControlCount || !(area.width > 0) || !(area.height > 0)) return false;
    const TouchControlSpec& spec = touch_control_specs()[row];
    start_placement_ = touch_placement_of(layout_, spec);
    // Taken before the first change, so end_edit can restore the whole layout when the gesture is
    // cancelled.
    snapshot_ = layout_;
    start_point_ = to_area_dp(point);
    // Each drag step starts again from this rectangle instead of the last result, so rounding in
    // stored placements does not add up.
    start_rect_ = touch_anchor_to_rect(spec, start_placement_, area.width, area.height);
    edit_index_ = row;
    edit_finger_ = finger;
    edit_by_touch_ = by_touch;
    edit_handle_ = handle;
    editing_ = true;
    moved_ = false;
    select(std::int64_t(row));
    return true;
}

// Computes the rectangle and scale for pointer position p without changing any state. Moving keeps
// the size; resizing keeps the corner opposite the handle in place and the proportions unchanged.
TouchControlsEditor::Edited TouchControlsEditor::edited_rect(TouchVec p, TouchSize area) const {
    const TouchRect& s = start_rect_;
    Edited out{s, start_placement_.scale};
    if (edit_handle_ == 0) {
        // Keeps the control inside the area: at width 78 in an area 800 wide, x stays within
        // 0..722. A control wider than the area lands at 0.
        out.rect.x = std::max(std::min(p.x - start_point_.x + s.x, std::max(area.width - s.width, 0.0f)), 0.0f);
        out.rect.y = std::max(std::min(p.y - start_point_.y + s.y, std::max(area.height - s.height, 0.0f)), 0.0f);
        return out;
    }
    const bool left = edit_handle_ == 1 || edit_handle_ == 3;
    const bool top = edit_handle_ == 1 || edit_handle_ == 2;
    // fx and fy are the fixed corner. For handle 1, the top left one, that is the bottom right
    // corner of the starting rectangle.
    const float fx = left ? s.x + s.width : s.x;
    const float fy = top ? s.y + s.height : s.y;
    const float s0 = std::max(start_placement_.scale, 0.5f);
    const float wd = std::max(s.width, 1.0f), hd = std::max(s.height, 1.0f);
    // Factors are relative to the starting size, so the scale limits 0.5 and 2.5 are divided by
    // the starting scale: from scale 2 the factor may run from 0.25 to 1.25, before the space
    // limit below.
    const float lo = 0.5f / s0;
    float hi = std::min({2.5f / s0, (left ? fx : area.width - fx) / wd, (top ? fy : area.height - fy) / hd});
    // The minimum size wins over the space left in the area, and std::clamp needs lo <= hi.
    if (hi < lo) hi = lo;
    // The larger ratio of the two axes decides. A 78 x 46 control at (24, 18), dragged by its
    // bottom right handle to (141, 41), gives 117 / 78 = 1.5 and 23 / 46 = 0.5, so it grows 1.5
    // times to 117 x 69.
    const float t = std::max((left ? fx - p.x : p.x - fx) / wd, (top ? fy - p.y : p.y - fy) / hd);
    const float factor = std::clamp(t, lo, hi);
    out.rect.width = factor * s.width;
    out.rect.height = factor * s.height;
    out.rect.x = left ? fx - out.rect.width : fx;
    out.rect.y = top ? fy - out.rect.height : fy;
    out.scale = factor * s0;
    return out;
}

// Writes only to layout_; the elements follow at the next update().
void TouchControlsEditor::drag_to(TouchVec point) {
    if (!editing_) return;
    const TouchVec p = to_area_dp(point);
    if (!moved_) {
        const float dx = p.x - start_point_.x, dy = p.y - start_point_.y;
        // Squared lengths avoid a root: an offset of (3, 4) gives 25 < 36 and is ignored, (5, 4)
        // gives 41 and starts the move. After that moved_ stays set, so small corrections near the
        // start still count.
        if (dx * dx + dy * dy < kDeadZone * kDeadZone) return;
        moved_ = true;
    }
    const TouchSize area = touch_area_size(this, insets_);
    const Edited e = edited_rect(p, area);
    layout_.insert_or_assign(std::string(touch_control_specs()[edit_index_].key),
                             touch_rect_to_anchor(e.rect, e.scale, area.width, area.height));
}

// The gesture ends only through the kind of pointer that began it, and for touch only through the
// same finger, so lifting a second finger returns false.
bool TouchControlsEditor::end_edit(bool by_touch, std::int64_t finger, bool cancelled) {
    if (!editing_ || edit_by_touch_ != by_touch || (by_touch && finger != edit_finger_)) return false;
    if (cancelled && moved_) layout_ = snapshot_;
    clear_edit();
    return true;
}

// Leaves edit_by_touch_ and snapshot_ alone: they are read only during a gesture, and begin_edit
// sets both again.
void TouchControlsEditor::clear_edit() {
    edit_index_ = 0;
    edit_finger_ = 0;
    start_point_ = {};
    start_rect_ = {};
    start_placement_ = {};
    edit_handle_ = 0;
    editing_ = false;
    moved_ = false;
}

// An index outside the table becomes -1, no selection, which lets update_selection index slots_
// without a further check.
void TouchControlsEditor::select(std::int64_t index) {
    selected_ = index >= 0 && index < std::int64_t(kTouchControlCount) ? index : -1;
    update_selection();
}

void TouchControlsEditor::update_selection() {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].element) slots_[i].element->SetClass("editor-selected", std::int64_t(i) == selected_);
    if (!selection_frame_) return;
    selection_frame_->SetClass("visible", selected_ >= 0);
    if (selected_ < 0) return;
    const TouchRect& r = slots_[std::size_t(selected_)].rect;
    set_dp(selection_frame_, Rml::PropertyId::Left, r.x);
    set_dp(selection_frame_, Rml::PropertyId::Top, r.y);
    set_dp(selection_frame_, Rml::PropertyId::Width, r.width);
    set_dp(selection_frame_, Rml::PropertyId::Height, r.height);
}

void TouchControlsEditor::run_command(std::uint64_t index) {
    if (index == 0) {
        hmts::config::settings().input.touchLayout.set(layout_);
        nimbrel::ui::play_sound(nimbrel::ui::sound::kTouchEditorAction);
        hide(true);
        nimbrel::ui::refocus_top();
    } else if (index == 1) {
        // An empty layout puts the controls at their default placements. The setting itself
        // changes only if Save follows.
        layout_.clear();
        // Ends a running drag, whose next step would otherwise put an entry back into the emptied
        // layout.
        clear_edit();
        select(-1);
        nimbrel::ui::play_sound(nimbrel::ui::sound::kValueStep);
    } else {
        nimbrel::ui::play_sound(nimbrel::ui::sound::kBack);
        hide(true);
        nimbrel::ui::refocus_top();
    }
}

bool TouchControlsEditor::handle_nav(Rml::Event& event, nimbrel::ui::NavCommand command) {
    switch (command) {
    case nimbrel::ui::NavLeft:
    case nimbrel::ui::NavRight: {
        // Stops at both ends instead of wrapping: left from 0 stays at 0 and right from 2 stays at
        // 2. The test for 0 keeps the unsigned index from underflowing.
        const std::uint64_t target =
            command == nimbrel::ui::NavLeft
                ? (focused_command_ == 0 ? 0 : std::min<std::uint64_t>(focused_command_ - 1, 2))
                : std::min<std::uint64_t>(focused_command_ + 1, 2);
        if (toolbar_[target] && toolbar_[target]->Focus(true)) {
            focused_command_ = target;
            nimbrel::ui::play_sound(nimbrel::ui::sound::kFocusMove);
        }
        return true;
    }
    case nimbrel::ui::NavActivate: run_command(focused_command_); return true;
    case nimbrel::ui::NavBack:
    case nimbrel::ui::NavMenu: run_command(2); return true;
    default: return Document::handle_nav(event, command);
    }
}

bool TouchControlsEditor::focus_default() {
    Rml::Element* button = toolbar_[std::min<std::uint64_t>(focused_command_, 2)];
    return button && button->Focus(true);
}

void TouchControlsEditor::show() {
    Document::show();
    if (Rml::ElementDocument* root = element()) root->SetAttribute("open", std::string());
}

void TouchControlsEditor::hide(bool close) {
    // Stops the gesture first so that pointer movement during the fade no longer changes the
    // layout.
    clear_edit();
    begin_fade_out(*this, close, close_on_hide_);
}

void TouchControlsEditor::finish_hide(Rml::Event& event) { finish_fade_out(*this, event, close_on_hide_); }

// The order matters: the insets feed the area size, the area size feeds the layout, and the
// selection frame is fitted after the controls are placed.
void TouchControlsEditor::update() {
    if (element() && area_) update_touch_safe_area(*this, area_, insets_);
    apply_touch_layout(slots_, layout_, touch_area_size(this, insets_));
    update_selection();
    Document::update();
}

} // namespace hmts::ui
