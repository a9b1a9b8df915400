// Elements of a document tree: attributes, classes, pseudo-classes, style, events, geometry.
#pragma once

#include <set>

#include "console/rmlui/engine/box.h"
#include "console/rmlui/engine/event.h"
#include "console/rmlui/engine/property.h"
#include "console/rmlui/engine/style_sheet_specification.h"

namespace Rml {

class Context;
class Element;
class ElementDocument;
class RenderManager;
class StyleSheet;
class Decorator;
struct ElementAnimation;
struct ElementPaint;
using ElementPtr = UniquePtr<Element>;
using ElementList = Vector<Element*>;
using ElementAttributes = Dictionary;
using PropertyIdSet = std::set<PropertyId>;

// Calls of the element mutators (classes, pseudo-classes, attributes, children, text, inline
// properties) since start, changed or not; lets callers check that steady frames write nothing.
uint64_t GetElementWriteCount();
void CountElementWrite();

// Read access to an element's computed style.
class ComputedValues {
public:
    // Only stores the pointer, so every getter has to look its value up through the element, and
    // the view must not outlive it.
    explicit ComputedValues(const Element* element) : element_(element) {}
    float opacity() const;
    Colourb color() const;
    Colourb image_color() const;
    Colourb background_color() const;
    float font_size() const;
    float line_height() const;
    Style::Display display() const;
    Style::Position position() const;
    Style::Visibility visibility() const;
    Style::Overflow overflow_x() const;
    Style::Overflow overflow_y() const;
    Style::PointerEvents pointer_events() const;
    float z_index() const;
    // z_index() returns a plain float, which has no spare value for "not set", so callers test
    // that case here.
    bool has_z_index() const;
    float border_top_left_radius() const;
    float border_top_right_radius() const;
    float border_bottom_right_radius() const;
    float border_bottom_left_radius() const;
    Vector4f border_radius() const;
    bool has_filter() const;
    bool has_backdrop_filter() const;
    bool has_decorator() const;
    bool has_mask_image() const;
    bool has_box_shadow() const;

private:
    const Element* element_;
};

// The EnableObserverPtr base lets other code hold an ObserverPtr to an element, which becomes null
// once the element is destroyed. focus_child_ relies on this.
class Element : public EnableObserverPtr<Element> {
public:
    explicit Element(const String& tag);
    // Has to be virtual because an ElementPtr owns derived elements such as ElementText through
    // the base type.
    virtual ~Element();
    // A copy would need a second owner for the same children and a second claim on the parent's
    // slot, so copying is ruled out.
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Classes and pseudo-classes.
    void SetClass(const String& class_name, bool activate);
    bool IsClassSet(const String& class_name) const;
    void SetClassNames(const String& class_names);
    String GetClassNames() const;
    void SetPseudoClass(const String& pseudo_class, bool activate);
    bool IsPseudoClassSet(const String& pseudo_class) const;
    bool ArePseudoClassesSet(const StringList& pseudo_classes) const;
    StringList GetActivePseudoClasses() const;
    String GetAddress(bool include_pseudo_classes = false, bool include_parents = true) const;

    // Attributes.
    template <typename T>
    void SetAttribute(const String& name, const T& value) {
        // The typed form only wraps the value: SetAttribute("size", 3) passes on a Variant holding
        // the int 3. This leaves SetAttributeVariant as the single place where attribute writes
        // are handled.
        SetAttributeVariant(name, Variant(value));
    }
    void SetAttributeVariant(const String& name, const Variant& value);
    Variant* GetAttribute(const String& name);
    const Variant* GetAttribute(const String& name) const;
    template <typename T>
    T GetAttribute(const String& name, const T& default_value) const {
        // Null means that the attribute is absent. One argument and a const object select the
        // const non-template overload, so this does not call itself.
        const Variant* v = GetAttribute(name);
        // The default serves twice: it is returned when the attribute is missing, and handed to
        // Get as its fallback when the attribute exists.
        return v ? v->Get<T>(default_value) : default_value;
    }
    bool HasAttribute(const String& name) const;
    void RemoveAttribute(const String& name);
    void SetAttributes(const ElementAttributes& attributes);
    const ElementAttributes& GetAttributes() const { return attributes_; }
    int GetNumAttributes() const { return int(attributes_.size()); }

    // Identity and tree.
    const String& GetTagName() const { return tag_; }
    const String& GetId() const { return id_; }
    // Writes the "id" attribute and leaves id_ alone, while GetId() reads id_. The two agree only
    // as long as the attribute path refreshes id_.
    void SetId(const String& id) { SetAttribute("id", id); }
    virtual bool IsTextNode() const { return false; }
    Element* GetParentNode() const { return parent_; }
    Element* GetNextSibling() const;
    Element* GetPreviousSibling() const;
    Element* GetFirstChild() const;
    Element* GetLastChild() const;
    Element* GetChild(int index) const;
    int GetNumChildren(bool include_non_dom_elements = false) const;
    // Looks at the whole list, engine-made children included. An element holding nothing but two
    // of those still returns true, although GetNumChildren() leaves them out by default.
    bool HasChildNodes() const { return !children_.empty(); }
    // Takes ownership of the element and returns a plain pointer for further use. Pass dom_element
    // as false for engine-made children, which belong behind the DOM ones in children_.
    Element* AppendChild(ElementPtr element, bool dom_element = true);
    Element* InsertBefore(ElementPtr element, Element* adjacent_element);
    ElementPtr ReplaceChild(ElementPtr inserted_element, Element* replaced_element);
    // Hands ownership back to the caller. Ignoring the result destroys the element and its
    // subtree, so keep it when the element is to be inserted elsewhere.
    ElementPtr RemoveChild(Element* element);
    ElementDocument* GetOwnerDocument() const;
    Context* GetContext() const;
    RenderManager* GetRenderManager() const;
    Element* Closest(const String& selectors) const;
    Element* GetElementById(const String& id);
    void GetElementsByTagName(ElementList& elements, const String& tag);
    void GetElementsByClassName(ElementList& elements, const String& class_name);
    Element* QuerySelector(const String& selector);
    void QuerySelectorAll(ElementList& elements, const String& selectors);
    bool Contains(const Element* element) const;

    // Markup.
    virtual void GetInnerRML(String& content) const;
    String GetInnerRML() const;
    virtual void SetInnerRML(const String& rml);

    // Style.
    bool SetProperty(const String& name, const String& value);
    bool SetProperty(PropertyId id, const Property& property);
    void RemoveProperty(const String& name);
    void RemoveProperty(PropertyId id);
    const Property* GetProperty(const String& name);
    const Property* GetProperty(PropertyId id);
    template <typename T>
    T GetProperty(const String& name) {
        const Property* p = GetProperty(name);
        // An unset property gives T(), for example 0 for a float, which looks the same as a
        // property really set to 0. Use the pointer overloads where that difference matters.
        return p ? p->Get<T>() : T();
    }
    const Property* GetLocalProperty(const String& name);
    const Property* GetLocalProperty(PropertyId id);
    const PropertyMap& GetLocalStyleProperties();
    // Resolved text of a custom property ("--name"), inherited from ancestors; empty when unset.
    String GetCustomProperty(const String& name);
    const ComputedValues& GetComputedValues();
    float ResolveLength(NumericValue value);
    float ResolveNumericValue(NumericValue value, float base_value);
    Vector2f GetContainingBlock();
    Style::Position GetPosition();
    Style::Display GetDisplay();
    float GetLineHeight();
    bool IsVisible(bool include_ancestors = false);
    float GetZIndex();
    FontFaceHandle GetFontFaceHandle();
    const StyleSheet* GetStyleSheet() const;

    // Animation.
    bool Animate(const String& property_name, const Property& target_value, float duration, Tween tween = Tween{},
                 int num_iterations = 1, bool alternate_direction = true, float delay = 0.0f,
                 const Property* start_value = nullptr);
    bool AddAnimationKey(const String& property_name, const Property& target_value, float duration,
                         Tween tween = Tween{});
    bool HasActiveAnimation(PropertyId id) const;

    // Geometry.
    const Box& GetBox() const { return box_; }
    void SetBox(const Box& box);
    RenderBox GetRenderBox(BoxArea fill_area = BoxArea::Padding, int index = 0);
    Vector2f GetRelativeOffset(BoxArea area = BoxArea::Content);
    Vector2f GetAbsoluteOffset(BoxArea area = BoxArea::Content);
    void SetOffset(Vector2f offset, Element* offset_parent, bool offset_fixed = false);
    // This is the direct parent, whether positioned or not, and not the offset_parent passed to
    // SetOffset.
    Element* GetOffsetParent() { return parent_; }
    float GetAbsoluteLeft() { return GetAbsoluteOffset(BoxArea::Border).x; }
    float GetAbsoluteTop() { return GetAbsoluteOffset(BoxArea::Border).y; }
    float GetClientLeft() { return box_.GetPosition(BoxArea::Padding).x; }
    float GetClientTop() { return box_.GetPosition(BoxArea::Padding).y; }
    // Client sizes cover content and padding, offset sizes add the border. With 100 of content, 10
    // of padding and 2 of border on each side, the client width is 120 and the offset width 124.
    float GetClientWidth() { return box_.GetSize(BoxArea::Padding).x; }
    float GetClientHeight() { return box_.GetSize(BoxArea::Padding).y; }
    float GetOffsetLeft() { return relative_offset_.x; }
    float GetOffsetTop() { return relative_offset_.y; }
    float GetOffsetWidth() { return box_.GetSize(BoxArea::Border).x; }
    float GetOffsetHeight() { return box_.GetSize(BoxArea::Border).y; }
    float GetScrollLeft() { return scroll_offset_.x; }
    float GetScrollTop() { return scroll_offset_.y; }
    void SetScrollLeft(float scroll_left);
    void SetScrollTop(float scroll_top);
    // Never less than the client width, so scroll width minus client width is a valid scroll
    // range. With a client width of 120, content of 80 gives 120 and a range of 0, while content
    // of 300 gives a range of 180.
    float GetScrollWidth() { return std::max(scroll_size_.x, GetClientWidth()); }
    float GetScrollHeight() { return std::max(scroll_size_.y, GetClientHeight()); }
    void ScrollTo(Vector2f offset, ScrollBehavior behavior = ScrollBehavior::Instant);
    // Advances a smooth scroll; false once it has arrived (called by the context).
    bool StepSmoothScroll(double now);
    void ScrollIntoView(bool align_with_top = true);
    void ScrollIntoView(ScrollIntoViewOptions options);
    float GetBaseline() const { return baseline_; }
    virtual bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio);
    bool IsPointWithinElement(Vector2f point);

    // Interaction.
    bool Focus(bool focus_visible = false);
    void Blur();
    // The deepest element of this element's focus chain (this element when nothing below has focus).
    Element* GetFocusLeafNode();
    // Only records the link that GetFocusLeafNode() follows; it sends no events. Null clears the
    // link, and the observer pointer keeps a destroyed child from leaving a dangling one.
    void SetFocusChild(Element* child) { focus_child_ = child ? child->GetObserverPtr() : ObserverPtr<Element>(); }
    void Click();
    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void AddEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    // Takes the phase as well, because one listener can be registered for both phases of an event.
    // Pass the same value as when adding it.
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    bool DispatchEvent(const String& type, const Dictionary& parameters);
    bool DispatchEvent(const String& type, const Dictionary& parameters, bool interruptible, bool bubbles = true);
    bool DispatchEvent(EventId id, const Dictionary& parameters);

    // Hooks for derived elements.
    virtual void ProcessDefaultAction(Event& event);
    // The hooks with an empty body here can be overridden without calling the base version.
    virtual void OnUpdate() {}
    virtual void OnRender() {}
    virtual void OnResize() {}
    virtual void OnLayout() {}
    // Unlike the empty hooks, this one has a base version defined outside the class. An override
    // that does not call it loses whatever the base does with the changed attributes.
    virtual void OnAttributeChange(const ElementAttributes& changed_attributes);
    virtual void OnPropertyChange(const PropertyIdSet&) {}
    virtual void OnChildAdd(Element*) {}
    virtual void OnChildRemove(Element*) {}
    // Replaced elements lay out their own content (inputs, images) and paint extra geometry.
    virtual bool IsReplaced() const { return false; }
    // Whether absolutely positioned children are placed inside this element even when it is static.
    virtual bool IsContainingBlock() const { return false; }
    // Scrollbars stay in place while their element's content scrolls.
    void SetScrollExempt(bool exempt) { scroll_exempt_ = exempt; }
    bool IsScrollExempt() const { return scroll_exempt_; }
    virtual void OnPaint(Vector2f /*border_origin*/) {}

    // Engine internals (used by the layout, style and render passes).
    struct Internal;
    // Dereferences without a check, so internal_ must be set for the element's whole life. Callers
    // also need the full definition of Internal, which is only declared here.
    Internal& internal() { return *internal_; }
    // Descendants are included by default because inherited values flow down the tree, so a change
    // here can alter their style too.
    void DirtyStyle(bool descendants = true);
    void DirtyLayout();
    void DirtyGeometry();
    void UpdateStyle(const Vector<PropertyId>* changed_hint = nullptr);
    void SetOwnerDocument(ElementDocument* document);
    // Includes the engine-made children at the end of the list. The list itself is read-only and
    // ownership stays with this element, but the children can be modified through it.
    const Vector<ElementPtr>& Children() const { return children_; }
    // A writable reference, so a change does not adjust the scroll offset. If the height shrinks
    // from 300 to 150 with a client height of 100, the largest valid offset drops from 200 to 50,
    // and ClampScroll() has to follow.
    Vector2f& ScrollSize() { return scroll_size_; }
    void SetBaseline(float b) { baseline_ = b; }
    // Stores the value and nothing else: no layout or geometry is marked dirty, so the caller must
    // see to that where it is needed.
    void SetRelativeOffsetRaw(Vector2f offset) { relative_offset_ = offset; }
    Vector2f RelativeOffsetRaw() const { return relative_offset_; }
    // Clamps the scroll offset to the scrollable range after a layout.
    void ClampScroll();
    void SetAnimationsFromStyle();
    void UpdateAnimations(double now);

protected:
    void OnChildrenChanged();

private:
    void DropDeferred(const Vector<PropertyId>& ids);
    friend class ElementDocument;
    // Gives the view access to private members such as ComputedProperty().
    friend class ComputedValues;
    // Private because parent_ must agree with the parent's children_ list; changing one without
    // the other would break the tree.
    void SetParent(Element* parent);
    void ResolveStyle();
    // The old values must be gathered before the style is resolved again, since a transition runs
    // from the old value to the new one.
    void StartTransitions(const Vector<Property>& old_values);
    const Property* ComputedProperty(PropertyId id);

    String tag_;
    String id_;
    // A list keeps the order of the classes but does not reject duplicates, so code that adds a
    // class has to check for it first.
    StringList classes_;
    // A set, so activating the same pseudo-class twice still leaves one entry.
    std::set<String> pseudo_classes_;
    ElementAttributes attributes_;
    // Not an owner: the parent owns this element through its children_. Null while the element is
    // outside a tree.
    Element* parent_ = nullptr;
    Vector<ElementPtr> children_; // DOM children first, then num_non_dom_ engine-made ones
    // Marks where the two groups in children_ meet. With 5 children and a value of 2, indices 0 to
    // 2 are DOM children and 3 to 4 engine-made, so every insertion or removal must keep both
    // order and count right.
    int num_non_dom_ = 0;
    bool scroll_exempt_ = false;
    ElementDocument* owner_document_ = nullptr;

    // Properties set on this element itself, as opposed to values that come from style sheets or
    // inheritance.
    PropertyDictionary local_;
    Box box_;
    Vector2f relative_offset_;
    Vector2f scroll_offset_;
    Vector2f smooth_from_, smooth_to_;
    // A double like the `now` passed to StepSmoothScroll(), so that the elapsed time can be taken
    // as their difference.
    double smooth_start_ = -1;
    ObserverPtr<Element> focus_child_;
    Vector2f scroll_size_;
    float baseline_ = 0;
    // Internal is incomplete in this header, so the constructor and destructor must be defined
    // where its full definition is visible.
    UniquePtr<Internal> internal_;
    UniquePtr<ComputedValues> computed_view_;
};

// A run of text inside an element.
class ElementText : public Element {
public:
    // The default tag starts with "#", which no markup tag name can, so text nodes do not clash
    // with real elements.
    explicit ElementText(const String& tag = "#text");
    void SetText(const String& text);
    const String& GetText() const { return text_; }
    bool IsTextNode() const override { return true; }
    void GetInnerRML(String& content) const override;

    // One laid-out line of the text, with its own copy of the characters it shows.
    struct Line {
        String text;
        Vector2f position; // baseline start, relative to the element's border box
        float width = 0;
    };
    // Writable so that layout can fill it in. The lines derive from the text, so after SetText()
    // they are out of date until rebuilt.
    Vector<Line>& Lines() { return lines_; }

private:
    // The whole text as set, kept apart from the lines so that it can be broken again at another
    // width.
    String text_;
    Vector<Line> lines_;
};

} // namespace Rml
