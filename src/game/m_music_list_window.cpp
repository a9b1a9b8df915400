/*
 * Runs the song list window of the submenu: a grid of owned songs with a pulsing mark on chosen
 * ones and the name of the song under the cursor. Opening registers one static record with the
 * overlay and installs the move and draw procedures, which then run from the window's state.
 * Moving hands the cursor to the item tag code, and drawing reads the tag back to learn which song
 * is selected.
 */
#include "game/game.h"
#include "game/m_font.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_mailbox_window.h"
#include "game/m_tag_stall.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

music_list_record g_music;

constexpr int32_t kSongColumns = 11, kSongRows = 5;
constexpr float kCell = 20.0f;

submenu_window_state* music_window(submenu_manager* m) { return submenu_window(m, kSubmenuMusicList); }

// Song 37 is bit 5 of word 1. The range test keeps the shift and index within the two words.
bool bit_of(const uint32_t words[2], int32_t song) {
    return song >= 0 && song < 64 && ((words[song >> 5] >> (song & 31)) & 1) != 0;
}

// The buffer is filled with spaces first so that the trimmed length, and from it the width used
// for centring, covers just the name. A song not owned shows five question marks.
void refill_name(music_list_record* r, int32_t song) {
    std::memset(r->name, ' ', sizeof r->name);
    if (music_list_owned(song))
        item_name_get(r->name, static_cast<uint16_t>(kMusicItemBase + song));
    else
        std::memset(r->name, '?', 5);
    r->current_song = static_cast<int16_t>(song);
    const int32_t length = mail_trimmed_length(r->name, 16, ' ');
    r->name_width = static_cast<uint16_t>(font_text_width(r->name, length, 1));
}

} // namespace

music_list_record* music_list_window_record(submenu_manager* m) {
    return submenu_work<music_list_record>(m, kSubmenuMusicList);
}

int32_t music_list_owned(int32_t song) { return tag_music_owned(song) ? 1 : 0; }

int32_t music_list_marked(submenu_manager* m, int32_t song) {
    const music_list_record* r = music_list_window_record(m);
    return r != nullptr && bit_of(r->marked, song) ? 1 : 0;
}

// Without a tag record the first song counts as selected.
uint16_t music_list_current_song(submenu_manager* m) {
    const item_tag_work* tag = item_tag_record(m);
    if (tag == nullptr) return kMusicItemBase;
    return static_cast<uint16_t>(kMusicItemBase + item_tag_cell_index(&tag->tags[0]));
}

void music_list_mark_tint(uint32_t frame, uint8_t prim[3], uint8_t env[3]) {
    const int32_t t = static_cast<int32_t>(frame % 20);
    // A triangle wave of 20 frames: d climbs from 0 to 10 and falls back, so frame 13 gives 7.
    const int32_t d = t < 11 ? t : 20 - t;
    prim[0] = 0;
    prim[1] = static_cast<uint8_t>(95 + 9 * d);
    prim[2] = 0;
    env[0] = env[2] = static_cast<uint8_t>(6 * d);
    // The remainder of a negative number is negative in C++, so 256 is added before the second
    // one: d = 0 gives -46 and 210, d = 10 gives -1 and 255. Green thus rises with d like the
    // other channels.
    env[1] = static_cast<uint8_t>(((9 * d / 2 - 46) % 256 + 256) % 256);
}

void music_list_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    // The record is wiped, marks included, only when none is registered. music_list_dt just drops
    // the pointer, as the static record needs no freeing.
    if (m->overlay->window_data[kSubmenuMusicList] == nullptr) {
        std::memset(&g_music, 0, sizeof g_music);
        // No song's name is held yet.
        g_music.current_song = -1;
        m->overlay->window_data[kSubmenuMusicList] = &g_music;
    }
    submenu_ovl_slide_start(music_window(m), kSlideIn | kSlideNegative);
    music_list_set(m);
}

void music_list_dt(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuMusicList] = nullptr;
}

void music_list_set(submenu_manager* m) {
    m->overlay->move_proc = music_list_move;
    m->overlay->draw_proc = music_list_draw;
    if (hand_record(m) != nullptr && music_window(m)->next_state != 4) hand_install(m);
}

void music_list_move(submenu_manager* m) {
    submenu_window_state* w = music_window(m);
    if (w == nullptr || music_list_window_record(m) == nullptr) return;
    if (w->parent_move != nullptr) w->parent_move(m);
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1:
        // The started flag lets the grid open and the hand shift by 4 and 5 once; from the next
        // frame on the tag code moves the cursor.
        if (!w->started) {
            w->started = 1;
            item_tag_open(m, kGridMusic, 0, 0, 0.0f, 0.0f);
            hand_install(m);
            if (hand_window* hand = hand_record(m)) {
                hand->x += 4.0f;
                hand->y += 5.0f;
            }
        } else if (m->overlay->tag_move != nullptr) {
            m->overlay->tag_move(m);
        }
        break;
    case 2:
        // Once the child window has closed, control returns to state 1. As started is still set,
        // the grid is not opened again.
        if (w->child_kind > 0 && submenu_window_closed(m, w->child_kind)) {
            item_tag_refresh_label(m);
            w->state = 1;
        }
        break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void music_list_draw(submenu_manager* m, PlayState* play) {
    const submenu_window_state* w = music_window(m);
    music_list_record* r = music_list_window_record(m);
    if (w == nullptr || r == nullptr) return;
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    TwoEndArena* list = menu_list(play);
    const float x = w->position_x, y = w->position_y;
    submenu_ovl_setup_2d(m, list);
    menu_piece(play, list, x, y);
    menu_call_asset(list, "assets/mus_win_v.bin");
    menu_call_asset(list, "assets/mus_win_tagu_tex.bin");
    for (int32_t song = 0; song < kMusicSongs; ++song) {
        if (!music_list_owned(song)) continue;
        // Eleven cells to a row, 20 units apart: song 24 is column 2, row 2, at x - 60 and y - 12.
        menu_piece(play, list, x - 100.0f + kCell * static_cast<float>(song % kSongColumns),
                   y + 28.0f - kCell * static_cast<float>(song / kSongColumns));
        menu_call_asset(list, "assets/inv_mwin_audio_tex.bin");
    }
    uint8_t prim[3], env[3];
    music_list_mark_tint(game_current_state != nullptr ? game_current_state->frame_counter : 0, prim, env);
    // Marks come in a second pass so that they lie over the song icons.
    for (int32_t song = 0; song < kSongColumns * kSongRows; ++song) {
        if (!bit_of(r->marked, song)) continue;
        menu_prim(list, prim[0], prim[1], prim[2]);
        menu_env(list, env[0], env[1], env[2]);
        menu_piece(play, list, x - 100.0f + kCell * static_cast<float>(song % kSongColumns),
                   y + 28.0f - kCell * static_cast<float>(song / kSongColumns));
        menu_call_asset(list, "assets/mus_win_mark_tex.bin");
    }
    const int32_t song = music_list_current_song(m) - kMusicItemBase;
    // The name is looked up and measured only when the selection changes. The initial -1 matches
    // no song, so the first draw fills it.
    if (song != r->current_song) refill_name(r, song);
    // Centred on a width of 320: a name 100 wide starts at x + 110. Its height is fixed, so it
    // follows the window sideways only.
    menu_text(play, r->name, 16, x + (320.0f - static_cast<float>(r->name_width)) * 0.5f, 55.0f, 55, 255, 255, 1.0f);
    // The tag is left out while another window, such as a child, is the current one.
    if (m->current_kind == kSubmenuMusicList && m->overlay->tag_draw != nullptr) m->overlay->tag_draw(m, play);
}
