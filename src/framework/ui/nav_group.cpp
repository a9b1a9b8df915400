/*
 * Turns directional commands into focus moves among the group's items. Two listeners drive it:
 * focus events keep remembered_ current, and navcommand events go through navigate, whose result
 * decides whether a sound plays and whether the event travels on. Each move ends in try_item,
 * which records the index that focus and focus_from later use to re-enter the group.
 */
#include "framework/ui/nav_group.h"

#include <algorithm>
#include <utility>

namespace nimbrel::ui {

// At least one column is enforced because grid_step divides by columns_.
NavGroup::NavGroup(Rml::Element* element, Props props)
    : Component(element), layout_(props.layout), columns_(std::max(props.columns, 1)),
      horizontal_edge_(props.horizontal_edge), vertical_edge_(props.vertical_edge) {
    // The focus event does not bubble: the group sees its items' focus while capturing.
    listen_id(
        nullptr, Rml::EventId::Focus,
        [this](Rml::Event& event) {
            for (size_t i = 0; i < items_.size(); ++i)
                if (items_[i]->contains(event.GetTargetElement())) {
                    remembered_ = int(i);
                    return;
                }
        },
        true);
    listen(nullptr, "navcommand", [this](Rml::Event& event) {
        const int result = navigate(event.GetTargetElement(), nav_command_of(event));
        if (result == kMoved) play_sound(sound::kFocusMove);
        // A stopped command is swallowed silently; only an unhandled one travels on to outer
        // listeners.
        if (result != kNotHandled) event.StopPropagation();
    });
}

NavGroup::~NavGroup() = default;

Component* NavGroup::add(std::unique_ptr<Component> item) {
    if (!item) return nullptr;
    Component* raw = item.get();
    children_.push_back(std::move(item));
    items_.push_back(raw);
    return raw;
}

Button* NavGroup::add_button(const std::string& label) {
    return static_cast<Button*>(add(std::make_unique<Button>(element_, label, "button")));
}

// remembered_ changes only on success, so an item that refuses the focus leaves the old entry
// point in place.
bool NavGroup::try_item(int index, NavCommand command) {
    if (index < 0 || index >= int(items_.size())) return false;
    if (!items_[size_t(index)]->focus_from(command)) return false;
    remembered_ = index;
    return true;
}

int NavGroup::edge_result(NavCommand command) const {
    const int32_t edge = command == NavLeft || command == NavRight ? horizontal_edge_ : vertical_edge_;
    return edge == 1 ? kStopped : kNotHandled;
}

bool NavGroup::grid_step(int i, NavCommand command) {
    const int c = columns_, n = int(items_.size());
    if (command == NavLeft) {
        // Left and right stay in the row: with 3 columns and i = 4 the row starts at 4 - 4 % 3 = 3
        // and ends before 6, or before n if that comes first.
        for (int k = i - 1; k >= i - i % c; --k)
            if (try_item(k, command)) return true;
        return false;
    }
    if (command == NavRight) {
        const int end = std::min(n, i - i % c + c);
        for (int k = i + 1; k < end; ++k)
            if (try_item(k, command)) return true;
        return false;
    }
    const int rows = (n + c - 1) / c, column = i % c, step = command == NavUp ? -1 : 1;
    for (int row = i / c + step; row >= 0 && row < rows; row += step) {
        const int s = row * c, e = std::min(n, s + c);
        // A short row clamps the column: with 7 items in 3 columns, column 2 leads to b = 6 +
        // min(2, 0) = 6 in the last row. Neighbours are then tried outwards, left before right,
        // and a row with no taker is passed over.
        const int b = s + std::min(column, e - s - 1);
        if (try_item(b, command)) return true;
        for (int k = 1; k < c; ++k) {
            if (b - k >= s && try_item(b - k, command)) return true;
            if (b + k < e && try_item(b + k, command)) return true;
        }
    }
    return false;
}

int NavGroup::navigate(Rml::Element* target, NavCommand command) {
    if (command < NavUp || command > NavRight) return kNotHandled;
    int i = -1;
    for (size_t k = 0; k < items_.size(); ++k)
        if (items_[k]->contains(target)) {
            i = int(k);
            break;
        }
    if (i < 0) return kNotHandled;
    remembered_ = i;
    if (layout_ == 2) return grid_step(i, command) ? kMoved : edge_result(command);
    const bool along = (layout_ == 0 && (command == NavLeft || command == NavRight)) ||
                       (layout_ == 1 && (command == NavUp || command == NavDown));
    // A command across the row or column moves nothing here and takes the result of its edge.
    if (!along) return edge_result(command);
    const int step = command == NavUp || command == NavLeft ? -1 : 1;
    for (int j = i + step; j >= 0 && j < int(items_.size()); j += step)
        if (try_item(j, command)) return kMoved;
    return edge_result(command);
}

bool NavGroup::focus() {
    if (remembered_ >= 0 && try_item(remembered_, NavNone)) return true;
    for (int k = 0; k < int(items_.size()); ++k)
        if (try_item(k, NavNone)) return true;
    return false;
}

// The remembered item comes first whatever the direction. Otherwise up and left enter from the
// end, so the focus lands on the side it came from.
bool NavGroup::focus_from(NavCommand command) {
    if (remembered_ >= 0 && try_item(remembered_, command)) return true;
    if (command == NavUp || command == NavLeft) {
        for (int k = int(items_.size()); k-- > 0;)
            if (try_item(k, command)) return true;
        return false;
    }
    for (int k = 0; k < int(items_.size()); ++k)
        if (try_item(k, command)) return true;
    return false;
}

} // namespace nimbrel::ui
