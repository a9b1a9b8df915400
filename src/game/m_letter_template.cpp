/*
 * Builds letter text from numbered templates by putting stored words in place of two-byte codes. A
 * template's bytes are fetched from ARAM into one shared buffer, copied into the caller's field
 * and expanded there, with headers passing through a work area that also tracks where the
 * addressee's name goes. Words and insertion modes live in letter_words, so callers set the words
 * first and then fill or compose. text_letter_archives_init has to run before either, as it
 * supplies the archive addresses.
 */
#include "game/m_letter_template.h"

#include <algorithm>
#include <cstring>

#include "game/m_font.h"
#include "game/m_message.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"

// Shared by all fills: the words stay until they are set again, while the two modes are reset at
// the start of each letter.
LetterWords letter_words;

namespace {

// The archives by set and part: ARAM addresses of the offset table and the text.
enum LetterArchive {
    // The values index the two resource tables below, so all three must keep the same order. The
    // three body parts must also stay consecutive, because text_compose_letter reaches them as
    // kPartA + k.
    kSingleHeader,
    kSingleBody,
    kSingleFooter,
    kComposedHeader,
    kPartA,
    kPartB,
    kPartC,
    kComposedFooter
};
constexpr int32_t kArchiveCount = 8;
constexpr int32_t kTextResource[kArchiveCount] = {20, 1, 10, 18, 3, 5, 7, 12};
constexpr int32_t kTableResource[kArchiveCount] = {21, 2, 11, 19, 4, 6, 8, 13};
// Length limits of the composed set by kind (header, three body parts, footer).
constexpr int32_t kComposedLimit[5] = {27, 200, 200, 200, 34};
uint32_t g_table[kArchiveCount], g_text[kArchiveCount];

// Aligned to 32 for the ARAM copy. The 64 spare bytes cover up to 31 bytes of skew in front and up
// to 31 of rounding behind.
alignas(32) uint8_t g_fetch[kMsgTextBuffer + 64];

// Empty is kept apart from missing because a body or footer accepts an empty template as blank
// text, while a header fails on both.
enum class Template { kMissing, kEmpty, kFound };

// Template n of an archive into `out` (at most `cap` bytes are kept); its full length in `length`.
Template fetch_template(int32_t archive, int32_t n, uint8_t* out, int32_t cap, int32_t* length) {
    uint32_t start = 0, size = 0;
    *length = 0;
    mMsg_archive_entry(g_table[archive], g_text[archive], n, &start, &size);
    if (start == 0) return Template::kMissing;
    if (size == 0) return Template::kEmpty;
    if (size > static_cast<uint32_t>(kMsgTextLimit)) return Template::kMissing;
    const uint32_t skew = start % 32;
    const uint32_t fetch = (size + skew + 31) & ~31u;
    engine_services().QC_QKRAram_copyToMain(start - skew, g_fetch, fetch);
    *length = static_cast<int32_t>(size);
    std::memcpy(out, g_fetch + skew, static_cast<size_t>(std::min(*length, cap)));
    return Template::kFound;
}

int32_t trimmed(const uint8_t* text, int32_t n, uint8_t c) {
    while (n > 0 && text[n - 1] == c) n--;
    return n;
}

// Twenty word slots sit in two code ranges: 36 to 45 are slots 0 to 9, and 54 to 63 are slots 10
// to 19. Code 57 is therefore slot 13.
bool is_word_code(int32_t code) { return (code >= 36 && code <= 45) || (code >= 54 && code <= 63); }
int32_t word_of_code(int32_t code) { return code <= 45 ? code - 36 : code - 54 + 10; }

// Replaces `from` code bytes at p by `count` bytes of `text` in a field of size L holding m
// bytes; returns the new end. The text behind moves; what would pass L is cut; freed bytes get
// the fill.
int32_t splice(uint8_t* field, int32_t size, int32_t p, int32_t from, const uint8_t* text, int32_t count, int32_t m,
               uint8_t fill) {
    const int32_t growth = count - from;
    const int32_t tail = std::max(0, m - (p + from));
    const int32_t dest = p + count;
    // The tail moves before the new text is written, which would otherwise overwrite it. In a
    // field of 10 holding 10, replacing 2 bytes at 3 by 4 sends the tail to 7, where 3 of its 5
    // bytes fit.
    if (dest < size) {
        const int32_t moved = std::min(tail, size - dest);
        std::memmove(field + dest, field + p + from, static_cast<size_t>(moved));
    }
    const int32_t put = std::min(count, size - p);
    if (put > 0) std::memcpy(field + p, text, static_cast<size_t>(put));
    const int32_t end = std::min(m + growth, size);
    if (growth < 0) {
        for (int32_t i = std::max(end, 0); i < std::min(m, size); i++) field[i] = fill;
    }
    return end;
}

// The word of a code with its article and capital, as the bytes that replace the code.
int32_t word_text(int32_t w, uint8_t* out) {
    int32_t n = 0;
    const int32_t article = letter_words.article_mode == 5 ? letter_words.articles[w] : letter_words.article_mode;
    if (article != 0) {
        uint8_t text[kLetterWordChars];
        string_get(text, kLetterWordChars, kArticleString + article);
        const int32_t k = trimmed(text, kLetterWordChars, ' ');
        if (k > 0) {
            std::memcpy(out, text, static_cast<size_t>(k));
            n = k;
            out[n++] = ' ';
        }
    }
    const int32_t k = trimmed(letter_words.words[w], kLetterWordChars, ' ');
    std::memcpy(out + n, letter_words.words[w], static_cast<size_t>(k));
    if (letter_words.capitalise && n + k > 0) out[0] = font_to_capital(out[0]);
    return n + k;
}

// Expands the insertion codes of a field of size L holding m bytes; moves *name_position (when
// given) by the growth of insertions before it.
void expand(uint8_t* field, int32_t size, int32_t m, uint8_t fill, int32_t* name_position) {
    int32_t i = 0;
    while (i < m && i < size) {
        if (field[i] != 0x7F) {
            i++;
            continue;
        }
        const int32_t code = i + 1 < size ? field[i + 1] : -1;
        if (is_word_code(code)) {
            uint8_t text[2 * kLetterWordChars + 2];
            const int32_t count = word_text(word_of_code(code), text);
            m = splice(field, size, i, 2, text, count, m, fill);
            // The two code bytes give way to count bytes: a 5-letter word inserted at 3 moves a
            // name position of 12 to 15.
            if (name_position != nullptr && i < *name_position) *name_position += count - 2;
            letter_words.article_mode = 5;
            letter_words.capitalise = 0;
            // The inserted word is not scanned again: a word holding a code cannot repeat itself.
            i += count;
        } else if (code == 116 || code == 117) {
            if (code == 116) letter_words.article_mode = 0;
            if (code == 117) letter_words.capitalise = 1;
            m = splice(field, size, i, 2, nullptr, 0, m, fill);
            if (name_position != nullptr && i < *name_position) *name_position -= 2;
        } else if (code < 0) {
            break; // a code byte cut off by the field's end
        } else {
            // Other codes are stepped over whole so that their argument bytes are not taken for a
            // code; the minimum of 1 keeps the loop moving.
            i += std::max<int32_t>(1, font_code_length(field, i));
        }
    }
}

// One buffer for all parts, overwritten by each fetch, so a part must be copied out before the
// next one is fetched.
uint8_t g_template[kMsgTextLimit];

// A header from an archive into a field of `size`; false when the template is missing or empty.
bool fill_header(int32_t archive, uint8_t* field, int32_t size, int32_t n, int32_t limit, int32_t* name_position) {
    // Blanked first, so a header that cannot be filled comes back as spaces.
    std::memset(field, ' ', static_cast<size_t>(size));
    int32_t length = 0;
    if (fetch_template(archive, n, g_template, kMsgTextLimit, &length) != Template::kFound) return false;
    if (length > limit) return false;
    uint8_t work[kLetterHeaderWork];
    std::memset(work, ' ', sizeof work);
    int32_t newlines = 0, at = length;
    for (int32_t i = 0; i < length; i++)
        if (g_template[i] == kLetterNewline) {
            if (newlines++ == 0) at = i;
        }
    int32_t out = 0;
    for (int32_t i = 0; i < length && out < kLetterHeaderWork; i++) {
        // A single newline marks the place of the name and is dropped. "Dear ", newline and a
        // comma become "Dear ," with the name at 5; with no newline or several, the position is
        // the template's length.
        if (newlines == 1 && i == at) continue;
        work[out++] = g_template[i];
    }
    int32_t position = newlines == 1 ? at : length;
    expand(work, kLetterHeaderWork, std::min(length - 1, kLetterHeaderWork), ' ', &position);
    // Expansion had the full 43 bytes to work in; only now is the result cut to the field.
    std::memcpy(field, work, static_cast<size_t>(std::min(size, kLetterHeaderWork)));
    *name_position = position;
    return true;
}

// A body or footer of one template; false when missing.
bool fill_part(int32_t archive, uint8_t* field, int32_t size, int32_t n, uint8_t fill) {
    int32_t length = 0;
    const Template t = fetch_template(archive, n, g_template, kMsgTextLimit, &length);
    if (t == Template::kMissing) return false;
    const int32_t kept = std::min(length, size);
    std::memcpy(field, g_template, static_cast<size_t>(kept));
    std::memset(field + kept, fill, static_cast<size_t>(size - kept));
    if (kept > 0) expand(field, size, kept, fill, nullptr);
    return true;
}

// Called once per letter and not per part, so a mode code with no word after it carries over into
// the part that is filled next.
void reset_modes() {
    letter_words.article_mode = 5;
    letter_words.capitalise = 0;
}

} // namespace

void text_letter_archives_init(void) {
    for (int32_t i = 0; i < kArchiveCount; i++) {
        g_table[i] = data_resource_aram(kTableResource[i]);
        g_text[i] = data_resource_aram(kTextResource[i]);
    }
}

namespace {

// Stores up to 16 characters padded with spaces and clears the slot's article. A bad slot or null
// text changes nothing.
void set_word(int32_t slot, const uint8_t* text, int32_t n) {
    if (slot < 0 || slot >= kLetterWords || text == nullptr) return;
    const int32_t k = std::clamp(n, 0, kLetterWordChars);
    std::memset(letter_words.words[slot], ' ', kLetterWordChars);
    std::memcpy(letter_words.words[slot], text, static_cast<size_t>(k));
    letter_words.articles[slot] = 0;
}

void set_word_article(int32_t slot, const uint8_t* text, int32_t n, int32_t kind) {
    if (slot < 0 || slot >= kLetterWords || text == nullptr) return;
    // set_word clears the article, so the kind has to be stored after it.
    set_word(slot, text, n);
    letter_words.articles[slot] = kind;
}

void fill_sized(uint8_t* header, int32_t header_size, uint8_t* name_position, uint8_t* footer, int32_t footer_size,
                uint8_t* body, int32_t n) {
    reset_modes();
    // A number outside 0 to 981 leaves the caller's fields as they were.
    if (n < 0 || n > kLetterTemplateLast) return;
    int32_t position = 0;
    if (header != nullptr && fill_header(kSingleHeader, header, header_size, n, kMsgTextLimit, &position) &&
        name_position != nullptr)
        *name_position = static_cast<uint8_t>(position);
    if (footer != nullptr) fill_part(kSingleFooter, footer, footer_size, n, ' ');
    // An empty template fills the whole field.
    if (body != nullptr) fill_part(kSingleBody, body, 192, n, kLetterNewline);
}

void fill(uint8_t* header, uint8_t* name_position, uint8_t* footer, uint8_t* body, int32_t n) {
    fill_sized(header, 24, name_position, footer, 32, body, n);
}

void fill_wide(uint8_t* header, uint8_t* name_position, uint8_t* footer, uint8_t* body, int32_t n) {
    fill_sized(header, 40, name_position, footer, 48, body, n);
}

} // namespace

void text_fill_letter_sized(uint8_t* header, int32_t header_size, uint8_t* name_position, uint8_t* footer,
                            int32_t footer_size, uint8_t* body, int32_t n) {
    fill_sized(header, header_size, name_position, footer, footer_size, body, n);
}

// Fills the three parts independently, so a failed header does not stop the body or footer, and
// returns 1 only if all three succeeded. A null field counts as a failure.
int32_t text_compose_letter(LetterParts* p) {
    if (p == nullptr) return 0;
    reset_modes();
    int32_t position = 0;
    const bool header = p->header != nullptr && fill_header(kComposedHeader, p->header, p->header_size, p->header_no,
                                                            kComposedLimit[0], &position);
    if (header) p->name_position = position;

    bool body = p->body != nullptr;
    int32_t total = 0;
    for (int32_t k = 0; k < 3 && body; k++) {
        int32_t length = 0;
        const Template t = fetch_template(kPartA + k, p->body_no[k], g_template, kMsgTextLimit, &length);
        // The body is refused, not cut, when its parts do not fit: 60 + 80 + 40 fits a field of
        // 192, but 60 + 80 + 60 does not. Parts copied before the refusal stay in the field,
        // unexpanded.
        if (t == Template::kMissing || length > kComposedLimit[1 + k] || total + length > p->body_size) {
            body = false;
            break;
        }
        std::memcpy(p->body + total, g_template, static_cast<size_t>(length));
        total += length;
    }
    if (body) {
        std::memset(p->body + total, kLetterNewline, static_cast<size_t>(p->body_size - total));
        // Codes are expanded once over the joined text, after the padding, so a mode set at the
        // end of one part reaches the first word of the next.
        expand(p->body, p->body_size, total, kLetterNewline, nullptr);
    }

    bool footer = false;
    if (p->footer != nullptr) {
        int32_t length = 0;
        const Template t = fetch_template(kComposedFooter, p->footer_no, g_template, kMsgTextLimit, &length);
        if (t != Template::kMissing && length <= kComposedLimit[4]) {
            // Unlike the body, a footer that is longer than its field is cut.
            const int32_t kept = std::min(length, p->footer_size);
            std::memcpy(p->footer, g_template, static_cast<size_t>(kept));
            std::memset(p->footer + kept, ' ', static_cast<size_t>(p->footer_size - kept));
            expand(p->footer, p->footer_size, kept, ' ', nullptr);
            footer = true;
        }
    }
    return header && body && footer ? 1 : 0;
}

void letter_template_services(MessageServices& s) {
    s.text_set_letter_word = set_word;
    s.text_set_letter_word_article = set_word_article;
    s.text_fill_letter = fill;
    s.text_fill_letter_wide = fill_wide;
}
