// The base of every control: a wrapped element with focus rules, the disabled and selected states,
// owned child components, owned listeners and an optional tooltip.
#pragma once

#include "console/rmlui/engine/core.h"
#include "framework/ui/event_listener.h"
#include "framework/ui/nav_command.h"
#include "framework/ui/tooltip.h"

#include <memory>
#include <string>
#include <vector>

namespace nimbrel::ui {

// Holds its element by plain pointer and does not remove it on destruction. Children and
// listeners, by contrast, are owned and end with the component.
class Component {
public:
    explicit Component(Rml::Element* element) : element_(element) {}
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void update();
    virtual bool focus();
    // Lets a component choose its focus target by the direction of arrival; the default ignores
    // the command.
    virtual bool focus_from(NavCommand) { return focus(); }
    virtual bool selected();
    virtual void set_selected(bool selected);
    // Virtual because controls may compute the state from a callback. `focus` goes through this
    // call, so an override also decides whether focus is accepted.
    virtual bool disabled();
    virtual void set_disabled(bool disabled);
    virtual void set_tooltip(const std::string& text);

    Rml::Element* element() const { return element_; }
    bool contains(Rml::Element* element) const;
    void listen(Rml::Element* element, std::string event, EventCallback callback, bool capture = false);
    void listen_id(Rml::Element* element, Rml::EventId id, EventCallback callback, bool capture = false);

    // Constructs the child in place and returns a borrowed pointer. The pointer stays good when
    // the vector grows, since only the owning pointers move, and ends when the child is destroyed.
    template <typename T, typename... Args>
    T* add_child(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = child.get();
        children_.push_back(std::move(child));
        return raw;
    }
    const std::vector<std::unique_ptr<Component>>& children() const { return children_; }
    Tooltip* tooltip() const { return tooltip_.get(); }

protected:
    Rml::Element* element_;
    // The parent remembered when this element was disabled while focused; null at other times.
    Rml::Element* refocus_ = nullptr;
    std::vector<std::unique_ptr<Component>> children_;
    // Owning raw pointers, deleted in the destructor; deleting one elsewhere without removing it
    // here would free it twice.
    std::vector<ScopedEventListener*> listeners_;
    std::unique_ptr<Tooltip> tooltip_;
};

} // namespace nimbrel::ui
