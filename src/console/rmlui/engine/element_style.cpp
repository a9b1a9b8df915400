// Style of an element: local properties, cascade, var() resolution, computed values,
// length resolution, transitions and animations.
#include "console/rmlui/engine/context.h"
#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/element_internal.h"
#include "console/rmlui/engine/font_engine.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml {

namespace SU = StringUtilities;

namespace {

// Inline declarations get this value, 134217728, so they outrank style sheet rules as long as
// selector specificities stay below it.
constexpr int kInlineSpecificity = 1 << 27;

// What form controls need to behave as such before any style sheet says more.
const StyleSheet& DefaultStyleSheet() {
    // Parsed once, on the first call, and then shared by all elements.
    static const StyleSheet sheet = [] {
        StyleSheet s;
        s.LoadStyleSheet("input, textarea, select { tab-index: auto; } input, textarea { drag: drag; }", "[defaults]");
        return s;
    }();
    return sheet;
}

const PropertySpecification& Spec() { return StyleSheetSpecification::GetPropertySpecification(); }

// Replaces var(--name[, fallback]) in the text with the element's custom property values.
String SubstituteVars(const String& text, const UnorderedMap<String, String>& custom, int depth = 0) {
    String out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t v = text.find("var(", i);
        if (v == String::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, v - i);
        // The scan starts at the parenthesis of var itself, so nested calls stay balanced: in
        // "var(--a, rgb(1, 2, 3))" the depth goes 1, 2, 1, 0 and j stops at the last parenthesis.
        int d = 0;
        size_t j = v + 3;
        for (; j < text.size(); ++j) {
            if (text[j] == '(')
                ++d;
            else if (text[j] == ')' && --d == 0)
                break;
        }
        if (j >= text.size()) return out; // unbalanced: drop the rest
        const String inner = text.substr(v + 4, j - v - 4);
        // Only the first comma splits name from fallback, so a fallback may contain commas itself.
        // Without a comma the position is npos and substr takes the whole text as the name.
        const size_t comma = inner.find(',');
        const String name = SU::StripWhitespace(inner.substr(0, comma));
        auto it = custom.find(name);
        // Stays empty when the name is unknown and no fallback is given; the var() then simply
        // disappears from the text.
        String value;
        if (it != custom.end())
            value = it->second;
        else if (comma != String::npos)
            value = SU::StripWhitespace(inner.substr(comma + 1));
        // A value may contain var() again. The depth limit ends chains that refer to each other,
        // such as --a: var(--b) with --b: var(--a): at depth 8 the var() text is copied as it
        // stands instead of being followed further.
        if (depth < 8 && value.find("var(") != String::npos) value = SubstituteVars(value, custom, depth + 1);
        out += value;
        i = j + 1;
    }
    return out;
}

// Blends a towards b by t, from 0 to 1, and returns false if the two cannot be mixed. In that case
// out already holds a hard switch: a while t is below 1, b from then on. StartTransitions uses the
// result as a test before it starts anything.
bool Interpolate(const Property& a, const Property& b, float t, Property& out, Element* element) {
    out = t < 1.f ? a : b;
    if (a.unit == Unit::COLOUR && b.unit == Unit::COLOUR) {
        const Colourb ca = a.value.Get<Colourb>(), cb = b.value.Get<Colourb>();
        // Adding 0.5 before the cast rounds to the nearest byte: from 10 to 21 at t 0.5 the sum is
        // 16. The clamp keeps the cast within the range of a byte.
        auto lerp = [t](byte x, byte y) { return byte(std::clamp(x + (float(y) - float(x)) * t + 0.5f, 0.f, 255.f)); };
        out.value =
            Colourb(lerp(ca.red, cb.red), lerp(ca.green, cb.green), lerp(ca.blue, cb.blue), lerp(ca.alpha, cb.alpha));
        out.unit = Unit::COLOUR;
        return true;
    }
    if (Any(a.unit & Unit::NUMERIC) && Any(b.unit & Unit::NUMERIC)) {
        float va = a.value.Get<float>(), vb = b.value.Get<float>();
        Unit unit = b.unit;
        // Equal units blend directly. Two different length units are first converted to pixels, so
        // 2em at font size 10 blends towards 50px starting from 20. A plain number mixes with
        // another numeric unit and the result carries the unit of b: 0 to 100px at t 0.25 gives
        // 25px.
        if (a.unit != b.unit) {
            if (Any(a.unit & Unit::LENGTH) && Any(b.unit & Unit::LENGTH)) {
                va = element->ResolveLength(a.GetNumericValue());
                vb = element->ResolveLength(b.GetNumericValue());
                unit = Unit::PX;
            } else if (!(a.unit == Unit::NUMBER || b.unit == Unit::NUMBER)) {
                return false;
            }
        }
        out.value = va + (vb - va) * t;
        out.unit = unit;
        return true;
    }
    if (a.unit == Unit::TRANSFORM && b.unit == Unit::TRANSFORM) {
        auto ta = a.value.Get<TransformPtr>(), tb = b.value.Get<TransformPtr>();
        auto result = std::make_shared<Transform>();
        const Transform empty;
        const Transform& A = ta ? *ta : empty;
        const Transform& B = tb ? *tb : empty;
        // Primitives are paired by index and the longer list sets the count. Blending from no
        // transform to a single scale of 2 pairs that scale with an identity of 1, so t 0.5 gives
        // 1.5.
        const size_t n = std::max(A.primitives.size(), B.primitives.size());
        for (size_t i = 0; i < n; ++i) {
            // A missing primitive counts as its identity.
            auto identity_of = [](const TransformPrimitive& p) {
                TransformPrimitive id = p;
                const bool scale = p.kind == TransformPrimitive::Scale || p.kind == TransformPrimitive::ScaleX ||
                                   p.kind == TransformPrimitive::ScaleY;
                for (int k = 0; k < p.count; ++k) id.values[k].number = scale ? 1.f : 0.f;
                if (p.kind == TransformPrimitive::Matrix) {
                    id.values[0].number = id.values[3].number = 1.f;
                }
                return id;
            };
            const TransformPrimitive pa = i < A.primitives.size() ? A.primitives[i] : identity_of(B.primitives[i]);
            const TransformPrimitive pb = i < B.primitives.size() ? B.primitives[i] : identity_of(A.primitives[i]);
            // One pair of different kinds makes the whole blend fail; the partly built result is
            // dropped.
            if (pa.kind != pb.kind || pa.count != pb.count) return false;
            TransformPrimitive p = pb;
            for (int k = 0; k < p.count; ++k)
                p.values[k].number = pa.values[k].number + (pb.values[k].number - pa.values[k].number) * t;
            result->primitives.push_back(p);
        }
        out.value = TransformPtr(result);
        out.unit = Unit::TRANSFORM;
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void Element::DirtyStyle(bool descendants) {
    // Only raises the flag. The work is done by UpdateStyle when something next reads a style.
    internal_->style_dirty = true;
    if (descendants)
        for (auto& c : children_) c->DirtyStyle(true);
}

// An element outside a document has no layout to request, so only its own geometry is marked.
void Element::DirtyLayout() {
    internal_->geometry_dirty = true;
    if (owner_document_) owner_document_->DirtyDocumentLayout();
}

void Element::DirtyGeometry() { internal_->geometry_dirty = true; }

const StyleSheet* Element::GetStyleSheet() const {
    return owner_document_ ? owner_document_->GetDocumentStyleSheet() : nullptr;
}

namespace {
bool IsCustomName(const String& name) { return name.rfind("--", 0) == 0; }

// The property ids a declaration name sets (one property, or the properties of a shorthand).
Vector<PropertyId> IdsOf(const String& name) {
    // Shorthands are opened two levels deep, which covers a shorthand made of other shorthands. An
    // unknown name gives an empty list, which SetProperty reports as a syntax error for var()
    // declarations.
    Vector<PropertyId> ids;
    const PropertyId id = Spec().GetPropertyId(name);
    if (id != PropertyId::Invalid) {
        ids.push_back(id);
        return ids;
    }
    if (const ShorthandDefinition* sh = Spec().GetShorthand(name))
        for (const auto& item : sh->items) {
            if (item.kind == ShorthandItem::Property) ids.push_back(item.property_id);
            if (item.kind == ShorthandItem::Shorthand)
                if (const ShorthandDefinition* inner = Spec().GetShorthand(item.shorthand_id))
                    for (const auto& sub : inner->items)
                        if (sub.kind == ShorthandItem::Property) ids.push_back(sub.property_id);
        }
    return ids;
}

// Custom properties get an id on first use, so that they are local properties like any other.
PropertyId CustomId(const String& name) {
    // A new id can make computed arrays resolved later longer than earlier ones, which is why
    // readers compare an id with the array size before indexing.
    PropertyId id = Spec().GetPropertyId(name);
    if (id == PropertyId::Invalid)
        id = StyleSheetSpecification::RegisterProperty(name, "", true).AddParser("string").GetId();
    return id;
}

// An inline var() declaration stands in the local map as its unparsed text until styles resolve.
bool IsDeferredPlaceholder(const Property& p) {
    // The unit is tested as well as the text, so a genuine string value that happens to contain
    // "var(" is not mistaken for a placeholder.
    const String* text = std::get_if<String>(&p.value.storage());
    return p.unit == Unit::UNKNOWN && text && text->find("var(") != String::npos;
}
} // namespace

// Drops the inline var() declarations that set any of `ids` (the latest inline write wins).
void Element::DropDeferred(const Vector<PropertyId>& ids) {
    // Names are collected first and removed afterwards, since removing entries inside the loop
    // would disturb the map being walked.
    Vector<String> names;
    for (const auto& [name, v] : local_.GetDeferred())
        for (PropertyId id : IdsOf(name))
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
                names.push_back(name);
                break;
            }
    for (const String& name : names) {
        local_.RemoveDeferred(name);
        // A deferred shorthand left a placeholder on each property it sets, so these are cleared
        // along with it. The placeholder test spares a property that holds a real value.
        for (PropertyId id : IdsOf(name))
            if (const Property* p = local_.GetProperty(id); p && IsDeferredPlaceholder(*p)) local_.RemoveProperty(id);
    }
}

// Takes one of three routes. A custom property is stored as raw text and also as a local property
// under its own id. A value with var() is deferred, with placeholders in the local map, because it
// cannot be parsed until the custom values are known. Other values are parsed now and stored id by
// id. Setting the same value again returns true without marking styles dirty; false means the
// declaration was rejected.
bool Element::SetProperty(const String& name, const String& value) {
    CountElementWrite();
    if (IsCustomName(name)) {
        const PropertyId id = CustomId(name);
        const Property* existing = local_.GetProperty(id);
        if (existing && existing->value == Variant(value)) return true;
        local_.SetCustom(name, value, kInlineSpecificity);
        Property p(value, Unit::STRING);
        p.specificity = kInlineSpecificity;
        p.definition = Spec().GetProperty(id);
        local_.SetProperty(id, p);
        DirtyStyle();
        return true;
    }
    if (value.find("var(") != String::npos) {
        const Vector<PropertyId> ids = IdsOf(name);
        if (ids.empty()) {
            Log::Message(Log::LT_WARNING, "Syntax error parsing inline property declaration '%s: %s;'.", name.c_str(),
                         value.c_str());
            return false;
        }
        auto it = local_.GetDeferred().find(name);
        if (it != local_.GetDeferred().end() && it->second.first == value) return true;
        // Earlier deferred declarations that set any of these ids have to go before the new one is
        // stored, or both would take part in the next resolve.
        DropDeferred(ids);
        local_.SetDeferred(name, value, kInlineSpecificity);
        // The placeholders overwrite previously parsed values, so a stale one cannot enter the
        // cascade; ResolveStyle strips them from its copy.
        for (PropertyId id : ids) {
            Property placeholder(value, Unit::UNKNOWN);
            placeholder.specificity = kInlineSpecificity;
            placeholder.definition = Spec().GetProperty(id);
            local_.SetProperty(id, placeholder);
        }
        DirtyStyle();
        return true;
    }
    PropertyDictionary parsed;
    if (!Spec().ParsePropertyDeclaration(parsed, name, value)) {
        Log::Message(Log::LT_WARNING, "Syntax error parsing inline property declaration '%s: %s;'.", name.c_str(),
                     value.c_str());
        return false;
    }
    for (const auto& [id, p] : parsed.GetProperties()) SetProperty(id, p);
    return true;
}

// Custom properties and placeholders are sent to the overload that takes a name, since both need
// its extra bookkeeping. That route writes to the local map directly for such values, so the two
// overloads do not call each other in circles.
bool Element::SetProperty(PropertyId id, const Property& property) {
    const PropertyDefinition* definition = Spec().GetProperty(id);
    if (definition && IsCustomName(definition->GetName()))
        return SetProperty(definition->GetName(), property.value.Get<String>());
    if (definition && IsDeferredPlaceholder(property))
        return SetProperty(definition->GetName(), property.value.Get<String>());
    Property p = property;
    p.specificity = kInlineSpecificity;
    if (!p.definition) p.definition = definition;
    const Property* existing = local_.GetProperty(id);
    if (existing && *existing == p) return true;
    // Evaluated before DropDeferred, which can remove the entry that existing points to.
    const bool was_deferred = existing && IsDeferredPlaceholder(*existing);
    if (was_deferred) DropDeferred({id});
    local_.SetProperty(id, p);
    // Enough for a property that does not inherit. Replacing a deferred declaration marks the
    // descendants as well, since that declaration may have covered inherited properties.
    internal_->style_dirty = true;
    // Inherited properties reach the children.
    if (was_deferred || (p.definition && p.definition->IsInherited())) DirtyStyle();
    return true;
}

void Element::RemoveProperty(const String& name) {
    CountElementWrite();
    if (IsCustomName(name)) {
        // Looks the id up without CustomId, so removing a name that was never used does not
        // register it.
        const PropertyId id = Spec().GetPropertyId(name);
        const bool had = local_.GetCustom().count(name) || (id != PropertyId::Invalid && local_.GetProperty(id));
        local_.RemoveCustom(name);
        if (id != PropertyId::Invalid) local_.RemoveProperty(id);
        if (had) DirtyStyle();
        return;
    }
    for (PropertyId id : IdsOf(name)) RemoveProperty(id);
}

void Element::RemoveProperty(PropertyId id) {
    const PropertyDefinition* definition = Spec().GetProperty(id);
    if (definition && IsCustomName(definition->GetName())) {
        RemoveProperty(definition->GetName());
        return;
    }
    const Property* existing = local_.GetProperty(id);
    if (!existing) return;
    if (IsDeferredPlaceholder(*existing)) DropDeferred({id});
    local_.RemoveProperty(id);
    DirtyStyle();
}

const Property* Element::GetProperty(const String& name) {
    if (IsCustomName(name)) {
        if (internal_->style_dirty || internal_->computed.empty()) UpdateStyle();
        auto it = internal_->custom.find(name);
        if (it == internal_->custom.end()) return nullptr;
        // Custom values are kept as text, so a Property is built in a slot owned by the element
        // and its address is returned. The next lookup of the same name rewrites that slot;
        // callers should copy what they want to keep.
        Property& slot = internal_->custom_values[name];
        slot = Property(it->second, Unit::STRING);
        slot.definition = Spec().GetProperty(Spec().GetPropertyId(name));
        return &slot;
    }
    const PropertyId id = Spec().GetPropertyId(name);
    return id == PropertyId::Invalid ? nullptr : GetProperty(id);
}

// Brings styles up to date, then returns a pointer into the computed array. A later resolve
// replaces that array, so the pointer must not be held across style changes. An id without a
// computed slot, for example one registered since the last resolve, falls back to the default of
// its definition, and an id without a definition gives null.
const Property* Element::ComputedProperty(PropertyId id) {
    if (internal_->style_dirty || internal_->computed.empty()) UpdateStyle();
    if (size_t(id) < internal_->computed.size() && internal_->computed[size_t(id)].definition)
        return &internal_->computed[size_t(id)];
    const PropertyDefinition* def = Spec().GetProperty(id);
    return def ? def->GetDefaultValue() : nullptr;
}

const Property* Element::GetProperty(PropertyId id) {
    const PropertyDefinition* definition = Spec().GetProperty(id);
    if (definition && IsCustomName(definition->GetName())) return GetProperty(definition->GetName());
    return ComputedProperty(id);
}

const Property* Element::GetLocalProperty(const String& name) { return local_.GetProperty(Spec().GetPropertyId(name)); }
const Property* Element::GetLocalProperty(PropertyId id) { return local_.GetProperty(id); }
const PropertyMap& Element::GetLocalStyleProperties() { return local_.GetProperties(); }

String Element::GetCustomProperty(const String& name) {
    if (internal_->style_dirty || internal_->computed.empty()) UpdateStyle();
    auto it = internal_->custom.find(name);
    return it == internal_->custom.end() ? String() : it->second;
}

// The returned view holds no copy of the style: its getters read from the element each time they
// are called.
const ComputedValues& Element::GetComputedValues() {
    if (internal_->style_dirty || internal_->computed.empty()) UpdateStyle();
    return *computed_view_;
}

void Element::UpdateStyle(const Vector<PropertyId>*) {
    // The parent goes first, because inherited values, custom properties and relative font sizes
    // are taken from its resolved data. The recursion climbs through consecutive ancestors that
    // need resolving.
    if (parent_ && (parent_->internal_->style_dirty || parent_->internal_->computed.empty())) parent_->UpdateStyle();
    if (!internal_->style_dirty && !internal_->computed.empty()) return;
    // Cleared before the work, so that reads made by the later steps of ResolveStyle do not start
    // another resolve of this element.
    internal_->style_dirty = false;
    ResolveStyle();
}

// Runs the cascade: default sheet, author sheet and inline values are merged into dict, custom
// properties and var() text are settled, and each registered property receives a value. Font size,
// transitions and animations follow. The comparison with old comes last on purpose: a transition
// puts the old value back into its slot, so that property does not count as changed yet.
void Element::ResolveStyle() {
    const auto& spec = Spec();
    Internal& in = *internal_;
    const Vector<Property> old = in.computed;
    const bool first = !in.style_ever;

    PropertyDictionary dict;
    if (!IsTextNode()) {
        // Built-in defaults first, so that any author rule of equal or higher specificity wins.
        DefaultStyleSheet().GetElementDefinition(this, dict);
        if (const StyleSheet* sheet = GetStyleSheet()) sheet->GetElementDefinition(this, dict);
    }
    if (local_.GetDeferred().empty()) {
        dict.Import(local_);
    } else {
        // Inline var() declarations enter below, once substituted.
        PropertyDictionary local = local_;
        // Works on a copy, because the placeholders must remain in local_ while their declarations
        // are pending. Imported as they are, they would enter the cascade as values with inline
        // specificity.
        for (const auto& [id, p] : local_.GetProperties())
            if (IsDeferredPlaceholder(p)) local.RemoveProperty(id);
        dict.Import(local);
    }

    // Custom properties inherit from the parent.
    in.custom = parent_ ? parent_->internal_->custom : UnorderedMap<String, String>();
    // Own declarations overwrite inherited ones. The inherited text was already substituted on the
    // parent, so a var() written there was resolved with the parent's custom values.
    for (const auto& [name, v] : dict.GetCustom()) in.custom[name] = v.first;
    // Values are replaced in place and no key is added, so the map can be read by the substitution
    // while it is being walked.
    for (auto& [name, v] : in.custom)
        if (v.find("var(") != String::npos) v = SubstituteVars(v, in.custom);
    // Deferred declarations can be parsed only now that the custom values are settled. One that
    // fails to parse is logged and skipped, which leaves its properties with whatever the cascade
    // had found.
    for (const auto& [name, v] : dict.GetDeferred()) {
        PropertyDictionary resolved;
        const String text = SubstituteVars(v.first, in.custom);
        if (!spec.ParsePropertyDeclaration(resolved, name, text)) {
            Log::Message(Log::LT_WARNING, "Property '%s' has no valid value after var() substitution ('%s').",
                         name.c_str(), text.c_str());
            continue;
        }
        for (const auto& [id, p] : resolved.GetProperties()) {
            const Property* existing = dict.GetProperty(id);
            // On a tie the deferred declaration wins: an existing value of specificity 10 gives
            // way to a declaration of 10 or more but stays against one of 9.
            if (!existing || existing->specificity <= v.second) {
                Property copy = p;
                copy.specificity = v.second;
                dict.SetProperty(id, copy);
            }
        }
    }

    // Ids serve as indexes, so the array reaches up to the highest one and may have gaps: ids 1, 2
    // and 5 need six slots. Slots in the gaps keep no definition, and that is how readers
    // recognise them as unset.
    const size_t count =
        spec.GetRegisteredIds().empty()
            ? 0
            : size_t(*std::max_element(spec.GetRegisteredIds().begin(), spec.GetRegisteredIds().end())) + 1;
    Vector<Property> computed(count);
    for (PropertyId id : spec.GetRegisteredIds()) {
        const PropertyDefinition* def = spec.GetProperty(id);
        Property& slot = computed[size_t(id)];
        // The sources are tried in order: the cascaded value, the parent's computed value if the
        // property inherits, and finally the default.
        if (const Property* p = dict.GetProperty(id))
            slot = *p;
        else if (def->IsInherited() && parent_ && size_t(id) < parent_->internal_->computed.size() &&
                 parent_->internal_->computed[size_t(id)].definition)
            slot = parent_->internal_->computed[size_t(id)];
        else
            slot = *def->GetDefaultValue();
        slot.definition = def;
    }
    // Text nodes take every property from their parent.
    if (IsTextNode() && parent_)
        for (PropertyId id : spec.GetRegisteredIds())
            if (size_t(id) < parent_->internal_->computed.size() && parent_->internal_->computed[size_t(id)].definition)
                computed[size_t(id)] = parent_->internal_->computed[size_t(id)];
    in.computed = std::move(computed);

    // Font size resolves against the parent's font size.
    const float old_font_size = in.font_size;
    {
        // Relative sizes refer to the parent, because this element's own size is what is being
        // worked out: under a parent of 16, both 1.5em and 150% give 24. An element without a
        // parent starts from 12.
        const float parent_size = parent_ ? parent_->internal_->font_size : 12.f;
        const Property& fs = in.computed[size_t(PropertyId::FontSize)];
        const NumericValue v = fs.GetNumericValue();
        if (v.unit == Unit::EM)
            in.font_size = v.number * parent_size;
        else if (v.unit == Unit::PERCENT)
            in.font_size = v.number * parent_size / 100.f;
        else if (v.unit == Unit::REM) {
            // The root cannot refer to its own unfinished size, so there rem uses the same base as
            // em.
            const Element* root = owner_document_ ? static_cast<const Element*>(owner_document_) : this;
            in.font_size = v.number * (root == this ? parent_size : root->internal_->font_size);
        } else
            in.font_size = ResolveLength(v);
    }
    // Family, style, weight or size may have changed, so the cached handle is dropped and
    // GetFontFaceHandle looks it up again on demand.
    in.font = 0;
    // The same declared size can resolve differently (dp ratio, parent size): text must follow.
    const bool font_resized = !first && old_font_size != in.font_size;
    if (font_resized) {
        in.geometry_dirty = true;
        DirtyLayout();
    }

    if (!first && !old.empty()) StartTransitions(old);
    in.style_ever = true;
    SetAnimationsFromStyle();

    // What changed decides between a new layout and new geometry.
    bool layout = old.size() != in.computed.size();
    // The edge offsets place a positioned element, which only a new layout does.
    const bool positioned = !IsTextNode() && Style::Position(in.computed[size_t(PropertyId::Position)].Get<int>()) !=
                                                 Style::Position::Static;
    PropertyIdSet changed;
    for (size_t i = 0; i < in.computed.size(); ++i) {
        // A slot beyond the end of the old array has nothing to compare with and counts as
        // changed.
        if (i < old.size() && old[i] == in.computed[i]) continue;
        const PropertyDefinition* def = in.computed[i].definition;
        if (!def) continue;
        changed.insert(PropertyId(i));
        if (def->IsLayoutForced()) layout = true;
        const PropertyId id = PropertyId(i);
        if (positioned &&
            (id == PropertyId::Top || id == PropertyId::Right || id == PropertyId::Bottom || id == PropertyId::Left))
            layout = true;
    }
    // Children may have sizes relative to this one even if no declared value here differs. Marking
    // one level is enough for this: a child whose own size changes does the same for its children.
    if (font_resized)
        for (auto& c : children_) c->DirtyStyle(false);
    if (!changed.empty()) {
        in.geometry_dirty = true;
        // Objects built from these four properties would be out of date, so they are released
        // here.
        if (changed.count(PropertyId::Decorator) || changed.count(PropertyId::MaskImage) ||
            changed.count(PropertyId::Filter) || changed.count(PropertyId::BackdropFilter))
            in.ReleaseDecorators();
        if (layout) DirtyLayout();
        // Called last, so that code reacting to the change finds the new values and dirty flags
        // already in place.
        OnPropertyChange(changed);
    }
}

// Compares old and new computed values and starts an animation for each changed property that the
// transition list covers and that can be blended. The computed slot then goes back to the old
// value, from which UpdateAnimations moves it forward.
void Element::StartTransitions(const Vector<Property>& old) {
    Internal& in = *internal_;
    const Property& tp = in.computed[size_t(PropertyId::Transition)];
    auto list = tp.value.Get<TransitionListPtr>();
    if (!list || list->none) return;
    Context* ctx = GetContext();
    const double now = ctx ? ctx->GetTime() : 0;
    for (size_t i = 0; i < in.computed.size() && i < old.size(); ++i) {
        if (!old[i].definition || old[i] == in.computed[i]) continue;
        const PropertyId id = PropertyId(i);
        // The two properties that control motion are not animated themselves.
        if (id == PropertyId::Transition || id == PropertyId::Animation) continue;
        const Transition* t = nullptr;
        // The first match wins. With all set, the first entry of the list therefore serves every
        // property.
        for (const auto& tr : list->transitions)
            if (list->all || tr.id == id) {
                t = &tr;
                break;
            }
        if (!t || t->duration <= 0) continue;
        // A running transition continues from its current value.
        Property from = old[i];
        // UpdateAnimations writes into the computed array, so old already contains the point a
        // running transition has reached. Its entry can be dropped and a new one started from
        // there without a jump.
        for (auto it = in.animations.begin(); it != in.animations.end(); ++it)
            if (it->id == id && it->is_transition) {
                in.animations.erase(it);
                break;
            }
        Property probe;
        // Tries the blend at the midpoint. A pair that cannot be blended gets no transition and
        // takes its new value at once.
        if (!Interpolate(from, in.computed[i], 0.5f, probe, this)) continue;
        ElementAnimation a;
        a.id = id;
        a.keys = {{0.f, from}, {1.f, in.computed[i]}};
        a.start = now;
        a.duration = t->duration;
        a.delay = t->delay;
        a.tween = t->tween;
        a.is_transition = true;
        a.started = true;
        in.animations.push_back(a);
        in.computed[i] = from; // the transition writes the value from now on
        in.computed[i].definition = old[i].definition;
    }
}

void Element::SetAnimationsFromStyle() {
    Internal& in = *internal_;
    auto list = in.computed[size_t(PropertyId::Animation)].value.Get<AnimationListPtr>();
    if (list == in.style_animations) return;
    // A fresh list object may describe the same animations. If the names match in order, the new
    // list is remembered and the running animations carry on instead of starting over.
    if (list && in.style_animations && list->animations.size() == in.style_animations->animations.size()) {
        bool same = true;
        for (size_t i = 0; i < list->animations.size() && same; ++i)
            same = list->animations[i].name == in.style_animations->animations[i].name;
        if (same) {
            in.style_animations = list;
            return;
        }
    }
    in.style_animations = list;
    // Removes just the entries that came from the previous style list; transitions and animations
    // begun through Animate stay.
    in.animations.erase(
        std::remove_if(in.animations.begin(), in.animations.end(), [](auto& a) { return a.from_style; }),
        in.animations.end());
    if (!list) return;
    const StyleSheet* sheet = GetStyleSheet();
    Context* ctx = GetContext();
    const double now = ctx ? ctx->GetTime() : 0;
    for (const Animation& anim : list->animations) {
        const Keyframes* kf = sheet ? sheet->GetKeyframes(anim.name) : nullptr;
        // A name without keyframes, or an element without a style sheet, starts nothing.
        if (!kf) continue;
        // Collects the properties that occur in at least one block. Each gets its own entry, with
        // keys from just the blocks that set it, so the key list is not empty when front and back
        // are read below.
        std::set<PropertyId> ids;
        for (const auto& block : kf->blocks)
            for (const auto& [id, p] : block.properties.GetProperties()) ids.insert(id);
        for (PropertyId id : ids) {
            ElementAnimation a;
            a.id = id;
            for (const auto& block : kf->blocks)
                if (const Property* p = block.properties.GetProperty(id)) a.keys.push_back({block.position, *p});
            // The keys have to span 0 to 1. A property set only at 0.5 gets its computed value
            // added at both ends, which gives keys at 0, 0.5 and 1.
            if (a.keys.front().first > 0) a.keys.insert(a.keys.begin(), {0.f, in.computed[size_t(id)]});
            if (a.keys.back().first < 1) a.keys.push_back({1.f, in.computed[size_t(id)]});
            a.start = now;
            a.duration = anim.duration;
            a.delay = anim.delay;
            a.tween = anim.tween;
            a.iterations = anim.num_iterations;
            a.alternate = anim.alternate;
            a.from_style = true;
            a.name = anim.name;
            a.started = !anim.paused;
            in.animations.push_back(std::move(a));
        }
    }
}

// Moves the started animations to the time now and writes their values straight into the computed
// array, past the cascade. A style resolve in between overwrites such a value until the next call
// writes it again. End events are held back until the list is no longer being walked.
void Element::UpdateAnimations(double now) {
    Internal& in = *internal_;
    if (in.animations.empty()) return;
    Vector<std::pair<PropertyId, bool>> ended;
    Vector<String> ended_names;
    bool any = false;
    for (auto& a : in.animations) {
        if (!a.started || size_t(a.id) >= in.computed.size()) continue;
        const double local = now - a.start - a.delay;
        // Still within the delay, so the computed value is left alone.
        if (local < 0) continue;
        // A duration of zero counts as one full pass, which avoids the division.
        float t = a.duration > 0 ? float(local / a.duration) : 1.f;
        int iteration = int(std::floor(t));
        // The whole part of t is the iteration and the rest its progress: duration 2 and local
        // time 5 give 2.5, so iteration 2 is half done. With iterations set to 2 the animation is
        // over instead and rests where its last pass ended; with alternate that is 0, because
        // iteration 1 runs backwards. A negative count does not end.
        if (a.iterations >= 0 && t >= float(a.iterations)) {
            a.finished = true;
            t = 1.f;
            iteration = a.iterations - 1;
            if (a.alternate && (iteration % 2) == 1) t = 0.f;
        } else {
            t -= float(iteration);
            if (a.alternate && (iteration % 2) == 1) t = 1.f - t;
        }
        const float eased = a.tween(t);
        // Finds the pair of keys around the eased time, stopping at the last but one so that a
        // following key exists. With keys at 0, 0.5 and 1, an eased time of 0.75 selects k = 1 and
        // f becomes 0.5.
        size_t k = 0;
        while (k + 2 < a.keys.size() && a.keys[k + 1].first <= eased) ++k;
        const auto& k0 = a.keys[k];
        const auto& k1 = a.keys[std::min(k + 1, a.keys.size() - 1)];
        const float span = k1.first - k0.first;
        // An easing result outside this pair is held at the nearer key. Two keys at the same time
        // have no span and count as reached.
        const float f = span > 0 ? std::clamp((eased - k0.first) / span, 0.f, 1.f) : 1.f;
        Property value;
        // Values that cannot be blended hold the earlier key until the later one is reached.
        if (!Interpolate(k0.second, k1.second, f, value, this)) value = f < 1.f ? k0.second : k1.second;
        // ComputedProperty ignores a slot without a definition, and a key supplied by a caller may
        // lack one, so the present definition is carried over.
        value.definition = in.computed[size_t(a.id)].definition;
        if (!(in.computed[size_t(a.id)] == value)) {
            in.computed[size_t(a.id)] = value;
            any = true;
            if (value.definition && value.definition->IsLayoutForced()) DirtyLayout();
            if (a.id == PropertyId::FontSize) in.font_size = ResolveLength(value.GetNumericValue());
        }
        if (a.finished) ended.push_back({a.id, a.is_transition}), ended_names.push_back(a.name);
    }
    if (any) {
        in.geometry_dirty = true;
        for (auto& c : children_) c->DirtyStyle(); // inherited values follow
    }
    if (ended.empty()) return;
    // Finished entries leave the list before any event is sent, because a listener may start
    // animations and change the vector.
    in.animations.erase(std::remove_if(in.animations.begin(), in.animations.end(), [](auto& a) { return a.finished; }),
                        in.animations.end());
    // A listener may also destroy this element. The observer pointer is therefore tested before
    // each event and again before the member access at the end.
    auto self = GetObserverPtr();
    for (size_t i = 0; i < ended.size() && self; ++i) {
        Dictionary params;
        if (ended[i].second) {
            params["property"] = StyleSheetSpecification::GetPropertyName(ended[i].first);
            DispatchEvent(EventId::Transitionend, params);
        } else {
            params["animation_name"] = ended_names[i];
            DispatchEvent(EventId::Animationend, params);
        }
    }
    if (self) internal_->pending_open_end = false;
}

// Without start_value the animation begins at the current computed value. An existing animation of
// the same property is not replaced: entries are processed in list order, so the one added last
// has the final say. An unknown property name gives false.
bool Element::Animate(const String& name, const Property& target, float duration, Tween tween, int iterations,
                      bool alternate, float delay, const Property* start_value) {
    const PropertyId id = Spec().GetPropertyId(name);
    if (id == PropertyId::Invalid) return false;
    const Property* current = GetProperty(id);
    ElementAnimation a;
    a.id = id;
    a.keys = {{0.f, start_value ? *start_value : *current}, {1.f, target}};
    Context* ctx = GetContext();
    a.start = ctx ? ctx->GetTime() : 0;
    a.duration = duration;
    a.delay = delay;
    a.tween = tween;
    a.iterations = iterations;
    a.alternate = alternate;
    a.started = true;
    a.name = name;
    internal_->animations.push_back(std::move(a));
    return true;
}

bool Element::AddAnimationKey(const String& name, const Property& target, float duration, Tween tween) {
    const PropertyId id = Spec().GetPropertyId(name);
    for (auto it = internal_->animations.rbegin(); it != internal_->animations.rend(); ++it)
        if (it->id == id && !it->is_transition) {
            // Earlier keys are squeezed so that they keep their moments in real time. Keys at 0
            // and 1 over a duration of 2, extended by 2 more, move to 0 and 0.5 of a total of 4,
            // with the new target at 1.
            const float total = it->duration + duration;
            for (auto& k : it->keys) k.first = k.first * it->duration / total;
            it->keys.push_back({1.f, target});
            it->duration = total;
            it->tween = tween;
            return true;
        }
    return false;
}

// Transitions and entries that are paused or still in their delay count as well.
bool Element::HasActiveAnimation(PropertyId id) const {
    for (const auto& a : internal_->animations)
        if (a.id == id) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Numeric resolution

float Element::ResolveLength(NumericValue value) {
    Context* ctx = GetContext();
    const float dp = ctx ? ctx->GetDensityIndependentPixelRatio() : 1.f;
    const Vector2i dims = ctx ? ctx->GetDimensions() : Vector2i(0, 0);
    switch (value.unit) {
    case Unit::NUMBER:
    case Unit::PX: return value.number;
    case Unit::DP: return value.number * dp;
    case Unit::X: return value.number * dp;
    case Unit::VW: return value.number * float(dims.x) * 0.01f;
    case Unit::VH: return value.number * float(dims.y) * 0.01f;
    case Unit::EM: return value.number * internal_->font_size;
    case Unit::REM: {
        Element* root = owner_document_ ? static_cast<Element*>(owner_document_) : this;
        // The root's size is current only once its styles are resolved. For the root itself that
        // step is left out, since the call may come from its own resolve, and 12 is the base.
        if (root != this) root->GetComputedValues();
        return value.number * (root == this ? 12.f : root->internal_->font_size);
    }
    // Physical units assume 96 pixels per inch, scaled by the density ratio: 72pt is 96 pixels at
    // ratio 1 and 192 at ratio 2.
    case Unit::INCH: return value.number * 96.f * dp;
    case Unit::CM: return value.number * 96.f / 2.54f * dp;
    case Unit::MM: return value.number * 96.f / 25.4f * dp;
    case Unit::PT: return value.number * 96.f / 72.f * dp;
    case Unit::PC: return value.number * 16.f * dp;
    default: return 0.f;
    }
}

// Percentages and plain numbers scale base_value: with a base of 200, both 50% and 0.5 give 100.
// Angles come out in radians and remaining units in pixels, so the caller must know which kind it
// passed. Styles are refreshed first because em depends on the current font size.
float Element::ResolveNumericValue(NumericValue value, float base_value) {
    if (internal_->style_dirty || internal_->computed.empty()) UpdateStyle();
    if (value.unit == Unit::PERCENT) return value.number * base_value * 0.01f;
    if (value.unit == Unit::NUMBER) return value.number * base_value;
    if (value.unit == Unit::DEG) return value.number * 3.14159265f / 180.f;
    if (value.unit == Unit::RAD) return value.number;
    return ResolveLength(value);
}

// The parent's content box, or the size of the context for an element without a parent; zero if
// there is neither.
Vector2f Element::GetContainingBlock() {
    if (parent_) return parent_->box_.GetSize(BoxArea::Content);
    Context* ctx = GetContext();
    return ctx ? Vector2f(ctx->GetDimensions()) : Vector2f();
}

Style::Position Element::GetPosition() { return GetComputedValues().position(); }
Style::Display Element::GetDisplay() { return GetComputedValues().display(); }
float Element::GetLineHeight() { return GetComputedValues().line_height(); }

bool Element::IsVisible(bool include_ancestors) {
    // With include_ancestors, one hidden element on the way up is enough for false; otherwise the
    // loop ends after this element.
    for (Element* e = this; e; e = include_ancestors ? e->parent_ : nullptr) {
        const auto& cv = e->GetComputedValues();
        if (cv.display() == Style::Display::None || cv.visibility() == Style::Visibility::Hidden) return false;
        if (!include_ancestors) break;
    }
    return true;
}

float Element::GetZIndex() { return GetComputedValues().z_index(); }

FontFaceHandle Element::GetFontFaceHandle() {
    GetComputedValues();
    // GetComputedValues comes first because a resolve resets the handle. The size is rounded to
    // whole pixels, so 15.5 and 16.2 both ask for 16. A result of 0 is not remembered and is
    // looked up again on the next call.
    if (!internal_->font) {
        const String family = ComputedProperty(PropertyId::FontFamily)->Get<String>();
        const auto style = Style::FontStyle(ComputedProperty(PropertyId::FontStyle)->Get<int>());
        const auto weight = Style::FontWeight(ComputedProperty(PropertyId::FontWeight)->Get<int>());
        internal_->font = font::GetFontFaceHandle(family, style, weight, int(std::round(internal_->font_size)));
    }
    return internal_->font;
}

// ---------------------------------------------------------------------------------------------
// Computed values

namespace {
// The cast is needed because reading a property may first resolve the style. The pointer is used
// untested, so id must belong to a registered property.
const Property& CV(const Element* e, PropertyId id) { return *const_cast<Element*>(e)->GetProperty(id); }
float Length(const Element* e, PropertyId id, float base = 0) {
    const Property& p = CV(e, id);
    // ResolveNumericValue multiplies a plain number by the base, so such a value gets a base of 1:
    // a radius of 4 stays 4, while 50% of a width of 80 gives 40.
    return const_cast<Element*>(e)->ResolveNumericValue(p.GetNumericValue(), p.unit == Unit::NUMBER ? 1.f : base);
}
} // namespace

float ComputedValues::opacity() const { return CV(element_, PropertyId::Opacity).Get<float>(); }
Colourb ComputedValues::color() const { return CV(element_, PropertyId::Color).value.Get<Colourb>(); }
Colourb ComputedValues::image_color() const { return CV(element_, PropertyId::ImageColor).value.Get<Colourb>(); }
Colourb ComputedValues::background_color() const {
    return CV(element_, PropertyId::BackgroundColor).value.Get<Colourb>();
}
// Reads the cached size without refreshing styles, unlike the getters built on CV. In line_height
// the CV call comes first, so the size is current there.
float ComputedValues::font_size() const { return const_cast<Element*>(element_)->internal().font_size; }
float ComputedValues::line_height() const {
    const Property& p = CV(element_, PropertyId::LineHeight);
    const float fs = font_size();
    // At font size 20 a keyword gives 24, while the number 1.5 and 150% both give 30.
    if (p.unit == Unit::KEYWORD) return fs * 1.2f;
    if (p.unit == Unit::NUMBER) return p.Get<float>() * fs;
    if (p.unit == Unit::PERCENT) return p.Get<float>() * fs / 100.f;
    return const_cast<Element*>(element_)->ResolveLength(p.GetNumericValue());
}
Style::Display ComputedValues::display() const { return Style::Display(CV(element_, PropertyId::Display).Get<int>()); }
Style::Position ComputedValues::position() const {
    return Style::Position(CV(element_, PropertyId::Position).Get<int>());
}
Style::Visibility ComputedValues::visibility() const {
    return Style::Visibility(CV(element_, PropertyId::Visibility).Get<int>());
}
Style::Overflow ComputedValues::overflow_x() const {
    return Style::Overflow(CV(element_, PropertyId::OverflowX).Get<int>());
}
Style::Overflow ComputedValues::overflow_y() const {
    return Style::Overflow(CV(element_, PropertyId::OverflowY).Get<int>());
}
Style::PointerEvents ComputedValues::pointer_events() const {
    return Style::PointerEvents(CV(element_, PropertyId::PointerEvents).Get<int>());
}
// A keyword has no number and is reported as 0; has_z_index tells that case from an explicit 0.
float ComputedValues::z_index() const {
    const Property& p = CV(element_, PropertyId::ZIndex);
    return p.unit == Unit::KEYWORD ? 0.f : p.Get<float>();
}
bool ComputedValues::has_z_index() const { return CV(element_, PropertyId::ZIndex).unit != Unit::KEYWORD; }
// Percentages refer to the width of the border box for all four corners, so the result depends on
// the last layout.
float ComputedValues::border_top_left_radius() const {
    return Length(element_, PropertyId::BorderTopLeftRadius, element_->GetBox().GetSize(BoxArea::Border).x);
}
float ComputedValues::border_top_right_radius() const {
    return Length(element_, PropertyId::BorderTopRightRadius, element_->GetBox().GetSize(BoxArea::Border).x);
}
float ComputedValues::border_bottom_right_radius() const {
    return Length(element_, PropertyId::BorderBottomRightRadius, element_->GetBox().GetSize(BoxArea::Border).x);
}
float ComputedValues::border_bottom_left_radius() const {
    return Length(element_, PropertyId::BorderBottomLeftRadius, element_->GetBox().GetSize(BoxArea::Border).x);
}
// The order is clockwise from the top left.
Vector4f ComputedValues::border_radius() const {
    return {border_top_left_radius(), border_top_right_radius(), border_bottom_right_radius(),
            border_bottom_left_radius()};
}
// A null pointer and an empty list both mean that there is no filter; the decorator and mask
// checks follow the same rule.
bool ComputedValues::has_filter() const {
    auto f = CV(element_, PropertyId::Filter).value.Get<FiltersPtr>();
    return f && !f->list.empty();
}
bool ComputedValues::has_backdrop_filter() const {
    auto f = CV(element_, PropertyId::BackdropFilter).value.Get<FiltersPtr>();
    return f && !f->list.empty();
}
bool ComputedValues::has_decorator() const {
    auto d = CV(element_, PropertyId::Decorator).value.Get<DecoratorsPtr>();
    return d && !d->list.empty();
}
bool ComputedValues::has_box_shadow() const {
    const Property& p = CV(element_, PropertyId::BoxShadow);
    // The shadow is stored as text, so "none" and an empty value have to be ruled out by comparing
    // strings.
    return p.unit == Unit::BOXSHADOW && p.Get<String>() != "none" && !p.Get<String>().empty();
}
bool ComputedValues::has_mask_image() const {
    auto d = CV(element_, PropertyId::MaskImage).value.Get<DecoratorsPtr>();
    return d && !d->list.empty();
}

} // namespace Rml
