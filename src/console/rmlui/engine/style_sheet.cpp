/*
 * Turns style sheet text into rules and keyframes, and answers which declarations apply to an
 * element. Loading strips comments, cuts the text at matching braces, parses the part before a
 * brace into selectors and the part inside into a PropertyDictionary, and stores them with a
 * running order number. Lookup tests the stored rules against the element, sorts the hits by
 * specificity and then order, and imports them from weakest to strongest. Selector parsing fills
 * the compounds and combinators that MatchFrom later walks from right to left. Containers wrap one
 * sheet and join others to it through Append.
 */
#include "console/rmlui/engine/style_sheet.h"

#include <cstring>

#include "console/rmlui/engine/element.h"
#include "console/rmlui/engine/property_parsers.h"
#include "console/rmlui/engine/log.h"
#include "console/rmlui/engine/string_utilities.h"
#include "console/rmlui/engine/style_sheet_specification.h"

namespace Rml {

namespace SU = StringUtilities;

// ---------------------------------------------------------------------------------------------
// Selectors

namespace {

// Bytes from 0x80 up are accepted so that names with non-ASCII UTF-8 characters are read whole.
// The cast matters because isalnum is undefined for negative char values.
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
           (static_cast<unsigned char>(c) >= 0x80);
}

// Reduces the argument to a and b of the an+b notation, where an a of 0 means the single position
// b. "2n+1" gives 2 and 1, "-n+3" gives -1 and 3, and "5" gives 0 and 5.
bool ParseNth(String arg, CompoundSelector::Nth& nth) {
    arg = SU::ToLower(SU::StripWhitespace(arg));
    arg.erase(std::remove(arg.begin(), arg.end(), ' '), arg.end());
    // Both keywords have to be handled before the search for 'n', as "even" contains that letter.
    if (arg == "odd") {
        nth.a = 2;
        nth.b = 1;
        return true;
    }
    if (arg == "even") {
        nth.a = 2;
        nth.b = 0;
        return true;
    }
    const size_t n = arg.find('n');
    if (n == String::npos) {
        char* end;
        nth.a = 0;
        nth.b = int(std::strtol(arg.c_str(), &end, 10));
        return *end == 0 && !arg.empty();
    }
    const String a = arg.substr(0, n);
    nth.a = a.empty() || a == "+" ? 1 : a == "-" ? -1 : std::atoi(a.c_str());
    const String b = arg.substr(n + 1);
    nth.b = b.empty() ? 0 : std::atoi(b.c_str());
    return true;
}

// Reads one compound such as div.item:first-child starting at i and leaves i on the first
// character that cannot belong to it, such as whitespace or a combinator. It adds to specificity
// rather than setting it, so ParseSelectorList can sum over the compounds of a selector.
bool ParseCompound(const String& s, size_t& i, CompoundSelector& out, int& specificity) {
    const size_t start = i;
    auto ident = [&]() {
        const size_t b = i;
        while (i < s.size() && IsIdentChar(s[i])) ++i;
        return s.substr(b, i - b);
    };
    if (i < s.size() && s[i] == '*') {
        ++i;
        out.tag = "*";
    } else if (i < s.size() && IsIdentChar(s[i])) {
        out.tag = SU::ToLower(ident());
        specificity += 1;
    }
    while (i < s.size()) {
        const char c = s[i];
        if (c == '#') {
            ++i;
            out.id = ident();
            if (out.id.empty()) return false;
            // Ids, classes and tags weigh 1000000, 1000 and 1, so one of a higher kind outweighs
            // up to 999 of the next lower one: "#a .b p" totals 1001001.
            specificity += 1000000;
        } else if (c == '.') {
            ++i;
            String cls = ident();
            if (cls.empty()) return false;
            out.classes.push_back(std::move(cls));
            specificity += 1000;
        } else if (c == '[') {
            const size_t close = s.find(']', i);
            if (close == String::npos) return false;
            String body = s.substr(i + 1, close - i - 1);
            i = close + 1;
            AttributeSelector a;
            // The bare "=" comes last because the other tokens contain it; tried first, it would
            // match "~=" and leave the '~' in the name.
            static const std::pair<const char*, AttributeSelector::Op> kOps[] = {
                {"~=", AttributeSelector::WordIn},     {"*=", AttributeSelector::Contains},
                {"^=", AttributeSelector::BeginsWith}, {"$=", AttributeSelector::EndsWith},
                {"|=", AttributeSelector::BeginsWith}, {"=", AttributeSelector::Equals}};
            size_t pos = String::npos;
            for (auto& [tok, op] : kOps) {
                pos = body.find(tok);
                if (pos != String::npos) {
                    a.op = op;
                    a.name = SU::StripWhitespace(body.substr(0, pos));
                    String v = SU::StripWhitespace(body.substr(pos + std::strlen(tok)));
                    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
                        v = v.substr(1, v.size() - 2);
                    a.value = v;
                    break;
                }
            }
            if (pos == String::npos) a.name = SU::StripWhitespace(body);
            if (a.name.empty()) return false;
            out.attributes.push_back(a);
            specificity += 1000;
        } else if (c == ':') {
            ++i;
            if (i < s.size() && s[i] == ':') ++i;
            String name = SU::ToLower(ident());
            if (name.empty()) return false;
            String arg;
            if (i < s.size() && s[i] == '(') {
                int depth = 0;
                const size_t b = i + 1;
                // Counting depth finds the parenthesis that closes the argument, so
                // ":not(:nth-child(2))" is taken whole. Reaching the end of the text means it was
                // left open.
                for (; i < s.size(); ++i) {
                    if (s[i] == '(')
                        ++depth;
                    else if (s[i] == ')' && --depth == 0)
                        break;
                }
                if (i >= s.size()) return false;
                arg = s.substr(b, i - b);
                ++i;
            }
            specificity += 1000;
            CompoundSelector::Nth nth;
            // The fields are a, b, from_end and only: position 1 from the front, position 1 from
            // the end, and a child count of 1.
            if (name == "first-child")
                out.nth.push_back({0, 1, false, false});
            else if (name == "last-child")
                out.nth.push_back({0, 1, true, false});
            else if (name == "only-child")
                out.nth.push_back({0, 1, false, true});
            else if (name == "nth-child") {
                if (!ParseNth(arg, nth)) return false;
                out.nth.push_back(nth);
            } else if (name == "nth-last-child") {
                if (!ParseNth(arg, nth)) return false;
                nth.from_end = true;
                out.nth.push_back(nth);
            } else if (name == "not") {
                CompoundSelector neg;
                size_t j = 0;
                // The weight of the inner selector is discarded, so a negation counts 1000
                // whatever it holds.
                int dummy = 0;
                const String inner = SU::StripWhitespace(arg);
                // The argument has to be one compound read to its end; combinators and comma lists
                // inside it are rejected.
                if (!ParseCompound(inner, j, neg, dummy) || j != inner.size()) return false;
                out.negations.push_back(std::move(neg));
            } else {
                out.pseudo_classes.push_back(name);
            }
        } else {
            break;
        }
    }
    // Consuming nothing counts as failure. ParseSelectorList relies on this, because its loop
    // would otherwise stay at an unknown character for ever.
    return i > start;
}

bool MatchesAttribute(const AttributeSelector& a, const Element* e) {
    const Variant* v = const_cast<Element*>(e)->GetAttribute(a.name);
    if (!v) return false;
    if (a.op == AttributeSelector::Exists) return true;
    const String value = v->Get<String>();
    switch (a.op) {
    case AttributeSelector::Equals: return value == a.value;
    case AttributeSelector::Contains: return value.find(a.value) != String::npos;
    case AttributeSelector::BeginsWith: return value.rfind(a.value, 0) == 0;
    case AttributeSelector::EndsWith:
        return value.size() >= a.value.size() &&
               value.compare(value.size() - a.value.size(), a.value.size(), a.value) == 0;
    case AttributeSelector::WordIn: {
        StringList words;
        SU::SplitWhitespace(words, value);
        return std::find(words.begin(), words.end(), a.value) != words.end();
    }
    default: return true;
    }
}

} // namespace

bool CompoundSelector::Matches(const Element* e) const {
    if (!tag.empty() && tag != "*" && e->GetTagName() != tag) return false;
    if (!id.empty() && e->GetId() != id) return false;
    for (const String& c : classes)
        if (!e->IsClassSet(c)) return false;
    for (const String& p : pseudo_classes)
        if (!e->IsPseudoClassSet(p)) return false;
    for (const auto& a : attributes)
        if (!MatchesAttribute(a, e)) return false;
    if (!nth.empty()) {
        const Element* parent = e->GetParentNode();
        int index = 0, count = 0;
        if (parent) {
            const int n = parent->GetNumChildren();
            for (int k = 0; k < n; ++k) {
                const Element* c = parent->GetChild(k);
                // Text nodes are left out of both index and count, so positions refer to elements
                // alone.
                if (c->IsTextNode()) continue;
                if (c == e) index = count;
                ++count;
            }
        } else {
            count = 1;
        }
        for (const Nth& f : nth) {
            if (f.only) {
                if (count != 1) return false;
                continue;
            }
            // Turns the zero-based index into a position starting at 1: the second of five
            // children is 2 from the front and 4 from the end.
            const int pos = (f.from_end ? count - index : index + 1);
            if (f.a == 0) {
                if (pos != f.b) return false;
            } else {
                // A position matches when some n of 0 or more solves a*n+b. For 2n+1, position 3
                // leaves 2, so n is 1; for -n+3, position 4 leaves 1, so n would be -1 and it
                // fails.
                const int diff = pos - f.b;
                if (diff % f.a != 0 || diff / f.a < 0) return false;
            }
        }
    }
    for (const auto& neg : negations)
        if (neg.Matches(e)) return false;
    return true;
}

namespace {
// Matches compounds[0..index] against the element and its relatives, backtracking over
// descendant and sibling combinators.
bool MatchFrom(const ComplexSelector& sel, int index, const Element* e) {
    if (!sel.compounds[size_t(index)].Matches(e)) return false;
    if (index == 0) return true;
    // combinators[k] joins compounds[k] and compounds[k + 1], hence the index - 1.
    switch (sel.combinators[size_t(index - 1)]) {
    case ComplexSelector::Child: return e->GetParentNode() && MatchFrom(sel, index - 1, e->GetParentNode());
    case ComplexSelector::Descendant:
        // Ancestors are tried in turn, not just the nearest that fits. For "a > b c" the closest b
        // may lack an a as parent while one further up has it.
        for (const Element* p = e->GetParentNode(); p; p = p->GetParentNode())
            if (MatchFrom(sel, index - 1, p)) return true;
        return false;
    case ComplexSelector::NextSibling: {
        const Element* p = e->GetPreviousSibling();
        while (p && p->IsTextNode()) p = p->GetPreviousSibling();
        return p && MatchFrom(sel, index - 1, p);
    }
    case ComplexSelector::SubsequentSibling:
        for (const Element* p = e->GetPreviousSibling(); p; p = p->GetPreviousSibling())
            if (!p->IsTextNode() && MatchFrom(sel, index - 1, p)) return true;
        return false;
    }
    return false;
}
} // namespace

// A selector without compounds matches nothing, and the check keeps MatchFrom from being called
// with index -1.
bool ComplexSelector::Matches(const Element* element) const {
    return !compounds.empty() && MatchFrom(*this, int(compounds.size()) - 1, element);
}

// One bad selector fails the whole list, although earlier ones may already be in out, so callers
// have to discard out when false is returned. ExpandString drops blank parts between commas, so
// "a,,b" gives two selectors.
bool ParseSelectorList(const String& text, Vector<ComplexSelector>& out) {
    StringList parts;
    SU::ExpandString(parts, text, ',');
    if (parts.empty()) return false;
    for (const String& part : parts) {
        ComplexSelector sel;
        size_t i = 0;
        const String& s = part;
        // True while a compound has to come next: at the start and after a combinator. It rejects
        // a leading, doubled or trailing combinator.
        bool expect_compound = true;
        ComplexSelector::Combinator pending = ComplexSelector::Descendant;
        while (i < s.size()) {
            if (SU::IsWhitespace(s[i])) {
                ++i;
                continue;
            }
            if (s[i] == '>' || s[i] == '+' || s[i] == '~') {
                if (expect_compound) return false;
                pending = s[i] == '>'   ? ComplexSelector::Child
                          : s[i] == '+' ? ComplexSelector::NextSibling
                                        : ComplexSelector::SubsequentSibling;
                expect_compound = true;
                ++i;
                continue;
            }
            if (!sel.compounds.empty() && !expect_compound) pending = ComplexSelector::Descendant;
            CompoundSelector c;
            if (!ParseCompound(s, i, c, sel.specificity)) return false;
            // Pushed only from the second compound on, which keeps combinators one shorter than
            // compounds. In "a > b c" the pairs get Child, then Descendant, as pending is reset
            // after each compound.
            if (!sel.compounds.empty()) sel.combinators.push_back(pending);
            sel.compounds.push_back(std::move(c));
            expect_compound = false;
            pending = ComplexSelector::Descendant;
        }
        if (sel.compounds.empty() || expect_compound) return false;
        out.push_back(std::move(sel));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// RCSS text

namespace rcss {

String StripComments(const String& text) {
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            if (end == String::npos) break;
            // Keep newlines so that line numbers stay right.
            for (size_t k = i; k < end; ++k)
                if (text[k] == '\n') out += '\n';
            i = end + 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Sends each declaration down one of three ways: custom properties are stored as text, values with
// var() are deferred, and the others are parsed at once. Faulty declarations are logged and
// skipped, so one of them does not cost the rest of the block, and the result is true in every
// case. The line is the caller's, shared by all messages of the block.
bool ParseDeclarations(const String& body, PropertyDictionary& out, int specificity, const String& source_path,
                       int line) {
    StringList decls;
    SU::ExpandString(decls, body, ';');
    const auto& spec = StyleSheetSpecification::GetPropertySpecification();
    for (const String& decl : decls) {
        const size_t colon = decl.find(':');
        if (colon == String::npos) {
            Log::Message(Log::LT_WARNING, "Malformed declaration '%s' in %s:%d.", decl.c_str(), source_path.c_str(),
                         line);
            continue;
        }
        const String name = SU::ToLower(SU::StripWhitespace(decl.substr(0, colon)));
        String value = SU::StripWhitespace(decl.substr(colon + 1));
        int spec_here = specificity;
        const size_t imp = value.find("!important");
        if (imp != String::npos) {
            value = SU::StripWhitespace(value.substr(0, imp));
            // Adds 268435456, far above the 1000000 that ParseCompound gives for an id.
            spec_here += 1 << 28;
        }
        if (name.rfind("--", 0) == 0) {
            out.SetCustom(name, value, spec_here);
            continue;
        }
        if (value.find("var(") != String::npos) {
            // The value cannot be checked before var() is replaced, so only the name is verified
            // here.
            if (!spec.GetProperty(name) && !spec.GetShorthand(name)) {
                Log::Message(Log::LT_WARNING, "Unknown property '%s' in %s:%d.", name.c_str(), source_path.c_str(),
                             line);
                continue;
            }
            out.SetDeferred(name, value, spec_here);
            continue;
        }
        PropertyDictionary parsed;
        if (!spec.ParsePropertyDeclaration(parsed, name, value)) {
            Log::Message(Log::LT_WARNING, "Invalid declaration '%s: %s' in %s:%d.", name.c_str(), value.c_str(),
                         source_path.c_str(), line);
            continue;
        }
        out.Import(parsed, spec_here);
    }
    return true;
}

} // namespace rcss

// ---------------------------------------------------------------------------------------------

StyleSheet::StyleSheet() = default;
StyleSheet::~StyleSheet() = default;

namespace {

// Finds the brace matching the one at open; npos when unbalanced.
size_t MatchBrace(const String& s, size_t open) {
    int depth = 0;
    char quote = 0;
    for (size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i;
    }
    return String::npos;
}

int LineAt(const String& s, size_t pos) {
    return 1 + int(std::count(s.begin(), s.begin() + long(std::min(pos, s.size())), '\n'));
}

} // namespace

// Rules and keyframes gather in local containers and reach the members only after the whole text
// has been read. A structural error, such as an unbalanced brace, returns false and leaves the
// sheet as it was, whereas an invalid selector or declaration is logged and costs only that rule
// or declaration.
bool StyleSheet::LoadStyleSheet(const String& source_in, const String& source_path) {
    const String s = rcss::StripComments(source_in);
    Vector<StyleSheetRule> rules;
    UnorderedMap<String, Keyframes> keyframes;
    size_t i = 0;
    // Continues the numbering of rules loaded before, so that rules of a later load sort behind
    // earlier ones of equal specificity.
    int order = int(rules_.size());
    while (i < s.size()) {
        while (i < s.size() && SU::IsWhitespace(s[i])) ++i;
        if (i >= s.size()) break;
        const size_t open = s.find('{', i);
        if (open == String::npos) {
            Log::ParseError(source_path, LineAt(s, i), "Expected '{' in style sheet.");
            return false;
        }
        const size_t close = MatchBrace(s, open);
        if (close == String::npos) {
            Log::ParseError(source_path, LineAt(s, open), "Unbalanced '{' in style sheet.");
            return false;
        }
        const String prelude = SU::StripWhitespace(s.substr(i, open - i));
        const String body = s.substr(open + 1, close - open - 1);
        const int line = LineAt(s, i);
        // Either character shows that the text before the brace is not a single prelude, for
        // instance a statement ending in ';' or a surplus '}'.
        if (prelude.find('}') != String::npos || prelude.find(';') != String::npos) {
            Log::ParseError(source_path, line, "Unexpected character before '{'.");
            return false;
        }
        if (!prelude.empty() && prelude[0] == '@') {
            if (prelude.rfind("@keyframes", 0) == 0) {
                const String name = SU::StripWhitespace(prelude.substr(10));
                Keyframes kf;
                size_t j = 0;
                while (j < body.size()) {
                    while (j < body.size() && SU::IsWhitespace(body[j])) ++j;
                    if (j >= body.size()) break;
                    const size_t bo = body.find('{', j);
                    const size_t bc = bo == String::npos ? String::npos : MatchBrace(body, bo);
                    if (bc == String::npos) {
                        Log::ParseError(source_path, line, "Malformed keyframes block '%s'.", name.c_str());
                        return false;
                    }
                    StringList selectors;
                    SU::ExpandString(selectors, body.substr(j, bo - j), ',');
                    PropertyDictionary props;
                    rcss::ParseDeclarations(body.substr(bo + 1, bc - bo - 1), props, 0, source_path, line);
                    // A block may name several positions: "0%, 50%" stores two keyframes with
                    // copies of the same properties.
                    for (String sel : selectors) {
                        sel = SU::ToLower(sel);
                        float pos;
                        if (sel == "from")
                            pos = 0;
                        else if (sel == "to")
                            pos = 1;
                        else {
                            NumericValue n;
                            if (!ParseNumericValue(sel, n) || n.unit != Unit::PERCENT) {
                                Log::ParseError(source_path, line, "Invalid keyframe selector '%s'.", sel.c_str());
                                continue;
                            }
                            // Percentages become fractions, so 25% is 0.25 and 150% is held at 1.
                            pos = std::clamp(n.number / 100.f, 0.f, 1.f);
                        }
                        kf.blocks.push_back({pos, props});
                    }
                    j = bc + 1;
                }
                // Blocks may stand in any order in the source. The stable sort keeps blocks of the
                // same position in source order.
                std::stable_sort(kf.blocks.begin(), kf.blocks.end(),
                                 [](const Keyframe& a, const Keyframe& b) { return a.position < b.position; });
                // A later block of the same name replaces the earlier one as a whole; the two are
                // not merged.
                if (!name.empty()) keyframes[name] = std::move(kf);
            }
            // Other at-rules (@media, @spritesheet, @decorator) are skipped.
            i = close + 1;
            continue;
        }
        Vector<ComplexSelector> selectors;
        if (!ParseSelectorList(prelude, selectors)) {
            Log::ParseError(source_path, line, "Invalid selector '%s'.", prelude.c_str());
            i = close + 1;
            continue;
        }
        PropertyDictionary props;
        // Parsed with specificity 0 because the rule can have several selectors;
        // GetElementDefinition passes the weight of the one that matched.
        rcss::ParseDeclarations(body, props, 0, source_path, line);
        for (auto& sel : selectors) {
            StyleSheetRule rule;
            rule.selector = std::move(sel);
            rule.properties = props;
            rule.order = order++;
            rules.push_back(std::move(rule));
        }
        i = close + 1;
    }
    for (auto& r : rules) rules_.push_back(std::move(r));
    for (auto& [name, kf] : keyframes) keyframes_[name] = std::move(kf);
    if (source_path_.empty()) source_path_ = source_path;
    return true;
}

// Copied rules are renumbered to follow the rules already here, so at equal specificity they sort
// behind them. Keyframes of the same name are overwritten.
void StyleSheet::Append(const StyleSheet& other) {
    int order = int(rules_.size());
    for (const auto& r : other.rules_) {
        StyleSheetRule copy = r;
        copy.order = order++;
        rules_.push_back(std::move(copy));
    }
    for (const auto& [name, kf] : other.keyframes_) keyframes_[name] = kf;
}

// The pointer refers into this sheet's own map, so it must not outlive the sheet; an unknown name
// gives nullptr.
const Keyframes* StyleSheet::GetKeyframes(const String& name) const {
    auto it = keyframes_.find(name);
    return it == keyframes_.end() ? nullptr : &it->second;
}

void StyleSheet::GetElementDefinition(const Element* element, PropertyDictionary& out) const {
    Vector<const StyleSheetRule*> matched;
    for (const auto& r : rules_)
        if (r.selector.Matches(element)) matched.push_back(&r);
    // Ascending order means that the strongest rule is imported last. A ".a" rule of weight 1000
    // therefore follows a "div" rule of weight 1, even if the latter stands later in the source.
    std::stable_sort(matched.begin(), matched.end(), [](const StyleSheetRule* a, const StyleSheetRule* b) {
        return a->selector.specificity != b->selector.specificity ? a->selector.specificity < b->selector.specificity
                                                                  : a->order < b->order;
    });
    for (const StyleSheetRule* r : matched) out.Import(r->properties, r->selector.specificity);
}

// ---------------------------------------------------------------------------------------------

StyleSheetContainer::StyleSheetContainer() = default;
StyleSheetContainer::~StyleSheetContainer() = default;

// Parses into a temporary sheet, so a failed source adds nothing to the container.
bool StyleSheetContainer::LoadStyleSheetContainer(const String& source, const String& source_path) {
    StyleSheet parsed;
    if (!parsed.LoadStyleSheet(source, source_path)) return false;
    sheet_.Append(parsed);
    return true;
}

// Leaves both inputs unchanged. The argument's rules are appended second, so they sort behind this
// container's own at equal specificity.
SharedPtr<StyleSheetContainer> StyleSheetContainer::CombineStyleSheetContainer(const StyleSheetContainer& other) const {
    auto out = MakeShared<StyleSheetContainer>();
    out->sheet_.Append(sheet_);
    out->sheet_.Append(other.sheet_);
    return out;
}

void StyleSheetContainer::MergeStyleSheetContainer(const StyleSheetContainer& other) { sheet_.Append(other.sheet_); }

} // namespace Rml
