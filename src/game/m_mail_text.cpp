// The letter text checks: the seven scores summed into a letter's score and the share of words
// that the dictionary recognises.
#include <algorithm>
#include <cstring>

#include "game/m_mail.h"

namespace {

// The capitals check reads at most the first 191 characters, so in a longer text character 190 is
// the one tested as the closing mark.
constexpr int32_t kScoreChars = 191;
// Words may start at indexes 0 to 188, so the two characters read after a start reach index 190 at
// most.
constexpr int32_t kWordChars = 189;
constexpr int32_t kLongSentence = 76;

// The dictionary: for each letter a-z its two-character continuations, then the characters c
// for which the letter, c and a space form a word (a space: the lone letter).
struct DictionaryRow {
    // Lower-case pairs with one space between them; row_has_pair relies on this exact spacing.
    const char* pairs;
    const char* singles;
};
// Rows are picked by letter minus 'a', so all 26 must stay in alphabetical order, even one with
// little to list.
constexpr DictionaryRow kDictionary[26] = {
    {"bl bo br bs cc ch cr ct dd dm dv er ff fr ft ga ge go he ir li ll lm lo lr ls lt lw me mo nd ng ni no ns ny pa "
     "pp pr re rg rm rr rt si sk sl te tm tt ud ug ut ve vo wa",
     "m"}, // a
    {"ab ac ad ag al an as at ea ec ed ee ef eg eh el es et ey ic ig ik il ir it la le lo lu oa od on oo or ot ou ox "
     "oy ra re ri ro ui ur us ut uy",
     "ey"}, // b
    {"ak al am an ap ar as at au en er ha he hi ho hi hu ir it la le li lo oa of oi ol om on oo op or os ou ov ow re "
     "ri ro ry up ur us ut",
     ""}, // c
    {"ad ai am an ar at au ay ea ec ee ef eg el em en ep es et ev ic id ie if ig in ir is iv oc oe og ol on oo ou ow "
     "oz ra re ri ro ru ry ue ur us ut",
     "o"},                                                                                       // d
    {"ac ar as at du ff gg ig it le ls mp nd ne ng nj no nt qu rr sp ur ve xa xc xe xp ye", ""}, // e
    {"ac ai al am ar as at ea eb ed ee el ew ie if ig il in ir is iv ix la le li lo ly ol oo or ou ra re ri ro ru ul "
     "un ut",
     ""},                                                                                // f
    {"ai am ar as at av en er et ir iv la od oi on oo ot ov ra re ro ua ue ui un", "o"}, // g
    {"ab ad ai al an ap ar as at av ea ei el er id ig il im ir is it ol om on op or os ot ou ow um un ur us",
     "ei"},                                                 // h
    {"ce de ma mm mp nc nd nf ns nt nv ro sl ts", " fnst"}, // i
    {"an ap ob oi ud ul um un us", ""},                     // j
    {"ee ep ey ic il in it ne ni no", ""},                  // k
    {"ab ad ai ak an ar as at au aw ay az ea ed ef eg en es et ev ib ie if ig ik im in is it iv oc on oo os ot ou ov "
     "ow un yi",
     ""}, // l
    {"ac ad ag ai aj ak an ap ar at ay ea ed ee em en es et id ig il in is od om on oo or os ot ou ov uc um us ys",
     "ey"},                                                                        // m
    {"am ar at ea ec ee ei ev ew ex ic ig in ob oi on oo or os ot ov ow um", "o"}, // n
    {"bj 'c ct ff ft il ka ld nc ne nl pe pi pp ra rd th ur ut ve wn", "fhnr"},    // o
    {"ac ag ai ap ar as at ay ea en eo er ho ic ie in ip la le oc oi ol oo op os ot ou ow ra re ri ro ub ul up ur us "
     "ut",
     ""},                                                                                                          // p
    {"ua ue ui", ""},                                                                                              // q
    {"ac ad ai an ap at ea ec ed ef eg el em ep eq es et ic id ig in is iv oa oc od ol oo os ou ow ul un us", ""}, // r
    {"ad af ai al am an at av aw ay ce ch ci co ea ec ee el en ep er et ev ex ha he hi ho hu ic id ig il im in is it "
     "ix iz ki ky le li lo ma me mi mo no oa oc of oi ol om on oo or ou pa pe pi po pr qu ta te ti to tr tu ty ub uc "
     "ud uf ug um un up ur wa we wi wu ys",
     "o"}, // s
    {"ab ak al as au ax ea ee el em en er es ha he hi ho hr hu ic ie il im ir it od og ol om on oo op or ot ou ow ra "
     "re ri ro ru ry ue ur we wi wo yi yp",
     "ov"},                                // t
    {"na nc nd ni nl nt po se su", "ps"},  // u
    {"al ar eg er ie il is oi ol ot", ""}, // v
    {"ai ak al an ar as at av ay ea ed ee ei el en er es et ha he hi ho hy id if il in ir is it iv ok om on oo or ou "
     "ri ro",
     "e"},                        // w
    {"ma", ""},                   // x
    {"ar ea el en es et ou", ""}, // y
    {"er", ""},                   // z
};

bool is_sentence_end(uint8_t c) { return c == '!' || c == '.' || c == '?'; }
bool is_upper(uint8_t c) { return c >= 'A' && c <= 'A' + 25; }
bool is_lower(uint8_t c) { return c >= 'a' && c <= 'a' + 25; }
bool is_letter(uint8_t c) { return is_upper(c) || is_lower(c); }
uint8_t lower(uint8_t c) { return is_upper(c) ? static_cast<uint8_t>(c - 'A' + 'a') : c; }
// The sentence ends are separators too. An apostrophe is not, so "o'clock" stays one word and
// matches the o row's pair 'c.
bool is_separator(uint8_t c) { return c == 32 || c == 33 || c == 44 || c == 46 || c == 63 || c == 133 || c == 205; }

// The pairs of a row are listed three characters apart.
bool row_has_pair(const DictionaryRow& row, uint8_t a, uint8_t b) {
    // The last pair has no space after it, so the step there is 2 and lands on the terminator; a
    // step of 3 would run past the string.
    for (const char* p = row.pairs; p[0] != 0 && p[1] != 0; p += p[2] != 0 ? 3 : 2)
        if (static_cast<uint8_t>(p[0]) == a && static_cast<uint8_t>(p[1]) == b) return true;
    return false;
}

// A word starting at p: its letter, then a known pair, or a known second letter and a space, or
// the lone letter and two spaces where the row lists a space.
bool recognised_at(const uint8_t* text, int32_t p, int32_t limit) {
    // Characters at or past the limit read as spaces, so a word touching the end of the body still
    // matches as if it were followed by a blank.
    auto at = [&](int32_t i) -> uint8_t { return i < limit ? text[i] : ' '; };
    // Only the first letter is folded to lower case: "The" matches t with he, while "THE" does
    // not.
    const uint8_t first = lower(at(p));
    if (!is_lower(first)) return false;
    const DictionaryRow& row = kDictionary[first - 'a'];
    const uint8_t b = at(p + 1), c = at(p + 2);
    // Only the first three characters count, so "the", "then" and "there" are all recognised by
    // the same pair.
    if (row_has_pair(row, b, c)) return true;
    // A zero byte is ruled out first because strchr would find the string's own terminator and
    // report a match.
    if (c == ' ' && b != ' ' && b != 0 && std::strchr(row.singles, b) != nullptr) return true;
    return b == ' ' && c == ' ' && std::strchr(row.singles, ' ') != nullptr;
}

} // namespace

// Word starts: the first character when it is not a separator, and each character outside the
// set that follows one inside it.
int32_t mail_recognised_words(int32_t* words, const uint8_t* text, int32_t n) {
    // For "Hi, you" the count is 2 and the result 1: "you" matches y with ou, but the comma after
    // "Hi" fits neither a pair nor the required space.
    int32_t count = 0, known = 0;
    for (int32_t i = 0; i < n; i++) {
        if (is_separator(text[i])) continue;
        if (i > 0 && !is_separator(text[i - 1])) continue;
        count++;
        // The look-ahead is bounded by the whole body, not by n, so text must have kMailBodyChars
        // readable characters even when n is smaller.
        if (recognised_at(text, i, kMailBodyChars)) known++;
    }
    if (words != nullptr) *words = count;
    return known;
}

// Adds 20 for a closing mark, then 10 or -10 for each earlier mark, depending on whether a capital
// is among the three characters after it. In "Hi. Bob is" the B two places after the mark gives
// 10, and the missing closing mark adds nothing.
int32_t mail_check_capitals(const uint8_t* text, int32_t n) {
    n = std::min(n, kScoreChars);
    if (n <= 0) return 0; // nothing before the text is read
    int32_t score = is_sentence_end(text[n - 1]) ? 20 : 0;
    for (int32_t i = 0; i < n; i++) {
        // A mark with fewer than four characters after it is not judged, which also keeps the
        // three reads below inside the text.
        if (!is_sentence_end(text[i]) || n - (i + 1) < 4) continue;
        const bool capital = is_upper(text[i + 1]) || is_upper(text[i + 2]) || is_upper(text[i + 3]);
        score += capital ? 10 : -10;
    }
    return score;
}

// Three points for each recognised word: "The cat is" gives 9.
int32_t mail_check_words(const uint8_t* text, int32_t n) {
    return 3 * mail_recognised_words(nullptr, text, std::min(n, kWordChars));
}

// Leading spaces are skipped; a digit or punctuation mark in first place costs 10 just as a small
// letter does, and a blank text gives 0.
int32_t mail_check_first(const uint8_t* text, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (text[i] != ' ') return is_upper(text[i]) ? 20 : -10;
    return 0;
}

// One run of three equal letters, in either case, costs 50, and further runs add nothing. Repeated
// punctuation such as "..." is not a letter and is ignored.
int32_t mail_check_repeats(const uint8_t* text, int32_t n) {
    for (int32_t i = 0; i + 2 < n; i++) {
        if (!is_letter(text[i])) continue;
        if (lower(text[i]) == lower(text[i + 1]) && lower(text[i]) == lower(text[i + 2])) return -50;
    }
    return 0;
}

int32_t mail_check_spaces(const uint8_t* text, int32_t n) {
    int32_t spaces = 0;
    for (int32_t i = 0; i < n; i++) spaces += text[i] == ' ';
    // The percentage is of spaces to other characters, not to the whole length: 10 spaces with 50
    // others make 20 and earn 20 points, while 9 make 18 and lose 20. The zero test prevents a
    // division by zero and gives empty text -20.
    const int32_t others = n - spaces;
    if (others == 0 || spaces * 100 / others < 20) return -20;
    return 20;
}

// Measures from one sentence end to the next, and the first gap that is too long ends the check
// with -150. Characters before the first mark are not measured. With n 100 and a mark at 10, a
// next mark at 85 passes and one at 90 fails.
int32_t mail_check_long_sentences(const uint8_t* text, int32_t n) {
    if (n <= kLongSentence) return 0;
    int32_t i = 0;
    while (i < n) {
        // With at least 76 characters after the mark, the search below, which reaches i + 75,
        // stays inside the text.
        if (!is_sentence_end(text[i]) || n - (i + 1) < kLongSentence) {
            i++;
            continue;
        }
        // In a run such as "?!" the measuring starts from the last mark.
        if (is_sentence_end(text[i + 1])) {
            i++;
            continue;
        }
        int32_t found = -1;
        for (int32_t j = i + 2; j < i + 2 + 74; j++)
            if (is_sentence_end(text[j])) {
                found = j;
                break;
            }
        if (found < 0) return -150;
        // The mark just found becomes the start of the next sentence.
        i = found;
    }
    return 0;
}

// Only complete rows of 32 characters are tested: with n 70, rows 0 and 1 count and the last six
// characters do not.
int32_t mail_check_spaceless_rows(const uint8_t* text, int32_t n) {
    int32_t score = 0;
    for (int32_t row = 0; (row + 1) * 32 <= n; row++)
        if (std::memchr(text + row * 32, ' ', 32) == nullptr) score -= 20;
    return score;
}

int32_t mail_text_score(const uint8_t* body) {
    if (body == nullptr) return 0;
    // Trailing spaces are padding and must go first, or they would hide the closing mark and raise
    // the share of spaces. "Hello." scores 20 for its mark, 3 for its word, 20 for its capital and
    // -20 for having no spaces: 23. An all-blank body scores -20.
    int32_t n = kMailBodyChars;
    while (n > 0 && body[n - 1] == ' ') n--;
    return mail_check_capitals(body, n) + mail_check_words(body, n) + mail_check_first(body, n) +
           mail_check_repeats(body, n) + mail_check_spaces(body, n) + mail_check_long_sentences(body, n) +
           mail_check_spaceless_rows(body, n);
}

int32_t mail_word_ratio(int32_t* words, const uint8_t* body) {
    int32_t n = 0;
    // Cleared before the null test, so the caller gets a count of 0 for a missing body too.
    if (words != nullptr) *words = 0;
    if (body == nullptr) return 0;
    n = kMailBodyChars;
    while (n > 0 && body[n - 1] == ' ') n--;
    int32_t count = 0;
    const int32_t known = mail_recognised_words(&count, body, std::min(n, kWordChars));
    if (words != nullptr) *words = count;
    // The percentage is rounded down: 2 known words of 3 give 66.
    return count == 0 ? 0 : known * 100 / count; // no words: no ratio
}

// Returns the position just past the first match, or n when there is none. A match on the last
// character also gives n, so only found tells the two apart.
int32_t text_find_char(int32_t* found, const uint8_t* text, int32_t n, uint8_t c) {
    for (int32_t i = 0; i < n; i++)
        if (text[i] == c) {
            if (found != nullptr) *found = 1;
            return i + 1;
        }
    if (found != nullptr) *found = 0;
    return n;
}
