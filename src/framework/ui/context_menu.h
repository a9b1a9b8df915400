// A popover holding a column of menu items (glyph and label) that run an action and close the
// menu, and a binding that opens one at the pointer on a right-button press.
#pragma once

#include "framework/ui/nav_group.h"
#include "framework/ui/popover.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::ui {

class ContextMenu : public Popover {
public:
    struct Item {
        std::string label;
        std::string icon;
        std::function<void()> action;
        bool enabled = true;
        bool danger = false;
        bool separator = false;
        bool checked = false;
    };

    class Binding {
    public:
        using Provider = std::function<std::vector<Item>(Rml::Element*)>;
        Binding(Document& document, Rml::Element* element, std::string selector, Provider provider);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

        ContextMenu* current() const { return current_; }

    private:
        void close_current();

        ContextMenu* current_ = nullptr;
        ScopedEventListener listener_;
    };

    ContextMenu(Rml::Element* anchor, std::vector<Item> items, std::optional<Rml::Vector2f> position);
    ~ContextMenu() override;

    bool focus_default() override;

    NavGroup* group() const { return group_.get(); }

private:
    std::unique_ptr<NavGroup> group_;
    Component* initial_ = nullptr;
};

} // namespace nimbrel::ui
