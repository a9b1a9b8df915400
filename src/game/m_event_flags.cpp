// Event flag words with the per-player groups of word 1, the runtime bit array and the play mode.
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

int32_t demo_play_no_value;

uint32_t* words() { return common_data.rt.events.flag_words; }
int32_t current_player() { return common_data.rt.player_no; }

// Word 1 is mirrored into the saved copy on every change.
void store_word1() { event_save_area().flags1 = words()[1]; }

void word1_set(int32_t bit) {
    words()[1] |= 1u << bit;
    store_word1();
}
void word1_clear(int32_t bit) {
    words()[1] &= ~(1u << bit);
    store_word1();
}
bool word1_test(int32_t bit) { return (words()[1] >> bit) & 1; }

// Groups A-D exist for the town's four players only; E also for a visitor (4).
bool town_player(int32_t p) { return p >= 0 && p <= 3; }

} // namespace

int32_t event_flag_test_real(uint32_t n) {
    const uint32_t word = n >> 29;
    if (word >= 7) return 0;
    return (words()[word] >> (n & 31)) & 1;
}

void event_flag_set_real(uint32_t n) {
    const uint32_t word = n >> 29;
    if (word >= 7) return;
    words()[word] |= 1u << (n & 31);
    if (word == 1) store_word1();
}

void event_flag_clear_real(uint32_t n) {
    const uint32_t word = n >> 29;
    if (word >= 7) return;
    words()[word] &= ~(1u << (n & 31));
    if (word == 1) store_word1();
}

void event_flags_reset_real(void) {
    for (int i = 0; i < 7; i++) words()[i] = 0;
    words()[1] = event_save_area().flags1;
}

int32_t event_player_flag_a_real(void) {
    const int32_t p = current_player();
    return town_player(p) && word1_test(2 + p);
}
int32_t event_player_flag_b_real(void) {
    const int32_t p = current_player();
    return town_player(p) && word1_test(6 + p);
}
int32_t event_player_flag_a_or_c_real(int32_t p) { return town_player(p) && (word1_test(2 + p) || word1_test(10 + p)); }
int32_t event_cur_player_flag_a_or_c_real(void) { return event_player_flag_a_or_c_real(current_player()); }
int32_t event_cur_player_flag_a_c_d_real(void) {
    const int32_t p = current_player();
    return town_player(p) && (word1_test(2 + p) || word1_test(10 + p) || word1_test(14 + p));
}
int32_t event_player_flag_e_real(void) {
    const int32_t p = current_player();
    return p >= 0 && p <= 4 && word1_test(22 + p);
}

void event_player_a_set(void) {
    const int32_t p = current_player();
    if (town_player(p)) word1_set(2 + p);
}

void event_player_a_to_c(void) {
    const int32_t p = current_player();
    if (!town_player(p)) return;
    word1_clear(2 + p);
    word1_set(10 + p);
}

void event_player_b_set(void) {
    const int32_t p = current_player();
    if (!town_player(p)) return;
    word1_set(6 + p);
    common_data.rt.events.b_word = 0;
    border_mode = 0;
}

void event_player_b_clear(void) {
    const int32_t p = current_player();
    if (!town_player(p)) return;
    const bool was = word1_test(6 + p);
    word1_clear(6 + p);
    if (was) border_mode = borderless_acres_setting();
}

void event_player_move_in_begin(void) {
    event_player_a_set();
    event_player_b_set();
}
void event_player_moved_in(void) { event_player_b_clear(); }
void event_player_move_in_done(void) { event_player_a_to_c(); }

void event_player_e_set_real(void) {
    const int32_t p = current_player();
    if (p >= 0 && p <= 4) word1_set(22 + p);
}
void event_player_e_clear_real(void) {
    const int32_t p = current_player();
    if (p >= 0 && p <= 4) word1_clear(22 + p);
}

void event_player_groups_clear(int32_t p) {
    if (p == 4) {
        // A visitor has only its group-E bit.
        word1_clear(26);
        return;
    }
    if (!town_player(p)) return;
    for (int i = 0; i < 6; i++) words()[1] &= ~(1u << (2 + p + 4 * i));
    store_word1();
    if (uint8_t* data = event_slot_data_real(17, 0)) {
        const uint16_t zero = 0;
        std::memcpy(data + 2 * p, &zero, 2);
    }
}

void event_move_c_to_d(void) {
    for (int p = 0; p < 4; p++)
        if (word1_test(10 + p)) {
            words()[1] &= ~(1u << (10 + p));
            words()[1] |= 1u << (14 + p);
        }
    store_word1();
}

int32_t event_player_may_see_events(int32_t p) {
    if (event_get_demo_play_no_real() != 0) return 0;
    if (town_player(p)) return !word1_test(22 + p) && !word1_test(6 + p);
    if (p == 4) return !word1_test(26);
    return 0;
}

int32_t event_bit_test(int32_t n) {
    if (n < 0 || n >= 64) return 0;
    return (common_data.rt.events.bits[n >> 5] >> (n & 31)) & 1;
}
void event_bit_set(int32_t n) {
    if (n >= 0 && n < 64) common_data.rt.events.bits[n >> 5] |= 1u << (n & 31);
}
void event_bit_clear(int32_t n) {
    if (n >= 0 && n < 64) common_data.rt.events.bits[n >> 5] &= ~(1u << (n & 31));
}

void event_runtime_clear(void) {
    EventRuntime& e = common_data.rt.events;
    e.bits[0] = e.bits[1] = 0;
    e.b_used = 0;
    std::memset(e.b, 0, sizeof e.b);
    e.c_used = 0;
    std::memset(e.c, 0, sizeof e.c);
}

void event_visitor_bytes_clear(void) {
    common_data.rt.visitor_flags = 0;
    common_data.rt.runtime_mode = 0;
}

int32_t event_get_demo_play_no_real(void) { return demo_play_no_value; }
void event_set_demo_play_no_real(int32_t value) { demo_play_no_value = value; }

int32_t event_player_flag_e(void) { return event_player_flag_e_real(); }
void event_player_e_set(void) { event_player_e_set_real(); }
void event_player_e_clear(void) { event_player_e_clear_real(); }
