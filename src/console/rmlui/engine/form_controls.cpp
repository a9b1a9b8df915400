/*
 * Implements the form controls and the image element: text fields with caret, selection and
 * clipboard, checkboxes and radio buttons, a drop-down list, a progress bar and a picture. Edits
 * to a text field go through a byte-indexed value with caret and anchor, and are then written back
 * to the "value" attribute and announced with a Change event. Painting compares the current state
 * with what was last painted and rebuilds geometry only when something differs. The drop-down
 * keeps no list of its own: it finds its option elements in the tree on each call and shows or
 * hides them through their display property.
 */
#include "console/rmlui/engine/form_controls.h"

#include "console/rmlui/engine/context.h"
#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/element_internal.h"
#include "console/rmlui/engine/font_engine.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml {

namespace SU = StringUtilities;

// Disabled is a matter of the attribute being present, not of its value, so an empty string is
// enough. The pseudo class follows in OnAttributeChange, which also covers markup or scripts that
// set the attribute directly.
void ElementFormControl::SetDisabled(bool disable) {
    if (disable)
        SetAttribute("disabled", String());
    else
        RemoveAttribute("disabled");
}

void ElementFormControl::OnAttributeChange(const ElementAttributes& changed) {
    Element::OnAttributeChange(changed);
    if (changed.count("disabled")) SetPseudoClass("disabled", HasAttribute("disabled"));
}

// ---------------------------------------------------------------------------------------------

namespace {
// Removes both characters, so a Windows line ending leaves no stray carriage return behind.
void StripLineBreaks(String& text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }), text.end());
}
// Cuts the text after the given number of characters.
void LimitCharacters(String& text, int characters) {
    // Steps over whole UTF-8 characters, so the cut can't fall inside a multi-byte one. "aéb"
    // limited to 2 keeps 3 bytes, as é takes two. A limit beyond the text leaves it as it is.
    size_t i = 0;
    for (int n = 0; n < characters && i < text.size(); ++n) i = SU::NextUTF8(text, i);
    text.resize(i);
}
} // namespace

ElementFormControlInput::ElementFormControlInput(const String& tag) : ElementFormControl(tag) {}

// Decides where the value lives: text-like inputs keep it in value_, the others in the "value"
// attribute alone. A multiline control counts as text whatever its type, and so does an empty
// type.
bool ElementFormControlInput::TextType() const {
    const String t = Type();
    return Multiline() || t == "text" || t == "password" || t == "number" || t.empty();
}

String ElementFormControlInput::GetValue() const { return TextType() ? value_ : GetAttribute<String>("value", ""); }

void ElementFormControlInput::SetValue(const String& value) {
    if (!TextType()) {
        SetAttribute("value", value);
        return;
    }
    // Line breaks go before the length is limited, so that they don't use up characters of
    // maxlength. A negative or absent maxlength means no limit.
    String v = value;
    if (!Multiline()) StripLineBreaks(v);
    const int max = GetAttribute<int>("maxlength", -1);
    if (max >= 0) LimitCharacters(v, max);
    // An unchanged value ends here, keeping caret and selection and sending no Change event. A
    // Change handler that sets the same value again therefore doesn't loop.
    if (v == value_) return;
    value_ = v;
    caret_ = anchor_ = int(value_.size());
    Commit();
}

void ElementFormControlInput::OnAttributeChange(const ElementAttributes& changed) {
    ElementFormControl::OnAttributeChange(changed);
    // Takes over a value set from outside through the attribute. The flag is up while Commit
    // writes value_ to the attribute, so the control's own write isn't treated as an outside one.
    // Unlike SetValue, this path sends no Change event.
    if (changed.count("value") && TextType() && !attributes_value_sync_) {
        String v = GetAttribute<String>("value", "");
        if (v != value_) {
            value_ = v;
            caret_ = anchor_ = int(value_.size());
            DirtyGeometry();
        }
    }
    if (changed.count("checked")) SetPseudoClass("checked", HasAttribute("checked"));
    // The intrinsic size depends on the type: a fixed square for checkboxes and the like, a row of
    // characters for text.
    if (changed.count("type")) DirtyLayout();
}

void ElementFormControlInput::SetSelectionRange(int start, int end) {
    // Indices count characters; stored as byte offsets.
    auto to_byte = [&](int chars) {
        // Walks character by character and stops at the end of the text, so an index that is too
        // large ends up at value_.size(). With "aéb", the range 1 to 2 becomes anchor 1 and caret
        // 3.
        size_t i = 0;
        for (int n = 0; n < chars && i < value_.size(); ++n) i = SU::NextUTF8(value_, i);
        return int(i);
    };
    // A negative start becomes 0 and an end before the start becomes an empty selection at the
    // start.
    start = std::max(0, start);
    end = std::max(start, end);
    anchor_ = to_byte(start);
    caret_ = to_byte(end);
    DirtyGeometry();
}

// The reverse of SetSelectionRange: byte offsets go back to character counts, in ascending order
// whichever way the selection was made. Each output pointer may be null if the caller doesn't want
// that part.
void ElementFormControlInput::GetSelection(int* start, int* end, String* text) const {
    const int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    if (start) *start = int(SU::LengthUTF8(value_.substr(0, size_t(a))));
    if (end) *end = int(SU::LengthUTF8(value_.substr(0, size_t(b))));
    if (text) *text = value_.substr(size_t(a), size_t(b - a));
}

// One asterisk stands for each character, not each byte, so a password's multi-byte characters
// don't show up as several. OnPaint compares this string to notice changed text; the drawing
// itself goes through Shown.
String ElementFormControlInput::GetDisplayText() const {
    if (Type() == "password") return String(SU::LengthUTF8(value_), '*');
    return value_;
}

bool ElementFormControlInput::GetIntrinsicDimensions(Vector2f& dims, float& ratio) {
    ratio = 0;
    if (!TextType()) {
        dims = {16, 16};
        return true;
    }
    // The width is counted in "0" glyphs: with the default size of 20 and a glyph 8 pixels wide,
    // the field is 160 pixels wide. Without a font, half the font size stands in for the glyph
    // width.
    const float size = GetAttribute<float>("size", 20.f);
    const FontFaceHandle font = GetFontFaceHandle();
    const float char_width = font ? font::GetStringWidth(font, "0") : GetComputedValues().font_size() * 0.5f;
    const float rows = Multiline() ? GetAttribute<float>("rows", 2.f) : 1.f;
    dims = {size * char_width, rows * GetLineHeight()};
    return true;
}

// Leaves caret and anchor together where the selection began. With nothing selected it erases zero
// bytes. It doesn't call Commit, so callers can combine it with further edits and send one Change
// event.
void ElementFormControlInput::DeleteSelection() {
    const int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    value_.erase(size_t(a), size_t(b - a));
    caret_ = anchor_ = a;
}

// Shared by typing and pasting, so both get the same filtering and length limit. The caller must
// call Commit afterwards.
void ElementFormControlInput::Insert(const String& text) {
    String t = text;
    if (!Multiline()) StripLineBreaks(t);
    // Filters single characters only and doesn't check that the result is a well-formed number:
    // "1-2" passes.
    if (Type() == "number")
        t.erase(std::remove_if(t.begin(), t.end(),
                               [](char c) {
                                   return !(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' ||
                                            c == '+' || c == 'e');
                               }),
                t.end());
    // The selection goes before the room is counted, since the replaced characters free space.
    // With maxlength 5 and two of "abcde" selected, 3 characters remain and 2 may be inserted.
    DeleteSelection();
    const int max = GetAttribute<int>("maxlength", -1);
    if (max >= 0) {
        const int room = max - int(SU::LengthUTF8(value_));
        // A full field takes nothing more, and caret and anchor already agree after
        // DeleteSelection.
        if (room <= 0) return;
        LimitCharacters(t, room);
    }
    value_.insert(size_t(caret_), t);
    caret_ += int(t.size());
    anchor_ = caret_;
}

void ElementFormControlInput::Commit() {
    // Holds off the value branch of OnAttributeChange during the write. The flag must be down
    // again before the event is dispatched, or a Change handler that sets the "value" attribute
    // would have no effect on value_.
    attributes_value_sync_ = true;
    SetAttribute("value", value_);
    attributes_value_sync_ = false;
    DirtyGeometry();
    Dictionary p;
    p["value"] = value_;
    DispatchEvent(EventId::Change, p);
}

// Turns input events into edits after the base class has had its turn. Checkboxes and radio
// buttons react to clicks alone; text fields handle mouse, focus, text and key events, and stop
// the propagation of text and keys they have used.
void ElementFormControlInput::ProcessDefaultAction(Event& event) {
    ElementFormControl::ProcessDefaultAction(event);
    if (IsDisabled()) return;
    const String type = Type();
    if (!TextType()) {
        if (event == EventId::Click && event.GetTargetElement() == this) {
            if (type == "checkbox") {
                if (HasAttribute("checked"))
                    RemoveAttribute("checked");
                else
                    SetAttribute("checked", String());
                Dictionary p;
                // A ticked box reports its value, "on" by default, and an unticked one an empty
                // string, which is how a listener tells the two apart.
                p["value"] = HasAttribute("checked") ? GetAttribute<String>("value", "on") : String();
                DispatchEvent(EventId::Change, p);
            } else if (type == "radio" && !HasAttribute("checked")) {
                // A click can tick a radio button but not untick it; on one already checked it
                // does nothing and sends no event.
                SetAttribute("checked", String());
                DispatchEvent(EventId::Change, Dictionary{{"value", GetAttribute<String>("value", "on")}});
            }
        }
        return;
    }
    if (event.GetTargetElement() != this) return;
    switch (event.GetId()) {
    case EventId::Mousedown:
    case EventId::Drag: {
        // A drag extends the selection only if it began with a left press on this field.
        if (event == EventId::Drag && !selecting_) break;
        const Vector2f mouse = {event.GetParameter<float>("mouse_x", 0.f), event.GetParameter<float>("mouse_y", 0.f)};
        // The scroll offset is added because ByteAt works in coordinates of the whole text, not of
        // the visible part.
        caret_ = ByteAt(mouse - GetAbsoluteOffset(BoxArea::Content) + text_scroll_);
        if (event == EventId::Mousedown) {
            selecting_ = event.GetParameter<int>("button", 0) == 0;
            // With shift held the anchor stays, so the click extends the selection up to the new
            // caret.
            if (!event.GetParameter<int>("shift_key", 0)) anchor_ = caret_;
        }
        DirtyGeometry();
        break;
    }
    case EventId::Mouseup: selecting_ = false; break;
    case EventId::Focus:
        if (SystemInterface* s = GetSystemInterface()) {
            const Vector2f pos = GetAbsoluteOffset(BoxArea::Content);
            s->ActivateKeyboard(pos, GetLineHeight());
        }
        break;
    case EventId::Blur:
        if (SystemInterface* s = GetSystemInterface()) s->DeactivateKeyboard();
        break;
    case EventId::Textinput: {
        if (HasAttribute("readonly")) break;
        const String text = event.GetParameter<String>("text", "");
        // The event isn't stopped here, so it can travel on to elements further up.
        if (text == "\n" && !Multiline()) {
            // Enter in a single-line field submits the enclosing form.
            break;
        }
        Insert(text);
        Commit();
        event.StopPropagation();
        break;
    }
    case EventId::Keydown: {
        const auto key = Input::KeyIdentifier(event.GetParameter<int>("key_identifier", 0));
        const bool shift = event.GetParameter<int>("shift_key", 0) != 0;
        const bool ctrl = event.GetParameter<int>("ctrl_key", 0) != 0;
        // Moves the caret within the text. Without shift the anchor follows and the selection
        // collapses; with shift it stays and the selection grows or shrinks.
        auto move = [&](int to) {
            caret_ = std::clamp(to, 0, int(value_.size()));
            if (!shift) anchor_ = caret_;
            DirtyGeometry();
        };
        // Decides whether propagation stops below. A break from a readonly check leaves it true,
        // so such a key is still kept from elements further up.
        bool handled = true;
        switch (key) {
        case Input::KI_LEFT:
            // With a selection and no shift, the key collapses to the left end instead of moving a
            // further character. Going by UTF-8 character keeps the caret off the middle of a
            // multi-byte sequence.
            move(caret_ != anchor_ && !shift ? std::min(caret_, anchor_) : int(SU::PrevUTF8(value_, size_t(caret_))));
            break;
        case Input::KI_RIGHT:
            move(caret_ != anchor_ && !shift ? std::max(caret_, anchor_) : int(SU::NextUTF8(value_, size_t(caret_))));
            break;
        case Input::KI_HOME: move(0); break;
        case Input::KI_END: move(int(value_.size())); break;
        case Input::KI_BACK:
            if (HasAttribute("readonly")) break;
            // With no selection, one is made of the preceding character, so that a single
            // DeleteSelection serves both cases. Delete does the same with the following
            // character.
            if (caret_ == anchor_) anchor_ = int(SU::PrevUTF8(value_, size_t(caret_)));
            DeleteSelection();
            Commit();
            break;
        case Input::KI_DELETE:
            if (HasAttribute("readonly")) break;
            if (caret_ == anchor_) anchor_ = int(SU::NextUTF8(value_, size_t(caret_)));
            DeleteSelection();
            Commit();
            break;
        case Input::KI_A:
            // Without ctrl this is an ordinary letter, which arrives as a text input event; the
            // key event is left to others. The same goes for C, X and V.
            if (!ctrl) {
                handled = false;
                break;
            }
            anchor_ = 0;
            caret_ = int(value_.size());
            DirtyGeometry();
            break;
        case Input::KI_C:
        case Input::KI_X:
            if (!ctrl) {
                handled = false;
                break;
            }
            // A password is neither copied nor cut, so its plain text doesn't reach the clipboard.
            // In a readonly field, cut still copies but deletes nothing.
            if (SystemInterface* s = GetSystemInterface(); s && caret_ != anchor_ && Type() != "password") {
                String sel;
                GetSelection(nullptr, nullptr, &sel);
                s->SetClipboardText(sel);
                if (key == Input::KI_X && !HasAttribute("readonly")) {
                    DeleteSelection();
                    Commit();
                }
            }
            break;
        case Input::KI_V:
            if (!ctrl) {
                handled = false;
                break;
            }
            if (SystemInterface* s = GetSystemInterface(); s && !HasAttribute("readonly")) {
                String clip;
                s->GetClipboardText(clip);
                Insert(clip);
                Commit();
            }
            break;
        case Input::KI_RETURN:
        // A multiline field keeps the key to itself. A single-line one lets it pass on to elements
        // further up.
        case Input::KI_NUMPADENTER: handled = Multiline(); break;
        default: handled = false;
        }
        if (handled) event.StopPropagation();
        break;
    }
    default: break;
    }
}

// Splits the value into byte ranges that leave out the line break itself: "ab\ncd" gives 0 to 2
// and 3 to 5. There is always at least one range, even for empty text, which CaretAt and ByteAt
// rely on.
Vector<std::pair<int, int>> ElementFormControlInput::LineRanges() const {
    Vector<std::pair<int, int>> lines;
    int begin = 0;
    for (int k = 0; k < int(value_.size()); ++k)
        if (value_[size_t(k)] == '\n' && Multiline()) {
            lines.push_back({begin, k});
            begin = k + 1;
        }
    lines.push_back({begin, int(value_.size())});
    return lines;
}

// Both offsets count bytes of value_ and must lie on character boundaries. Measuring and drawing
// both use this, so caret positions in a password match the asterisks.
String ElementFormControlInput::Shown(int begin, int end) const {
    const String part = value_.substr(size_t(begin), size_t(end - begin));
    return Type() == "password" ? String(SU::LengthUTF8(part), '*') : part;
}

std::pair<float, int> ElementFormControlInput::CaretAt(int byte) const {
    const auto lines = LineRanges();
    const FontFaceHandle font = const_cast<ElementFormControlInput*>(this)->GetFontFaceHandle();
    for (int l = 0; l < int(lines.size()); ++l)
        if (byte <= lines[size_t(l)].second || l + 1 == int(lines.size()))
            return {font::GetStringWidth(font, Shown(lines[size_t(l)].first, std::min(byte, lines[size_t(l)].second))),
                    l};
    return {0.f, 0};
}

// The inverse of CaretAt, for the mouse. The result is on a character boundary, and points outside
// the text go to the nearest line and line end.
int ElementFormControlInput::ByteAt(Vector2f point) const {
    const auto lines = LineRanges();
    const float lh = const_cast<ElementFormControlInput*>(this)->GetLineHeight();
    const int l = std::clamp(int(std::floor(point.y / std::max(lh, 1.f))), 0, int(lines.size()) - 1);
    const FontFaceHandle font = const_cast<ElementFormControlInput*>(this)->GetFontFaceHandle();
    const auto [begin, end] = lines[size_t(l)];
    int best = begin;
    float prev = 0;
    for (int b = begin; b < end;) {
        const int next = int(SU::NextUTF8(value_, size_t(b)));
        const float w = font::GetStringWidth(font, Shown(begin, next));
        // The caret goes to whichever side of the character is nearer. With characters 10 wide, x
        // = 4 lies before the middle of the first and gives its start, while x = 6 gives the start
        // of the second.
        if (point.x < (prev + w) / 2) return b;
        prev = w;
        best = b = next;
    }
    return std::max(best, end);
}

void ElementFormControlInput::OnPaint(Vector2f origin) {
    RenderManager* rm = GetRenderManager();
    if (!rm || !TextType()) return;
    const FontFaceHandle font = GetFontFaceHandle();
    const bool focused = GetContext() && GetContext()->GetFocusElement() == this;
    const String text = GetDisplayText();
    const Vector2f content = GetBox().GetPosition(BoxArea::Content);
    const Vector2f size = GetBox().GetSize(BoxArea::Content);
    const float lh = GetLineHeight();
    // Scroll the text so that the caret stays inside the content box.
    const auto [caret_x, caret_line] = CaretAt(caret_);
    // One pixel is kept free for the caret itself. With a box 100 wide and the caret at 150, the
    // scroll becomes 51 and the caret is drawn at 99.
    if (caret_x - text_scroll_.x > size.x - 1) text_scroll_.x = caret_x - size.x + 1;
    if (caret_x < text_scroll_.x) text_scroll_.x = caret_x;
    const float caret_y = float(caret_line) * lh;
    if (caret_y + lh - text_scroll_.y > size.y) text_scroll_.y = caret_y + lh - size.y;
    // Coming after the check for the lower edge, this one wins in a box lower than a line: the top
    // of the caret's line stays in view.
    if (caret_y < text_scroll_.y) text_scroll_.y = caret_y;
    const ColourbPremultiplied colour = GetComputedValues().color().ToPremultiplied(GetComputedValues().opacity());
    // Geometry is rebuilt only if something it was made from has changed. Anything new that
    // affects the drawing must be compared here and recorded below, or the old picture stays.
    if (text != painted_ || caret_ != painted_caret_ || anchor_ != painted_anchor_ ||
        !(text_scroll_ == painted_scroll_) || !(colour == painted_colour_) || !(content == painted_origin_) ||
        internal().geometry_dirty || (page_geometry_.empty() && !text.empty())) {
        painted_ = text;
        painted_colour_ = colour;
        painted_origin_ = content;
        painted_caret_ = caret_;
        painted_anchor_ = anchor_;
        painted_scroll_ = text_scroll_;
        const auto& m = font::GetMetrics(font);
        const Vector2f start = content - text_scroll_;
        // Centres ascent plus descent in the line height. With a height of 24, ascent 15 and
        // descent 5, the baseline is 2 + 15 = 17 below the top of the line.
        const float baseline = (lh - (m.ascent + m.descent)) / 2 + m.ascent;
        const auto lines = LineRanges();
        Vector<Mesh> meshes;
        for (size_t l = 0; l < lines.size(); ++l)
            font::GenerateString(font, Shown(lines[l].first, lines[l].second),
                                 {start.x, start.y + float(l) * lh + baseline}, colour, meshes);
        page_geometry_.clear();
        text_pages_.clear();
        // A mesh's index is its atlas page. Empty meshes are skipped, so the page number is stored
        // alongside, and both vectors must stay in step for the drawing loop.
        for (size_t i = 0; i < meshes.size(); ++i)
            if (!meshes[i].indices.empty()) {
                page_geometry_.push_back(rm->MakeGeometry(std::move(meshes[i])));
                text_pages_.push_back(int(i));
            }
        // Selection boxes line by line, then the caret.
        Mesh overlay;
        const int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
        for (size_t l = 0; l < lines.size() && a != b; ++l) {
            const int from = std::max(a, lines[l].first), to = std::min(b, lines[l].second);
            if (from > to) continue;
            // A line whose break is also selected gets 4 extra pixels, which makes selected empty
            // lines visible too.
            const float x0 = CaretAt(from).first, x1 = CaretAt(to).first + (b > lines[l].second ? 4.f : 0.f);
            MeshUtilities::GenerateQuad(overlay, {start.x + x0, start.y + float(l) * lh}, {x1 - x0, lh},
                                        ColourbPremultiplied(64, 64, 96, 128));
        }
        // Caret and selection share one mesh, so both appear only while the field has focus. The
        // caret comes last and lies over the selection.
        MeshUtilities::GenerateQuad(overlay, {start.x + caret_x, start.y + caret_y}, {1, lh}, colour);
        caret_geometry_ = rm->MakeGeometry(std::move(overlay));
    }
    for (size_t i = 0; i < page_geometry_.size(); ++i)
        page_geometry_[i].Render(origin, font::GetPageTexture(*rm, text_pages_[i]));
    if (focused) caret_geometry_.Render(origin);
}

// ---------------------------------------------------------------------------------------------

Vector<Element*> ElementFormControlSelect::Options() const {
    Vector<Element*> out;
    // Finds options at any depth, in document order, without looking inside an option. The indices
    // used throughout this class are positions in this list, so they shift when options are added
    // or removed.
    std::function<void(const Element*)> walk = [&](const Element* e) {
        for (int i = 0; i < e->GetNumChildren(); ++i) {
            Element* c = e->GetChild(i);
            if (c->GetTagName() == "option")
                out.push_back(c);
            else
                walk(c);
        }
    };
    walk(this);
    return out;
}

int ElementFormControlSelect::GetNumOptions() const { return int(Options().size()); }
Element* ElementFormControlSelect::GetOption(int index) const {
    auto o = Options();
    return index >= 0 && size_t(index) < o.size() ? o[size_t(index)] : nullptr;
}
// The first option with the attribute counts; -1 means that none is selected.
int ElementFormControlSelect::GetSelection() const {
    auto o = Options();
    for (size_t i = 0; i < o.size(); ++i)
        if (o[i]->HasAttribute("selected")) return int(i);
    return -1;
}
void ElementFormControlSelect::SetSelection(int selection) {
    auto o = Options();
    // Choosing the current option again sends no Change event. Passing -1 while something is
    // selected matches no index below and so clears every option.
    if (selection == GetSelection()) return;
    for (size_t i = 0; i < o.size(); ++i) {
        if (int(i) == selection) {
            o[i]->SetAttribute("selected", String());
            o[i]->SetPseudoClass("checked", true);
        } else {
            o[i]->RemoveAttribute("selected");
            o[i]->SetPseudoClass("checked", false);
        }
    }
    SyncOptionDisplay();
    Dictionary p;
    p["value"] = GetValue();
    DispatchEvent(EventId::Change, p);
}
String ElementFormControlSelect::GetValue() const {
    Element* o = GetOption(GetSelection());
    return o ? o->GetAttribute<String>("value", "") : String();
}
// Selects the first option with this value. If there is none, the selection stays as it was.
void ElementFormControlSelect::SetValue(const String& value) {
    auto o = Options();
    for (size_t i = 0; i < o.size(); ++i)
        if (o[i]->GetAttribute<String>("value", "") == value) return SetSelection(int(i));
}
int ElementFormControlSelect::Add(const String& rml, const String& value, int before, bool selectable) {
    ElementPtr option = Factory::InstanceElement(this, "option", "option", {});
    option->SetAttribute("value", value);
    if (!selectable) option->SetAttribute("disabled", String());
    // The raw pointer is taken before ownership moves into the tree, as the option is still needed
    // afterwards.
    Element* o = option.get();
    Element* ref = GetOption(before);
    // The reference option may be nested, so the new one goes into that option's own parent. An
    // index without an option, such as -1, appends to the control itself.
    if (ref)
        ref->GetParentNode()->InsertBefore(std::move(option), ref);
    else
        AppendChild(std::move(option));
    o->SetInnerRML(rml);
    // The list is read again after the insertion, so the returned index is the option's actual
    // position.
    auto opts = Options();
    return int(std::find(opts.begin(), opts.end(), o) - opts.begin());
}
void ElementFormControlSelect::Remove(int index) {
    if (Element* o = GetOption(index)) o->GetParentNode()->RemoveChild(o);
    options_dirty_ = true;
}
void ElementFormControlSelect::RemoveAll() {
    // Options returns a separate list, so removing elements doesn't disturb the iteration.
    for (Element* o : Options()) o->GetParentNode()->RemoveChild(o);
}
void ElementFormControlSelect::ProcessDefaultAction(Event& event) {
    ElementFormControl::ProcessDefaultAction(event);
    if (event != EventId::Click || IsDisabled()) return;
    auto o = Options();
    // The click may have hit something inside an option, so the search climbs from the target to
    // this control.
    for (Element* e = event.GetTargetElement(); e && e != this; e = e->GetParentNode())
        if (e->GetTagName() == "option") {
            // While the list is closed, the visible option acts as the control's face and a click
            // on it opens the list. In the open list, a disabled option is ignored and the list
            // stays open.
            if (!box_visible_) {
                ShowSelectBox();
            } else if (!e->HasAttribute("disabled")) {
                SetSelection(int(std::find(o.begin(), o.end(), e) - o.begin()));
                HideSelectBox();
            }
            return;
        }
    if (box_visible_)
        HideSelectBox();
    else
        ShowSelectBox();
}

void ElementFormControlSelect::ShowSelectBox() {
    if (box_visible_) return;
    box_visible_ = true;
    // On the control itself this pseudo class means that the list is open; on an option it means
    // that it is selected.
    SetPseudoClass("checked", true);
    SyncOptionDisplay();
}

void ElementFormControlSelect::HideSelectBox() {
    if (!box_visible_) return;
    box_visible_ = false;
    SetPseudoClass("checked", false);
    SyncOptionDisplay();
}

// Only marks the display as stale. OnUpdate does the work, so adding many options costs one pass.
void ElementFormControlSelect::OnChildAdd(Element*) { options_dirty_ = true; }

void ElementFormControlSelect::OnUpdate() {
    if (options_dirty_) SyncOptionDisplay();
}

void ElementFormControlSelect::SyncOptionDisplay() {
    options_dirty_ = false;
    const int selected = GetSelection();
    auto o = Options();
    for (size_t i = 0; i < o.size(); ++i) {
        // A closed list shows the selected option alone, or the first one if none is selected, so
        // that the control doesn't go blank. An open list shows them all.
        const bool shown = box_visible_ || int(i) == selected || (selected < 0 && i == 0);
        if (shown)
            o[i]->RemoveProperty(PropertyId::Display);
        else
            o[i]->SetProperty(PropertyId::Display, Property(int(Style::Display::None), Unit::KEYWORD));
    }
}

// ---------------------------------------------------------------------------------------------

ElementProgress::ElementProgress(const String& tag) : Element(tag) {
    // The bar is a child element, so style sheets can dress it. Absolute positioning keeps it out
    // of the normal flow and lets OnLayout place it.
    fill_ = AppendChild(MakeUnique<Element>("fill"), false);
    fill_->SetProperty("display", "block");
    fill_->SetProperty("position", "absolute");
}

void ElementProgress::OnLayout() {
    const float max = GetMax();
    // A maximum of 0 or less gives an empty bar instead of a division by zero, and values outside
    // the range are clamped. A value of 30 out of 120 gives 0.25, or 50 pixels of a 200 pixel wide
    // bar.
    const float fraction = max > 0 ? std::clamp(GetValue() / max, 0.f, 1.f) : 0.f;
    const Vector2f content = GetBox().GetSize(BoxArea::Content);
    // Absolute offsets count from the padding box, so the content box is expressed relative to it.
    const Vector2f origin = GetBox().GetPosition(BoxArea::Content) - GetBox().GetPosition(BoxArea::Padding);
    const String direction = GetAttribute<String>("direction", "right");
    Vector2f pos = origin, size = content;
    if (direction == "top" || direction == "bottom") {
        size.y = content.y * fraction;
        // Growing upwards means starting at the lower edge: with a height of 200 and a quarter
        // filled, the bar is 50 high and begins 150 down. "left" does the same across the width.
        if (direction == "top") pos.y += content.y - size.y;
    } else {
        size.x = content.x * fraction;
        if (direction == "left") pos.x += content.x - size.x;
    }
    // Only changed values are written, so a steady bar causes no further layout.
    auto set = [&](const char* name, float px) {
        const Property* p = fill_->GetLocalProperty(name);
        if (!p || p->unit != Unit::PX || p->Get<float>() != px)
            fill_->SetProperty(StyleSheetSpecification::GetPropertyId(name), Property(px, Unit::PX));
    };
    set("left", pos.x);
    set("top", pos.y);
    set("width", size.x);
    set("height", size.y);
}

void ElementProgress::OnAttributeChange(const ElementAttributes& changed) {
    Element::OnAttributeChange(changed);
    if (changed.count("value") || changed.count("max") || changed.count("direction")) DirtyLayout();
}

// ---------------------------------------------------------------------------------------------

void ElementImage::OnAttributeChange(const ElementAttributes& changed) {
    Element::OnAttributeChange(changed);
    // Only forgets the old texture. The new one is loaded when layout next asks for the intrinsic
    // size.
    if (changed.count("src")) {
        loaded_ = false;
        texture_ = {};
        DirtyLayout();
    }
}

bool ElementImage::GetIntrinsicDimensions(Vector2f& dims, float& ratio) {
    if (!loaded_) {
        // Set before the attempt, so an empty source or a failed load isn't tried again at every
        // layout; a change of "src" clears it.
        loaded_ = true;
        RenderManager* rm = GetRenderManager();
        const String src = GetAttribute<String>("src", "");
        if (rm && !src.empty())
            texture_ = rm->LoadTexture(src, GetOwnerDocument() ? GetOwnerDocument()->GetSourceURL() : String());
    }
    const Vector2i d = texture_ ? texture_.GetDimensions() : Vector2i();
    dims = {GetAttribute<float>("width", float(d.x)), GetAttribute<float>("height", float(d.y))};
    // A height of 0, as with no texture and no attribute, gives a ratio of 0 instead of a division
    // by zero.
    ratio = dims.y > 0 ? dims.x / dims.y : 0;
    return true;
}

void ElementImage::OnPaint(Vector2f origin) {
    RenderManager* rm = GetRenderManager();
    // The texture comes from GetIntrinsicDimensions, so nothing is drawn until layout has asked
    // for the size.
    if (!rm || !texture_) return;
    const Vector2f size = GetBox().GetSize(BoxArea::Content);
    const Vector2f position = GetBox().GetPosition(BoxArea::Content);
    // The element's own geometry pass has already cleared its dirty flag when this runs: the
    // quad follows what it was made from (an inherited opacity fading, among others).
    const ColourbPremultiplied colour =
        GetComputedValues().image_color().ToPremultiplied(GetComputedValues().opacity());
    if (!(size == painted_size_) || !(position == painted_position_) || !(colour == painted_colour_)) {
        painted_size_ = size;
        painted_position_ = position;
        painted_colour_ = colour;
        Mesh m;
        MeshUtilities::GenerateQuad(m, position, size, colour);
        geometry_ = rm->MakeGeometry(std::move(m));
    }
    geometry_.Render(origin, texture_);
}

} // namespace Rml
