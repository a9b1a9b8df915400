/*
 * Finds places in C++ source where a named member is assigned a lambda that only discards its
 * arguments and returns nothing or a constant, and reports each with its file, line, member name
 * and body. It works on plain text instead of parsing: comments and the insides of literals are
 * blanked at equal length, then each assignment is followed through capture list, parameters and
 * specifiers to the body, which is judged statement by statement. The helpers pass positions
 * along, most taking an index and returning the one just past what they read. The folder search
 * reads each source file and hands its text to the single-source scan.
 */
#include "hook_default_scan.h"

#include "framework/common/file_text.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace {

// The cast matters because std::isalnum is undefined for negative values, which a plain char can
// hold for bytes outside ASCII.
bool scan_is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// A quote that separates the digits of a number (1'000) rather than opening a character literal.
bool scan_is_digit_separator(const std::string& text, size_t at) {
    // Walks back to the start of the token and looks at its first character. In 1'000 that is the
    // digit 1, so the quote is a separator; in L'a' it is the letter L, so the quote opens a
    // literal.
    size_t start = at;
    while (start > 0 && (scan_is_word_char(text[start - 1]) || text[start - 1] == '\'' || text[start - 1] == '.'))
        start--;
    return start < at && std::isdigit(static_cast<unsigned char>(text[start])) != 0;
}

// The index just past the string or character literal opening at `at`.
size_t scan_past_literal(const std::string& text, size_t at) {
    const char quote = text[at];
    size_t i = at + 1;
    while (i < text.size() && text[i] != quote && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
    // A backslash skips two characters, so an escaped quote does not end the literal, and a
    // backslash at the very end of the text can carry i past it; hence the clamp to the size. A
    // literal left open ends at its line break.
    return i < text.size() ? i + 1 : text.size();
}

bool scan_opens_literal(const std::string& text, size_t at) {
    return text[at] == '"' || (text[at] == '\'' && !scan_is_digit_separator(text, at));
}

// The text with its comments and the insides of its literals blanked (line breaks kept, so lines
// still count).
std::string scan_code_only(const std::string& text) {
    std::string out = text;
    size_t i = 0;
    while (i < out.size()) {
        if (scan_opens_literal(out, i)) {
            const size_t end = scan_past_literal(out, i);
            // Both quotes stay in place, so a returned string still reads as a string literal
            // later on, while brackets, semicolons and equals signs inside it are gone.
            for (i++; i + 1 < end; i++) out[i] = ' ';
            i = end;
        } else if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            // The search starts after the two opening characters, so their star cannot also count
            // as part of the closing mark. A comment that is never closed is blanked to the end of
            // the text.
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; i++)
                if (out[i] != '\n') out[i] = ' ';
        } else {
            i++;
        }
    }
    return out;
}

size_t scan_skip_space(const std::string& text, size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) i++;
    return i;
}

// The index just past the bracket closing the one at `at` (npos when unbalanced).
size_t scan_past_closing(const std::string& text, size_t at) {
    // The character at the given index has to be an opening bracket; anything but a round or
    // square one is treated as a curly one. Only that kind is counted, and literals are stepped
    // over so that a bracket in quotes does not upset the depth.
    const char open = text[at];
    const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
    int depth = 0;
    for (size_t i = at; i < text.size();) {
        if (scan_opens_literal(text, i)) {
            i = scan_past_literal(text, i);
            continue;
        }
        if (text[i] == open) depth++;
        if (text[i] == close && --depth == 0) return i + 1;
        i++;
    }
    return std::string::npos;
}

std::string scan_trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Without this, text of nothing but blanks would pass npos to substr, which throws.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A value that is the same whatever happens: a literal, nullptr, true, false, {}, a k-named
// constant, or one of these in parentheses or a cast.
bool scan_is_constant(std::string expr) {
    static const std::regex kCast(R"(^(static_cast|reinterpret_cast)\s*<[^<>]*>\s*\((.*)\)$)");
    static const std::regex kLiteral(
        R"(^[-+~!]?\s*((0[xX][0-9a-fA-F']+|[0-9][0-9']*(\.[0-9]*)?([eE][-+]?[0-9]+)?)[uUlLfF]*|nullptr|NULL|true|false|\{\s*\}|'(\\.|[^'\\])+'|"([^"\\]|\\.)*"|([A-Za-z_][A-Za-z0-9_]*::)*k[A-Z][A-Za-z0-9_]*)$)");
    // Each round takes off one pair of parentheses or one cast: static_cast<int>((0)) becomes (0),
    // then 0, which matches as a literal. After eight rounds the rest is matched as it stands, so
    // deeper nesting does not count as constant.
    for (int guard = 0; guard < 8; guard++) {
        expr = scan_trimmed(expr);
        std::smatch cast;
        // The first parenthesis has to close at the very end. In (a) + (b) it closes earlier, and
        // stripping the ends would leave a broken expression.
        if (expr.size() >= 2 && expr.front() == '(' && scan_past_closing(expr, 0) == expr.size()) {
            expr = expr.substr(1, expr.size() - 2);
        } else if (std::regex_match(expr, cast, kCast)) {
            expr = cast[2].str();
        } else {
            break;
        }
    }
    return std::regex_match(expr, kLiteral);
}

// The body does nothing but discard arguments and return nothing or a constant.
bool scan_answers_nothing(const std::string& body) {
    // Only a plain name may be discarded. A discarded call such as (void)f() does not match,
    // because the call itself may do something.
    static const std::regex kDiscard(R"(^(\(void\)|static_cast<void>\()\s*[A-Za-z_][A-Za-z0-9_]*\s*\)?$)");
    // The body is split at semicolons outside literals. It starts with one empty statement, so
    // there is always a last one to append to, and an empty body passes as doing nothing.
    std::vector<std::string> statements(1);
    for (size_t i = 0; i < body.size();) {
        if (scan_opens_literal(body, i)) {
            const size_t end = scan_past_literal(body, i);
            statements.back() += body.substr(i, end - i);
            i = end;
        } else {
            if (body[i] == ';')
                statements.emplace_back();
            else
                statements.back() += body[i];
            i++;
        }
    }
    for (std::string statement : statements) {
        statement = scan_trimmed(statement);
        if (statement.empty() || statement == "return" || std::regex_match(statement, kDiscard)) continue;
        // The character after the word is checked so that a name such as returned is not taken for
        // a return, while return{} still is. Reading index 6 is in range, since a bare return was
        // accepted above.
        if (statement.compare(0, 6, "return") == 0 && !scan_is_word_char(statement[6]) &&
            scan_is_constant(statement.substr(6)))
            continue;
        return false;
    }
    return true;
}

// The slot name when `=` at `at` assigns to a named member (".slot =" or "->slot ="), else empty.
std::string scan_member_assigned_at(const std::string& text, size_t at) {
    // An operator character just before the sign makes it part of a comparison or a compound
    // assignment such as += and not a plain assignment.
    if (at == 0 || std::string("=!<>+-*/%&|^").find(text[at - 1]) != std::string::npos) return {};
    size_t end = at;
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) end--;
    size_t start = end;
    while (start > 0 && scan_is_word_char(text[start - 1])) start--;
    if (start == end || std::isdigit(static_cast<unsigned char>(text[start])) != 0) return {};
    size_t before = start;
    while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])) != 0) before--;
    // The name counts only when reached through a dot or an arrow: engine.slot = gives slot, while
    // auto f = gives an empty string.
    const bool dot = before >= 1 && text[before - 1] == '.';
    const bool arrow = before >= 2 && text.compare(before - 2, 2, "->") == 0;
    return dot || arrow ? text.substr(start, end - start) : std::string();
}

// A quick look before the full scan: some "=" is followed by "[" or "+[".
bool scan_may_assign_lambda(const std::string& text) {
    // Runs on the raw text to spare most sources the copy and blanking. A match inside a comment
    // or a string costs no more than a full scan that finds nothing there.
    for (size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1)) {
        size_t i = scan_skip_space(text, at + 1);
        if (i < text.size() && text[i] == '+') i = scan_skip_space(text, i + 1);
        if (i < text.size() && text[i] == '[') return true;
    }
    return false;
}

} // namespace

std::vector<HookDefault> hook_defaults_answering_nothing(const std::string& source, const std::string& file) {
    std::vector<HookDefault> found;
    if (!scan_may_assign_lambda(source)) return found;
    const std::string text = scan_code_only(source);
    for (size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1)) {
        // Steps over both signs of a comparison, so that the second is not tried as an assignment.
        if (at + 1 < text.size() && text[at + 1] == '=') {
            at++;
            continue;
        }
        size_t i = scan_skip_space(text, at + 1);
        // A plus before the capture list turns the lambda into a plain function pointer, so both
        // spellings are followed.
        if (i < text.size() && text[i] == '+') i = scan_skip_space(text, i + 1);
        if (i >= text.size() || text[i] != '[') continue;
        const std::string slot = scan_member_assigned_at(text, at);
        if (slot.empty()) continue;
        i = scan_past_closing(text, i);
        if (i == std::string::npos) continue;
        i = scan_skip_space(text, i);
        // The parameter list is optional in a lambda, so its absence does not end the match.
        if (i < text.size() && text[i] == '(') {
            i = scan_past_closing(text, i);
            if (i == std::string::npos) continue;
        }
        // Specifiers and a trailing return type up to the body.
        const size_t open = text.find_first_of("{;", i);
        if (open == std::string::npos || text[open] != '{') continue;
        const size_t close = scan_past_closing(text, open);
        if (close == std::string::npos) continue;
        // close is one past the closing brace, so the two braces account for the 2: for {} at
        // index 10, open is 10, close is 12 and the length is 0.
        const std::string body = text.substr(open + 1, close - open - 2);
        if (!scan_answers_nothing(body)) continue;
        // Blanking keeps the length and the line breaks, so counting the breaks before the equals
        // sign gives its line in the original source, starting from 1.
        const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
        found.push_back({file, line, slot, scan_trimmed(body)});
    }
    return found;
}

std::vector<HookDefault> hook_defaults_answering_nothing_under(const std::vector<std::filesystem::path>& folders) {
    std::vector<HookDefault> found;
    for (const std::filesystem::path& folder : folders) {
        // A folder that cannot be opened throws here. The order of entries within a folder is
        // unspecified, so callers should not rely on the order of the results; a file reached
        // through two of the given folders is reported twice.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() ||
                (extension != ".cpp" && extension != ".h" && extension != ".hpp" && extension != ".inc"))
                continue;
            const std::string text = orv::test::read_text(entry.path());
            for (HookDefault& one : hook_defaults_answering_nothing(text, entry.path().string()))
                found.push_back(std::move(one));
        }
    }
    return found;
}
