/*
 * Keeps a second document in step with a shown one, so that the same interface can be drawn in two
 * looks at once, each under its own mask. `theme_overlay` creates the layer, `sync` carries the
 * target's state down the element tree through `mirror_element`, and `set_masks` places both
 * masks; destroying the layer closes the overlay. Copying goes one way, from target to overlay,
 * and compares before it writes. Literal colours are left out, so the overlay takes them from its
 * own look.
 */
#include "port/ui_theme/theme_wipe.h"

#include "console/rmlui/engine/form_controls.h"

#include <algorithm>

namespace hmts::ui {

namespace {

// Picks the properties that the mirror neither copies nor removes. The first three are the ones
// `make_inert` sets, so a sync cannot bring back the copy's animations or focus.
bool excluded(const std::string& name, bool document_level, const Rml::TransitionList* transitions) {
    if (name == "tab-index" || name == "animation" || name == "focus") return true;
    // The overlay document carries its own look's custom properties, its colour and its mask.
    if (document_level &&
        (name == "color" || name == "pointer-events" || name == "mask-image" || name.rfind("--", 0) == 0))
        return true;
    // A property under transition holds in-between values in the source, so the copy is left to
    // its own style for it. With `all`, no local property is copied or removed.
    if (transitions && !transitions->none) {
        if (transitions->all) return true;
        const Rml::PropertyId id = Rml::StyleSheetSpecification::GetPropertyId(name);
        for (const Rml::Transition& t : transitions->transitions)
            if (t.id == id) return true;
    }
    return false;
}

// `style` and `class` are skipped because their effect arrives through `mirror_properties` and
// `SetClassNames`. A first sync also holds back `open`, so the copy gains it on the next one.
void mirror_attributes(Rml::Element* source, Rml::Element* copy, bool first_sync) {
    auto skipped = [&](const std::string& name) {
        return name == "style" || name == "class" || (first_sync && name == "open");
    };
    Rml::ElementAttributes changed;
    for (const auto& [name, value] : source->GetAttributes()) {
        if (skipped(name)) continue;
        const Rml::Variant* mine = copy->GetAttribute(name);
        if (!mine || !(*mine == value)) changed[name] = value;
    }
    // Names are gathered before removal, since `RemoveAttribute` changes the map being walked.
    std::vector<std::string> gone;
    for (const auto& [name, value] : copy->GetAttributes())
        if (!skipped(name) && !source->HasAttribute(name)) gone.push_back(name);
    if (!changed.empty()) copy->SetAttributes(changed);
    for (const std::string& name : gone) copy->RemoveAttribute(name);
}

void mirror_properties(Rml::Element* source, Rml::Element* copy, bool document_level) {
    const Rml::TransitionList* transitions = nullptr;
    // Shares ownership of the list for as long as the raw pointer is in use.
    Rml::TransitionListPtr held;
    if (const Rml::Property* t = source->GetLocalProperty("transition")) {
        held = t->value.Get<Rml::TransitionListPtr>();
        transitions = held.get();
    }
    auto name_of = [](Rml::PropertyId id) { return Rml::StyleSheetSpecification::GetPropertyName(id); };
    const Rml::PropertyMap source_properties = source->GetLocalStyleProperties();
    for (const auto& [id, p] : source_properties) {
        if (p.unit == Rml::Unit::COLOUR || excluded(name_of(id), document_level, transitions)) continue;
        const Rml::Property* mine = copy->GetLocalProperty(id);
        if (!mine || !(*mine == p)) copy->SetProperty(id, p);
    }
    std::vector<Rml::PropertyId> gone;
    for (const auto& [id, p] : copy->GetLocalStyleProperties()) {
        if (excluded(name_of(id), document_level, transitions)) continue;
        // A local value also goes when the source's has become a literal colour; the old one would
        // otherwise keep overriding the copy's style sheet.
        auto it = source_properties.find(id);
        if (it == source_properties.end() || it->second.unit == Rml::Unit::COLOUR) gone.push_back(id);
    }
    for (Rml::PropertyId id : gone) copy->RemoveProperty(id);
}

// The overlay takes no pointer input or focus of its own, so states such as hover have to be set
// by hand.
void mirror_state(Rml::Element* source, Rml::Element* copy) {
    const Rml::StringList wanted = source->GetActivePseudoClasses();
    for (const std::string& p : copy->GetActivePseudoClasses())
        if (std::find(wanted.begin(), wanted.end(), p) == wanted.end()) copy->SetPseudoClass(p, false);
    for (const std::string& p : wanted)
        if (!copy->IsPseudoClassSet(p)) copy->SetPseudoClass(p, true);
    if (copy->GetScrollLeft() != source->GetScrollLeft()) copy->SetScrollLeft(source->GetScrollLeft());
    if (copy->GetScrollTop() != source->GetScrollTop()) copy->SetScrollTop(source->GetScrollTop());
}

std::string option_content(Rml::Element* option) {
    if (option->GetNumChildren() == 1)
        if (auto* text = dynamic_cast<Rml::ElementText*>(option->GetChild(0))) return text->GetText();
    return option->GetInnerRML();
}

// The options of a select are not among its ordinary children, so `mirror_children` does not reach
// them. The list is brought up to date first because the selection is an index into it.
void mirror_select(Rml::ElementFormControlSelect* source, Rml::ElementFormControlSelect* copy) {
    const int count = source->GetNumOptions();
    bool differs = count != copy->GetNumOptions();
    for (int i = 0; !differs && i < count; ++i) {
        Rml::Element* a = source->GetOption(i);
        Rml::Element* b = copy->GetOption(i);
        differs = a->GetAttribute<Rml::String>("value", "") != b->GetAttribute<Rml::String>("value", "") ||
                  option_content(a) != option_content(b);
    }
    if (differs) {
        copy->RemoveAll();
        for (int i = 0; i < count; ++i) {
            Rml::Element* o = source->GetOption(i);
            copy->Add(option_content(o), o->GetAttribute<Rml::String>("value", ""), -1, true);
        }
    }
    if (copy->GetSelection() != source->GetSelection()) copy->SetSelection(source->GetSelection());
    if (source->IsSelectBoxVisible() && !copy->IsSelectBoxVisible()) copy->ShowSelectBox();
    if (!source->IsSelectBoxVisible() && copy->IsSelectBoxVisible()) copy->HideSelectBox();
    // Without options there is no first option through which to reach the box below.
    if (count == 0) return;
    for (int i = 0; i < count && i < copy->GetNumOptions(); ++i) mirror_state(source->GetOption(i), copy->GetOption(i));
    // The options' parent is the list box; mirroring its scroll position makes an open list show
    // the same part in both documents.
    Rml::Element* parent = source->GetOption(0)->GetParentNode();
    Rml::Element* copy_parent = copy->GetOption(0) ? copy->GetOption(0)->GetParentNode() : nullptr;
    if (parent && copy_parent) mirror_state(parent, copy_parent);
}

// Creates the node alone, without attributes, classes or children; `mirror_element` fills those in
// during the same pass.
Rml::ElementPtr clone_for_mirror(Rml::ElementDocument* document, Rml::Element* source) {
    if (auto* text = dynamic_cast<Rml::ElementText*>(source)) return document->CreateTextNode(text->GetText());
    Rml::ElementPtr element = document->CreateElement(source->GetTagName());
    if (element) make_inert(element.get());
    return element;
}

// Children are matched by position and tag. If the source goes from one `div` to a `div` and a
// `p`, the counts 1 and 2 differ and the whole level is rebuilt; two `div`s that swap places are
// kept and overwritten where they stand.
void mirror_children(Rml::Element* source, Rml::Element* copy, bool first_sync, bool& rebuilt) {
    const int count = source->GetNumChildren();
    bool differs = count != copy->GetNumChildren();
    for (int i = 0; !differs && i < count; ++i)
        differs = source->GetChild(i)->GetTagName() != copy->GetChild(i)->GetTagName();
    if (differs) {
        while (copy->GetNumChildren() > 0) copy->RemoveChild(copy->GetChild(copy->GetNumChildren() - 1));
        Rml::ElementDocument* document = copy->GetOwnerDocument();
        for (int i = 0; i < count && document; ++i) copy->AppendChild(clone_for_mirror(document, source->GetChild(i)));
        rebuilt = true;
    }
    for (int i = 0; i < count && i < copy->GetNumChildren(); ++i)
        mirror_element(source->GetChild(i), copy->GetChild(i), false, first_sync, rebuilt);
}

} // namespace

void make_inert(Rml::Element* element) {
    element->SetProperty("animation", "none");
    element->SetProperty("focus", "none");
    element->SetProperty("tab-index", "none");
}

// Recursion ends at text nodes, which carry nothing but their text. `rebuilt` is only ever raised
// here, so the caller has to clear it.
void mirror_element(Rml::Element* source, Rml::Element* copy, bool document_level, bool first_sync, bool& rebuilt) {
    if (auto* text = dynamic_cast<Rml::ElementText*>(source)) {
        if (auto* mine = dynamic_cast<Rml::ElementText*>(copy); mine && mine->GetText() != text->GetText())
            mine->SetText(text->GetText());
        return;
    }
    mirror_attributes(source, copy, first_sync);
    if (copy->GetClassNames() != source->GetClassNames()) copy->SetClassNames(source->GetClassNames());
    mirror_properties(source, copy, document_level);
    mirror_state(source, copy);
    auto* select = dynamic_cast<Rml::ElementFormControlSelect*>(source);
    auto* copy_select = dynamic_cast<Rml::ElementFormControlSelect*>(copy);
    if (select && copy_select) mirror_select(select, copy_select);
    mirror_children(source, copy, first_sync, rebuilt);
}

std::unique_ptr<ThemeWipeLayer> theme_overlay(Rml::Context* context, Rml::ElementDocument* target, bool first_sync) {
    auto layer = std::make_unique<ThemeWipeLayer>();
    layer->target = target;
    layer->overlay = context ? context->CreateDocument("body") : nullptr;
    layer->first_sync = first_sync;
    if (layer->overlay) {
        make_inert(layer->overlay);
        layer->overlay->SetProperty("pointer-events", "none");
        // Refers to the overlay's own custom property, so inherited text colour follows the
        // overlay's look.
        layer->overlay->SetProperty("color", "var(--color-text)");
        // Shown without modality or focus, which leaves keyboard input with the target.
        layer->overlay->Show(Rml::ModalFlag::None, Rml::FocusFlag::None, Rml::ScrollFlag::Auto);
    }
    return layer;
}

// `target` is a raw pointer, so the document must still exist here unless the pointer has been
// cleared.
ThemeWipeLayer::~ThemeWipeLayer() {
    if (overlay) overlay->Close();
    if (mask_set && target) target->RemoveProperty("mask-image");
}

void ThemeWipeLayer::sync() {
    if (!overlay) return;
    // The stored pointer serves only to notice a change; the container is not handed over again
    // while it stays the same.
    const Rml::StyleSheetContainer* current = target->GetStyleSheetContainer().get();
    if (current != sheet) {
        sheet = current;
        overlay->SetStyleSheetContainer(target->GetStyleSheetContainer());
    }
    mirror_element(target, overlay, true, first_sync, rebuilt);
    // New elements have no layout yet, and scroll offsets are limited by it. The update gives them
    // one, and the second pass can then set what the first could not. If that pass rebuilds again,
    // the flag stays set for the next `sync`.
    if (rebuilt) {
        rebuilt = false;
        overlay->UpdateDocument();
        mirror_element(target, overlay, true, first_sync, rebuilt);
    }
    first_sync = false;
}

void ThemeWipeLayer::set_masks(const std::string& document_mask, const std::string& overlay_mask) {
    // With no overlay the target stays unmasked, as nothing would fill the part cut away.
    if (!overlay) return;
    target->SetProperty("mask-image", document_mask);
    overlay->SetProperty("mask-image", overlay_mask);
}

} // namespace hmts::ui
