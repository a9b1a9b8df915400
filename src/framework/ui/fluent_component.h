// The base of the concrete controls: a component with chainable navigation-command and event
// listeners on its own element.
#pragma once

#include "framework/ui/component.h"
#include "framework/ui/document_stack.h"

#include <functional>
#include <string>
#include <utility>

namespace nimbrel::ui {

using NavHandler = std::function<bool(Rml::Event&, NavCommand)>;

// A state pulled from a callback when one is set, else read from the element's pseudo-class.
inline bool state_of(const std::function<bool()>& callback, Rml::Element* element, const char* pseudo_class) {
    return callback ? callback() : element && element->IsPseudoClassSet(pseudo_class);
}

template <typename T>
class FluentComponent : public Component {
public:
    using Component::Component;
    using Component::listen;
    using Component::listen_id;
    ~FluentComponent() override = default;

    // Runs the handler for a click (as activate) and for every navigation command reaching the
    // element while the control is enabled; a true result stops the event. Each call adds a pair.
    T& on_nav_command(NavHandler handler) {
        listen_id(
            nullptr, Rml::EventId::Click,
            [this, handler](Rml::Event& event) {
                if (disabled()) return;
                if (handler(event, NavActivate)) event.StopPropagation();
            },
            false);
        listen(
            nullptr, "navcommand",
            [this, handler](Rml::Event& event) {
                if (disabled()) return;
                const NavCommand command = nav_command_of(event);
                if (command == NavNone) return;
                if (handler(event, command)) event.StopPropagation();
            },
            false);
        return self();
    }

    T& listen(std::string event, EventCallback callback) {
        Component::listen(nullptr, std::move(event), std::move(callback), false);
        return self();
    }
    T& listen_id(Rml::EventId id, EventCallback callback) {
        Component::listen_id(nullptr, id, std::move(callback), false);
        return self();
    }

private:
    T& self() { return static_cast<T&>(*this); }
};

} // namespace nimbrel::ui
