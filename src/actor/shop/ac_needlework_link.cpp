// The needlework shop's hand-held link: the hand-held's client program and loader read at
// start-up, the design exchange buffer, the link steps over the link layer and the clerk's talk
// states of the four services (send designs, receive designs, receive one design, transfer).
#include "actor/shop/ac_needlework.h"

#include "assets/asset_read.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_design_window.h"
#include "game/m_link.h"
#include "game/m_link_window.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/menu_runtime.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// Runs the clerk's hand-held link services as talk states, one call of needlework_link_state per
// frame. Each service starts with link_start, which plays the music, locks the message window and
// moves to the find state; after that come link steps called through the g_calls table until one
// reports done or failed. Designs pass through g_exchange in both directions, in the hand-held's
// pixel order on the link and in the game's order for the design window. Every way out of a
// service has to stop the music, unlock the window and clear the port.
constexpr uint16_t kLinkMusic = 71;

uint8_t g_client[kNeedleworkClientBytes];
uint8_t g_loader[kNeedleworkLoaderBytes];
alignas(4) original_design g_exchange[8];
// Filled from the link layer at start-up. The steps look the table up on each call, so an entry
// replaced through needlework_link_calls takes effect on the next frame.
NeedleworkLinkCalls g_calls = needlework_link_layer_calls();
NeedleworkLinkCalls& calls() { return g_calls; }
static_assert(sizeof g_exchange == kNeedleworkExchangeBytes);

// ---- Message window ------------------------------------------------------------------------

message_window* window() { return mMsg_get_window(); }
bool board_and_continue() {
    // The board value is cleared only when the window waits as well, so a signal that comes early
    // is kept for a later frame and then used once.
    if (demo_board_get(4, 9) == 0 || !mMsg_is_waiting_at_continue(window())) return false;
    demo_board_set(4, 9, 0);
    return true;
}
int32_t answer() { return choice_selected_answer(choice_get_window()); }
void next(int32_t n) { mMsg_set_next_message(window(), n); }

void go(NeedleworkClerk* n, int32_t state) { needlework_set_talk_state(n, state); }

// Link start: the link's music, the window's advance locked, the next state.
void link_start(NeedleworkClerk* n) {
    sound_sub_music_start(kLinkMusic);
    mMsg_lock_advance(window());
    // The states are numbered so that the find state follows each start: 34 to 35, 40 to 41, 62 to
    // 63, 67 to 68 and 73 to 74.
    go(n, n->talk_state + 1);
}
void link_end() {
    sound_sub_music_stop(kLinkMusic);
    mMsg_unlock_advance(window());
    link_port_clear();
}
// Link end, then the message and the shop menu (or another state).
void fail(NeedleworkClerk* n, int32_t message, int32_t state = 1) {
    // Successful ends come through here too, because they need the same closing steps: state 39
    // passes 12299 when the designs are sent, and state 75 goes on to 76.
    link_end();
    next(message);
    go(n, state);
}

// ---- Link steps ----------------------------------------------------------------------------

enum Result { kInProgress, kDone, kFailed, kNoClient };

// 1 is done and 9 is still running; anything else, 0 included, counts as a failure.
Result step_result(int32_t r) { return r == 1 ? kDone : r == 9 ? kInProgress : kFailed; }

// One call of a link step: the link state cleared when the step begins, the started byte
// cleared when it ends. The transfer step clears it too, so the next step begins afresh.
template <typename Call>
Result link_step(NeedleworkClerk* n, Call call) {
    if (!n->link_started) {
        link_state_clear();
        n->link_started = 1;
    }
    const Result r = call();
    // Cleared on failure as well, so that a repeated find starts from a cleared link state.
    if (r != kInProgress) n->link_started = 0;
    return r;
}

Result find(NeedleworkClerk* n) {
    return link_step(n, [] { return step_result(calls().port_reset()); });
}
Result scan(NeedleworkClerk* n) {
    return link_step(n, [] {
        const int32_t r = calls().scan();
        // The scan has its own codes: here 0 means that no client answered and -1 is the failure,
        // so step_result would read them wrongly.
        return r == 1 ? kDone : r == 0 ? kNoClient : r == -1 ? kFailed : kInProgress;
    });
}
Result boot(NeedleworkClerk* n) {
    return link_step(n, [] { return step_result(calls().probe(g_loader, kNeedleworkLoaderBytes)); });
}
Result send_client(NeedleworkClerk* n) {
    return link_step(n, [] { return step_result(calls().send(g_client, kNeedleworkClientBytes)); });
}
Result send_designs(NeedleworkClerk* n) {
    return link_step(n, [] {
        return step_result(calls().send(reinterpret_cast<const uint8_t*>(g_exchange), kNeedleworkExchangeBytes));
    });
}
Result receive(NeedleworkClerk* n) {
    return link_step(n, [] {
        return step_result(calls().receive(reinterpret_cast<uint8_t*>(g_exchange), kNeedleworkExchangeBytes));
    });
}
Result read_one(NeedleworkClerk* n) {
    // 544 bytes is one design record, 4352 / 8, and it lands in g_exchange[0].
    return link_step(n, [] { return step_result(calls().read(reinterpret_cast<uint8_t*>(g_exchange), 544, 0)); });
}
Result transfer(NeedleworkClerk* n) {
    return link_step(n, [] {
        const int32_t r = calls().transfer(link_image_data(), link_image_size());
        // The transfer's codes run the other way from step_result: 0 is done, 1 and 2 are
        // failures.
        return r == 0 ? kDone : r == 1 || r == 2 ? kFailed : kInProgress;
    });
}

// A failed find is tried again up to five times; the sixth failure ends the service.
void find_state(NeedleworkClerk* n) {
    switch (find(n)) {
    case kDone: go(n, n->talk_state + 1); break;
    case kFailed:
        // Failures one to five raise the count from 0 to 5, and the sixth finds 5 and gives up.
        // Any state change zeroes the count.
        if (n->link_retries < 5)
            n->link_retries++;
        else
            fail(n, 12296);
        break;
    default: break;
    }
}

// The player's eight designs in display order, each image in the hand-held's pixel order.
void fill_exchange(PlayState* play) {
    const uint8_t* record = common_data.rt.player_record;
    if (record == nullptr || play == nullptr) return;
    const auto* designs = reinterpret_cast<const original_design*>(record + kPrDesigns);
    for (int32_t i = 0; i < 8; i++) {
        // submenu_design_byte turns display position i into a record index, and the mask keeps
        // that index within the eight designs.
        std::memcpy(&g_exchange[i], &designs[submenu_design_byte(&play->submenu, i) & 7], kDesignBytes);
        // Swapped in the buffer's copy, so the player's own designs keep their pixel order.
        design_swap_nibbles(g_exchange[i].image, g_exchange[i].image);
    }
}

// The received images back in the game's pixel order.
void unswap_exchange() {
    uint8_t work[kDesignImageBytes];
    for (original_design& d : g_exchange) {
        design_swap_nibbles(d.image, work);
        design_set_image(&d, work);
    }
}

void open_design_window(PlayState* play, int32_t arg_a) {
    if (play != nullptr) submenu_request_window_data(&play->submenu, 23, arg_a, 0, g_exchange);
}

} // namespace

// Returns true for its own states even on a frame spent waiting, so the caller's switch never sees
// them. False hands the state back to the caller.
bool needlework_link_state(Actor* actor, PlayState* play, int32_t state) {
    NeedleworkClerk* n = needlework_of(actor);
    message_window* w = window();
    switch (state) {
    case 2:
        if (!board_and_continue()) break;
        switch (answer()) {
        case 0: go(n, 34); break;
        case 1: go(n, 40); break;
        case 2: go(n, 67); break;
        case 3: go(n, 73); break;
        case 4: go(n, 1); break;
        default: go(n, 65); break;
        }
        break;
    case 34:
    case 62:
        if (!board_and_continue()) break;
        link_start(n);
        fill_exchange(play);
        break;
    case 35:
    case 41:
    case 63:
    case 68:
    case 74: find_state(n); break;
    case 36:
        switch (scan(n)) {
        // The client is already running, so the link is closed and state 61 asks first. Answer 0
        // then goes through 62 and 63 to 64, which sends the designs without the two programs.
        case kDone: fail(n, 12285, 61); break;
        case kNoClient:
        // A failed scan is treated like a missing client: the loader goes out in 37, the client in
        // 38 and the designs in 39.
        case kFailed: go(n, 37); break;
        default: break;
        }
        break;
    case 37:
    case 38: {
        const Result r = state == 37 ? boot(n) : send_client(n);
        if (r == kDone) go(n, state + 1);
        if (r == kFailed) fail(n, 12298);
        break;
    }
    case 39:
    case 64: {
        const Result r = send_designs(n);
        if (r == kDone) fail(n, 12299);
        if (r == kFailed) fail(n, 12298);
        break;
    }
    case 40:
        if (!board_and_continue()) break;
        link_start(n);
        // Zeroed so that no design of an earlier service is left in the buffer.
        std::memset(g_exchange, 0, sizeof g_exchange);
        break;
    case 42:
        switch (scan(n)) {
        case kDone: go(n, 43); break;
        case kNoClient: fail(n, 12301); break;
        case kFailed: fail(n, 12302); break;
        default: break;
        }
        break;
    case 43:
        switch (receive(n)) {
        case kDone:
            // Must come before state 58, which opens the design window on this buffer.
            unswap_exchange();
            sound_sub_music_stop(kLinkMusic);
            mMsg_unlock_advance(w);
            mMsg_hide_keep_state(w);
            link_port_clear();
            go(n, 58);
            break;
        case kFailed: fail(n, 12302); break;
        default: break;
        }
        break;
    case 58:
    case 70:
        // The design window may open only when the hidden message window is fully suspended.
        if (!mMsg_is_suspended(w)) break;
        open_design_window(play, state == 58 ? 3 : 4);
        go(n, state + 1);
        break;
    case 59:
        if (!needlework_menu_closed(n, play)) break;
        if (link_window_result() == 1) {
            // State 53 dresses the player again, and 54 then shows the same message 12303 as the
            // branch below.
            go(n, 53);
        } else {
            next(12303);
            mMsg_resume_from_suspend(w);
            mMsg_request_advance(w);
            go(n, 1);
        }
        break;
    case 61:
        if (!board_and_continue()) break;
        if (answer() == 0) go(n, 62);
        if (answer() == 1) go(n, 1);
        break;
    case 67:
    case 73:
        if (board_and_continue()) link_start(n);
        break;
    case 69:
        switch (read_one(n)) {
        case kDone:
            // The advance stays locked until the design window has closed.
            sound_sub_music_stop(kLinkMusic);
            mMsg_hide_keep_state(w);
            link_port_clear();
            go(n, 70);
            break;
        case kFailed: fail(n, 12290); break;
        default: break;
        }
        break;
    case 71:
        if (!needlework_menu_closed(n, play)) break;
        next(12304);
        mMsg_resume_from_suspend(w);
        go(n, 72);
        break;
    case 72:
        // The advance is unlocked only when the message window is visible again.
        if (!mMsg_is_not_hidden(w)) break;
        mMsg_unlock_advance(w);
        mMsg_request_advance(w);
        go(n, 76);
        break;
    case 75:
        switch (transfer(n)) {
        case kDone: fail(n, 12304, 76); break;
        case kFailed: fail(n, 12291); break;
        default: break;
        }
        break;
    case 76:
        if (!board_and_continue()) break;
        if (answer() == 0) go(n, 67);
        if (answer() == 1) go(n, 2);
        if (answer() == 2) go(n, 65);
        break;
    default: return false;
    }
    return true;
}

void link_client_load_assets(void) {
    // The two programs lie back to back in the source: 3384464 + 44224 = 3428688, the loader's
    // offset.
    asset_read("assets/aNNW_client_prg.bin", g_client, kNeedleworkClientBytes, 3384464, ASSET_SOURCE_REL,
               ASSET_SWAP_NONE);
    asset_read("assets/aNNW_client_ldr.bin", g_loader, kNeedleworkLoaderBytes, 3428688, ASSET_SOURCE_REL,
               ASSET_SWAP_NONE);
}

NeedleworkLinkCalls needlework_link_layer_calls(void) {
    // Filled by position, so the order must match the fields of NeedleworkLinkCalls.
    return {&link_port_reset,   &link_scan_step, &link_probe_step,   &link_send_step,
            &link_receive_step, &link_read_step, &link_transfer_step};
}
NeedleworkLinkCalls& needlework_link_calls(void) { return g_calls; }

const uint8_t* needlework_client_program(void) { return g_client; }
const uint8_t* needlework_loader(void) { return g_loader; }
original_design* needlework_exchange(void) { return g_exchange; }
