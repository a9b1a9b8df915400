// An interface event listener that calls a function, attaches itself to one element for one event
// when constructed and detaches itself when destroyed.
#pragma once

#include "console/rmlui/engine/core.h"

#include <functional>
#include <string>

namespace nimbrel::ui {

using EventCallback = std::function<void(Rml::Event&)>;

class ScopedEventListener : public Rml::EventListener {
public:
    ScopedEventListener(Rml::Element* element, std::string event_name, EventCallback callback, bool capture);
    ScopedEventListener(Rml::Element* element, Rml::EventId event_id, EventCallback callback, bool capture);
    ~ScopedEventListener() override;
    ScopedEventListener(const ScopedEventListener&) = delete;
    ScopedEventListener& operator=(const ScopedEventListener&) = delete;

    void ProcessEvent(Rml::Event& event) override;
    void OnAttach(Rml::Element*) override {}
    void OnDetach(Rml::Element* from) override;

    Rml::Element* element() const { return element_; }

private:
    Rml::Element* element_;
    Rml::EventId event_id_;
    std::string event_name_;
    bool capture_;
    EventCallback callback_;
};

} // namespace nimbrel::ui
