/*
 * Runs the tune board as a state machine: each move calls the procedure of the current action, and
 * the procedures pick the next one. From waiting (0) the player enters the editor (1), whose link
 * option leads to a talk (2) and a choice (3). Actions 4 to 6 prepare, connect and receive; 7 to 9
 * do the same for a send, with a follow-up question at 10. Action 11 reopens the editor and 12
 * waits for the talk to close before going back to 0. The receive buffer, the port and the waiting
 * music are held only during a transfer, so every way out of it has to give them back.
 */
#include "actor/museum/tune_board.h"

#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_demo.h"
#include "game/m_link.h"
#include "game/m_melody.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/svc_messages.h"

const ActorProfile tune_board_profile = {
    kTuneBoardProfile, kPartControllers, 0x10u,   0,       3, kTuneBoardInstanceBytes, &tune_board_ct,
    &tune_board_dt,    &tune_board_move, nullptr, nullptr,
};

// Result 0 leads to the follow-up question, action 10; results 1 and 2 both report failure and end
// the talk through action 12.
const TuneBoardSendResult tune_board_send_results[3] = {
    {10, kTuneBoardSendDone}, {12, kTuneBoardSendFailed}, {12, kTuneBoardSendFailed}};

// The position is the action number. The prepare and connect steps stand here twice, at 4 and 5
// and at 7 and 8, and move on by adding 1, so receive has to stay at 6 and send at 9.
const TuneBoardProc tune_board_actions[kTuneBoardActions] = {
    &tune_board_wait,         &tune_board_in_menu,      &tune_board_talk_request, &tune_board_choose,
    &tune_board_link_prepare, &tune_board_link_connect, &tune_board_receive,      &tune_board_link_prepare,
    &tune_board_link_connect, &tune_board_send,         &tune_board_after_send,   &tune_board_reopen,
    &tune_board_talk_end,
};

TuneBoardLink tune_board_link_defaults() {
    return {&link_port_reset,    &link_port_clear, &link_state_clear, &link_read_step,
            &link_transfer_step, &link_image_data, &link_image_size};
}

TuneBoardLink& tune_board_link() {
    // Built on the first call and shared from then on: a change made through the returned
    // reference affects the later link calls of the board.
    static TuneBoardLink table = tune_board_link_defaults();
    return table;
}

namespace {

constexpr int32_t kTuneEditorKind = kSubmenuTownTune;
constexpr uint8_t kEditorLinkOption = 12;
constexpr int32_t kSignalRow = 4, kSignalColumn = 9;
constexpr uint32_t kBufferBytes = kTuneBoardNotes, kBufferAlignment = 32;
constexpr int32_t kConnectFrames = 60;

TuneBoardControl* board_of(Actor* actor) { return reinterpret_cast<TuneBoardControl*>(actor); }

bool facing_board(int16_t facing) {
    auto d = static_cast<int16_t>(static_cast<uint16_t>(facing) - 0x8000u);
    if (d < 0) d = static_cast<int16_t>(-d);
    return d < 0x2000;
}

// The editor on the board's working notes; the player's press is used up.
void open_editor(TuneBoardControl* board, PlayState* play, PlayerActor* player) {
    submenu_set_request(&play->submenu, kTuneEditorKind, 0, 0, board,
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(board->notes)));
    player->action_button_pressed = 0;
    player->menu_opened = 1;
    tune_board_set_action(board, 1);
}

// The talk's text has reached the point where the board acts: the signal cell is set and the
// window waits at a continue code.
bool talk_signalled(message_window* w) {
    return w != nullptr && demo_board_get(kSignalRow, kSignalColumn) != 0 && mMsg_is_waiting_at_continue(w);
}

void clear_signal() { demo_board_set(kSignalRow, kSignalColumn, 0); }

int32_t answer() {
    // A missing choice window counts as -1. tune_board_choose takes that as a refusal, while
    // tune_board_after_send goes on waiting.
    choice_window* c = choice_get_window();
    return c != nullptr ? choice_selected_answer(c) : -1;
}

// The window goes on with a message after a link step ended.
void end_link_with(message_window* w, int32_t message) {
    // Without a window there is no text to show; the callers still set their next action, so the
    // board does not get stuck.
    if (w == nullptr) return;
    mMsg_set_next_message(w, message);
    mMsg_unlock_advance(w);
    mMsg_request_advance(w);
}

void release_buffer(TuneBoardControl* board) {
    // Can be called again after a release, because the pointer is nulled below. The destructor
    // relies on this when no receive is under way.
    if (board->link_buffer == nullptr) return;
    game_arena_free(board->link_buffer);
    board->link_buffer = nullptr;
}

} // namespace

void tune_board_set_action(TuneBoardControl* board, int32_t action) {
    // The number and the procedure are kept in step by setting both here. The index is not
    // checked, so it has to be 0 to 12.
    board->action = action;
    board->proc = tune_board_actions[action];
}

void tune_board_ct(Actor* actor, PlayState*) {
    TuneBoardControl* board = board_of(actor);
    board->link_buffer = nullptr;
    board->wait_frames = 0;
    tune_board_set_action(board, 0);
}

void tune_board_dt(Actor* actor, PlayState*) {
    TuneBoardControl* board = board_of(actor);
    release_buffer(board);
    // The port and the waiting music belong to a receive or send still under way.
    if (board->action == 6 || board->action == 9) {
        tune_board_link().port_clear();
        sound_sub_music_stop(kTuneBoardLinkMusic);
    }
}

void tune_board_move(Actor* actor, PlayState* play) {
    TuneBoardControl* board = board_of(actor);
    // A procedure may change the action; the new one first runs at the next move.
    board->proc(board, play);
}

void tune_board_talk_setup(Actor*, PlayState*) {
    demo_set_talk_message(kTuneBoardAskLink);
    demo_set_talk_turn_param(0);
    demo_set_talk_camera(0);
    demo_set_talk_voiced(0);
}

void tune_board_wait(TuneBoardControl* board, PlayState* play) {
    PlayerActor* player = player_lib_player(play);
    // The null test has to come first, as later tests read the player. If one test fails the board
    // stays in action 0 and tries again at the next move.
    if (player == nullptr || player->action_button_pressed == 0 || common_data.rt.menu_buttons_locked != 0 ||
        play->submenu.open_blocked != 0 || play->submenu.reopen_guard != 0 || !player_lib_can_be_controlled(play) ||
        !facing_board(player->actor.shape_angle.y) || (player->front_item != 14 && player->front_item != 15))
        return;
    // Fills the working notes before the editor is given their address.
    score_unpack_town_tune(board->notes);
    open_editor(board, play, player);
}

void tune_board_in_menu(TuneBoardControl* board, PlayState* play) {
    if (play->submenu.process_state != 0) return;
    // Only the editor's link option, 12, goes on to the talk; any other way out of the menu
    // returns to waiting.
    tune_board_set_action(board, play->submenu.handover_action == kEditorLinkOption ? 2 : 0);
}

void tune_board_talk_request(TuneBoardControl* board, PlayState*) {
    // The request below is repeated at each move until the talk runs for this board. Then the
    // talker is marked ready once and the choice takes over.
    if (demo_is_running(8, &board->actor) && !demo_is_talker_ready()) {
        demo_set_talker_ready();
        tune_board_set_action(board, 3);
        return;
    }
    demo_queue_request(8, &board->actor, &tune_board_talk_setup);
}

void tune_board_choose(TuneBoardControl* board, PlayState*) {
    message_window* w = mMsg_get_window();
    if (!talk_signalled(w)) return;
    const int32_t a = answer();
    // Cleared at once, so that the prepare step in action 4 or 7 waits for a fresh signal and does
    // not take this one.
    clear_signal();
    if (a == 0) {
        tune_board_set_action(board, 4);
    } else if (a == 1) {
        tune_board_set_action(board, 7);
    } else {
        mMsg_hold_at_continue(w);
        mMsg_unlock_advance(w);
        tune_board_set_action(board, 12);
    }
}

void tune_board_link_prepare(TuneBoardControl* board, PlayState*) {
    message_window* w = mMsg_get_window();
    if (!talk_signalled(w)) return;
    tune_board_link().state_clear();
    board->wait_frames = 0;
    clear_signal();
    // The window is locked so the text cannot run on during the link. The steps that end the link
    // unlock it again.
    mMsg_lock_advance(w);
    // Leads from 4 to 5 for a receive and from 7 to 8 for a send.
    tune_board_set_action(board, board->action + 1);
}

void tune_board_link_connect(TuneBoardControl* board, PlayState*) {
    const TuneBoardLink& link = tune_board_link();
    // The port is tried anew at each move, and success is looked at before the time limit, so a
    // connection on the last try still counts.
    const bool selected = link.port_reset() == 1;
    board->wait_frames++;
    if (selected) {
        // From 5 this gives 6, a receive, which alone needs a buffer; from 8 it gives 9, a send.
        const int32_t next = board->action + 1;
        link.state_clear();
        sound_sub_music_start(kTuneBoardLinkMusic);
        if (next == 6)
            board->link_buffer = static_cast<uint8_t*>(game_arena_alloc_aligned(kBufferBytes, kBufferAlignment));
        tune_board_set_action(board, next);
        return;
    }
    // Counts up to 60 return and try again; the 61st move without a connection gives up. No music
    // is stopped on that path, since it starts only after a connection.
    if (board->wait_frames <= kConnectFrames) return;
    message_window* w = mMsg_get_window();
    if (w != nullptr) {
        mMsg_set_next_message(w, kTuneBoardNoConnection);
        mMsg_unlock_advance(w);
    }
    link.port_clear();
    tune_board_set_action(board, 12);
}

void tune_board_receive(TuneBoardControl* board, PlayState*) {
    const TuneBoardLink& link = tune_board_link();
    // Without a buffer (the arena was full) there is nothing to receive into: the receive fails.
    const int32_t result = board->link_buffer != nullptr ? link.read_step(board->link_buffer, kBufferBytes, 1) : -1;
    // 9 means the receive is still under way: the buffer, port and music are kept for the next
    // move.
    if (result == 9) return;
    message_window* w = mMsg_get_window();
    if (result == 1) {
        // The notes have to be packed into the town's tune before the buffer is freed on the next
        // line.
        score_pack_town_tune(board->link_buffer);
        release_buffer(board);
        link.port_clear();
        sound_sub_music_stop(kTuneBoardLinkMusic);
        if (w != nullptr) {
            mMsg_hold_at_continue(w);
            mMsg_unlock_advance(w);
            mMsg_request_advance(w);
        }
        // Action 11 waits for the talk to end before it opens the editor.
        tune_board_set_action(board, 11);
        return;
    }
    // Any other result is a failure, including the -1 for a missing buffer, which the release
    // accepts.
    release_buffer(board);
    link.port_clear();
    sound_sub_music_stop(kTuneBoardLinkMusic);
    end_link_with(w, kTuneBoardReceiveFailed);
    tune_board_set_action(board, 12);
}

void tune_board_send(TuneBoardControl* board, PlayState*) {
    const TuneBoardLink& link = tune_board_link();
    const int32_t result = link.transfer_step(link.image_data(), link.image_size());
    // A result outside 0 to 2 leaves the send running for another move. The same test keeps the
    // index into the result table in range.
    if (result < 0 || result > 2) return;
    link.port_clear();
    sound_sub_music_stop(kTuneBoardLinkMusic);
    const TuneBoardSendResult& row = tune_board_send_results[result];
    end_link_with(mMsg_get_window(), row.message);
    tune_board_set_action(board, row.next_action);
}

void tune_board_after_send(TuneBoardControl* board, PlayState*) {
    message_window* w = mMsg_get_window();
    if (!talk_signalled(w)) return;
    const int32_t a = answer();
    // Answer 0 starts the receive steps at action 4, not another send. With any answer but 0 or 1
    // the signal is kept and the question is looked at again at the next move.
    if (a == 0) {
        clear_signal();
        tune_board_set_action(board, 4);
    } else if (a == 1) {
        clear_signal();
        mMsg_hold_at_continue(w);
        tune_board_set_action(board, 12);
    }
}

void tune_board_reopen(TuneBoardControl* board, PlayState* play) {
    if (demo_is_running(8, &board->actor)) return;
    // With no player the action stays 11, so the opening is tried again.
    if (PlayerActor* player = player_lib_player(play)) open_editor(board, play, player);
}

void tune_board_talk_end(TuneBoardControl* board, PlayState*) {
    // The board listens for a new press only once its own talk is over.
    if (demo_is_running(8, &board->actor)) return;
    tune_board_set_action(board, 0);
}
