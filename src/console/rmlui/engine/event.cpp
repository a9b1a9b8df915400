/*
 * Keeps one process-wide table of event types and builds the event objects that carry their data.
 * The table pairs a vector, indexed by event id, with a name-to-id map; it starts with the
 * built-in types and grows as unknown names are inserted. Lookups by name or id and later
 * registrations share this table under one mutex, and entries are not removed, so an id stays
 * valid once handed out. An event copies its type name and parameters and takes its interruptible
 * flag from the caller, without reading the table.
 */
#include "console/rmlui/engine/event.h"

#include <mutex>

namespace Rml {

namespace {
struct EventType {
    String name;
    bool interruptible;
    bool bubbles;
    DefaultActionPhase phase;
};
// Invariant: ids[name] equals the index of that name's entry in types, so both must be updated
// together.
struct EventTable {
    Vector<EventType> types;
    UnorderedMap<String, EventId> ids;
    EventTable() {
        using P = DefaultActionPhase;
        // Row order must match the EventId enumerators, because the row index becomes the id:
        // "invalid" is 0, "mousedown" is 1 and "touchcancel" is 36. A row added, removed or moved
        // here without the same change in the enum shifts the later ids.
        const EventType kBuiltIn[] = {{"invalid", false, false, P::None},
                                      {"mousedown", true, true, P::TargetAndBubble},
                                      {"mousescroll", true, true, P::TargetAndBubble},
                                      {"mouseover", true, true, P::Target},
                                      {"mouseout", true, true, P::Target},
                                      {"focus", false, false, P::Target},
                                      {"blur", false, false, P::Target},
                                      {"keydown", true, true, P::TargetAndBubble},
                                      {"keyup", true, true, P::TargetAndBubble},
                                      {"textinput", true, true, P::TargetAndBubble},
                                      {"mouseup", true, true, P::TargetAndBubble},
                                      {"click", true, true, P::TargetAndBubble},
                                      {"dblclick", true, true, P::TargetAndBubble},
                                      {"load", false, false, P::None},
                                      {"unload", false, false, P::None},
                                      {"show", false, false, P::None},
                                      {"hide", false, false, P::None},
                                      {"mousemove", true, true, P::None},
                                      {"dragmove", true, true, P::None},
                                      {"drag", false, true, P::Target},
                                      {"dragstart", false, true, P::Target},
                                      {"dragover", true, true, P::None},
                                      {"dragdrop", true, true, P::None},
                                      {"dragout", true, true, P::None},
                                      {"dragend", true, true, P::None},
                                      {"handledrag", false, true, P::None},
                                      {"resize", false, false, P::None},
                                      {"scroll", false, true, P::None},
                                      {"animationend", false, true, P::None},
                                      {"transitionend", false, true, P::None},
                                      {"change", false, true, P::None},
                                      {"submit", true, true, P::None},
                                      {"tabchange", false, true, P::None},
                                      {"touchstart", true, true, P::None},
                                      {"touchmove", true, true, P::None},
                                      {"touchend", true, true, P::None},
                                      {"touchcancel", true, true, P::None}};
        for (const auto& t : kBuiltIn) {
            // The size is read before push_back, so it is the index the new entry is about to
            // take.
            ids[t.name] = EventId(types.size());
            types.push_back(t);
        }
    }
};
EventTable& Table() {
    static EventTable t;
    return t;
}
// Not recursive: a function that holds this lock must not call another one that takes it.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
} // namespace

// Unknown names are added as interruptible, bubbling types without a default action phase. The
// first one gets id 37, which is EventId::FirstCustomId.
EventId EventSpecificationInterface::GetIdOrInsert(const String& type) {
    std::lock_guard lock(Mutex());
    auto& t = Table();
    if (auto it = t.ids.find(type); it != t.ids.end()) return it->second;
    const EventId id = EventId(t.types.size());
    t.types.push_back({type, true, true, DefaultActionPhase::None});
    t.ids[type] = id;
    return id;
}
// Pure lookup: an unknown name gives EventId::Invalid and leaves the table unchanged.
EventId EventSpecificationInterface::GetId(const String& type) {
    std::lock_guard lock(Mutex());
    auto it = Table().ids.find(type);
    return it == Table().ids.end() ? EventId::Invalid : it->second;
}
// An id beyond the table yields the name of entry 0, "invalid".
const String& EventSpecificationInterface::GetName(EventId id) {
    std::lock_guard lock(Mutex());
    auto& t = Table();
    return size_t(id) < t.types.size() ? t.types[size_t(id)].name : t.types[0].name;
}
// Ids beyond the table report true, the same value GetIdOrInsert gives to new types; GetBubbles
// and GetDefaultActionPhase follow the same rule.
bool EventSpecificationInterface::GetInterruptible(EventId id) {
    std::lock_guard lock(Mutex());
    return size_t(id) < Table().types.size() ? Table().types[size_t(id)].interruptible : true;
}
bool EventSpecificationInterface::GetBubbles(EventId id) {
    std::lock_guard lock(Mutex());
    return size_t(id) < Table().types.size() ? Table().types[size_t(id)].bubbles : true;
}
DefaultActionPhase EventSpecificationInterface::GetDefaultActionPhase(EventId id) {
    std::lock_guard lock(Mutex());
    return size_t(id) < Table().types.size() ? Table().types[size_t(id)].phase : DefaultActionPhase::None;
}

// Registering a name that exists, built-in ones included, keeps its id and overwrites its three
// properties.
EventId RegisterEventType(const String& type, bool interruptible, bool bubbles, DefaultActionPhase phase) {
    // Must run before the lock below is taken, since GetIdOrInsert locks the same non-recursive
    // mutex and would deadlock.
    const EventId id = EventSpecificationInterface::GetIdOrInsert(type);
    std::lock_guard lock(Mutex());
    auto& t = Table().types[size_t(id)];
    t.interruptible = interruptible;
    t.bubbles = bubbles;
    t.phase = phase;
    return id;
}

Event::Event(Element* target, EventId id, const String& type, const Dictionary& parameters, bool interruptible)
    : target_(target), id_(id), type_(type), parameters_(parameters), interruptible_(interruptible) {
    // Cached once from the parameters; a missing coordinate becomes 0, so an event without mouse
    // data reports (0, 0).
    mouse_screen_position_ = {Get(parameters, "mouse_x", 0.f), Get(parameters, "mouse_y", 0.f)};
}
Event::~Event() = default;

} // namespace Rml
