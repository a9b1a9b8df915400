// The talker's speech sound: the speech index of each typed character, the start, extension and
// stop of the sound, the talk's environment sound and the voice mode.
#include <algorithm>
#include <cmath>

#include "game/module_entry_points.h"
#include "game/m_npc_record.h"
#include "game/m_actor.h"
#include "game/m_message.h"
#include "game/m_sound.h"

namespace {

// Turns character bytes into speech indices through a constant table and uses the indices of
// neighbouring characters to start or extend the talker's sound. mMsg_voice_char puts the current
// and following index into the window's voice array, and mMsg_voice_at_draw passes that array to
// the sound system with a size taken from the text scale. mMsg_voice_stop ends the sound and
// clears the flags that tell an extension from a start. mMsg_apply_environment sets up the
// environment sound only in voice mode 0.
struct VoiceTable {
    uint8_t index[256];
};

// Fills every slot with 133 first, so a byte without a rule below keeps that index. Digits give 83
// to 92, and both cases of a letter share one index: 'C' and 'c' both give 93 + 2 = 95. The set
// calls give further bytes the index of a plain letter.
constexpr VoiceTable make_voice_table() {
    VoiceTable t{};
    for (auto& v : t.index) v = 133;
    for (int c = '0'; c <= '9'; c++) t.index[c] = static_cast<uint8_t>(83 + c - '0');
    for (int c = 'A'; c <= 'Z'; c++) t.index[c] = t.index[c + 32] = static_cast<uint8_t>(93 + c - 'A');
    const auto set = [&t](int from, int to, int letter) {
        for (int c = from; c <= to; c++) t.index[c] = static_cast<uint8_t>(93 + letter - 'A');
    };
    set(0x02, 0x07, 'A');
    set(0x1F, 0x1F, 'A');
    set(0x23, 0x24, 'A');
    set(0x5B, 0x5B, 'A');
    set(0x5D, 0x5E, 'A');
    set(0x99, 0x99, 'A');
    set(0x1D, 0x1D, 'B');
    set(0x08, 0x08, 'C');
    set(0x60, 0x60, 'C');
    set(0x11, 0x11, 'D');
    set(0x86, 0x86, 'D');
    set(0x09, 0x0C, 'E');
    set(0x7B, 0x7E, 'E');
    set(0x0D, 0x10, 'I');
    set(0x81, 0x84, 'I');
    set(0x12, 0x12, 'N');
    set(0x87, 0x87, 'N');
    set(0x13, 0x17, 'O');
    set(0x88, 0x8C, 'O');
    set(0x9A, 0x9A, 'O');
    set(0x1E, 0x1E, 'P');
    set(0x95, 0x95, 'P');
    set(0x19, 0x1C, 'U');
    set(0x8E, 0x8F, 'U');
    set(0x91, 0x92, 'U');
    set(0x93, 0x94, 'Y');
    set(0x96, 0x96, 'Y');
    t.index['/'] = 128;
    t.index[0x20] = t.index[0xD2] = t.index[0xD3] = t.index[0xFF] = 129;
    t.index['?'] = 130;
    t.index['!'] = 131;
    t.index[0x85] = 134;
    t.index[0x7F] = t.index[0x80] = 255;
    return t;
}
constexpr VoiceTable kVoices = make_voice_table();

int16_t talker_value(const message_window* w) {
    return w->talker != nullptr && w->talker->part == 4 ? npc_actor_voice(w->talker) : 0;
}

void start_or_extend(message_window* w, int32_t v, int16_t value, int32_t pos) {
    // Two requests in a row for one position voice it once. last_voiced is stored before the test
    // for 129 below, so a skipped space counts as handled too.
    if (pos == w->last_voiced || pos == w->text_position) return;
    w->last_voiced = pos;
    if (w->flags & kMsgFlagSpeech) {
        const uint8_t next = w->text->text[pos + 1];
        // A following byte without an index becomes 255. 0xCD is caught first because
        // mMsg_char_voice would turn it into 132, the index mMsg_voice_stop sends.
        int32_t ahead = next == 0xCD ? 255 : mMsg_char_voice(next);
        if (ahead < 0) ahead = 255;
        w->flags |= kMsgFlagExtended;
        w->voice[1] = static_cast<uint8_t>(v);
        w->voice[2] = static_cast<uint8_t>(ahead);
    } else if (v != 129) {
        // Index 129, which a space has, can extend a running sound but does not start one.
        w->voice_running = 1;
        w->flags |= kMsgFlagSpeech;
        w->voice[0] = static_cast<uint8_t>(v);
        w->voice[1] = w->voice[2] = 255;
        w->talker_voice = value;
    }
}

} // namespace

int32_t mMsg_char_voice_raw(uint8_t ch) { return ch == 0x7F || ch == 0x80 ? -1 : kVoices.index[ch]; }
int32_t mMsg_char_voice(uint8_t ch) { return ch == 0xCD ? 132 : mMsg_char_voice_raw(ch); }
int32_t mMsg_char_voice_grouped(uint8_t ch) {
    const int32_t v = mMsg_char_voice_raw(ch);
    return v == 128 || v == 130 || v == 131 || v == 133 ? 134 : v;
}

int32_t mMsg_voice_char(message_window* w, int32_t pos) {
    const int32_t v = mMsg_char_voice(w->text->text[pos]);
    if (v < 0) return 0;
    // In click mode no speech may run, so any sound left from before is stopped and 0 is returned.
    if (w->flags & kMsgFlagClick) {
        if (player_voice_option() != 2) sound_system_se_start(84);
        mMsg_voice_stop(w);
        return 0;
    }
    start_or_extend(w, v, talker_value(w), pos);
    return !((v >= 128 && v <= 131) || v == 133);
}

void mMsg_voice_stop(message_window* w) {
    sound_message_voice(132, 255, 255, w->talker_voice, 32, 0);
    w->flags &= ~(kMsgFlagSpeech | kMsgFlagExtended);
    w->voice_running = 0;
}

int32_t mMsg_is_special_range(int32_t n) {
    return (n >= 5955 && n <= 5974) || (n >= 6041 && n <= 6060) || (n >= 14986 && n <= 15088);
}
int32_t mMsg_is_special_range2(int32_t n) { return n >= 13743 && n <= 13758; }

int32_t mMsg_voice_allowed(message_window* w) {
    if (w->flags & kMsgFlagVoiceOff) return 0;
    if (w->name_shown) return 1;
    // Without a text the number is -1, which lies outside the special ranges and so gives 0.
    const int32_t n = w->text != nullptr ? w->text->message_no : -1;
    return mMsg_is_special_range(n) || mMsg_is_special_range2(n);
}

int32_t mMsg_voice_mode(message_window* w) {
    const int32_t i = (w->flags & kMsgFlagQuiet) ? 2 : player_voice_option();
    if (mMsg_voice_allowed(w)) return i;
    // Where voices are not allowed, option 0 is lowered to 1, while 2 stays 2.
    return i == 2 ? 2 : 1;
}

void mMsg_apply_voice_mode(message_window* w) { sound_set_voice_mode(mMsg_voice_mode(w)); }

int32_t mMsg_apply_environment(message_window* w) {
    if (mMsg_voice_mode(w) != 0) return 0;
    mMsg_set_environment(w);
    return 1;
}

void mMsg_set_environment(message_window* w) {
    int32_t kind = 2;
    if (w->text != nullptr && mMsg_is_special_range(w->text->message_no)) {
        kind = 4;
    } else if (w->talker != nullptr) {
        kind = npc_actor_group_value(w->talker);
    }
    sound_set_environment(kind);
    w->flags |= kMsgFlagEnvironment;
    w->environment_kind = static_cast<uint32_t>(kind);
}

void mMsg_voice_off(message_window* w) { w->flags |= kMsgFlagVoiceOff; }
void mMsg_set_voice_quiet(message_window* w, int32_t apply) {
    // With apply at 0 only the flag changes; the sound system learns of it at the next
    // mMsg_apply_voice_mode, for instance when the window opens or reappears.
    w->flags |= kMsgFlagQuiet;
    if (apply) mMsg_apply_voice_mode(w);
}
void mMsg_clear_voice_quiet(message_window* w, int32_t apply) {
    w->flags &= ~kMsgFlagQuiet;
    if (apply) mMsg_apply_voice_mode(w);
}

int32_t mMsg_voice_started(void) { return message_window_record()->voiced_this_frame; }

void mMsg_voice_at_draw(message_window* w, float scale_x, float scale_y, float line_scale, const uint8_t* colour) {
    // At scales of 1 the root is 1.41421 and the product 32, so adding 0.5 and cutting the
    // fraction gives size 32.
    const float raw = std::sqrt(scale_x * scale_x + scale_y * scale_y) * line_scale * 22.627417f + 0.5f;
    const int32_t size = std::clamp(static_cast<int32_t>(raw), 0, 255);
    int32_t value = w->talker_voice;
    // The colour is the window's default line colour, so a '/' that starts a sound in plain text
    // of normal size is sent with value 0.
    if (w->voice[0] == 128 && value != 0 && size == 32 && colour[0] == 50 && colour[1] == 60 && colour[2] == 50 &&
        colour[3] == 255)
        value = 0;
    sound_message_voice(w->voice[0], w->voice[1], w->voice[2], value, size, 0);
}
