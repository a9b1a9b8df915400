// Form controls and replaced elements: input, textarea, select, progress, img.
#pragma once

#include "console/rmlui/engine/element.h"
#include "console/rmlui/engine/render_manager.h"

namespace Rml {

class ElementFormControl : public Element {
public:
    using Element::Element;
    String GetName() const { return GetAttribute<String>("name", ""); }
    void SetName(const String& name) { SetAttribute("name", name); }
    virtual String GetValue() const { return GetAttribute<String>("value", ""); }
    virtual void SetValue(const String& value) { SetAttribute("value", value); }
    bool IsDisabled() const { return HasAttribute("disabled"); }
    void SetDisabled(bool disable);
    void OnAttributeChange(const ElementAttributes& changed) override;
};

// Single-line text entry (types text, password, number) with caret and selection; checkbox
// and radio types toggle "checked" on click.
class ElementFormControlInput : public ElementFormControl {
public:
    explicit ElementFormControlInput(const String& tag);
    String GetValue() const override;
    void SetValue(const String& value) override;
    void SetSelectionRange(int selection_start, int selection_end);
    void GetSelection(int* selection_start, int* selection_end, String* selected_text) const;
    int GetCaretIndex() const { return caret_; }
    bool IsReplaced() const override { return true; }
    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;
    void ProcessDefaultAction(Event& event) override;
    void OnAttributeChange(const ElementAttributes& changed) override;
    void OnPaint(Vector2f border_origin) override;
    // Text as displayed (masked for passwords).
    String GetDisplayText() const;

protected:
    virtual bool Multiline() const { return false; }
    String Type() const { return GetAttribute<String>("type", "text"); }
    void Insert(const String& text);
    void DeleteSelection();
    // Byte ranges of the value's lines (one unless multiline).
    Vector<std::pair<int, int>> LineRanges() const;
    String Shown(int begin, int end) const;
    // Position of a byte offset relative to the text's origin (x, line index).
    std::pair<float, int> CaretAt(int byte) const;
    // Byte offset nearest to a point relative to the text's origin.
    int ByteAt(Vector2f point) const;
    void Commit();
    bool TextType() const;

    String value_;
    int caret_ = 0; // byte offsets into value_
    int anchor_ = 0;
    Geometry text_geometry_;
    Vector<int> text_pages_;
    Vector<Geometry> page_geometry_;
    Geometry caret_geometry_;
    bool attributes_value_sync_ = false;
    bool selecting_ = false;
    Vector2f text_scroll_; // keeps the caret inside the content box
    Vector2f painted_scroll_;
    String painted_;
    int painted_caret_ = -1;
    int painted_anchor_ = -1;
    ColourbPremultiplied painted_colour_;
    Vector2f painted_origin_{-1, -1};
};

class ElementFormControlTextArea : public ElementFormControlInput {
public:
    using ElementFormControlInput::ElementFormControlInput;

protected:
    bool Multiline() const override { return true; }
};

class ElementFormControlSelect : public ElementFormControl {
public:
    using ElementFormControl::ElementFormControl;
    String GetValue() const override;
    void SetValue(const String& value) override;
    int GetSelection() const;
    void SetSelection(int selection);
    int GetNumOptions() const;
    Element* GetOption(int index) const;
    int Add(const String& rml, const String& value, int before = -1, bool selectable = true);
    void Remove(int index);
    void RemoveAll();
    // The option list: while hidden only the selected option is displayed.
    void ShowSelectBox();
    void HideSelectBox();
    bool IsSelectBoxVisible() const { return box_visible_; }
    void ProcessDefaultAction(Event& event) override;
    void OnChildAdd(Element* child) override;
    void OnUpdate() override;

private:
    Vector<Element*> Options() const;
    void SyncOptionDisplay();
    bool box_visible_ = false;
    bool options_dirty_ = true;
};

// Progress bar: a "fill" child (styled as "progress fill") covers the part given by value / max,
// growing in the direction of the "direction" attribute (right, left, top or bottom).
class ElementProgress : public Element {
public:
    explicit ElementProgress(const String& tag);
    float GetValue() const { return GetAttribute<float>("value", 0.f); }
    void SetValue(float value) { SetAttribute("value", value); }
    float GetMax() const { return GetAttribute<float>("max", 1.f); }
    void SetMax(float max_value) { SetAttribute("max", max_value); }
    void OnLayout() override;
    void OnAttributeChange(const ElementAttributes& changed) override;
    bool IsContainingBlock() const override { return true; }

private:
    Element* fill_ = nullptr;
};

class ElementImage : public Element {
public:
    using Element::Element;
    bool IsReplaced() const override { return true; }
    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;
    void OnPaint(Vector2f border_origin) override;
    void OnAttributeChange(const ElementAttributes& changed) override;

private:
    Texture texture_;
    Geometry geometry_;
    Vector2f painted_size_{-1, -1};
    Vector2f painted_position_{-1, -1};
    ColourbPremultiplied painted_colour_;
    bool loaded_ = false;
};

} // namespace Rml
