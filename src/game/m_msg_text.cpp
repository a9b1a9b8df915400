// The message archive, the loaded message and the typing step with its control codes.
#include <algorithm>
#include <cstring>

#include "actor/control/ac_handover.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_npc_record.h"
#include "game/m_bgm.h"
#include "game/m_font.h"
#include "game/m_actor.h"
#include "game/m_island.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/m_time.h"
#include "game/padmgr.h"
#include "port/input/game_pointer.h"
#include "game/game.h"
#include "game/svc_engine.h"
#include "port/config/observers.h"
#include "static/gamemath/gamemath.h"
#include "framework/bytes/byte_order.h"

using nimbrel::bytes::load_be16;
using nimbrel::bytes::load_be32;

namespace {

// The one text record, handed out by mMsg_get_text. Control codes are expanded inside it, so its
// contents change while the page is typed.
message_text g_text;
// Both stay 0 until mMsg_message_archive_init runs, and mMsg_archive_entry treats 0 as having no
// entry, so earlier loads are refused.
uint32_t g_message_table, g_message_data;
float g_after_choice_steps;

// Moves bytes [from, end) to start at `to` within a text of at most `cap` bytes; -1 when the
// grown text would not fit.
int32_t splice(uint8_t* buffer, int32_t to, int32_t from, int32_t end, int32_t pad, int32_t cap) {
    // A start beyond the end would make the byte count negative; this turns it into a move of
    // nothing.
    if (end < from) end = from;
    // Closing a gap: to 5, from 7, end 20 moves 13 bytes and returns 18. With pad, bytes 18 and 19
    // become spaces, yet the returned end is still 18.
    if (to < from) {
        std::memmove(buffer + to, buffer + from, static_cast<size_t>(end - from));
        const int32_t new_end = end - (from - to);
        if (pad) std::memset(buffer + new_end, ' ', static_cast<size_t>(end - new_end));
        return new_end;
    }
    if (to == from) return end;
    // Opening a gap: to 10, from 7, end 20 gives 23. The limit is tested before the move, so a
    // refusal leaves the text unchanged.
    const int32_t new_end = end + (to - from);
    if (new_end > cap) return -1;
    std::memmove(buffer + to, buffer + from, static_cast<size_t>(end - from));
    return new_end;
}

// How many of `n` bytes put in place of a `code_len`-byte code fit a text of `end` bytes within
// `cap`.
int32_t insertion_fits(int32_t n, int32_t code_len, int32_t end, int32_t cap) {
    // The code's own bytes count as free room: with cap 100, end 98 and a 2-byte code, 4 bytes
    // fit. The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    return std::clamp(n, 0, std::max(cap - (end - code_len), 0));
}

// Replaces the `code_len` bytes at pos by `n` inserted bytes; an insertion that would grow the
// text past `cap` is cut to fit. Returns the new end.
int32_t replace_code(uint8_t* text, int32_t pos, int32_t code_len, int32_t end, int32_t cap, const uint8_t* ins,
                     int32_t n, int32_t pad) {
    n = insertion_fits(n, code_len, end, cap);
    const int32_t new_end = splice(text, pos + n, pos + code_len, end, pad, cap);
    // On failure the old end is returned and the code stays in the text.
    if (new_end < 0) return end;
    std::memcpy(text + pos, ins, static_cast<size_t>(n));
    return new_end;
}

// The longest insertion is the free text (code 64).
struct Word {
    uint8_t bytes[sizeof message_window::free_text];
    int32_t n;
};

void word_add(Word& w, const uint8_t* src, int32_t n) {
    // What exceeds the remaining room is dropped without notice, and a count of 0 or less adds
    // nothing.
    n = std::min(n, static_cast<int32_t>(sizeof w.bytes) - w.n);
    if (n <= 0) return;
    std::memcpy(w.bytes + w.n, src, static_cast<size_t>(n));
    w.n += n;
}
void word_add_trimmed(Word& w, const uint8_t* src, int32_t n) { word_add(w, src, mMsg_trimmed_length(src, n)); }

// The article kind's text and a space in front of a word.
void word_article(Word& w, uint32_t article) {
    // Article 0 means none, so not even the space is added. Article 1 reads string 1848.
    if (article == 0) return;
    uint8_t text[16];
    string_get(text, 16, 1847 + static_cast<int32_t>(article));
    word_add_trimmed(w, text, 16);
    const uint8_t space = ' ';
    word_add(w, &space, 1);
}

// Indexed by colour index minus one, since index 0 stands for no colour.
const uint8_t kColours[5][3] = {{145, 60, 145}, {50, 130, 70}, {75, 95, 155}, {160, 50, 75}, {50, 75, 225}};

// The colour-index slot (0-2) of insert word 1, 2 or 5; -1 for the others.
int32_t colour_slot(int32_t slot) { return slot == 1 ? 0 : slot == 2 ? 1 : slot == 5 ? 2 : -1; }

// Inserts a 6-byte colour span in front of pos; returns the new end (pos moves past it).
int32_t insert_span(uint8_t* text, int32_t* pos, int32_t end, int32_t cap, uint8_t r, uint8_t g, uint8_t b,
                    int32_t count) {
    const int32_t new_end = splice(text, *pos + 6, *pos, end, 0, cap);
    // When the span does not fit, pos stays where it was; the caller compares pos to learn whether
    // a span was written.
    if (new_end < 0) return end;
    // The span is the prefix, code 80, three colour bytes and the number of letters it covers.
    // That number is one byte, hence the clamp to 255.
    const uint8_t span[6] = {0x7F, 80, r, g, b, static_cast<uint8_t>(std::clamp(count, 0, 255))};
    std::memcpy(text + *pos, span, 6);
    *pos += 6;
    return new_end;
}

const uint8_t* current_player_record() { return common_data.rt.player_record; }

} // namespace

message_text* mMsg_get_text(void) { return &g_text; }

void mMsg_message_archive_init(void) {
    g_message_table = data_resource_aram(26);
    g_message_data = data_resource_aram(25);
}

// The table holds end offsets as big-endian words. Message 0 runs from 0 to word 0, and message n
// from word n-1 to word n. Both results are zeroed first, so each early return reads as no entry.
void mMsg_archive_entry(uint32_t table, uint32_t data, int32_t n, uint32_t* start, uint32_t* length) {
    *start = 0;
    *length = 0;
    if (table == 0 || data == 0 || n < 0) return;
    alignas(32) uint8_t block[64];
    // The copy starts at a 32-byte boundary, and 64 bytes are taken because a pair of words can
    // straddle two 32-byte groups. Message 8 has offset 0 and needs words 7 and 8; message 9
    // starts at offset 32 with words 0 and 1 of the block.
    const uint32_t offset = n == 0 ? 0 : ((static_cast<uint32_t>(n) * 4 - 4) & ~31u);
    engine_services().QC_QKRAram_copyToMain(table + offset, block, sizeof block);
    if (n == 0) {
        *start = data;
        *length = load_be32(block);
        return;
    }
    const int32_t i = (n - 1) % 8;
    const uint32_t first = load_be32(block + 4 * i), last = load_be32(block + 4 * (i + 1));
    if (last < first) return; // a broken table: no entry
    *start = data + first;
    *length = last - first;
}

int32_t mMsg_archive_fetch(uint32_t table, uint32_t data, int32_t n, uint8_t* dst, int32_t capacity) {
    uint32_t start = 0, length = 0;
    mMsg_archive_entry(table, data, n, &start, &length);
    if (start == 0 || length == 0) return 0;
    // The copy is aligned at both ends: start 70 and length 50 give skew 6 and a fetch of 64 bytes
    // from 64, and the text is then moved down by 6.
    const uint32_t skew = start % 32;
    const uint32_t fetch = (length + skew + 31) & ~31u;
    // The rounded size is compared with the buffer, not the text length, because the whole fetch
    // is written to dst.
    if (fetch > static_cast<uint32_t>(capacity)) return 0;
    engine_services().QC_QKRAram_copyToMain(start - skew, dst, fetch);
    if (skew != 0) std::memmove(dst, dst + skew, length);
    return static_cast<int32_t>(length);
}

// The last number that passed the checks in mMsg_load_text; refused numbers leave it alone.
int32_t last_message_no = -1;
void (*message_load_watch)(int32_t n) = nullptr;

int32_t mMsg_load_text(message_text* t, int32_t n, int32_t value) {
    if (t == nullptr) return 0;
    // The watcher is told before the checks, so it also sees numbers that are then refused.
    if (message_load_watch != nullptr) message_load_watch(n);
    uint32_t start = 0, length = 0;
    if (n >= 0 && n <= kMsgLastMessage) mMsg_archive_entry(g_message_table, g_message_data, n, &start, &length);
    // Entries longer than the text's room are refused like empty ones.
    if (n < 0 || n > kMsgLastMessage || start == 0 || length == 0 || length > kMsgTextLimit) {
        t->loaded = 0;
        return 0;
    }
    last_message_no = n;
    mMsg_archive_fetch(g_message_table, g_message_data, n, t->text, kMsgTextBuffer);
    const int32_t len = static_cast<int32_t>(length);
    // Clears leftovers of the rounded fetch and of a longer earlier message, because the scans
    // below and the typing code look at bytes past the current one.
    std::memset(t->text + len, 0, static_cast<size_t>(kMsgTextBuffer - len));
    // In these two messages the first code 4 becomes code 0, which ends the text. This has to come
    // before the length scan, which then stops at that place.
    if (n == 12410 || n == 12620) {
        for (int32_t i = 0; i + 1 < len; i++)
            if (t->text[i] == 0x7F && t->text[i + 1] == 4) {
                t->text[i + 1] = 0;
                break;
            }
    }
    t->message_no = n;
    t->loaded = 1;
    int32_t end = 0;
    // The usable length ends just after the first closing code, so bytes behind it in the entry
    // are not typed.
    while (end < len) {
        const bool stop =
            t->text[end] == 0x7F && (t->text[end + 1] == 0 || t->text[end + 1] == 1 || t->text[end + 1] == 88);
        end += font_code_length(t->text, end);
        if (stop) break;
    }
    t->length = std::min(end, kMsgTextLimit);
    t->value = value;
    return 1;
}

int32_t mMsg_text_splice(uint8_t* buffer, int32_t to, int32_t from, int32_t end, int32_t pad) {
    return splice(buffer, to, from, end, pad, kMsgTextLimit);
}

int32_t mMsg_code_length_at(message_window* w, int32_t pos) { return font_code_length(w->text->text, pos); }

int32_t mMsg_at_code(message_window* w, int32_t code) {
    const uint8_t* t = w->text->text;
    const int32_t p = w->text_position;
    // The bound leaves room for the code byte after the prefix.
    return p >= 0 && p + 1 < kMsgTextBuffer && t[p] == 0x7F && t[p + 1] == code;
}

void mMsg_set_insert_word(message_window* w, int32_t slot, const uint8_t* text, int32_t length) {
    const int32_t c = colour_slot(slot);
    // The colour is reset before the checks, so a call with null text still clears it for slots 1,
    // 2 and 5.
    if (c >= 0) w->colour_indices[c] = 0;
    if (slot < 0 || slot > 19 || text == nullptr) return;
    const int32_t n = std::clamp(length, 0, 16);
    // Words are stored padded with spaces to 16 bytes, and their length is found again by trimming
    // when they are inserted.
    std::memset(w->insert_words[slot], ' ', 16);
    std::memcpy(w->insert_words[slot], text, static_cast<size_t>(n));
    w->insert_articles[slot] = 0;
}

int32_t mMsg_set_insert_word_ex(message_window* w, int32_t slot, const uint8_t* text, int32_t length,
                                int32_t colour_index, int32_t article) {
    // The plain setter clears colour and article, so it must run before the two assignments below.
    mMsg_set_insert_word(w, slot, text, length);
    const int32_t c = colour_slot(slot);
    if (c >= 0 && colour_index != 0) w->colour_indices[c] = static_cast<uint8_t>(colour_index);
    if (slot >= 0 && slot <= 19 && text != nullptr) w->insert_articles[slot] = static_cast<uint32_t>(article);
    return article;
}

void mMsg_set_insert_word_article(message_window* w, int32_t slot, const uint8_t* text, int32_t length,
                                  int32_t article) {
    mMsg_set_insert_word_ex(w, slot, text, length, 0, article);
}

void mMsg_set_insert_word_value(message_window* w, int32_t slot, const uint8_t* text, int32_t length,
                                int32_t colour_index) {
    mMsg_set_insert_word_ex(w, slot, text, length, colour_index, 0);
}

// Fills the separate set of five item words, which codes 49 to 53 insert; the 20 insert words are
// not touched.
void mMsg_set_insert_item_with_article(message_window* w, int32_t slot, const uint8_t* text, int32_t length,
                                       int32_t article) {
    if (slot < 0 || slot > 4 || text == nullptr) return;
    const int32_t n = std::clamp(length, 0, 16);
    std::memset(w->item_words[slot], ' ', 16);
    std::memcpy(w->item_words[slot], text, static_cast<size_t>(n));
    w->item_articles[slot] = static_cast<uint32_t>(article);
}

void mMsg_set_insert_item(message_window* w, int32_t slot, const uint8_t* text, int32_t length) {
    mMsg_set_insert_item_with_article(w, slot, text, length, 0);
}

void mMsg_set_free_text(message_window* w, int32_t slot, const uint8_t* text, int32_t length) {
    if (slot != 0 || text == nullptr) return;
    const int32_t n = std::clamp(length, 0, 132);
    int32_t out = 0, width = 0, breaks = 0;
    // Three limits end the copy: the source, the 132 bytes of room and five line breaks. Added
    // breaks use room too, so a long text can lose its tail.
    for (int32_t i = 0; i < n && out < 132 && breaks < 5; i++) {
        const uint8_t c = text[i];
        w->free_text[out++] = c;
        if (c == 0xCD) {
            width = 0;
            breaks++;
            continue;
        }
        width += font_glyph_width(c, 1);
        // The width is tested after the letter is stored, so the letter that reaches 187 stays on
        // its line and the break follows it. The break may fall inside a word.
        if (width >= 187 && out < 132) {
            w->free_text[out++] = 0xCD;
            width = 0;
            breaks++;
        }
    }
    std::memset(w->free_text + out, ' ', static_cast<size_t>(132 - out));
}

// Builds the replacement in `word`, optionally puts a colour span in front, then swaps the 2-byte
// code for the word and returns the new end. With `full` 0, colour spans and capitals are left
// out, though the one-shot flags are still used up.
int32_t mMsg_insert_at(message_window* w, uint8_t* text, int32_t pos, int32_t end, int32_t capacity, int32_t full) {
    const int32_t code = text[pos + 1];
    const int32_t code_len = 2;
    Word word{};
    bool name_like = false, capital = false;
    int32_t pad = 0;
    int32_t span = -1; // the count byte of a colour span put in front of the word
    const auto colour_span = [&](uint8_t r, uint8_t g, uint8_t b, int32_t count) {
        // A written span pushes the code 6 bytes on, and pos follows it. The count is the span's
        // last byte, so it lies at pos - 1.
        const int32_t before = pos;
        end = insert_span(text, &pos, end, capacity, r, g, b, count);
        if (pos != before) span = pos - 1;
    };
    uint8_t buf[40];
    RtcDateTime now{};
    rtc_now(&now);
    const auto insert_word = [&](const uint8_t* bytes, uint32_t article) {
        // The no-article and capital requests last for one insertion: they are read here and then
        // cleared.
        word_article(word, (w->flags & kMsgFlagNoArticle) ? 0 : article);
        word_add_trimmed(word, bytes, 16);
        capital = (w->flags & kMsgFlagCapital) != 0;
        w->flags &= ~(kMsgFlagNoArticle | kMsgFlagCapital);
    };
    if ((code >= 36 && code <= 45) || (code >= 54 && code <= 63)) {
        // Codes 36 to 45 give slots 0 to 9, and codes 54 to 63 give slots 10 to 19.
        int32_t slot = code <= 45 ? code - 36 : code - 44;
        if (slot > 19) slot = 0;
        const int32_t c = colour_slot(slot);
        if (full && c >= 0 && w->colour_indices[c] >= 1 && w->colour_indices[c] <= 5) {
            const uint8_t* rgb = kColours[w->colour_indices[c] - 1];
            // The count must equal what insert_word adds below: a 5-letter word with a 1-letter
            // article covers 5 + 1 + 1 = 7. It is worked out first because insert_word clears the
            // no-article flag tested here.
            int32_t count = mMsg_trimmed_length(w->insert_words[slot], 16);
            if (w->insert_articles[slot] != 0 && !(w->flags & kMsgFlagNoArticle)) {
                uint8_t article[16];
                string_get(article, 16, 1847 + static_cast<int32_t>(w->insert_articles[slot]));
                count += mMsg_trimmed_length(article, 16) + 1;
            }
            colour_span(rgb[0], rgb[1], rgb[2], count);
        }
        insert_word(w->insert_words[slot], w->insert_articles[slot]);
    } else if (code >= 49 && code <= 53) {
        insert_word(w->item_words[code - 49], w->item_articles[code - 49]);
    } else {
        switch (code) {
        case 26: {
            const uint8_t* record = current_player_record();
            if (record != nullptr) {
                const int32_t n = mMsg_trimmed_length(record, 8);
                if (n > 0 && full) {
                    // Bytes 0x90 that directly follow the name, with control codes between them
                    // passed over, are counted into the name's colour span. Any other byte ends
                    // the search.
                    int32_t extra = 0;
                    for (int32_t p = pos + code_len; p < end;) {
                        if (text[p] == 0x7F) {
                            p += font_code_length(text, p);
                        } else if (text[p] == 0x90) {
                            extra++;
                            p++;
                        } else {
                            break;
                        }
                    }
                    colour_span(75, 95, 155, n + extra);
                }
                word_add(word, record, n);
            }
            name_like = true;
            break;
        }
        case 27:
            // Without a talker the word stays empty, and the code is simply removed.
            if (w->talker != nullptr) {
                npc_actor_name(buf, w->talker);
                word_add_trimmed(word, buf, 8);
            }
            name_like = true;
            break;
        case 28:
            npc_actor_catchphrase(buf, w->talker);
            word_add_trimmed(word, buf, 10);
            name_like = true;
            break;
        case 29: word_add(word, buf, string_year(buf, now.year)); break;
        case 30: word_add(word, buf, string_month_name(buf, now.month)); break;
        case 31: word_add(word, buf, string_weekday_name(buf, now.weekday)); break;
        case 32: word_add(word, buf, string_day_ordinal(buf, now.day)); break;
        case 33:
            word_add(word, buf, string_hour_number(buf, now.hour));
            // Remembers whether the inserted hour was before noon, so that code 118 can later pick
            // the matching word. That code depends on an hour code having run earlier.
            if (now.hour < 12) {
                w->flags |= kMsgFlagMorning;
            } else {
                w->flags &= ~kMsgFlagMorning;
            }
            break;
        case 34: word_add(word, buf, string_minute(buf, now.min)); break;
        case 35: word_add(word, buf, string_second(buf, now.sec)); break;
        case 46: word_add(word, w->choice.chosen_text, std::clamp(w->choice.chosen_length, 0, 16)); break;
        case 47: {
            uint8_t town[40];
            std::memset(town, ' ', sizeof town);
            word_add_trimmed(word, town, mLd_town_name_with_suffix(town));
            name_like = true;
            break;
        }
        case 48:
            word_add(word, buf,
                     font_number_to_text(buf, 2, static_cast<int32_t>(random_float01() * 100.0f), 2, 1, 0, 0));
            break;
        case 64:
            word_add_trimmed(word, w->free_text, 132);
            name_like = true;
            // If the free text is shorter than the code it replaces, the bytes freed at the end
            // are filled with spaces.
            pad = 1;
            break;
        case 113: {
            // The island's name: the first 8 bytes of the record that travels to the hand-held.
            word_add_trimmed(word, common_data.save.island + kIslName, 8);
            name_like = true;
            break;
        }
        case 118: {
            uint8_t time_word[15];
            string_get(time_word, 15, (w->flags & kMsgFlagMorning) ? 1 : 2);
            word_add_trimmed(word, time_word, 15);
            name_like = true;
            break;
        }
        // A code without a case here is deleted from the text, with nothing put in its place.
        default: return replace_code(text, pos, code_len, end, capacity, nullptr, 0, 0);
        }
        // Insert words took the capital flag in insert_word already. Dates, numbers and the chosen
        // answer do not take it, so the request waits for the next name or word.
        if (name_like) {
            capital = (w->flags & kMsgFlagCapital) != 0;
            w->flags &= ~kMsgFlagCapital;
        }
    }
    if (capital && full && word.n > 0) word.bytes[0] = font_to_capital(word.bytes[0]);
    // A word cut to fit the text shortens its colour span by what was cut.
    const int32_t cut = word.n - insertion_fits(word.n, code_len, end, capacity);
    if (span >= 0 && cut > 0) text[span] = static_cast<uint8_t>(std::max(text[span] - cut, 0));
    return replace_code(text, pos, code_len, end, capacity, word.bytes, word.n, pad);
}

namespace {

uint8_t g_answer_scratch[6][16];

void answer_setup(message_window* w, const uint8_t* args, int32_t n) {
    // Fewer than 2 or more than 6 answers change nothing; the upper bound also protects the six
    // scratch rows.
    if (n < 2 || n > 6) return;
    for (int32_t i = 0; i < n; i++) {
        std::memset(g_answer_scratch[i], ' ', 16);
        // Each answer is given by a 2-byte big-endian number in the code's arguments.
        choice_load_answer_text(&w->choice, g_answer_scratch[i], load_be16(args + 2 * i), w->talker);
    }
    // Answers beyond n are passed as null with length 0.
    const uint8_t* t[6] = {};
    int32_t len[6] = {};
    for (int32_t i = 0; i < n; i++) {
        t[i] = g_answer_scratch[i];
        len[i] = 16;
    }
    choice_set_answers(&w->choice, t[0], len[0], t[1], len[1], t[2], len[2], t[3], len[3], t[4], len[4], t[5], len[5]);
}

void set_next(message_window* w, uint16_t n) {
    // 0xFFFF is not a message number here: it asks the window to hold and leaves next_message
    // unchanged.
    if (n == 0xFFFF) {
        w->hold_at_continue = 1;
    } else {
        w->next_message = n;
    }
}

void music(int32_t code, int32_t a, int32_t b) {
    static constexpr int32_t kSongs[10] = {255, 47, 48, 49, 50, 66, 255, 78, 122, 0};
    static constexpr int32_t kValues[4] = {360, 0, 12828, 0};
    // Larger arguments fall on the last table entry. For example a 3 and b 2 give song 49 with
    // value 12828, while a 20 gives song 0.
    if (a > 8) a = 9;
    if (b > 2) b = 3;
    const int32_t song = kSongs[a], value = kValues[b];
    const MessageNeighbourHooks& h = message_neighbour_hooks;
    if (code == 86) {
        if (a == 0) {
            h.bgm_start_kind2(value);
        } else if (a == 6) {
            // Argument 6 has a start call of its own, but on stopping it takes the common path
            // with song 255.
            h.bgm_start_kind8(value);
        } else {
            h.bgm_start_kind3(song, value);
        }
    } else if (a == 0) {
        h.bgm_stop_kind2();
    } else {
        h.bgm_stop_kind3(song, value);
    }
}

// The stop codes' two passes; the second finishes the page.
int32_t stop_code(message_window* w, int32_t* pos, int32_t code) {
    uint8_t* t = w->text->text;
    // The first meeting sets a flag and returns 2 with the position still on the code. The next
    // typing step meets the same code again and ends the page with 1.
    if (!(w->flags & kMsgFlagStopMet)) {
        w->flags |= kMsgFlagStopMet;
        w->text_position = *pos;
        return 2;
    }
    w->flags &= ~kMsgFlagStopMet;
    if (code == 88) {
        const int32_t a = t[*pos + 2];
        // The delay is (a - 1) * 4 + 1, so 3 gives 9, and both 0 and 1 give 1.
        w->timed_close = static_cast<float>((a > 0 ? a - 1 : a) * 4 + 1);
    } else if (code == 4 || code == 85) {
        *pos += font_code_length(t, *pos);
        // Codes 4 and 85 step past themselves so that typing can go on behind them. The other stop
        // codes leave the position on the code.
        if (code == 85) w->flags |= kMsgFlagNoPageSound;
    }
    w->text_position = *pos;
    return 1;
}

} // namespace

// Runs the code at pos and returns 0 to go on typing, 1 when the page is finished and 2 to pause
// until a later step. Most cases break to the shared advance at the end; those that return must
// set the position themselves.
int32_t mMsg_run_control_code(message_window* w, int32_t* pos) {
    uint8_t* t = w->text->text;
    const int32_t p = *pos;
    if (t[p] != 0x7F) return 0;
    const int32_t code = t[p + 1];
    if (code > 122) {
        *pos += 2;
        return 0;
    }
    const int32_t len = font_code_table_length(code);
    const uint8_t* a = t + p + 2;
    const int32_t chosen = w->choice.chosen_answer;
    // pos is left unmoved on purpose: the replaced text now begins there and is typed next,
    // including any codes in it.
    if (font_code_kind(code) == 2) {
        // The typing goes on through the inserted text (and past a colour span put in front).
        w->text->length = mMsg_insert_at(w, t, p, w->text->length, kMsgTextLimit, 1);
        return 0;
    }
    switch (code) {
    case 0:
    case 1:
    case 4:
    case 85:
    case 88: return stop_code(w, pos, code);
    case 2:
        *pos += len;
        // The position is stored past the code before the pause, or the next step would run it
        // again.
        w->text_position = *pos;
        mMsg_new_page(w);
        w->typing_countdown = 20.0f;
        return 2;
    case 3:
        *pos += len;
        w->text_position = *pos;
        // The argument is doubled into the countdown, so 10 waits 20. In instant mode, or with 0,
        // typing goes straight on.
        if (!w->instant && a[0] * 2 > 0) {
            w->typing_countdown = static_cast<float>(a[0] * 2);
            return 2;
        }
        // A break here would add the code's length a second time.
        return 0;
    case 5: {
        // The page has four line colours; a line index above 3 falls back to the first.
        const int32_t line = w->current_line > 3 ? 0 : w->current_line;
        w->line_colours[line][0] = a[0];
        w->line_colours[line][1] = a[1];
        w->line_colours[line][2] = a[2];
        break;
    }
    case 6: w->skippable = 1; break;
    case 7: w->instant = w->skippable = 0; break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: {
        static constexpr int32_t kRows[5] = {0, 4, 5, 6, 9};
        demo_board_set(kRows[code - 8], a[0], load_be16(a + 1));
        break;
    }
    case 13:
        *pos += len;
        w->text_position = *pos;
        choice_request_state(&w->choice, 1);
        return 2;
    case 14: set_next(w, load_be16(a)); break;
    case 15:
    case 16:
    case 17:
    case 18:
        // The jump is taken only if its answer was chosen: codes 15 to 18 belong to answers 0 to
        // 3, and codes 119 and 120 to answers 4 and 5.
        if (chosen == code - 15) set_next(w, load_be16(a));
        break;
    case 119:
    case 120:
        if (chosen == code - 115) set_next(w, load_be16(a));
        break;
    case 19:
    case 20:
    case 21: {
        const int32_t n = code - 17;
        int32_t i = math_random_offset_s16(0, static_cast<float>(n));
        // A draw outside the 2 to 4 choices falls back to the first. The number is stored
        // directly, so 0xFFFF does not act as a hold here as it does in set_next.
        if (i < 0 || i >= n) i = 0;
        w->next_message = load_be16(a + 2 * i);
        break;
    }
    case 22:
    // Codes 22 to 24 carry 2 to 4 answers; codes 121 and 122 carry 5 and 6.
    case 23:
    case 24: answer_setup(w, a, code - 20); break;
    case 121:
    case 122: answer_setup(w, a, code - 116); break;
    case 25: w->advance_request = 1; break;
    case 81:
        if (a[0] == 0) {
            w->flags |= kMsgFlagClick;
        } else {
            w->flags &= ~kMsgFlagClick;
        }
        break;
    case 86:
    case 87: music(code, a[0], a[1]); break;
    case 89: {
        static constexpr uint16_t kSounds[8] = {4176, 302, 303, 304, 305, 1063, 1064, 0};
        const int32_t i = a[0] > 6 ? 7 : a[0];
        // Arguments 3 and 4 start no sound, although the table has entries for them.
        if (i != 3 && i != 4) sound_system_se_start(kSounds[i]);
        break;
    }
    case 91: w->flags |= kMsgFlagNoPageSound; break;
    case 92:
    case 93:
        if (w->talker != nullptr && w->talker->part == 4 &&
            (w->talker->name_id == 0xD026 || w->talker->name_id == 0xD037))
            sound_set_environment(code == 92 ? static_cast<int32_t>(w->environment_kind) : 7);
        break;
    case 94: choice_set_last_is_cancel(&w->choice); break;
    case 98: choice_set_cancel_ends_quietly(&w->choice); break;
    case 95:
        // Waits while there is no giver: the position stays on the code, so each later step tests
        // again. Code 96 waits for the opposite.
        if (!handover_has_giver()) {
            w->text_position = p;
            return 2;
        }
        break;
    case 96:
        if (handover_has_giver()) {
            w->text_position = p;
            return 2;
        }
        break;
    case 97: sound_set_speech_tone(5); break;
    case 99: {
        const int32_t lo = load_be16(a), hi = load_be16(a + 2);
        // Both ends can be drawn: 100 to 103 has a width of 4, and a draw of 0.5 gives 102.
        w->next_message = lo + static_cast<int32_t>(random_float01() * static_cast<float>(hi - lo + 1));
        break;
    }
    case 106: {
        const uint8_t* record = current_player_record();
        // A nonzero byte 0x14 of the player record selects the second number; a zero byte or a
        // missing record selects the first.
        w->next_message = record != nullptr && record[0x14] != 0 ? load_be16(a + 2) : load_be16(a);
        break;
    }
    case 114: w->flags |= kMsgFlagNoSkip; break;
    case 115: mMsg_unlock_typing_speed(w); break;
    case 116: w->flags |= kMsgFlagNoArticle; break;
    case 117: w->flags |= kMsgFlagCapital; break;
    default:
        // Codes 65 to 74 give marks 0 to 9, and 75 to 79 give tones 0 to 4. Other codes without a
        // case are passed over by their table length.
        if (code >= 65 && code <= 74) demo_set_talk_mark(code - 65);
        if (code >= 75 && code <= 79) sound_set_speech_tone(code - 75);
        break;
    }
    *pos += len;
    return 0;
}

uint16_t mMsg_pressed_buttons(void) {
    uint16_t buttons = pad_pressed_buttons();
    // Pointer buttons are added to the pad's only while no demo plays, so they cannot interfere
    // with one.
    if (event_get_demo_play_no() <= 0) {
        const hmts::GamePointerState* pointer = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
        if (pointer != nullptr && (pointer->pressed & 0x1)) buttons |= 0x8000;
        if (pointer != nullptr && (pointer->pressed & 0x4)) buttons |= 0x4000;
    }
    return buttons;
}

// Runs one typing step and returns 1 while the page is still going and 0 when it is finished. The
// countdown carries over between calls and decides how many letters a step may type.
int32_t mMsg_type_text(message_window* w) {
    const uint16_t pressed = mMsg_pressed_buttons();
    const bool locked = (w->flags & kMsgFlagNoSkip) != 0;
    // The no-skip flag outranks every way of speeding up. The fast-text setting is ignored while a
    // demo plays; buttons are not.
    if (!locked && ((pc_settings.fast_text && event_get_demo_play_no() <= 0) || (pressed & 0x4000) ||
                    (pad_held_buttons() & 0x0F30) != 0))
        w->flags |= kMsgFlagFast;
    // Kept as a function because codes met in the loop below can change `skippable` and `instant`,
    // so it is evaluated again there.
    const auto skip_pressed = [&] { return w->skippable && !w->instant && !locked && (pressed & 0xC000) != 0; };
    if (skip_pressed()) w->instant = 1;
    const float factor = static_cast<float>(graph_context()->frame_factor);
    if (w->instant && !locked) {
        w->typing_countdown = 0.0f;
    } else {
        w->typing_countdown -= ((w->flags & kMsgFlagFast) && !locked) ? 2.0f * factor : factor;
    }
    if (choice_window_state(&w->choice) != 0) {
        w->after_choice = 3;
        // While the answer window is open no letters are typed, and the countdown is held at 0 so
        // that the waiting time does not release a burst of letters afterwards.
        if (w->typing_countdown < 0.0f) w->typing_countdown = 0.0f;
        return 1;
    }
    if (w->after_choice > 0 && game_current_state != nullptr) {
        const int32_t steps = graph_frame_steps(game_current_state, &g_after_choice_steps);
        w->after_choice = static_cast<int8_t>(std::max(0, w->after_choice - steps));
    }
    w->voiced_this_frame = 0;
    w->stopped_at_code = 0;
    // Every exit from here on goes through this, so the flag always tells whether this step voiced
    // a letter.
    const auto done = [&](int32_t result) {
        if (w->voiced_this_frame) {
            w->flags |= kMsgFlagVoiced;
        } else {
            w->flags &= ~kMsgFlagVoiced;
        }
        return result;
    };
    if (w->typing_countdown > 0.0f) return done(1);
    uint8_t* text = w->text->text;
    int32_t p = w->text_position;
    // The length is read again on each pass because an inserted word changes it.
    while (p < w->text->length && p < kMsgTextLimit) {
        if (skip_pressed()) w->instant = 1;
        const uint8_t c = text[p];
        if (c == 0xCD) {
            p++;
            w->current_line++;
            continue;
        }
        // This byte has one argument byte, so two are skipped without costing typing time.
        if (c == 0x80) {
            p += 2;
            continue;
        }
        if (c == 0x7F) {
            const int32_t r = mMsg_run_control_code(w, &p);
            if (r == 0) continue;
            if (r == 2) {
                w->stopped_at_code = 1;
                return done(1);
            }
            // The voice is left running while the short count after an answer window has not yet
            // run out.
            if (w->after_choice == 0 && w->voice_running) mMsg_voice_stop(w);
            return done(0);
        }
        const int32_t at = p++;
        w->text_position = p;
        // Each letter costs 2. From a countdown of -3 the first letter gives -1 and the loop goes
        // on; the second gives 1 and ends the step. In instant mode the loop does not stop for
        // this and runs on to the next code that halts it.
        w->typing_countdown += 2.0f;
        if (!w->instant) {
            if (mMsg_voice_char(w, at)) w->voiced_this_frame = 1;
            if (w->typing_countdown > 0.0f) return done(1);
        }
    }
    // A text without a stop code ends its page where it ends.
    w->text_position = std::min(p, w->text->length);
    return done(0);
}

namespace {
// These adapters narrow the value to the 16 bits that the music functions are given; the values in
// music(), up to 12828, fit.
void music_start_kind2(int32_t value) { bgm_start_kind2(static_cast<int16_t>(value)); }
void music_stop_kind2() { bgm_stop_kind2(); }
void music_stop_kind3(int32_t song, int32_t fade) { bgm_stop_kind3(song, static_cast<int16_t>(fade)); }
void music_start_kind8(int32_t value) { bgm_start_kind8(static_cast<int16_t>(value)); }
} // namespace

MessageNeighbourHooks message_neighbour_program_hooks(void) {
    // The entries are matched to the hooks by position, so their order must follow the struct's
    // members.
    return {&music_start_kind2, &music_stop_kind2, &bgm_start_kind3, &music_stop_kind3, &music_start_kind8};
}

// Starts with the program's own functions. It is a plain variable that music() reads on every
// call, so replacing its contents takes effect at once.
MessageNeighbourHooks message_neighbour_hooks = message_neighbour_program_hooks();
