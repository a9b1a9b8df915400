/*
 * Runs the window in which a player sorts stored letters, drawn as eight overlapping folders with
 * one in front. The constructor fills an arena block from the save and keeps a second copy of the
 * carried letters; after that the list service, move and draw all work from the same record. A
 * folder change is a countdown that reorders the stack halfway through and holds the list still
 * meanwhile. Leaving passes through a confirmation whose answer decides whether the block is
 * stored, and the destructor puts the carried letters back unless that store succeeded.
 */
#include "game/m_letter_storage.h"

#include "game/graph.h"
#include "game/game_arena.h"
#include "game/m_diary.h"
#include "game/m_font.h"
#include "game/menu_draw.h"
#include "game/menu_keep_block.h"
#include "game/menu_runtime.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "port/save/home_town.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Red, green and blue by folder number, not by place in the stack, so a folder keeps its colour
// when the order changes.
const uint8_t letter_folder_colours[kLetterFolders][3] = {{70, 40, 20}, {20, 60, 90}, {60, 30, 70}, {10, 70, 50},
                                                          {70, 50, 20}, {60, 50, 70}, {70, 20, 30}, {50, 70, 10}};

namespace {

// The one record behind the window. window_data points at it between construct and destruct, while
// its block is separate arena memory that destruct frees.
letter_storage_record g_storage;

constexpr int32_t kStorageBlockIndex = 1;
constexpr int32_t kListKindLetters = 9;
// Tied to letter_storage_swing, whose sine returns to zero at 40. Changing one without the other
// makes the folders jump when a turn starts.
constexpr int16_t kTurnFrames = 40;

uint8_t* carried_letters() {
    uint8_t* player = player_current();
    return player != nullptr ? player + kPrLetters : nullptr;
}

void leave(submenu_manager* m, submenu_window_state* w) { submenu_ovl_open_window(m, w); }

// Moves the chosen folder to the top of the stack, and those that lay above it go down one place.
// With order 0 1 2 3 and folder 2 chosen, the order becomes 2 0 1 3; a folder already in front
// changes nothing.
void bring_forward(letter_storage_record* s) {
    const uint8_t f = s->folder_forward;
    int32_t at = 0;
    while (at < kLetterFolders && s->folder_order[at] != f) at++;
    if (at >= kLetterFolders) return;
    // Counts down so that each entry is copied onward before it is overwritten.
    for (int32_t i = at; i > 0; --i) s->folder_order[i] = s->folder_order[i - 1];
    s->folder_order[0] = f;
}

// The first frame after the slide only opens the list; later frames drive it. It gets no frame
// during a turn, so no list input is handled while the folders move.
void main_state(submenu_manager* m, letter_storage_record* s) {
    if (!s->list_opened) {
        s->list_opened = 1;
        menu_runtime().item_tag_list_open(m, kListKindLetters);
        return;
    }
    if (s->folder_timer <= 0) menu_runtime().item_tag_list_frame(m);
}

// The front folder is open at all times. During a turn the chosen folder is open wherever it lies,
// and once it has reached the front, the folder it displaced to place 1 stays open too until the
// timer ends.
bool folder_open(const letter_storage_record* s, int32_t position) {
    const bool turning = s->folder_timer > 0;
    const uint8_t folder = s->folder_order[position];
    if (position == 0) return true;
    if (position == 1) return turning && (folder == s->folder_forward || s->folder_order[0] == s->folder_forward);
    return turning && folder == s->folder_forward;
}

// Draws the occupied slots of one folder. Bit k of each mask in the list's view belongs to slot k;
// without a view, letters are drawn at full size and unmarked.
void draw_letters(submenu_manager* m, TwoEndArena* list, letter_storage_record* s, int32_t folder) {
    submenu_ovl_setup_2d(m, list);
    const item_tag_letter_view* view = menu_runtime().item_tag_letter_state(m);
    const int32_t counter = menu_runtime().pocket_highlight_counter(m);
    for (int32_t k = 0; k < kLettersPerFolder; ++k) {
        const uint8_t* letter = letter_storage_letter(s->block, folder, k);
        if (letter[kMailStatus] == kMailStatusEmpty) continue;
        if (view != nullptr && (view->hidden_mask >> k & 1)) continue;
        float x = 0.0f, y = 0.0f;
        menu_runtime().item_tag_letter_slot_place(m, k, &x, &y);
        float scale = 1.0f;
        // A highlighted letter is scaled by the counter over 24, so a counter of 12 draws it at
        // half size.
        if (view != nullptr && (view->highlight_mask >> k & 1) && counter > 0)
            scale = static_cast<float>(counter) / 24.0f;
        const int32_t marked = view != nullptr && (view->selection_mask >> k & 1) && !view->moving ? 1 : 0;
        submenu_ovl_draw_letter_icon(list, x, y, scale, letter, 1, 0, marked);
    }
}

// Centres the folder's name on x + 184: a name 60 wide starts at x + 154. While the keyboard is
// open over this window its buffer is shown instead, since the block does not supply the text
// being typed.
void draw_name(submenu_manager* m, PlayState* play, const submenu_window_state* w, letter_storage_record* s,
               int32_t folder, float x, float y) {
    submenu_ovl_font_setup(m, play);
    const uint8_t* colour = letter_folder_colours[folder];
    keyboard_state* k = submenu_keyboard(m);
    if (w->state == 2 && w->child_kind == kSubmenuKeyboard && k != nullptr && k->text != nullptr) {
        // All 12 characters are measured here, not the trimmed length, and the cursor is placed
        // from the same left edge as the text.
        const float width = static_cast<float>(font_text_width(k->text, 12, 1));
        const float left = x + 184.0f - width / 2.0f;
        menu_text(play, k->text, 12, left, 41.0f - y, colour[0], colour[1], colour[2], 1.0f);
        if (k->draw_cursor != nullptr)
            k->draw_cursor(play, menu_list(play), left + static_cast<float>(k->cursor_x), 41.0f - y);
        return;
    }
    const uint8_t* name = letter_storage_name(s->block, folder);
    const int32_t n = diary_trimmed_length(name, 12, ' ');
    const float width = static_cast<float>(font_text_width(name, n, 1));
    if (n > 0) menu_text(play, name, n, x + 184.0f - width / 2.0f, 41.0f - y, colour[0], colour[1], colour[2], 1.0f);
}

void draw_folder(submenu_manager* m, PlayState* play, TwoEndArena* list, const submenu_window_state* w,
                 letter_storage_record* s, int32_t position) {
    const int32_t folder = s->folder_order[position];
    const bool open = folder_open(s, position);
    const bool forward = s->folder_timer > 0 && folder == s->folder_forward;
    const float x = w->position_x;
    // The chosen folder and the rest of the stack swing in opposite directions, which lets them
    // pass each other before the order changes.
    const float y = s->folder_timer > 0 && !forward ? -w->position_y : w->position_y;
    char name[64];
    menu_piece(play, list, x, y);
    // Asset names count folders from 1, so folder 0 uses ctl_win_folder1.
    std::snprintf(name, sizeof name, "assets/ctl_win_folder%d_v.bin", folder + 1);
    menu_call_asset(list, name);
    if (open) {
        menu_call_asset(list, "assets/ctl_win1_v.bin:setup");
        std::snprintf(name, sizeof name, "assets/ctl_win_nuno%d_tex_rgb_ci4_pal.bin", folder + 1);
        menu_call_asset(list, name);
        std::snprintf(name, sizeof name, "assets/ctl_win_nuno%d_tex_rgb_ci4.bin", folder + 1);
        menu_scroll_texture(list, 4.0f * m->overlay->scroll[0], 4.0f * m->overlay->scroll[1]);
        menu_call_asset(list, name);
        menu_call_asset(list, "assets/ctl_win1_v.bin");
    } else {
        menu_call_asset(list, "assets/ctl_win1_v.bin:closed");
    }
    std::snprintf(name, sizeof name, "assets/ctl_win_folder%d_v.bin:list", folder + 1);
    menu_call_asset(list, name);
    if (open) menu_call_asset(list, "assets/ctl_win1_v.bin:shadow");
    if (forward) {
        // The marker steps down 15 per folder number: folder 0 is at 51, folder 3 at 6.
        menu_piece(play, list, 97.0f, 51.0f - 15.0f * static_cast<float>(folder));
        menu_call_asset(list, "assets/ctl_sentaku_v.bin");
    }
    if (!open) return;
    draw_letters(m, list, s, folder);
    draw_name(m, play, w, s, folder, x, y);
}

} // namespace

// The factor is pi / 40, so the swing is 0 at timer 40, 100 at 20 and 0 again at 0.
float letter_storage_swing(float timer) { return 100.0f * std::sin(timer * 0.07853982f); }

uint8_t* letter_storage_letter(uint8_t* block, int32_t folder, int32_t k) {
    return block + kStorageLetters + static_cast<uint32_t>(folder) * kStorageFolderBytes +
           static_cast<uint32_t>(k) * kMailLetterBytes;
}

// Eight names of 12 bytes from offset 4 end at 100, exactly where the letters begin. The name is
// padded with spaces and has no terminator.
uint8_t* letter_storage_name(uint8_t* block, int32_t folder) {
    return block + kStorageNames + static_cast<uint32_t>(folder) * 12;
}

void letter_storage_load(letter_storage_record* s) {
    pc_keep_block_read(s->block, kLetterStorageBytes, kStorageBlockIndex);
}

// Only sets up the countdown; move does the turning. An index outside 0 to 7 or a closed window is
// ignored, and the accumulator is cleared so that the turn starts on a whole step.
void letter_storage_turn_to(submenu_manager* m, int32_t folder) {
    letter_storage_record* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
    if (s == nullptr || folder < 0 || folder >= kLetterFolders) return;
    s->folder_timer = kTurnFrames;
    s->folder_forward = static_cast<uint8_t>(folder);
    s->timer_accumulator = 0.0f;
    menu_runtime().hand_window_notice(m, kHandTurnStart);
}

// Prepares the record, backup and block before the slide starts. The record must be in window_data
// before letter_storage_set, which looks it up there.
void letter_storage_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    g_storage = letter_storage_record{};
    m->overlay->window_data[kSubmenuLetterStorage] = &g_storage;
    letter_storage_record* s = &g_storage;
    submenu_window_state* w = submenu_window(m, kSubmenuLetterStorage);
    s->block = static_cast<uint8_t*>(game_arena_alloc_aligned(kLetterStorageBytes, 32));
    letter_storage_set(m);
    if (s->block == nullptr) {
        // Without its block the window has nothing to show: it closes at once.
        w->state = 4;
        return;
    }
    std::memset(s->block, 0, kLetterStorageBytes);
    // The backup is taken before the list can move anything, because destruct copies it back over
    // the player's letters.
    if (const uint8_t* carried = carried_letters()) std::memcpy(s->carried, carried, sizeof s->carried);
    // Blank names and cleared letters go in before the load, so a storage that the read does not
    // fill is still a valid empty one.
    for (int32_t f = 0; f < kLetterFolders; ++f) {
        s->folder_order[f] = static_cast<uint8_t>(f);
        std::memset(letter_storage_name(s->block, f), ' ', 12);
        for (int32_t k = 0; k < kLettersPerFolder; ++k) mail_clear(letter_storage_letter(s->block, f, k));
    }
    s->restore = 0;
    letter_storage_load(s);
    submenu_ovl_slide_start(w, kSlideIn);
}

// Ends the window and releases the block. A null block also skips the copy back: construct
// returned before filling the backup, and copying its zeros would wipe the player's letters.
void letter_storage_destruct(submenu_manager* m) {
    letter_storage_record* s = &g_storage;
    // Letters moved into a storage that was not written come back to the player, however the
    // window ended.
    if (s->block != nullptr && (s->restore || !s->written)) {
        if (uint8_t* carried = carried_letters()) std::memcpy(carried, s->carried, sizeof s->carried);
    }
    if (s->block != nullptr) game_arena_free(s->block);
    s->block = nullptr;
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuLetterStorage] = nullptr;
}

// Installs the hooks, and hands the list its own again if it was already open. During construct
// list_opened is still 0, and a window on its way out leaves the list alone.
void letter_storage_set(submenu_manager* m) {
    m->overlay->move_proc = letter_storage_move;
    m->overlay->draw_proc = letter_storage_draw;
    const letter_storage_record* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
    if (s != nullptr && s->list_opened && submenu_window(m, kSubmenuLetterStorage)->next_state != 4)
        menu_runtime().item_tag_list_set(m);
}

// Waits in state 2 until the child window has closed, then acts on which child it was.
// Confirmation answer 0 stores and leaves, 1 returns to the list, and others leave with the backup
// restored.
void letter_storage_save(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuLetterStorage);
    letter_storage_record* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
    const int32_t child = w->child_kind;
    if (!submenu_window_closed(m, child)) return;
    switch (child) {
    case kSubmenuConfirm: {
        const int32_t answer = submenu_window(m, kSubmenuConfirm)->arg_b;
        if (answer == 0) {
            // A storage that could not be written keeps nothing: the carried letters come back.
            s->written = menu_keep_block_store(s->block, kLetterStorageBytes, kStorageBlockIndex) ? 1 : 0;
            leave(m, w);
        } else if (answer == 1) {
            w->state = 1;
            w->next_state = 1;
        } else {
            s->restore = 1;
            leave(m, w);
        }
        break;
    }
    case kSubmenuKeyboard:
        w->state = 1;
        w->next_state = 1;
        break;
    case kSubmenuLetterView: submenu_ovl_slide_start(w, kSlideIn | kSlideNegative); break;
    default: break;
    }
}

// Steps the window by state: 0 slides, 1 runs the list or a turn, 2 waits for a child, 4 hands
// over to the next window. The parent moves first, even when this window has no record.
void letter_storage_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuLetterStorage);
    letter_storage_record* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
    if (w->parent_move != nullptr) w->parent_move(m);
    if (s == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1:
        if (!s->list_opened || s->folder_timer <= 0) {
            main_state(m, s);
            break;
        }
        {
            const int16_t before = s->folder_timer;
            const int32_t steps = submenu_frame_steps(&s->timer_accumulator);
            s->folder_timer = static_cast<int16_t>(std::max(0, s->folder_timer - steps));
            // Comparing the values before and after catches the midpoint once even if a slow frame
            // skips 20, say from 22 to 19. The swing is widest there, so the swap happens when the
            // folders are furthest apart.
            if (before > 20 && s->folder_timer <= 20) bring_forward(s);
            if (s->folder_timer == 0) {
                menu_runtime().item_tag_turn_end(m);
                menu_runtime().hand_window_notice(m, kHandTurnEnd);
            }
        }
        break;
    case 2: letter_storage_save(m); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void letter_storage_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuLetterStorage);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    letter_storage_record* s = submenu_work<letter_storage_record>(m, kSubmenuLetterStorage);
    if (s == nullptr || s->block == nullptr) return;
    TwoEndArena* list = menu_list(play);
    const float saved_y = w->position_y;
    if (s->folder_timer > 0) {
        // The unspent part of a step smooths the swing between steps: timer 30 with 0.5 left over
        // is drawn as 29.5, about 73.4 and not 70.7.
        const float fraction = s->timer_accumulator - std::floor(s->timer_accumulator);
        w->position_y = letter_storage_swing(static_cast<float>(s->folder_timer) - fraction);
    }
    // Back to front, so the front folder covers the others.
    for (int32_t position = kLetterFolders - 1; position >= 0; --position) draw_folder(m, play, list, w, s, position);
    // position_y was only borrowed for the swing; the slide code relies on its own value.
    w->position_y = saved_y;
    if (s->folder_timer <= 0 && s->list_opened) menu_runtime().item_tag_list_draw(m, play);
}
