// What both chats share of the topic columns: the item insert words, hiding the window before the
// next step, the house's look, the chat memory's tune and the word topics.
#include <cstdio>
#include <cstring>

#include "actor/control/ac_npc_request_control.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_melody.h"
#include "game/m_message.h"
#include "game/m_npc_memory.h"
#include "game/m_shop.h"
#include "game/player_records.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"

namespace {

// Each row holds a first string number and a count, and row i fills insert word i. Row 0 covers
// strings 1697 to 1736.
constexpr int32_t kWordLists[5][2] = {{1697, 40}, {1657, 40}, {820, 32}, {788, 32}, {1044, 32}};

} // namespace

void request_chat_item_string(int32_t slot, int32_t n) {
    uint8_t text[16];
    // All 16 bytes go to the window whatever the string's length, so the buffer starts as spaces
    // instead of leftover stack contents.
    std::memset(text, ' ', sizeof text);
    string_get(text, 16, n);
    if (message_window* w = mMsg_get_window()) mMsg_set_insert_item(w, slot, text, 16);
}

void request_chat_item_number(int32_t slot, int32_t value) {
    char text[16];
    // The longest int32_t takes 11 characters plus the terminator, so 16 bytes never truncate and
    // n is the true length.
    const int32_t n = std::snprintf(text, sizeof text, "%d", value);
    if (message_window* w = mMsg_get_window()) mMsg_set_insert_item(w, slot, reinterpret_cast<const uint8_t*>(text), n);
}

void request_chat_hide(npc_request_control* c, uint8_t next) {
    if (message_window* w = mMsg_get_window()) {
        mMsg_lock_advance(w);
        mMsg_hide_then_wait(w);
    }
    // Wait kind 1 holds step next back until the window reports itself suspended, so nothing runs
    // while it is still hiding.
    c->wait_kind = 1;
    c->step = next;
}

void request_chat_house_look(int32_t v) {
    if (mLd_player_is_visitor() || common_data.rt.player_no > 3) return;
    uint8_t* house = house_record(house_of_player(common_data.rt.player_no));
    if (house == nullptr) return;
    // Looks 1 to 16 are stored as 0 to 15, so 5 is stored as 4. A value outside that range gives
    // look 0.
    const uint8_t look = static_cast<uint8_t>((v >= 1 && v <= 16 ? v : 1) - 1);
    house[kHouseLookCurrent] = look;
    if (!npc_neighbours.player_house_look_kept()) house[kHouseLookKept] = look;
}

void request_chat_hum(const uint8_t* memory) {
    if (memory == nullptr) return;
    uint8_t notes[16];
    score_unpack_melody(notes, memory + kPmMelody);
    score_play_notes_npc(notes, npc_request_data().requester);
}

// Draws from the n - 1 other values and shifts those at or above the previous one up by one. With
// previous 3 and n 12, a draw of 2 stays 2 and a draw of 3 becomes 4. A previous value of n or
// more, such as the initial 255, excludes nothing. The first path needs n of at least 2.
int32_t request_chat_fresh_pick(uint8_t* previous, int32_t n) {
    int32_t r;
    if (*previous < n) {
        r = random_below(n - 1);
        if (r >= *previous) r++;
    } else {
        r = random_below(n);
    }
    *previous = static_cast<uint8_t>(r);
    return r;
}

void request_chat_word_topic(npc_request_control* c, int32_t topic) {
    switch (topic) {
    case 2:
        request_chat_item_number(0, 1 + random_below(10));
        request_chat_item_number(1, 10 + random_below(90));
        request_chat_item_number(2, random_below(10));
        // Shop levels above 3 use the same string as level 0, keeping the number within 1108 to
        // 1111 for levels from 0 up.
        request_chat_item_string(3, 1108 + (shop_level() > 3 ? 0 : shop_level()));
        request_chat_item_string(4, 1076 + random_below(32));
        break;
    case 3:
        request_chat_item_string(0, 1124 + random_below(32));
        request_chat_item_string(1, 756 + random_below(32));
        request_chat_item_string(2, 1184 + random_below(32));
        break;
    case 4: {
        const uint8_t* p = common_data.rt.player_record;
        const int32_t month = p != nullptr ? p[kPrBirthMonth] : 1, day = p != nullptr ? p[kPrBirthDay] : 1;
        // One pick indexes both lists so that words 0 and 1 stay paired. Memory byte 5 is separate
        // from bytes 0 to 4, which the default topic uses.
        const int32_t r = request_chat_fresh_pick(&c->chat_memory[5], 12);
        request_chat_item_string(0, 1112 + r);
        request_chat_item_string(1, 1172 + r);
        const int32_t sign = request_sign_index(month, day);
        // The sign strings start at sign 3: sign 3 gives 1172, while signs 0 to 2 wrap round to
        // 1181 to 1183.
        request_chat_item_string(2, sign < 3 ? 1181 + sign : 1169 + sign);
        // A month or day out of range falls back to the first string of its list. Month 12 gives
        // 1656 and day 31 gives 1644.
        request_chat_item_string(3, month >= 1 && month <= 12 ? 1645 + month - 1 : 1645);
        request_chat_item_string(4, day >= 1 && day <= 31 ? 1614 + day - 1 : 1614);
        break;
    }
    default:
        for (int32_t i = 0; i < 5; i++)
            request_chat_item_string(i,
                                     kWordLists[i][0] + request_chat_fresh_pick(&c->chat_memory[i], kWordLists[i][1]));
        break;
    }
}
