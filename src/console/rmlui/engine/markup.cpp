/*
 * Converts between markup text and an element tree. A single recursive descent pass walks the
 * input with one shared byte offset: each open element gets its own level of content parsing, and
 * that level returns once it has consumed the matching closing tag. Text and attribute values have
 * their entities decoded on the way into the tree, while style sheets, links and the title go to a
 * separate head record when the caller supplies one. The first error is logged with its line and
 * stops all levels, so the entry points return false but leave elements already attached in place.
 */
#include "console/rmlui/engine/markup.h"

#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/string_utilities.h"

namespace Rml::markup {

namespace SU = StringUtilities;

// Works character by character, so the ampersands it emits are not escaped again. Apostrophes pass
// through unchanged, which suits text and values placed in double quotes.
String Escape(const String& text) {
    String out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Decodes in one pass and never rescans its output: "&amp;lt;" becomes "&lt;", not "<". Anything
// not recognised as an entity is copied through literally.
String DecodeEntities(const String& text) {
    String out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t semi = text.find(';', i);
        // The semicolon must lie within 10 bytes of the ampersand, so a bare "&" in prose is not
        // paired with a distant one. The longest code point still fits: in "&#x10FFFF;" the
        // distance is 9.
        if (semi == String::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const String name = text.substr(i + 1, semi - i - 1);
        static const std::pair<const char*, const char*> kNamed[] = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
        bool done = false;
        for (auto& [n, v] : kNamed)
            if (name == n) {
                out += v;
                done = true;
            }
        if (!done && name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            char* end;
            const unsigned long cp = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
            // The whole name must be consumed as digits, and zero or values above the Unicode
            // maximum are refused. For "&#x41;" the name is "#x41", parsing starts after "#x" and
            // gives 65, so "A" is appended; "&#x;" has no digits, yields 0 and stays literal.
            if (*end == 0 && cp > 0 && cp <= 0x10FFFF) {
                SU::AppendUTF8(out, Character(cp));
                done = true;
            }
        }
        if (!done) {
            out += '&';
            continue;
        }
        // Lands on the semicolon; the loop increment then steps past it.
        i = semi;
    }
    return out;
}

namespace {

// Holds the input by reference, so the string must outlive the parser. The offset only moves
// forward and is shared by every recursion level, and the error flag is never cleared once set.
struct Parser {
    const String& s;
    String source;
    size_t i = 0;
    bool error = false;
    DocumentHead* head = nullptr;

    // Counts newlines from the start of the input on each call, which is acceptable because only
    // the first failure asks for it. The clamp keeps the end iterator inside the string.
    int Line() const { return 1 + int(std::count(s.begin(), s.begin() + long(std::min(i, s.size())), '\n')); }
    void Fail(const char* what) {
        // Only the first failure is logged. The message goes through "%s" because it can contain a
        // tag name from the markup, whose percent signs must not be read as format directives.
        if (!error) Log::ParseError(source, Line(), "%s", what);
        error = true;
    }

    // Expects the offset just after the tag name. On success it is left just past ">" or "/>"; on
    // false, a failure has already been reported. An attribute without "=" gets an empty value,
    // and a repeated name is assigned again, so the last one counts.
    bool ParseAttributes(XMLAttributes& attrs, bool& self_closing) {
        self_closing = false;
        while (i < s.size()) {
            while (i < s.size() && SU::IsWhitespace(s[i])) ++i;
            if (i >= s.size()) break;
            if (s[i] == '>') {
                ++i;
                return true;
            }
            if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>') {
                i += 2;
                self_closing = true;
                return true;
            }
            const size_t b = i;
            while (i < s.size() && !SU::IsWhitespace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') ++i;
            const String name = SU::ToLower(s.substr(b, i - b));
            // Reached when a stray "/" or "=" stands where a name should start. Failing here also
            // keeps the loop from spinning without advancing.
            if (name.empty()) {
                Fail("Malformed attribute.");
                return false;
            }
            while (i < s.size() && SU::IsWhitespace(s[i])) ++i;
            String value;
            if (i < s.size() && s[i] == '=') {
                ++i;
                while (i < s.size() && SU::IsWhitespace(s[i])) ++i;
                if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                    const char q = s[i++];
                    // Only the same quote character ends the value, so it may contain ">",
                    // whitespace or the other kind of quote.
                    const size_t e = s.find(q, i);
                    if (e == String::npos) {
                        Fail("Unterminated attribute value.");
                        return false;
                    }
                    value = DecodeEntities(s.substr(i, e - i));
                    i = e + 1;
                } else {
                    // An unquoted value stops only at whitespace or ">". In "a=b/>" the slash
                    // therefore belongs to the value and the tag does not count as self-closing.
                    const size_t vb = i;
                    while (i < s.size() && !SU::IsWhitespace(s[i]) && s[i] != '>') ++i;
                    value = DecodeEntities(s.substr(vb, i - vb));
                }
            }
            attrs[name] = value;
        }
        Fail("Unterminated tag.");
        return false;
    }

    void AddText(Element* parent, const String& raw) {
        if (raw.empty()) return;
        const String text = DecodeEntities(raw);
        bool blank = true;
        for (char c : text)
            if (!SU::IsWhitespace(c)) blank = false;
        // The combined effect is that blank text is dropped only when it would be the parent's
        // first child; after any sibling it is kept.
        if (blank && (parent->GetNumChildren() == 0 || !parent->GetLastChild()->IsTextNode())) {
            // Whitespace between tags only matters inside inline flow; keep one space.
            if (parent->GetNumChildren() == 0) return;
        }
        // Text from markup passes through the application's translation.
        String translated = text;
        // The result starts out as the decoded text, so without a system interface that text is
        // used as it is.
        if (SystemInterface* system = GetSystemInterface()) system->TranslateString(translated, text);
        auto t = MakeUnique<ElementText>();
        t->SetText(translated);
        parent->AppendChild(std::move(t));
    }

    // Parses content until the closing tag of `tag` (or the end).
    void ParseContent(Element* parent, const String& tag) {
        // Each pass handles the text up to the next "<" and then the construct that starts there.
        // A failure in a nested call sets the shared flag, which ends this loop as well.
        while (i < s.size() && !error) {
            const size_t lt = s.find('<', i);
            if (lt == String::npos) {
                if (!parent) return;
                AddText(parent, s.substr(i));
                i = s.size();
                break;
            }
            if (parent && lt > i) AddText(parent, s.substr(i, lt - i));
            i = lt;
            if (s.compare(i, 4, "<!--") == 0) {
                const size_t e = s.find("-->", i + 4);
                if (e == String::npos) {
                    Fail("Unterminated comment.");
                    return;
                }
                i = e + 3;
                continue;
            }
            if (s.compare(i, 2, "<?") == 0 || s.compare(i, 2, "<!") == 0) {
                const size_t e = s.find('>', i);
                if (e == String::npos) {
                    Fail("Unterminated declaration.");
                    return;
                }
                i = e + 1;
                continue;
            }
            if (s.compare(i, 2, "</") == 0) {
                const size_t e = s.find('>', i);
                if (e == String::npos) {
                    Fail("Unterminated closing tag.");
                    return;
                }
                const String name = SU::ToLower(SU::StripWhitespace(s.substr(i + 2, e - i - 2)));
                i = e + 1;
                // Only the innermost open element may be closed: in "<p><b>x</p>" the active level
                // expects "b", so "</p>" fails.
                if (name == tag) return;
                Fail(("Mismatched closing tag </" + name + ">.").c_str());
                return;
            }
            ++i;
            const size_t b = i;
            while (i < s.size() && !SU::IsWhitespace(s[i]) && s[i] != '>' && s[i] != '/') ++i;
            const String name = SU::ToLower(s.substr(b, i - b));
            if (name.empty()) {
                Fail("Empty tag name.");
                return;
            }
            XMLAttributes attrs;
            bool self_closing;
            if (!ParseAttributes(attrs, self_closing)) return;
            // These wrappers create no element; their children attach to the same parent and their
            // attributes are dropped.
            if (name == "rml" || name == "html") {
                if (!self_closing) ParseContent(parent, name);
                continue;
            }
            if (name == "head") {
                if (!self_closing) ParseHead();
                continue;
            }
            if (name == "body" && head) {
                // The document element takes the body's attributes.
                if (parent) parent->SetAttributes(attrs);
                // The content goes straight into the given parent, so no nested body element
                // appears. Without a head record this branch is skipped and "body" becomes an
                // ordinary element.
                if (!self_closing) ParseContent(parent, "body");
                continue;
            }
            if (name == "style" || name == "script") {
                // The content is taken raw up to the closing tag, so a "<" inside it does not
                // start an element. The search text omits ">" to allow whitespace before it;
                // script content is discarded.
                const String close = "</" + name;
                const size_t e = s.find(close, i);
                if (e == String::npos) {
                    Fail("Unterminated style block.");
                    return;
                }
                if (name == "style" && head) head->inline_style_sheets.push_back(s.substr(i, e - i));
                i = s.find('>', e);
                i = i == String::npos ? s.size() : i + 1;
                continue;
            }
            if (!parent) continue;
            ElementPtr element = Factory::InstanceElement(parent, name, name, attrs);
            // Ownership moves to the parent before the children are parsed, and the returned
            // pointer is used for the recursion.
            Element* e = parent->AppendChild(std::move(element));
            e->SetAttributes(attrs);
            static const char* const kVoid[] = {"br", "img", "input", "hr", "link", "meta"};
            // Void elements have no closing tag. Recursing into "<br>" would take the following
            // siblings as its children and then fail on the parent's closing tag.
            bool is_void = self_closing;
            for (const char* v : kVoid)
                if (name == v) is_void = true;
            if (!is_void) ParseContent(e, name);
        }
        // Running out of input is an error for a named element, as in "<p>hi", but is the normal
        // end for the "#root" level.
        if (!tag.empty() && tag != "#root" && !error && i >= s.size())
            Fail(("Missing closing tag </" + tag + ">.").c_str());
    }

    // Builds no elements. Text between tags is ignored, closing tags other than the head's own are
    // skipped without matching, and unknown tags only have their attributes consumed.
    void ParseHead() {
        while (i < s.size() && !error) {
            const size_t lt = s.find('<', i);
            if (lt == String::npos) {
                Fail("Unterminated head.");
                return;
            }
            i = lt;
            if (s.compare(i, 4, "<!--") == 0) {
                const size_t e = s.find("-->", i);
                if (e == String::npos) return Fail("Unterminated comment.");
                i = e + 3;
                continue;
            }
            if (s.compare(i, 7, "</head>") == 0) {
                i += 7;
                return;
            }
            if (s.compare(i, 2, "</") == 0) {
                const size_t e = s.find('>', i);
                if (e == String::npos) return Fail("Unterminated closing tag.");
                i = e + 1;
                continue;
            }
            ++i;
            const size_t b = i;
            while (i < s.size() && !SU::IsWhitespace(s[i]) && s[i] != '>' && s[i] != '/') ++i;
            const String name = SU::ToLower(s.substr(b, i - b));
            XMLAttributes attrs;
            bool self_closing;
            if (!ParseAttributes(attrs, self_closing)) return;
            if (name == "link") {
                const String type = SU::ToLower(Get(attrs, "type", String()));
                const String href = Get(attrs, "href", String());
                // Links of other types, or without a type, are ignored. Paths are collected in
                // document order.
                if (type == "text/rcss" || type == "text/css") head->style_sheet_paths.push_back(href);
            } else if (name == "title" && !self_closing) {
                const size_t e = s.find("</title>", i);
                if (e == String::npos) return Fail("Unterminated title.");
                head->title = DecodeEntities(s.substr(i, e - i));
                // Steps over the 8 characters of "</title>".
                i = e + 8;
            } else if ((name == "style" || name == "script") && !self_closing) {
                const String close = "</" + name;
                const size_t e = s.find(close, i);
                if (e == String::npos) return Fail("Unterminated style block.");
                if (name == "style") head->inline_style_sheets.push_back(s.substr(i, e - i));
                i = s.find('>', e);
                i = i == String::npos ? s.size() : i + 1;
            }
        }
    }
};

} // namespace

// Fills the given element and head record directly. After a false return both may hold whatever
// was parsed before the error.
bool ParseDocument(Element* body, const String& rml, const String& source_url, DocumentHead& head) {
    Parser p{rml, source_url};
    p.head = &head;
    p.ParseContent(body, "#root");
    return !p.error;
}

// Parses a fragment with no head record, so style content is skipped rather than collected. New
// nodes are appended after the parent's existing children.
bool ParseInto(Element* parent, const String& rml, const String& source_url) {
    Parser p{rml, source_url};
    p.ParseContent(parent, "#root");
    return !p.error;
}

} // namespace Rml::markup
