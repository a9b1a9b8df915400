// Moves the focus between item components laid out as a row, a column or a grid, remembers the
// last focused item, and stops or passes commands at its edges.
#pragma once

#include "framework/ui/button.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::ui {

class NavGroup : public Component {
public:
    struct Props {
        int32_t layout = 0; // 0 row, 1 column, 2 grid
        int32_t columns = 1;
        int32_t horizontal_edge = 0; // 1 stops left and right at the edge
        int32_t vertical_edge = 0;   // 1 stops up and down at the edge
    };
    // navigate results
    static constexpr int kNotHandled = 0, kStopped = 1, kMoved = 2;

    NavGroup(Rml::Element* element, Props props);
    ~NavGroup() override;

    Component* add(std::unique_ptr<Component> item);
    Button* add_button(const std::string& label);
    int navigate(Rml::Element* target, NavCommand command);
    bool focus() override;
    bool focus_from(NavCommand command) override;

    const std::vector<Component*>& items() const { return items_; }
    int remembered() const { return remembered_; }

private:
    bool try_item(int index, NavCommand command);
    int edge_result(NavCommand command) const;
    bool grid_step(int index, NavCommand command);

    int32_t layout_;
    int32_t columns_;
    int32_t horizontal_edge_;
    int32_t vertical_edge_;
    std::vector<Component*> items_;
    int remembered_ = -1;
};

} // namespace nimbrel::ui
