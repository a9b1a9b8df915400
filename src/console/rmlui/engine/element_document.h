// The root element of one loaded document.
#pragma once

#include "console/rmlui/engine/element.h"

namespace Rml {

class StyleSheetContainer;

class ElementDocument : public Element {
public:
    explicit ElementDocument(const String& tag = "body");
    ~ElementDocument() override;

    Context* GetDocumentContext() const { return context_; }
    // Stores the pointer and nothing more; the document does not own the context.
    void SetDocumentContext(Context* context) { context_ = context; }
    const String& GetTitle() const { return title_; }
    void SetTitle(const String& title) { title_ = title; }
    const String& GetSourceURL() const { return source_url_; }
    void SetSourceURL(const String& url) { source_url_ = url; }

    const StyleSheet* GetDocumentStyleSheet() const;
    const SharedPtr<StyleSheetContainer>& GetStyleSheetContainer() const { return style_sheet_container_; }
    void SetStyleSheetContainer(SharedPtr<StyleSheetContainer> container);
    void ReloadStyleSheet();

    void PullToFront();
    void PushToBack();
    void Show(ModalFlag modal_flag = ModalFlag::None, FocusFlag focus_flag = FocusFlag::Auto,
              ScrollFlag scroll_flag = ScrollFlag::Auto);
    void Hide();
    // Closes the document; it is unloaded at the context's next update.
    void Close();
    bool IsModal() const { return modal_; }

    ElementPtr CreateElement(const String& name);
    ElementPtr CreateTextNode(const String& text);
    Element* FindNextTabElement(Element* current_element, bool forward);

    // Lays out the document when needed (also done by the context's update).
    void UpdateDocument();
    // Refreshes styles on each call but repeats the layout only if it was marked dirty.
    void UpdateLayout();
    void DirtyDocumentLayout() { layout_dirty_ = true; }
    bool IsLayoutDirty() const { return layout_dirty_; }

private:
    Context* context_ = nullptr;
    String title_;
    String source_url_;
    // Keeps the container alive while this document uses it; the raw pointer from
    // GetDocumentStyleSheet is obtained through it.
    SharedPtr<StyleSheetContainer> style_sheet_container_;
    // Changed by Show: Modal sets it, None clears it, another flag value leaves it alone. Hide
    // does not touch it.
    bool modal_ = false;
    // Starts true so that the first update performs a layout.
    bool layout_dirty_ = true;
};

} // namespace Rml
