// A context holds documents, routes input to them and lays out and renders them.
#pragma once

#include "console/rmlui/engine/element_document.h"

namespace Rml {

class RenderInterface;
class RenderManager;

// Elements are reached in two ways here: ElementPtr members own them, while ObserverPtr members
// merely watch and can read as null once the element is gone. Test an observer before using it.
class Context {
public:
    // Keeps the render manager without owning it, so the manager must outlive the context.
    // Dimensions are not a constructor argument; CreateContext sets them with SetDimensions right
    // afterwards.
    Context(const String& name, RenderManager* render_manager);
    virtual ~Context();

    const String& GetName() const { return name_; }
    void SetDimensions(Vector2i dimensions);
    Vector2i GetDimensions() const { return dimensions_; }
    void SetDensityIndependentPixelRatio(float dp_ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio_; }

    bool Update();
    bool Render();

    ElementDocument* CreateDocument(const String& instancer_name = "body");
    ElementDocument* LoadDocument(const String& document_path);
    ElementDocument* LoadDocumentFromMemory(const String& document_rml, const String& source_url = "[from memory]");
    void UnloadDocument(ElementDocument* document);
    void UnloadAllDocuments();
    // Just stores the flag; no cursor changes during this call.
    void EnableMouseCursor(bool enable) { mouse_cursor_enabled_ = enable; }
    ElementDocument* GetDocument(const String& id);
    ElementDocument* GetDocument(int index);
    int GetNumDocuments() const;

    Element* GetHoverElement();
    Element* GetFocusElement();
    Element* GetRootElement();
    Element* GetElementAtPoint(Vector2f point, const Element* ignore_element = nullptr, Element* element = nullptr);
    void PullDocumentToFront(ElementDocument* document);
    void PushDocumentToBack(ElementDocument* document);
    void UnfocusDocument(ElementDocument* document);

    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);

    // Input; each returns true when the event was not consumed by the interface.
    bool ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state);
    bool ProcessTextInput(Character character);
    bool ProcessTextInput(const String& string);
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    bool ProcessMouseWheel(float wheel_delta, int key_modifier_state);
    bool ProcessMouseWheel(Vector2f wheel_delta, int key_modifier_state);
    bool ProcessMouseLeave();
    bool ProcessTouchStart(const TouchList& touches, int key_modifier_state);
    bool ProcessTouchMove(const TouchList& touches, int key_modifier_state);
    bool ProcessTouchEnd(const TouchList& touches, int key_modifier_state);
    bool ProcessTouchCancel(const TouchList& touches);
    bool IsMouseInteracting() const;
    // Auto is resolved to Instant before storing, and the member also starts as Instant, so this
    // setter never leaves Auto for the scrolling code to interpret. Smooth, by contrast, is stored
    // as given.
    void SetDefaultScrollBehavior(ScrollBehavior behavior, float speed_factor = 1.f) {
        default_scroll_behavior_ = behavior == ScrollBehavior::Auto ? ScrollBehavior::Instant : behavior;
        (void)speed_factor;
    }
    ScrollBehavior GetDefaultScrollBehavior() const { return default_scroll_behavior_; }
    void AddSmoothScroll(Element* element);
    Vector2i GetMousePosition() const { return mouse_position_; }

    // Dereferences the stored pointer without a check, so a context must be constructed with a
    // non-null manager.
    RenderManager& GetRenderManager() { return *render_manager_; }
    // Focus bookkeeping used by elements.
    bool OnFocusChange(Element* new_focus, bool focus_visible);
    void OnElementDetach(Element* element);
    double GetTime() const;

private:
    void UpdateHover(int key_modifier_state);
    void GenerateMouseEventParameters(Dictionary& parameters, int button_index = -1, int key_modifier_state = 0) const;
    void ReleaseUnloadedDocuments();
    ElementDocument* TopModal() const;

    String name_;
    Vector2i dimensions_;
    float dp_ratio_ = 1.0f;
    // Borrowed pointer; CreateContext keeps the manager beside the context in the global list.
    RenderManager* render_manager_;
    // Owns the root element, so raw pointers to it are valid no longer than the context.
    ElementPtr root_;
    ObserverPtr<Element> focus_;
    ObserverPtr<Element> hover_;
    ObserverPtr<Element> active_;
    ObserverPtr<Element> drag_;
    bool drag_started_ = false;
    ObserverPtr<Element> last_press_;
    // Starts below zero, so a press recorded at time 0 still differs from the initial state.
    double last_press_time_ = -1;
    Vector2i last_press_position_;
    // An element destroyed while in the chain leaves a null entry behind rather than a shorter
    // vector, so code walking the chain has to skip nulls.
    Vector<ObserverPtr<Element>> hover_chain_;
    // Holds ownership, so a document moved here stays alive until its entry is removed.
    Vector<ElementPtr> unloaded_documents_;
    Vector2i mouse_position_;
    bool mouse_inside_ = false;
    bool mouse_cursor_enabled_ = true;
    int buttons_down_ = 0;
    Vector2f touch_last_;
    TouchId primary_touch_ = 0;
    bool touch_active_ = false;
    ScrollBehavior default_scroll_behavior_ = ScrollBehavior::Instant;
    // Observers again: an element may be destroyed in the middle of its scroll without leaving a
    // dangling pointer here.
    Vector<ObserverPtr<Element>> smooth_scrolls_;
};

} // namespace Rml
