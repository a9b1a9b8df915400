// Events, listeners, input identifiers and observer pointers.
#pragma once

#include "console/rmlui/engine/variant.h"

namespace Rml {

class Element;

// Weak reference to an object that clears itself when the object is destroyed.
template <typename T>
class ObserverPtr {
public:
    ObserverPtr() = default;
    ObserverPtr(std::nullptr_t) {}
    // The block is a shared cell holding the object's address. Every copy of this pointer reads
    // the same cell, so one write of null clears them all.
    explicit ObserverPtr(std::shared_ptr<T*> block) : block_(std::move(block)) {}
    // Null in two cases: no block was ever attached, or the observed object has been destroyed.
    // Check the result before using operator->, which passes the null on.
    T* get() const { return block_ ? *block_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Drops this pointer's share of the block; other observers of the same object are unaffected.
    void reset() { block_.reset(); }
    // Compares the current addresses, not the blocks, so two observers whose objects are both gone
    // compare equal.
    bool operator==(const ObserverPtr& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    std::shared_ptr<T*> block_;
};

// Base class for observable objects. T must derive from EnableObserverPtr<T>, because the base
// casts itself down to T to find the address to publish.
template <typename T>
class EnableObserverPtr {
public:
    ObserverPtr<T> GetObserverPtr() const {
        // The block is allocated on first request, so unobserved objects cost no allocation. The
        // const_cast lets a const object be observed, though the resulting pointer gives non-const
        // access.
        if (!block_) block_ = std::make_shared<T*>(static_cast<T*>(const_cast<EnableObserverPtr*>(this)));
        return ObserverPtr<T>(block_);
    }

protected:
    EnableObserverPtr() = default;
    // The block is deliberately not copied: if two objects shared it, destroying the copy would
    // clear the observers of the original. The copy creates its own block when first observed.
    EnableObserverPtr(const EnableObserverPtr&) {}
    ~EnableObserverPtr() {
        // Runs after the destructor body of T, as base destructors do, so observers still see the
        // object while that body executes.
        if (block_) *block_ = nullptr;
    }

private:
    mutable std::shared_ptr<T*> block_;
};

// Each value is also an index into the type table in event.cpp, so the order here must match the
// order of its rows.
enum class EventId : uint16_t {
    Invalid = 0,
    Mousedown,
    Mousescroll,
    Mouseover,
    Mouseout,
    Focus,
    Blur,
    Keydown,
    Keyup,
    Textinput,
    Mouseup,
    Click,
    Dblclick,
    Load,
    Unload,
    Show,
    Hide,
    Mousemove,
    Dragmove,
    Drag,
    Dragstart,
    Dragover,
    Dragdrop,
    Dragout,
    Dragend,
    Handledrag,
    Resize,
    Scroll,
    Animationend,
    Transitionend,
    Change,
    Submit,
    Tabchange,
    Touchstart,
    Touchmove,
    Touchend,
    Touchcancel,
    // Equals 37, the number of ids from Invalid to Touchcancel. New built-in ids belong above this
    // line so that custom ids keep starting after them.
    NumDefinedIds,
    FirstCustomId = NumDefinedIds,
    MaxNumIds = 0xffff
};

// Single-bit values, so that phases can be combined and tested with a mask.
enum class EventPhase { None = 0, Capture = 1, Target = 2, Bubble = 4 };
// Uses the bits of EventPhase: TargetAndBubble is 6, which is Target (2) plus Bubble (4).
enum class DefaultActionPhase { None = 0, Target = 2, TargetAndBubble = 6 };

// Event type table: ids, names, interruptibility and bubbling.
class EventSpecificationInterface {
public:
    static EventId GetIdOrInsert(const String& type);
    static EventId GetId(const String& type);
    static const String& GetName(EventId id);
    static bool GetInterruptible(EventId id);
    static bool GetBubbles(EventId id);
    static DefaultActionPhase GetDefaultActionPhase(EventId id);
};
// Registers a custom event type; returns its id.
EventId RegisterEventType(const String& type, bool interruptible, bool bubbles,
                          DefaultActionPhase default_action_phase = DefaultActionPhase::None);

// State of one event on its way through the elements: the target stays fixed after construction,
// while the current element and phase are changed through setters. Listeners signal a stop through
// the two propagation flags, which the code delivering the event has to read.
class Event {
public:
    Event(Element* target, EventId id, const String& type, const Dictionary& parameters, bool interruptible);
    virtual ~Event();
    EventPhase GetPhase() const { return phase_; }
    void SetPhase(EventPhase phase) { phase_ = phase; }
    void SetCurrentElement(Element* element) { current_ = element; }
    Element* GetCurrentElement() const { return current_; }
    Element* GetTargetElement() const { return target_; }
    const String& GetType() const { return type_; }
    EventId GetId() const { return id_; }
    bool operator==(EventId id) const { return id_ == id; }
    bool operator==(const String& type) const { return type_ == type; }
    // Has no effect on a non-interruptible event, whose IsPropagating() therefore stays true.
    void StopPropagation() {
        if (interruptible_) propagating_ = false;
    }
    // Clears both flags, so an event stopped immediately also counts as no longer propagating.
    void StopImmediatePropagation() {
        if (interruptible_) propagating_ = immediate_propagating_ = false;
    }
    bool IsInterruptible() const { return interruptible_; }
    bool IsPropagating() const { return propagating_; }
    bool IsImmediatePropagating() const { return immediate_propagating_; }
    template <typename T>
    T GetParameter(const String& key, const T& default_value) const {
        return Get(parameters_, key, default_value);
    }
    const Dictionary& GetParameters() const { return parameters_; }
    Vector2f GetUnprojectedMouseScreenPos() const { return mouse_screen_position_; }

private:
    // Plain pointers, neither owned nor cleared when an element is destroyed; the elements must
    // outlive their use through this event.
    Element* target_;
    Element* current_ = nullptr;
    EventId id_;
    String type_;
    Dictionary parameters_;
    bool interruptible_;
    // Both flags go from true to false and have no way back, so a stopped event cannot be resumed.
    bool propagating_ = true;
    bool immediate_propagating_ = true;
    EventPhase phase_ = EventPhase::None;
    Vector2f mouse_screen_position_;
};

// Receiver of events. ProcessEvent must be implemented, while the attach and detach hooks do
// nothing unless overridden.
class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void ProcessEvent(Event& event) = 0;
    virtual void OnAttach(Element*) {}
    virtual void OnDetach(Element*) {}
};

namespace Input {
// Values run without gaps from 0 to 176, and the explicit numbers restate the running count: KI_Z
// is 37, so KI_OEM_1 is 38. Adding a member inside a block without renumbering what follows would
// give two names the same value. The underlying type caps values at 255.
enum KeyIdentifier : unsigned char {
    KI_UNKNOWN = 0,
    KI_SPACE = 1,
    // Digits are consecutive, so KI_0 + n is the key for digit n: KI_7 is 2 + 7 = 9.
    KI_0 = 2,
    KI_1,
    KI_2,
    KI_3,
    KI_4,
    KI_5,
    KI_6,
    KI_7,
    KI_8,
    KI_9,
    // Letters are consecutive in alphabetical order, so KI_C is 12 + 2 = 14.
    KI_A = 12,
    KI_B,
    KI_C,
    KI_D,
    KI_E,
    KI_F,
    KI_G,
    KI_H,
    KI_I,
    KI_J,
    KI_K,
    KI_L,
    KI_M,
    KI_N,
    KI_O,
    KI_P,
    KI_Q,
    KI_R,
    KI_S,
    KI_T,
    KI_U,
    KI_V,
    KI_W,
    KI_X,
    KI_Y,
    KI_Z,
    KI_OEM_1 = 38,
    KI_OEM_PLUS,
    KI_OEM_COMMA,
    KI_OEM_MINUS,
    KI_OEM_PERIOD,
    KI_OEM_2,
    KI_OEM_3,
    KI_OEM_4,
    KI_OEM_5,
    KI_OEM_6,
    KI_OEM_7,
    KI_OEM_8,
    KI_OEM_102,
    KI_NUMPAD0 = 51,
    KI_NUMPAD1,
    KI_NUMPAD2,
    KI_NUMPAD3,
    KI_NUMPAD4,
    KI_NUMPAD5,
    KI_NUMPAD6,
    KI_NUMPAD7,
    KI_NUMPAD8,
    KI_NUMPAD9,
    KI_NUMPADENTER,
    KI_MULTIPLY,
    KI_ADD,
    KI_SEPARATOR,
    KI_SUBTRACT,
    KI_DECIMAL,
    KI_DIVIDE,
    KI_OEM_NEC_EQUAL = 68,
    KI_BACK = 69,
    KI_TAB,
    KI_CLEAR,
    KI_RETURN,
    KI_PAUSE,
    KI_CAPITAL,
    KI_KANA,
    KI_HANGUL,
    KI_JUNJA,
    KI_FINAL,
    KI_HANJA,
    KI_KANJI,
    KI_ESCAPE,
    KI_CONVERT,
    KI_NONCONVERT,
    KI_ACCEPT,
    KI_MODECHANGE,
    KI_PRIOR = 86,
    KI_NEXT,
    KI_END,
    KI_HOME,
    KI_LEFT,
    KI_UP,
    KI_RIGHT,
    KI_DOWN,
    KI_SELECT,
    KI_PRINT,
    KI_EXECUTE,
    KI_SNAPSHOT,
    KI_INSERT,
    KI_DELETE,
    KI_HELP,
    KI_LWIN = 101,
    KI_RWIN,
    KI_APPS,
    KI_POWER,
    KI_SLEEP,
    KI_WAKE,
    // Function keys are consecutive too: KI_F5 is 107 + 4 = 111.
    KI_F1 = 107,
    KI_F2,
    KI_F3,
    KI_F4,
    KI_F5,
    KI_F6,
    KI_F7,
    KI_F8,
    KI_F9,
    KI_F10,
    KI_F11,
    KI_F12,
    KI_F13,
    KI_F14,
    KI_F15,
    KI_F16,
    KI_F17,
    KI_F18,
    KI_F19,
    KI_F20,
    KI_F21,
    KI_F22,
    KI_F23,
    KI_F24,
    KI_NUMLOCK = 131,
    KI_SCROLL = 132,
    KI_OEM_FJ_JISHO = 133,
    KI_OEM_FJ_MASSHOU,
    KI_OEM_FJ_TOUROKU,
    KI_OEM_FJ_LOYA,
    KI_OEM_FJ_ROYA,
    KI_LSHIFT = 138,
    KI_RSHIFT,
    KI_LCONTROL,
    KI_RCONTROL,
    KI_LMENU,
    KI_RMENU,
    KI_BROWSER_BACK = 144,
    KI_BROWSER_FORWARD,
    KI_BROWSER_REFRESH,
    KI_BROWSER_STOP,
    KI_BROWSER_SEARCH,
    KI_BROWSER_FAVORITES,
    KI_BROWSER_HOME,
    KI_VOLUME_MUTE,
    KI_VOLUME_DOWN,
    KI_VOLUME_UP,
    KI_MEDIA_NEXT_TRACK,
    KI_MEDIA_PREV_TRACK,
    KI_MEDIA_STOP,
    KI_MEDIA_PLAY_PAUSE,
    KI_LAUNCH_MAIL,
    KI_LAUNCH_MEDIA_SELECT,
    KI_LAUNCH_APP1,
    KI_LAUNCH_APP2,
    KI_OEM_AX,
    KI_ICO_HELP,
    KI_ICO_00,
    KI_PROCESSKEY,
    KI_ICO_CLEAR,
    KI_ATTN,
    KI_CRSEL,
    KI_EXSEL,
    KI_EREOF,
    KI_PLAY,
    KI_ZOOM,
    KI_PA1,
    KI_OEM_CLEAR,
    KI_LMETA = 175,
    KI_RMETA = 176
};
// Bit flags to be combined with a bitwise or: Ctrl with Shift is 1 | 2 = 3.
enum KeyModifier {
    KM_CTRL = 1 << 0,
    KM_SHIFT = 1 << 1,
    KM_ALT = 1 << 2,
    KM_META = 1 << 3,
    KM_CAPSLOCK = 1 << 4,
    KM_NUMLOCK = 1 << 5,
    KM_SCROLLLOCK = 1 << 6
};
} // namespace Input

using TouchId = uintptr_t;
struct Touch {
    TouchId identifier = 0;
    Vector2f position;
};
using TouchList = Vector<Touch>;

} // namespace Rml
