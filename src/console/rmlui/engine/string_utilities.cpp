/*
 * Provides text primitives on byte strings: trimming, splitting, joining, UTF-8 stepping and case
 * mapping. The two public splitters share one scanner and differ in the predicate that decides
 * what separates parts. TransformCase runs a string through DecodeUTF8, a case mapping and
 * AppendUTF8, so its output is re-encoded code point by code point. The functions hold no state
 * between calls.
 */
#include "console/rmlui/engine/string_utilities.h"

namespace Rml::StringUtilities {

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

String StripWhitespace(const String& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsWhitespace(s[b])) ++b;
    while (e > b && IsWhitespace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Changes ASCII letters only; bytes of multi-byte UTF-8 characters lie outside A to Z and pass
// through untouched.
String ToLower(String s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Collects characters into cur and flushes at a separator seen at depth 0 outside quotes. With a
// comma, "a, rgb(1,2), ,b" gives a, rgb(1,2) and b: the inner comma sits at depth 1, and flush
// drops the blank part. Quotes and parentheses stay in the parts.
static void Split(StringList& out, const String& s, bool (*is_delim)(char, char), char delimiter) {
    int depth = 0;
    char quote = 0;
    String cur;
    auto flush = [&] {
        String t = StripWhitespace(cur);
        if (!t.empty()) out.push_back(std::move(t));
        cur.clear();
    };
    for (char c : s) {
        if (quote) {
            if (c == quote) quote = 0;
            cur += c;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if (depth == 0 && is_delim(c, delimiter)) {
            flush();
            continue;
        }
        cur += c;
    }
    flush();
}

void ExpandString(StringList& out, const String& s, char delimiter) {
    Split(
        out, s, [](char c, char d) { return c == d; }, delimiter);
}
void SplitWhitespace(StringList& out, const String& s) {
    Split(
        out, s, [](char c, char) { return IsWhitespace(c); }, ' ');
}

String JoinString(const StringList& list, const String& delimiter) {
    String out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += delimiter;
        out += list[i];
    }
    return out;
}

void AppendUTF8(String& out, Character c) {
    uint32_t v = uint32_t(c);
    // Surrogates and values past the Unicode range have no valid UTF-8 form, so U+FFFD is written
    // in their place.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
    if (v < 0x80)
        out += char(v);
    else if (v < 0x800) {
        out += char(0xC0 | (v >> 6));
        out += char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top 4 bits go in the lead byte and 6 bits in
        // each of the other two.
        out += char(0xE0 | (v >> 12));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    } else {
        out += char(0xF0 | (v >> 18));
        out += char(0x80 | ((v >> 12) & 0x3F));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    }
}

// The lead byte gives the count n of continuation bytes, and each of them adds 6 bits to v. The
// caller must pass i below s.size(); i grows on each path, so a loop over the string ends.
Character DecodeUTF8(const String& s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = 0;
    uint32_t v = 0;
    if (c < 0x80) {
        ++i;
        return Character(c);
    }
    if ((c & 0xE0) == 0xC0) {
        n = 1;
        v = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2;
        v = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3;
        v = c & 0x07;
    } else {
        ++i;
        return Character(0xFFFD);
    }
    for (int k = 1; k <= n; ++k) {
        if (i + k >= s.size()) {
            i = s.size();
            return Character(0xFFFD);
        }
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        // Stops at the offending byte without consuming it, since it may itself begin the next
        // character.
        if ((cc & 0xC0) != 0x80) {
            i += k;
            return Character(0xFFFD);
        }
        v = (v << 6) | (cc & 0x3F);
    }
    i += n + 1;
    return Character(v);
}

size_t LengthUTF8(const String& s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Offsets past the end are treated as the end, and 0 stays 0.
size_t PrevUTF8(const String& s, size_t i) {
    if (i == 0) return 0;
    if (i > s.size()) i = s.size();
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}
size_t NextUTF8(const String& s, size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

namespace {
Character ToUpper(Character c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // 0xF7 is the division sign, which sits among the letters but has no upper case; 0xFF is left
    // out because its capital does not lie 32 below it.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c >= 0x100 && c <= 0x17F && (c & 1) && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) return c - 1;
    // Final sigma, 0x3C2, is skipped because the position 32 below it, 0x3A2, holds no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}
Character ToLowerChar(Character c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F && !(c & 1) && c != 0x130 && c != 0x138) return c + 1;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}
} // namespace

String TransformCase(const String& s, int mode) {
    if (mode <= 0) return s;
    String out;
    out.reserve(s.size());
    bool word_start = true;
    size_t i = 0;
    while (i < s.size()) {
        Character c = DecodeUTF8(s, i);
        if (mode == 2 || (mode == 1 && word_start))
            c = ToUpper(c);
        else if (mode == 3)
            c = ToLowerChar(c);
        // Tested on the character just handled, so that the next one starts a word: mode 1 turns
        // "foo-bar baz" into "Foo-Bar Baz".
        word_start = c == ' ' || c == '\t' || c == '\n' || c == '-';
        AppendUTF8(out, c);
    }
    return out;
}

} // namespace Rml::StringUtilities
