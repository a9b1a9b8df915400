// Furniture conversations: one state machine of the manager for storage, disc players, the 8-bit
// console and its hand-held link, the save after a game, and a few single talks.
#include <cstring>

#include "actor/furniture/furniture_manager.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_link.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

// Drives the talks held at furniture, from storage and disc players to starting a console game and
// saving after it. Most steps only write next_talk_state; furniture_talk_step turns it into
// talk_state, queues a talk if the state has a message, runs enter on the change and frame while
// the state lasts. frame reads the chosen answer or waits for the window to close, then picks the
// next state. Console starts pass through console_active and console_ready to go_to_console. Bits
// 0x08 and 0x10 of console_flags survive furniture_talk_release, so the save talk can open under a
// later manager.
int32_t console_flags = 0;

namespace {

constexpr int32_t kStates = 65;
// kType8 selects demo type 8 with start_b instead of type 9 with start_a. kSound is read only in
// start_a, so it has no effect beside kType8. kRun lets frame run without a running demo; states
// without a message get that anyway, so it decides only for state 37, which has both.
constexpr uint8_t kType8 = 1, kRun = 2, kSound = 4;

// Rows are found by position alone. Inserting or removing one shifts all later states away from
// the case labels in enter and frame and from the state numbers written throughout.
struct TalkState {
    int16_t message; // -1 none
    uint8_t marks;
};

// msg, marks by state number.
constexpr TalkState kTalk[kStates] = {
    {-1, 0},
    {-1, 0},
    {2570, 0},
    {2571, 0},
    {12058, 0},
    {12059, 0},
    {12062, 0},
    {-1, 0},
    {-1, 0},
    {2572, 0},
    {2573, 0},
    {12060, 0},
    {12061, 0},
    {-1, kType8},
    {-1, kRun},
    {-1, kRun},
    {-1, kRun},
    {-1, kRun},
    {-1, 0},
    {12063, kType8},
    {12063, kType8},
    {-1, kRun},
    {-1, kRun},
    {-1, 0},
    {4279, kSound},
    {4286, kSound},
    {4280, kSound},
    {4281, kSound},
    {4282, kSound},
    {-1, kType8 | kSound},
    {-1, kRun | kSound},
    {-1, kRun | kSound},
    {-1, kRun | kSound},
    {-1, kRun | kSound},
    {-1, kRun | kSound},
    {-1, kRun | kSound},
    {-1, kSound},
    {4284, kType8 | kRun | kSound},
    {-1, kRun | kSound},
    {-1, kRun | kSound},
    {11122, kSound},
    {-1, kSound},
    {11122, kSound},
    {-1, kSound},
    {12392, kSound},
    {12392, kSound},
    {-1, kSound},
    {-1, kSound},
    {-1, kSound},
    {-1, kSound},
    {11113, kSound},
    {-1, kSound},
    {12396, kType8 | kSound},
    {12395, kType8 | kSound},
    {14986, kSound},
    {15089, kSound},
    {15192, kSound},
    {11115, kType8 | kSound},
    {-1, kSound},
    {-1, kSound},
    {-1, kSound},
    {-1, kSound},
    {-1, kSound},
    {-1, kSound},
    {-1, kSound},
};
static_assert(sizeof kTalk / sizeof kTalk[0] == kStates);

// Zero-initialised, so each hook is null until furniture_console_side_install copies a set in.
// Call sites test the hook first and fall back to a default result, mostly 0.
FurnitureConsoleSide g_console{};

constexpr uint16_t kLinkMusic = 71; // played while an image goes to the hand-held

// The manager owns the image from state 63 until this call. Pointer and size are cleared together,
// so calling it again frees nothing; the end of a transfer, a new load and furniture_talk_release
// all rely on that.
void release_link_image(FurnitureManager* m) {
    if (m->link_image != nullptr && g_console.free_link_image != nullptr) g_console.free_link_image(m->link_image);
    m->link_image = nullptr;
    m->link_size = 0;
}

// Set at the start of each furniture_talk_step. The start callbacks reach the manager through it
// to learn which state is being opened.
FurnitureManager* g_talker = nullptr;

message_window* window() { return mMsg_get_window(); }
choice_window* choice() {
    message_window* w = window();
    return w != nullptr ? &w->choice : nullptr;
}
// Gives -1 without a message window. frame treats negative values as no answer yet and keeps
// waiting.
int32_t answer() {
    choice_window* c = choice();
    return c != nullptr ? choice_selected_answer(c) : -1;
}
// A missing window counts as closed, as does one still closing, so states that wait on this cannot
// hang when there is no window.
bool window_closed() {
    message_window* w = window();
    return w == nullptr || mMsg_is_closing(w) || mMsg_state_is_closed(w);
}
void say(int32_t message) {
    if (message_window* w = window()) mMsg_change_message_now(w, message);
}
// The state indexes kTalk unchecked; furniture_talk_step tests the range before calling.
int32_t type_of(int32_t state) { return (kTalk[state].marks & kType8) ? 8 : 9; }

// Null for an index out of range or a slot that is not live, so callers must test the result even
// when use_slot was valid a frame ago.
FurnitureSlot* slot_of(int32_t index) {
    if (index < 0 || index >= furniture_slot_count || !furniture_slot_live[index]) return nullptr;
    return &furniture_slots[index];
}
FurnitureSlot* use_slot(FurnitureManager* m) { return slot_of(m->use_slot); }

int32_t content_count(const FurnitureSlot* s) {
    int32_t n = 0;
    for (uint16_t item : s->stored_items) n += item != 0 ? 1 : 0;
    return n;
}
// Moves the contents to the front and keeps their order: {0, A, B} becomes {A, B, 0}. Content
// counts and answer numbers can then serve directly as indexes.
void pack_contents(FurnitureSlot* s) {
    uint16_t packed[3] = {};
    int32_t n = 0;
    for (uint16_t item : s->stored_items)
        if (item != 0) packed[n++] = item;
    std::memcpy(s->stored_items, packed, sizeof packed);
}

// ---- talk start -----------------------------------------------------------------------------
void start_common(int32_t state) {
    // Static because its address is handed to the demo code and must stay valid after this
    // function returns.
    static const uint32_t kColour = 0xFF14FFFF;
    int32_t message = kTalk[state].message;
    FurnitureManager* m = g_talker;
    if (state == 9 && m != nullptr && (m->scene == 6 || m->scene == 48)) {
        const FurnitureSlot* s = slot_of(m->use_slot);
        const int32_t number = s != nullptr ? s->furniture : 0;
        // In scenes 6 and 48 state 9 takes one of 16 messages, 10632 to 10647, fixed by furniture
        // number and slot. Furniture 901 in slot 3 gives 904 & 15 = 8, so message 10640, the same
        // one at each visit.
        message = 10632 + ((number + m->use_slot) & 15);
    }
    demo_set_talk_message(message);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kColour);
}
void start_a(Actor*, PlayState*) {
    // Reads next_talk_state rather than talk_state, because talk_state changes only after the demo
    // request has been accepted.
    const int32_t state = g_talker != nullptr ? g_talker->next_talk_state : 0;
    start_common(state);
    demo_set_talk_sounds((kTalk[state].marks & kSound) ? 1 : 0);
}
// The manager's own remarks: a silent talker, without a name plate or voice.
void start_b(Actor*, PlayState*) {
    const int32_t state = g_talker != nullptr ? g_talker->next_talk_state : 0;
    start_common(state);
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
}

// ---- entry procedures ---------------------------------------------------------------------------
void names_as_items(const FurnitureSlot* s) {
    message_window* w = window();
    if (w == nullptr || s == nullptr) return;
    for (int32_t i = 0; i < 3; i++) {
        uint8_t name[16];
        std::memset(name, ' ', sizeof name);
        if (s->stored_items[i] != 0) item_name_get(name, s->stored_items[i]);
        mMsg_set_insert_item(w, i, name, 16);
    }
}

// Empty places are skipped, so answer numbers follow the packed order rather than the raw slot
// positions. The cancel text comes last, and its number equals the count of contents; states 5 to
// 7 in frame depend on this.
void names_as_answers(const FurnitureSlot* s) {
    choice_window* c = choice();
    if (c == nullptr || s == nullptr) return;
    c->answer_count = 0;
    for (uint16_t item : s->stored_items) {
        if (item == 0) continue;
        uint8_t name[16];
        item_name_get(name, item);
        choice_add_answer(c, name, 16);
    }
    uint8_t cancel[16];
    choice_load_answer_text(c, cancel, 41, nullptr);
    choice_add_answer(c, cancel, 16);
}

// The card state text as an insert word (4 unless a message takes it elsewhere).
void card_state_text(FurnitureManager*, int32_t word = 4) {
    message_window* w = window();
    if (w == nullptr) return;
    uint8_t text[16];
    const bool ready = g_console.card_ready != nullptr && g_console.card_ready();
    string_get(text, 16, ready ? 1742 : 1741);
    mMsg_set_insert_word(w, word, text, 16);
}

// Names lie back to back, 16 bytes each and without a terminator. An index outside the list yields
// the 16 characters of kNone, so a page running past the last game still has text.
void game_name(const FurnitureManager* m, int32_t index, uint8_t out[16]) {
    static const char kNone[] = "no game         ";
    if (m->game_names == nullptr || index < 0 || index >= m->game_count)
        std::memcpy(out, kNone, 16);
    else
        std::memcpy(out, m->game_names + 16 * index, 16);
}

// Answer numbers depend on both arguments: the games come first, then the optional "more" entry,
// then the closing entry. With two games and more, they are 0, 1, 2 and 3; the branches for states
// 44 to 49 in frame must match.
void game_answers(FurnitureManager* m, int32_t games, bool more) {
    choice_window* c = choice();
    if (c == nullptr) return;
    c->answer_count = 0;
    for (int32_t i = 0; i < games; i++) {
        uint8_t name[16];
        game_name(m, m->game_index + i, name);
        choice_add_answer(c, name, 16);
    }
    uint8_t text[16];
    if (more) {
        choice_load_answer_text(c, text, 565, nullptr);
        choice_add_answer(c, text, 16);
    }
    choice_load_answer_text(c, text, 427, nullptr);
    choice_add_answer(c, text, 16);
}

// Prepares the window for a state just entered. It runs after the choice window was reset and
// before the old answer is cleared. State 8 is the exception, as frame also calls it on each step.
void enter(FurnitureManager* m, int32_t state) {
    FurnitureSlot* s = use_slot(m);
    switch (state) {
    case 3:
    case 4:
    case 10:
    case 11:
    case 12:
    case 14:
    case 15:
    case 21:
    case 22:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 38:
    case 39: names_as_items(s); break;
    case 5:
    case 6:
    case 7: names_as_answers(s); break;
    case 8:
        // Message 12062 has to reach its continue point before state 7 fills in the names as
        // answers. Until then state 8 stays.
        if (message_window* w = window(); w != nullptr && mMsg_is_waiting_at_continue(w)) m->next_talk_state = 7;
        break;
    case 25:
    case 26:
        if (s != nullptr && window() != nullptr) {
            uint8_t name[16];
            item_name_get(name, s->stored_items[0]);
            mMsg_set_insert_item(window(), 0, name, 16);
        }
        break;
    case 40:
        if (const FurnitureSlot* console = slot_of(m->talk_slot); console != nullptr && window() != nullptr) {
            uint8_t name[16];
            item_name_get(name, furniture_code_of_number(console->furniture, 0));
            mMsg_set_insert_word(window(), 1, name, 16);
        }
        break;
    case 42:
        if (window() != nullptr) {
            uint8_t name[16];
            game_name(m, 0, name);
            mMsg_set_insert_word(window(), 1, name, 16);
        }
        break;
    case 44: game_answers(m, 2, false); break;
    case 45: game_answers(m, 2, true); break;
    // These two states are twins, as are 48 and 49. Only a change of state runs enter, so a new
    // page of the same size needs the other number for its answers to be rebuilt.
    case 46:
    case 47:
        if (choice() != nullptr && choice_window_state(choice()) == 0) game_answers(m, 1, true);
        break;
    case 48:
    case 49: game_answers(m, 2, true); break;
    case 50:
    case 52:
    case 53: card_state_text(m); break;
    case 57:
        m->save_wait = 240;
        m->save_step = 0.0f;
        // The kind must be read before the next line clears both bits. Bit 0x08 gives kind 0, the
        // built-in save; otherwise it is kind 1, the cartridge save. Without the clearing,
        // furniture_talk_step would ask for state 57 again on each step.
        m->save_kind = (console_flags & 0x08) ? 0 : 1;
        console_flags &= ~0x18;
        // Keeps the player from dismissing the message before save_after_game has written; that
        // function unlocks the window on both of its ways out.
        if (message_window* w = window()) mMsg_lock_advance(w);
        card_state_text(m);
        break;
    case 59:
        link_state_clear();
        m->link_polls = 0;
        break;
    case 63:
        // An image left from an earlier transfer is freed first, since the load below overwrites
        // the only pointer to it.
        release_link_image(m);
        if (g_console.load_link_image != nullptr)
            m->link_image = g_console.load_link_image(m->console_link, &m->link_size);
        if (m->link_image == nullptr) m->link_size = 0;
        link_state_clear();
        // The window stays locked and the music plays until link_transfer gets a final result,
        // which undoes both.
        if (message_window* w = window()) mMsg_lock_advance(w);
        sound_sub_music_start(kLinkMusic);
        break;
    case 64:
        link_port_clear();
        m->link_polls = 0;
        break;
    default: break;
    }
}

// ---- frame procedures -----------------------------------------------------------------------
// The player closes an open storage; a player not standing at an open one has nothing to close.
void end_use(FurnitureManager* m, PlayState* play, int16_t next) {
    PlayerActor* p = m_player_of(play);
    // A refused close request returns with next_talk_state untouched, so the calling state stays
    // and asks again on the next frame. A player whose action is not 24 skips the request.
    if (p != nullptr && p->action == 24 && !player_lib_request_close_furniture(play)) return;
    if (FurnitureSlot* s = use_slot(m)) s->use_state = 5;
    m->next_talk_state = next;
}

// Tests 15 bits, as many as the pockets that first_free_pocket scans. The play state is unused,
// which is why put_in may pass null.
bool pocket_has(PlayState*, int32_t filter) { return (submenu_item_filter_mask(filter, 0) & 0x7FFF) != 0; }

// Gives -1 both for full pockets and for a missing player record, so callers treat the two alike.
int32_t first_free_pocket() {
    const uint8_t* record = player_current();
    if (record == nullptr) return -1;
    for (int32_t i = 0; i < 15; i++)
        if (player_pocket_item(record, i) == 0) return i;
    return -1;
}

// A content into the first free pocket; false without one.
bool take_out(FurnitureSlot* s, int32_t index) {
    // The pocket is found before anything changes, so a failure leaves the contents as they were.
    // The index must be 0 to 2 and name an occupied place.
    const int32_t pocket = first_free_pocket();
    if (pocket < 0) return false;
    player_pocket_set(player_current(), pocket, s->stored_items[index], 0);
    s->stored_items[index] = 0;
    pack_contents(s);
    return true;
}

// Checks with filter 9, the same number that the menu of states 14 and 21 is opened with, so the
// menu is not opened when nothing could be chosen. Otherwise message 2576 is shown and state 17
// ends the use.
void put_in(FurnitureManager* m, int16_t next) {
    if (pocket_has(nullptr, 9)) {
        m->next_talk_state = next;
    } else {
        say(2576);
        m->next_talk_state = 17;
    }
}

// The window asked for has opened and closed again (a request stays until its menu finishes).
bool submenu_done(PlayState* play) { return play->submenu.requested_kind == 0 && play->submenu.process_state == 0; }
// Zero stands for a menu left without a choice; the frame states test for it before storing or
// playing anything.
uint16_t submenu_choice(PlayState* play) {
    return play->submenu.handover_count > 0 ? play->submenu.handover_list[0].item : uint16_t{0};
}

// Replaces whatever disc is stored without giving it back; state 39 hands the old one to a pocket
// beforehand. The song number is counted from 0x2980, so disc 0x2A05 requests 0x85.
void play_disc(FurnitureManager* m, FurnitureSlot* s, uint16_t disc) {
    s->stored_items[0] = disc;
    furniture_music_one_at_a_time(s);
    furniture_music_request(m, s, disc - 0x2980, 0);
    furniture_music_apply(m);
}

// Shared by states 24 to 26. Answer 0 leads to the pocket menu, 1 to the song list and higher ones
// end the talk; states 25 and 26 catch answer 2 themselves before calling.
void disc_owner_answers(FurnitureManager* m, PlayState* play, int32_t a) {
    if (a == 0) {
        if (pocket_has(play, 10)) {
            m->next_talk_state = 30;
        } else {
            say(4285);
            m->next_talk_state = 35;
        }
    } else if (a == 1) {
        const uint32_t* songs = furniture_room_of_scene(m->scene).songs;
        // The list holds 55 songs: 32 bits in the first word and 23 under the mask 0x7FFFFF in the
        // second. State 32 accepts disc numbers 0 to 54 to match.
        const bool any = songs != nullptr && (songs[0] != 0 || (songs[1] & 0x7FFFFF) != 0);
        if (any) {
            m->next_talk_state = 32;
        } else {
            say(12072);
            m->next_talk_state = 35;
        }
    } else {
        m->next_talk_state = 35;
    }
}

// A room without a song list leaves the manager's earlier copy unchanged.
void copy_songs(FurnitureManager* m) {
    if (const uint32_t* songs = furniture_room_of_scene(m->scene).songs) {
        m->owned_songs[0] = songs[0];
        m->owned_songs[1] = songs[1];
    }
}

// Preparing a game start; `import` from state 40.
void prepare_start(FurnitureManager* m, bool import) {
    console_flags |= 0x04;
    int32_t r = 0;
    if (import) {
        r = g_console.import_saves != nullptr ? g_console.import_saves() : 0;
    } else if (common_data.rt.player_no < 4) {
        say(6069);
        if (message_window* w = window()) {
            mMsg_unlock_advance(w);
            mMsg_request_advance(w);
        }
        card_state_text(m);
        return;
    } else {
        r = g_console.save_check != nullptr ? g_console.save_check() : 0;
    }
    // Results 0 to 6 all lead to state 41, so the game still starts once the message is closed; 1
    // to 5 map to messages 15184 to 15188. Any other result goes to state 58, which cancels the
    // start, and takes back flag 0x04.
    if (r == 0) {
        say(6069);
        m->next_talk_state = 41;
    } else if (r >= 1 && r <= 5) {
        say(15183 + r);
        m->next_talk_state = 41;
    } else if (r == 6) {
        // The text is set as word 0 here because the default is word 4, which the call at the end
        // fills as well.
        card_state_text(m, 0);
        say(15189);
        m->next_talk_state = 41;
    } else {
        say(12401);
        m->next_talk_state = 58;
        console_flags &= ~0x04;
    }
    card_state_text(m);
}

// Stepping past the end returns to the first game instead of to a remainder: with 5 games, index 4
// plus 2 gives 0.
void next_page(FurnitureManager* m, int32_t step) {
    m->game_index += step;
    if (m->game_index >= m->game_count) m->game_index = 0;
}

// Chooses the page size by the games left after next_page. With 5 games, state 45 shows 0 and 1;
// more moves to index 2 with 3 left, so state 48; more again gives index 4 with 1 left, so state
// 46; the next wraps to 0 and state 48.
void page_after(FurnitureManager* m, bool alternate) {
    const int32_t left = m->game_count - m->game_index;
    if (left == 1)
        m->next_talk_state = m->talk_state == 46 ? 47 : 46;
    else
        m->next_talk_state = alternate && m->talk_state == 48 ? 49 : 48;
    say(12393);
}

// Runs each frame of state 57: first counts save_wait down from 240, then waits for the message to
// reach its continue point, and only then writes. Both results leave the state, so the save is
// written once per entry.
void save_after_game(FurnitureManager* m, PlayState* play) {
    message_window* w = window();
    if (m->save_wait > 0) {
        // Subtracts the steps this frame stands for rather than 1, so the wait follows elapsed
        // time. The clamp below handles a frame that overshoots zero.
        m->save_wait = static_cast<int16_t>(m->save_wait - graph_frame_steps(&play->state, &m->save_step));
        if (m->save_wait < 0) m->save_wait = 0;
        if (m->save_wait > 0) return;
    }
    if (w == nullptr || !mMsg_is_waiting_at_continue(w)) return;
    // A missing hook counts as result 0, and the talk then ends the same way as after a successful
    // write.
    const int32_t r = m->save_kind == 1
                          ? (g_console.flush_cartridge_save != nullptr ? g_console.flush_cartridge_save() : 0)
                          : (g_console.write_builtin_save != nullptr ? g_console.write_builtin_save() : 0);
    card_state_text(m);
    if (r == 0) {
        // The saved game ends the talk: the locked window is let go and closed, and the talk
        // ends with it (the music comes back from its talk level).
        mMsg_unlock_advance(w);
        mMsg_close(w);
        m->next_talk_state = 0;
    } else {
        // Failures choose their text by code: 1 to 5 give 11116 to 11120, 6 gives 11121, 7 gives
        // 15190 and anything else 12402. The window is unlocked so that the player can read on and
        // close it.
        int32_t message = 12402;
        if (r >= 1 && r <= 5) message = 11115 + r;
        if (r == 6) message = 11121;
        if (r == 7) message = 15190;
        if (r == 6) card_state_text(m, 0);
        say(message);
        mMsg_unlock_advance(w);
        mMsg_request_advance(w);
        m->next_talk_state = 0;
    }
    m->talk_busy = 0;
}

// Shared by states 59 and 64, which differ only in the message they wait for. link_polls counts
// every call, including those made while the text is still running.
void link_search(FurnitureManager* m, int32_t on_message) {
    message_window* w = window();
    m->link_polls++;
    // The message number is compared too, because the previous message may still be waiting at its
    // own continue point when the state begins.
    if (w == nullptr || !mMsg_is_waiting_at_continue(w) || mMsg_current_message_no(w) != on_message) return;
    mMsg_lock_advance(w);
    link_port_reset();
    const int32_t r = link_ident_exchange();
    if (r == 1) {
        link_state_clear();
        m->next_talk_state = 63;
    } else if (m->link_polls > 60 && r != 9) {
        say(15823);
        m->next_talk_state = 60;
        mMsg_unlock_advance(w);
        link_port_clear();
    }
}

// Boots the hand-held with the loaded image; without one the transfer ends as failed.
void link_transfer(FurnitureManager* m) {
    const int32_t r =
        m->link_image != nullptr ? link_probe_step(static_cast<const uint8_t*>(m->link_image), m->link_size) : -1;
    // Nothing may be released before this point, since the next step passes the same image again.
    if (r == 9) return;
    sound_sub_music_stop(kLinkMusic);
    release_link_image(m);
    link_state_clear();
    say(r == 1 ? 15827 : 15828);
    m->next_talk_state = 60;
    if (message_window* w = window()) {
        mMsg_unlock_advance(w);
        mMsg_request_advance(w);
    }
}

// One step of the current state. Answers are numbered from 0, and each branch must agree with the
// choices that enter or the message offers. Most branches set next_talk_state, which takes effect
// on the following furniture_talk_step.
void frame(FurnitureManager* m, PlayState* play) {
    FurnitureSlot* s = use_slot(m);
    const int32_t a = answer();
    switch (m->talk_state) {
    case 2:
        if (a == 0)
            put_in(m, 14);
        else if (a > 0)
            m->next_talk_state = 17;
        break;
    case 3:
        if (a == 0) {
            put_in(m, 21);
        } else if (a == 1 && s != nullptr) {
            if (!take_out(s, 0)) say(2574);
            m->next_talk_state = 17;
        } else if (a > 1) {
            m->next_talk_state = 17;
        }
        break;
    case 4:
        if (a == 0) {
            put_in(m, 21);
        } else if (a == 1) {
            // With two contents the player must still choose one, so a free pocket is checked
            // before message 12062 asks which. State 3 has a single content and takes it directly.
            if (first_free_pocket() >= 0) {
                say(12062);
                m->next_talk_state = 8;
            } else {
                say(2574);
                m->next_talk_state = 17;
            }
        } else if (a > 1) {
            m->next_talk_state = 17;
        }
        break;
    case 5:
    case 6:
    case 7:
        if (a < 0 || s == nullptr) break;
        // Packing makes the answer number a valid index. With {A, 0, B} the answers are A, B and
        // cancel: answer 1 takes B from {A, B, 0}, and answer 2 equals the count, so nothing is
        // taken.
        pack_contents(s);
        if (a < content_count(s) && !take_out(s, a)) say(2574);
        m->next_talk_state = 17;
        break;
    case 8: enter(m, 8); break;
    case 9:
    case 10:
    case 11:
    case 12:
        if (window_closed()) m->next_talk_state = 17;
        break;
    case 13:
        if (!demo_is_running(9, nullptr)) m->next_talk_state = 0;
        break;
    case 14:
    case 21:
        // The menu is requested only after the talk demo has ended.
        if (!demo_is_active()) {
            submenu_request_window(&play->submenu, 1, 9, 0);
            m->next_talk_state = m->talk_state == 14 ? 15 : 22;
        }
        break;
    case 15:
    case 22:
        if (submenu_done(play)) {
            const uint16_t item = submenu_choice(play);
            if (item != 0 && s != nullptr)
                for (uint16_t& slot_item : s->stored_items)
                    if (slot_item == 0) {
                        slot_item = item;
                        break;
                    }
            end_use(m, play, 16);
        }
        break;
    case 16:
    case 34:
        if (m->talk_state == 34) m->interaction = 0;
        if (m->using_furniture) {
            // end_use put the slot in use_state 5; the use is over only when that has returned to
            // 0 or the slot is gone.
            if (s == nullptr || s->use_state == 0) {
                m->using_furniture = 0;
                m->next_talk_state = 0;
            }
        } else {
            m->use_slot = 0;
            m->next_talk_state = 0;
        }
        break;
    case 17:
        if (window_closed()) end_use(m, play, 16);
        break;
    case 19:
    case 20:
    case 29:
    case 37: m->next_talk_state = 0; break;
    case 24:
        if (a >= 0) disc_owner_answers(m, play, a);
        break;
    case 25:
    case 26:
        if (a == 2) {
            m->next_talk_state = 35;
            if (s != nullptr) furniture_use(m, s);
        } else if (a >= 0) {
            disc_owner_answers(m, play, a);
        }
        break;
    case 27:
        if (window_closed()) m->next_talk_state = 35;
        break;
    case 28:
        if (window_closed()) {
            m->next_talk_state = 35;
            if (s != nullptr) furniture_use(m, s);
        }
        break;
    case 30:
    case 38:
        if (!demo_is_active()) {
            // State 38 opens the same menu without refreshing the songs, and its partner 39
            // differs from 31 by returning the old disc to a pocket.
            if (m->talk_state == 30) copy_songs(m);
            submenu_request_window(&play->submenu, 1, 10, 0);
            m->next_talk_state = m->talk_state == 30 ? 31 : 39;
        }
        break;
    case 32:
        if (!demo_is_active()) {
            copy_songs(m);
            const int32_t disc = s != nullptr ? s->stored_items[0] - 0x2A00 : -1;
            // An empty player stores 0, which gives a negative number here and so -1, no current
            // song, for the list. Disc 0x2A05 gives 5.
            submenu_request_window(&play->submenu, 21, disc >= 0 && disc < 55 ? disc : -1, 0);
            m->next_talk_state = 33;
        }
        break;
    case 31:
    case 33:
    case 39:
        if (submenu_done(play)) {
            const uint16_t item = submenu_choice(play);
            if (item != 0 && s != nullptr) {
                if (m->talk_state == 39 && s->stored_items[0] != 0 && first_free_pocket() >= 0)
                    player_pocket_set(player_current(), first_free_pocket(), s->stored_items[0], 0);
                play_disc(m, s, item);
            } else if (m->talk_state == 33) {
                // Leaving the song list without a choice still calls this, with the room's current
                // songs.
                furniture_music_remove_unowned(m, furniture_room_of_scene(m->scene).songs);
            }
            end_use(m, play, 34);
        }
        break;
    case 35:
        if (window_closed()) end_use(m, play, 34);
        break;
    case 40:
        if (a == 0) {
            prepare_start(m, true);
        } else if (a == 1) {
            // A console_link of 255 has no link search: message 15191 is shown and state 60 ends
            // the talk. Other values go on to state 59.
            say(m->console_link == 255 ? 15191 : 15822);
            m->next_talk_state = m->console_link == 255 ? 60 : 59;
        } else if (a > 1) {
            m->next_talk_state = 0;
            m->console_active = 0;
        }
        break;
    case 41:
    case 43:
        if (window_closed()) {
            // Permits go_to_console to act and at the same time stops furniture_talk_step from
            // entering further states.
            m->console_ready = 1;
            m->next_talk_state = 0;
        }
        break;
    case 42:
        if (a == 0) {
            m->console_game = 0;
            // Must come before prepare_start, which overwrites it with 41 or 58 depending on its
            // check.
            m->next_talk_state = 43;
            prepare_start(m, false);
        } else if (a == 1) {
            say(15191);
            m->next_talk_state = 60;
        } else if (a > 1) {
            m->next_talk_state = 0;
            m->console_active = 0;
        }
        break;
    case 44:
    case 45:
        if (a == 0 || a == 1) {
            // Cartridge games are stored as zero or negative list positions, which sets them apart
            // from the positive kinds given to furniture_console_start.
            m->console_game = -a;
            m->next_talk_state = 43;
            prepare_start(m, false);
        } else if (a == 2 && m->talk_state == 45) {
            next_page(m, 2);
            page_after(m, false);
        } else if (a > 1) {
            m->next_talk_state = 0;
            m->console_active = 0;
        }
        break;
    case 46:
    case 47:
        if (a == 0) {
            m->console_game = -m->game_index;
            m->next_talk_state = 43;
            prepare_start(m, false);
            m->game_index++;
        } else if (a == 1) {
            next_page(m, 1);
            page_after(m, false);
        } else if (a > 1) {
            m->next_talk_state = 0;
            m->console_active = 0;
        }
        break;
    case 48:
    case 49:
        if (a == 0 || a == 1) {
            // The answer counts from the top of the page: index 2 and answer 1 give -3, the fourth
            // game, which go_to_console turns into -4.
            m->console_game = -(a + m->game_index);
            m->next_talk_state = 43;
            prepare_start(m, false);
        } else if (a == 2) {
            next_page(m, 2);
            page_after(m, true);
        } else if (a > 2) {
            m->next_talk_state = 0;
            m->console_active = 0;
        }
        break;
    case 50:
    case 52:
    case 53:
        if (window_closed()) {
            m->next_talk_state = 0;
            m->talk_busy = 0;
        }
        break;
    case 51:
        if (window() != nullptr && mMsg_current_message_no(window()) == 12394) {
            say(6069);
            m->next_talk_state = 41;
        }
        break;
    case 54:
    case 55:
    case 56:
        if (window_closed()) {
            m->next_talk_state = 0;
            m->interaction = 0;
        }
        break;
    case 57: save_after_game(m, play); break;
    case 58:
    case 60:
        if (window_closed()) {
            m->next_talk_state = 0;
            // Clearing this ends the start without launching and lets furniture_console_start
            // accept the next one.
            m->console_active = 0;
        }
        break;
    case 59: link_search(m, 15822); break;
    case 61: {
        const int32_t r = link_scan_step();
        if (r == -1) {
            m->next_talk_state = 63;
        } else if (r == 0 || r == 1) {
            say(15824);
            m->next_talk_state = 62;
        }
        break;
    }
    case 62:
        if (a == 1) {
            say(15825);
            m->next_talk_state = 60;
        } else if (a == 0) {
            say(15826);
            m->next_talk_state = 64;
        }
        break;
    case 63: link_transfer(m); break;
    case 64: link_search(m, 15826); break;
    default: break;
    }
}

// Picks the first talk for storage (state 1) or a disc player (state 23). It waits until furniture
// is in use and use_frames is above zero, so a start value below zero delays the choice.
void choose_use_talk(FurnitureManager* m) {
    if (m->talk_state == 1 || m->talk_state == 23) m->use_frames++;
    if (!m->using_furniture || m->use_frames <= 0) return;
    FurnitureSlot* s = use_slot(m);
    if (s == nullptr) return;
    const bool owner = m->may_rearrange != 0;
    if (m->talk_state == 1) {
        const int32_t n = content_count(s);
        if (n == 0)
            m->next_talk_state = owner ? 2 : 9;
        else if (m->scene == 6 || m->scene == 48)
            m->next_talk_state = 9;
        else
            m->next_talk_state = static_cast<int16_t>((owner ? 2 : 9) + n);
    } else if (m->talk_state == 23) {
        if (s->stored_items[0] == 0)
            m->next_talk_state = owner ? 24 : 27;
        else
            m->next_talk_state = owner ? (s->switch_on ? 25 : 26) : 28;
    }
}

void go_to_console(FurnitureManager* m, PlayState* play) {
    if (!m->console_active || !m->console_ready || demo_is_talk()) return;
    furniture_before_scene_change();
    int32_t g = m->console_game;
    // Moves cartridge games off zero: positions 0, -1 and -2 become -1, -2 and -3, while built-in
    // kinds from 1 up stay. The sign then tells the two apart.
    if (g < 1) g--;
    const bool accepted =
        g_console.go_to_console != nullptr ? g_console.go_to_console(play, g) : scene_remember_return(play, g) == 1;
    // A refusal leaves console_active and console_ready set, so the start is tried again on the
    // next step.
    if (!accepted) return;
    sound_set_scene_mode(17);
    m_player_request_action(play, 34, 2);
    m->console_active = 0;
    // Records which save is due after the game: 0x10 for a cartridge, 0x08 for a built-in game.
    // State 57 is requested in this same step, but console_ready is still set and keeps it from
    // being entered.
    console_flags |= g < 0 ? 0x10 : 0x08;
}

} // namespace

void furniture_console_side_install(const FurnitureConsoleSide& side) { g_console = side; }
const FurnitureConsoleSide& furniture_console_side(void) { return g_console; }

// Call once per frame. The order matters: the use talk is chosen first, the state change follows,
// frame then acts on the new state, and the flags come last so that their request overrides what
// frame chose.
void furniture_talk_step(FurnitureManager* m, PlayState* play) {
    g_talker = m;
    choose_use_talk(m);
    const int32_t next = m->next_talk_state;
    if (next != m->talk_state && !m->console_ready && next >= 0 && next < kStates) {
        bool enter_now = kTalk[next].message < 0;
        if (!enter_now) {
            const int32_t type = type_of(next);
            // A state with a message is entered only when no talk of its type runs for this actor
            // and the request is accepted. Otherwise talk_state stays as it is and the request is
            // repeated next step.
            enter_now = !demo_is_running(type, &m->actor) &&
                        demo_queue_request(type, &m->actor, type == 8 ? &start_b : &start_a) != 0;
        }
        if (enter_now) {
            m->talk_state = static_cast<int16_t>(next);
            if (choice_window* c = choice()) choice_request_state(c, 0);
            enter(m, next);
            // Without this, the answer given in the previous state would be read by frame below as
            // an answer to the new one.
            if (choice_window* c = choice()) choice_clear_answer(c);
        }
    }
    const int32_t state = m->talk_state;
    if (state > 0 && state < kStates &&
        (demo_is_running(type_of(state), &m->actor) || (kTalk[state].marks & kRun) || kTalk[state].message < 0))
        frame(m, play);
    go_to_console(m, play);
    if (console_flags & 0x01) {
        m->next_talk_state = 53;
        m->talk_busy = 1;
        // Clears the save bits along with 0x01, so state 53 is not replaced by the save talk right
        // after.
        console_flags &= ~0x19;
    }
    if (console_flags & 0x18) {
        m->talk_busy = 1;
        m->next_talk_state = 57;
    }
}

// Ignored while a start is under way or a window is open. A nonzero kind begins the built-in game
// talk at once; kind 0 lists the cartridge games and, if there are none or the list fails, opens
// state 50.
void furniture_console_start(FurnitureSlot* slot, FurnitureManager* m, int32_t kind, int32_t value) {
    if (m == nullptr || slot == nullptr || m->console_active || !window_closed()) return;
    if (kind != 0) {
        m->console_active = 1;
        m->console_ready = 0;
        m->console_list_pos = 0;
        m->console_game = kind;
        m->console_link = value;
        m->talk_slot = slot->index;
        m->next_talk_state = 40;
        return;
    }
    const int32_t games = g_console.cartridge_count != nullptr ? g_console.cartridge_count() : 0;
    if (games > 0) {
        // The buffer belongs to the manager and is kept between talks, so the old one is freed
        // before each new list; furniture_talk_release frees the last.
        if (m->game_names != nullptr) game_arena_free(m->game_names);
        m->game_names = static_cast<uint8_t*>(game_arena_alloc(static_cast<uint32_t>(16 * games)));
        const bool listed = m->game_names != nullptr && g_console.cartridge_names != nullptr &&
                            g_console.cartridge_names(m->game_names, games);
        if (listed) {
            m->game_count = games;
            m->game_index = 0;
            m->console_active = 1;
            m->console_game = 0;
            m->console_ready = 0;
            // One game gets a plain question, two fit on one page without a "more" entry, and
            // three or more begin paging.
            m->next_talk_state = games == 1 ? 42 : (games == 2 ? 44 : 45);
            m->talk_slot = slot->index;
            return;
        }
    }
    m->next_talk_state = 50;
    m->talk_busy = 1;
}

void furniture_talk_release(FurnitureManager* m) {
    if (m->game_names != nullptr) game_arena_free(m->game_names);
    m->game_names = nullptr;
    release_link_image(m);
    if (g_talker == m) g_talker = nullptr;
    // A pending save bit is kept so that a later furniture_talk_step opens state 57; all other
    // bits are dropped. If both are set, 0x08 wins.
    if (console_flags & 0x18) {
        console_flags = (console_flags & 0x08) ? 0x08 : 0x10;
        sound_suspend();
    } else {
        console_flags = 0;
    }
}
