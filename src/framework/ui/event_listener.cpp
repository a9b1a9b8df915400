/*
 * Ties a callback to one element and event for the lifetime of the listener object. Either side
 * may go first: the destructor detaches from a living element, and OnDetach forgets an element
 * that has let go of the listener.
 */
#include "framework/ui/event_listener.h"

#include <utility>

namespace nimbrel::ui {

ScopedEventListener::ScopedEventListener(Rml::Element* element, std::string event_name, EventCallback callback,
                                         bool capture)
    : element_(element), event_id_(Rml::EventId::Invalid), event_name_(std::move(event_name)), capture_(capture),
      callback_(std::move(callback)) {
    // The element must not be null. It keeps a raw pointer to this listener, which is why copying
    // is disabled.
    element_->AddEventListener(event_name_, this, capture_);
}

ScopedEventListener::ScopedEventListener(Rml::Element* element, Rml::EventId event_id, EventCallback callback,
                                         bool capture)
    : element_(element), event_id_(event_id), capture_(capture), callback_(std::move(callback)) {
    element_->AddEventListener(event_id_, this, capture_);
}

ScopedEventListener::~ScopedEventListener() {
    if (element_) {
        // An empty name means that the listener was registered by id. Removal must use the same
        // key and capture flag as registration.
        if (!event_name_.empty())
            element_->RemoveEventListener(event_name_, this, capture_);
        else
            element_->RemoveEventListener(event_id_, this, capture_);
        element_ = nullptr;
    }
    callback_ = nullptr;
    event_name_.clear();
}

void ScopedEventListener::ProcessEvent(Rml::Event& event) {
    if (callback_) callback_(event);
}

void ScopedEventListener::OnDetach(Rml::Element* from) {
    if (from == element_) element_ = nullptr;
}

} // namespace nimbrel::ui
