// A column of controls: vertical navigation between its items, an optional sticky selection
// toggled by activating a row, and detail panes that describe the focused row.
#pragma once

#include "framework/ui/fluent_component.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace nimbrel::ui {

class Pane : public FluentComponent<Pane> {
public:
    enum class Type : int32_t { Selectable = 0, Plain = 1 };

    Pane(Rml::Element* parent, Type type);
    ~Pane() override;

    bool focus() override;
    bool focus_last();
    void select_index(int index);
    Component& register_control(Component& control, Pane& detail, std::function<void(Pane&)> describe);
    void clear();
    Rml::Element* add_text(const std::string& text);
    Rml::Element* add_section_heading(const std::string& text);
    Rml::Element* add_rml(const std::string& markup);

    // Builds a control with this pane's element as its parent and makes it the last item.
    template <typename T, typename... Args>
    T* add(Args&&... args) {
        return add_child<T>(element_, std::forward<Args>(args)...);
    }

    Type type() const { return type_; }
    bool any_selected();

private:
    int item_containing(Rml::Element* target, bool last) const;
    void handle_nav(Rml::Event& event);
    void handle_submit(Rml::Event& event);

    Type type_;
};

} // namespace nimbrel::ui
