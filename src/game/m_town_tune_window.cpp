/*
 * Runs the town tune editor inside a submenu window. Opening it loads the stored tune, slides the
 * window in and plays the notes once; after that, edit handles input until the state moves to the
 * confirmation wait or the erase question. town_tune_move dispatches on the window state, while
 * town_tune_draw reads the same state and editor record without changing them. Pointer input is
 * translated into the pad's button bits, so both devices go through the same branches. The record
 * is one static object that town_tune_ct hangs on the overlay, and it must be attached there
 * before town_tune_open uses it.
 */
#include "game/m_town_tune_window.h"

#include "game/m_bgm.h"
#include "game/m_font.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "port/input/game_pointer.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

town_tune_editor g_tune;

constexpr uint32_t kButtonX = 0x0040, kButtonY = 0x0080, kButtonR = 0x0010;

struct note_colour {
    uint8_t prim[3], env[3];
};
// Indexed by note value 0-15; town_tune_draw masks the note with 15 before looking up a colour or
// a label.
constexpr note_colour kNoteColours[16] = {
    {{0, 10, 0}, {70, 155, 255}},  {{0, 10, 0}, {0, 200, 205}},     {{0, 20, 0}, {0, 225, 150}},
    {{0, 40, 0}, {20, 235, 0}},    {{0, 40, 0}, {90, 245, 0}},      {{0, 40, 0}, {130, 255, 0}},
    {{0, 50, 0}, {155, 255, 0}},   {{0, 50, 0}, {175, 255, 0}},     {{0, 60, 0}, {195, 255, 0}},
    {{0, 60, 0}, {225, 255, 0}},   {{0, 60, 0}, {255, 235, 0}},     {{0, 60, 0}, {255, 215, 0}},
    {{0, 70, 0}, {255, 175, 0}},   {{70, 60, 30}, {255, 110, 110}}, {{10, 10, 0}, {165, 100, 255}},
    {{60, 0, 60}, {255, 50, 255}},
};
// Labels: the pitched notes' letters, then the question mark, the rest's z and the eighth note.
constexpr char kNoteLabels[16] = {'G', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'A', 'B', 'C', 'D', 'E', '?', 'z', '8'};

// Vertical shift of the note head from its rest position, with y up. Higher pitches sit higher:
// notes 0-2 at -29, 3-9 at -23 and 10-12 at -16. The rest and the eighth note share the lowest
// place.
float head_offset(uint8_t v) {
    if (v <= 2) return -29.0f;
    if (v <= 9) return -23.0f;
    if (v <= 12) return -16.0f;
    return v == kNoteQuestion ? -20.0f : -29.0f;
}
// Extra height of the letter over its head. The pitched notes need none, while the three special
// marks each get their own correction.
float label_lift(uint8_t v) {
    if (v <= 12) return 0.0f;
    return v == kNoteQuestion ? 5.0f : v == kNoteRest ? 20.0f : 1.0f;
}

// The pointer's button areas in window coordinates (x right, y up): the erase group (Y), the play
// group (X), the OK plate and the R group.
struct tune_area {
    float x0, y0, x1, y1;
    uint32_t button;
};
// A group is built from several rectangles that return the same button, since its outline is not a
// single box. Edges count as inside, so rectangles that share an edge leave no gap there.
constexpr tune_area kAreas[12] = {
    {-146, -72, -130, -56, kButtonY}, {-128, -72, -96, -56, kButtonY},  {-146, -56, -96, -50, kButtonY},
    {-86, -72, -70, -56, kButtonX},   {-68, -72, -36, -56, kButtonX},   {-86, -56, -36, -50, kButtonX},
    {96, -72, 140, -48, kMenuStart},  {100, -48, 136, -44, kMenuStart}, {-20, -72, -4, -56, kButtonR},
    {-2, -72, 60, -56, kButtonR},     {-20, -56, 60, -50, kButtonR},    {-20, -76, 60, -72, kButtonR},
};

bool is_current(submenu_manager* m) { return m != nullptr && m->current_kind == kSubmenuTownTune; }
submenu_window_state* tune_window(submenu_manager* m) { return submenu_window(m, kSubmenuTownTune); }

void play_preview(uint8_t note) {
    const uint16_t sound = town_tune_preview_sound(note);
    if (sound != 0) sound_system_se_start(sound);
}

// The pointer's note and button areas outside the erase question.
uint32_t pointer_edit(town_tune_editor* e, const hmts::GamePointerState* p, float rx, float ry) {
    // The pressed bits drive clicks, but the cursor also follows a pointer that only hovers. The
    // secondary button means Start except over a note, where it lowers the note.
    const bool primary = (p->pressed & kPointerPrimary) != 0, secondary = (p->pressed & kPointerSecondary) != 0;
    // Converts from screen style coordinates (origin top left, y down) to window coordinates
    // around the centre (160, 120) with y up, as kAreas is written.
    const float ax = rx - 160.0f, ay = 120.0f - ry;
    for (const tune_area& a : kAreas) {
        if (ax < a.x0 || ax > a.x1 || ay < a.y0 || ay > a.y1) continue;
        if (a.button == kMenuStart) e->cursor = kTuneOk;
        if (primary) return a.button;
        return secondary ? kMenuStart : 0;
    }
    for (int32_t j = 0; j < kMelodyNotes; j++) {
        float x, y;
        town_tune_note_position(j, &x, &y);
        // The box is 21 wide, equal to the column pitch, and 50 tall, equal to the row pitch. The
        // half-open test keeps neighbours from both claiming a border: the first row covers ry 56
        // up to 106, the second 106 up to 156.
        if (rx < 149.5f + x || rx >= 170.5f + x || ry < 120.0f - y || ry >= 170.0f - y) continue;
        e->cursor = j;
        // A click gives Up rather than A, because A on a note would move the cursor on instead of
        // changing the note.
        if (p->wheel_steps < 0 || primary) return kMenuUp;
        if (p->wheel_steps > 0 || secondary) return kMenuDown;
        return 0;
    }
    return secondary ? kMenuStart : 0;
}

uint32_t pointer_erase(town_tune_editor* e, const hmts::GamePointerState* p, float rx, float ry) {
    if (p->pressed & kPointerSecondary) return kMenuB;
    static const uint8_t kYes[] = {'Y', 'e', 's'}, kNo[] = {'N', 'o'};
    const uint8_t* texts[2] = {kYes, kNo};
    for (int16_t i = 0; i < 2; i++) {
        // 3 - i is the text length, 3 for "Yes" and 2 for "No". The 0.875 scale, the left edge 121
        // and the tops 142 and 158 match where town_tune_draw puts the fully opened answers, so
        // the two must change together.
        const float width = 0.875f * static_cast<float>(font_text_width(texts[i], 3 - i, 1));
        if (rx < 121.0f || rx >= 121.0f + width || ry < 142.0f + 16.0f * i || ry >= 158.0f + 16.0f * i) continue;
        // Hovering selects the answer, and the sound plays just when the choice changes, not on
        // each frame the pointer rests there.
        if (e->erase_choice != i) sound_system_se_start(1);
        e->erase_choice = i;
        return (p->pressed & kPointerPrimary) ? kMenuA : 0;
    }
    return 0;
}

void close_window(submenu_window_state* w) { submenu_ovl_slide_start(w, kSlideAlongY); }

void edit(submenu_manager* m, submenu_window_state* w, town_tune_editor* e) {
    if (!is_current(m)) return;
    if (e->start_delay > 0) {
        const int32_t before = e->start_delay;
        // Input stays blocked until the delay reaches 0, but playback starts as it passes from 2
        // or more to 1 or less. A jump from 3 to 1 still triggers it, and the later step from 1 to
        // 0 does not start it again.
        e->start_delay = std::max(0, e->start_delay - submenu_frame_steps(&e->delay_fraction));
        if (before >= 2 && e->start_delay <= 1) sound_melody_start(0, e->notes);
        return;
    }
    // While a melody plays, input is ignored and the cursor stays where it is, so the notes cannot
    // change under the playback.
    if (sound_melody_status() != -1) return;
    if (e->cursor < 0) e->cursor = 0;
    // Taken after the -1 from opening is replaced by 0, so that this is not counted as a move, and
    // before town_tune_pointer, which may move the cursor itself.
    const int32_t start = e->cursor;
    const uint32_t buttons = static_cast<uint32_t>(m->overlay->repeat_buttons) | town_tune_pointer(m);
    const bool pointer_moved = e->cursor != start;
    bool changed_note = false;
    if (buttons & kButtonX) {
        sound_melody_start(0, e->notes);
    } else if (buttons & kButtonY) {
        w->state = 3;
        e->erase_choice = 0;
        e->erase_popup = 0;
        e->erase_scale = 0.0f;
        sound_system_se_start(51);
    } else if (buttons & kButtonR) {
        close_window(w);
        m->handover_action = 12;
        sound_system_se_start(2);
    } else if ((buttons & kMenuStart) || ((buttons & kMenuA) && e->cursor == kTuneOk)) {
        submenu_request_window(m, kSubmenuConfirm, 2, 0);
        w->state = 2;
        e->blink = 0;
        sound_system_se_start(2);
    } else if (buttons & (kMenuA | kMenuRight)) {
        e->cursor = std::min(e->cursor + 1, kTuneOk);
    } else if (buttons & (kMenuB | kMenuLeft)) {
        e->cursor = std::max(e->cursor - 1, 0);
    } else if (e->cursor == kTuneOk) {
    } else if (buttons & (kMenuDown | kMenuUp)) {
        uint8_t& note = e->notes[e->cursor];
        const uint8_t next = (buttons & kMenuDown) ? town_tune_note_down(note) : town_tune_note_up(note);
        // At either end of the note order the step returns the same note, so nothing is written
        // and no preview is heard.
        if (next != note) {
            note = next;
            changed_note = true;
            play_preview(note);
        }
    }
    // The pulse runs on while the cursor stays put and starts again from 0 after a move.
    if (e->cursor == start) {
        e->blink = (e->blink + 1) % 18;
        return;
    }
    e->blink = 0;
    // A move previews the note it lands on. When the pointer moved and changed a note in the same
    // frame, the preview has already played above and is not repeated.
    if (e->cursor == kTuneOk)
        sound_system_se_start(1);
    else if (!(pointer_moved && changed_note))
        play_preview(e->notes[e->cursor]);
}

void confirm_wait(submenu_manager* m, submenu_window_state* w, town_tune_editor* e) {
    if (!submenu_window_closed(m, kSubmenuConfirm)) return;
    // Answer 1 goes back to editing at the first note, and 0 stores the edited notes. Other
    // answers store the notes at the address kept in w->extra, if it is not zero, and leave the
    // edited ones unused.
    const int32_t answer = submenu_window(m, kSubmenuConfirm)->arg_b;
    if (answer == 1) {
        e->cursor = 0;
        e->blink = 0;
        w->state = 1;
        return;
    }
    if (answer == 0)
        score_pack_town_tune(e->notes);
    else if (w->extra != 0)
        score_pack_town_tune(reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(w->extra)));
    close_window(w);
}

void erase(submenu_manager* m, submenu_window_state* w, town_tune_editor* e) {
    // With a frame factor of 1 the question opens in four updates. Closing takes five, because the
    // test is for below zero: 0.75, 0.5, 0.25, 0, then -0.25, which is clamped.
    const float step = math_frame_factor() * 0.25f;
    if (e->erase_popup == 0) {
        e->erase_scale += step;
        if (e->erase_scale >= 1.0f) {
            e->erase_scale = 1.0f;
            e->erase_popup = 2;
        }
    } else if (e->erase_popup == 1) {
        e->erase_scale -= step;
        if (e->erase_scale < 0.0f) {
            e->erase_scale = 0.0f;
            w->state = 1;
        }
    } else {
        // The pointer call comes before the choice is read, so a click on "No" both selects it and
        // confirms it in one frame.
        const uint32_t buttons = static_cast<uint32_t>(m->overlay->repeat_buttons) | town_tune_pointer(m);
        if (buttons & kMenuA) {
            if (e->erase_choice == 0) {
                std::memset(e->notes, kNoteRest, sizeof e->notes);
                sound_system_se_start(276);
            } else {
                sound_system_se_start(4099);
            }
            // Both answers only begin the closing animation; the window returns to editing once
            // the scale has run out.
            e->erase_popup = 1;
        } else if (buttons & kMenuB) {
            sound_system_se_start(4099);
            e->erase_popup = 1;
        } else if ((buttons & kMenuDown) && e->erase_choice == 0) {
            e->erase_choice = 1;
            sound_system_se_start(1);
        } else if ((buttons & kMenuUp) && e->erase_choice == 1) {
            e->erase_choice = 0;
            sound_system_se_start(1);
        }
    }
    e->blink = (e->blink + 1) % 18;
}

void draw_button(PlayState* play, TwoEndArena* list, float x, float y, const char* normal, const char* pressed,
                 bool down) {
    menu_piece(play, list, x, y);
    menu_call_asset(list, down ? pressed : normal);
}

} // namespace

town_tune_editor* town_tune_record(submenu_manager* m) { return submenu_work<town_tune_editor>(m, kSubmenuTownTune); }

// Climbs 14, 15, 0 up to 13 and stays there. Returning the input unchanged is how edit learns that
// an end was reached.
uint8_t town_tune_note_up(uint8_t note) {
    if (note == kNoteQuestion) return note;
    return note == kNoteEighth ? 0 : static_cast<uint8_t>(note + 1);
}
uint8_t town_tune_note_down(uint8_t note) {
    if (note == kNoteRest) return note;
    return note == 0 ? kNoteEighth : static_cast<uint8_t>(note - 1);
}
// Notes 0-13 map to the consecutive sounds 0x1042-0x104F. play_preview takes 0 as nothing to play.
uint16_t town_tune_preview_sound(uint8_t note) {
    return note <= kNoteQuestion ? static_cast<uint16_t>(0x1042 + note) : 0;
}
// Eight notes to a row, 21 apart, with the second row 50 lower and shifted 20 right. Note 0 is at
// (-91, 64) and note 9 at (-50, 14). Drawing and pointer tests both depend on this.
void town_tune_note_position(int32_t j, float* x, float* y) {
    *x = static_cast<float>((j % 8) * 21 - 91 + (j / 8) * 20);
    *y = static_cast<float>(64 - (j / 8) * 50);
}

uint32_t town_tune_pointer(submenu_manager* m) {
    if (!is_current(m)) return 0;
    const hmts::GamePointerState* p = submenu_pointer();
    town_tune_editor* e = town_tune_record(m);
    if (p == nullptr || e == nullptr) return 0;
    const submenu_window_state* w = tune_window(m);
    // Removes the window's own offset so that hits follow the window. Its y points up while the
    // pointer's points down, hence the addition.
    const float rx = p->x - w->position_x, ry = w->position_y + p->y;
    return w->state == 3 ? pointer_erase(e, p, rx, ry) : pointer_edit(e, p, rx, ry);
}

void town_tune_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuTownTune] == nullptr) {
        // The record is cleared only when the slot is empty; town_tune_dt empties it, so the next
        // construction starts from zeros.
        std::memset(&g_tune, 0, sizeof g_tune);
        m->overlay->window_data[kSubmenuTownTune] = &g_tune;
    }
    town_tune_open(m);
    town_tune_set(m);
    bgm_set_duck_e(2);
}

void town_tune_open(submenu_manager* m) {
    town_tune_editor* e = town_tune_record(m);
    submenu_ovl_slide_start(tune_window(m), kSlideIn | kSlideAlongY);
    e->blink = 0;
    e->start_delay = 10;
    e->delay_fraction = 0.0f;
    // No note is marked until edit first accepts input, after the delay and the opening playback.
    e->cursor = -1;
    score_unpack_town_tune(e->notes);
}

void town_tune_dt(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuTownTune] = nullptr;
    bgm_set_duck_e(5);
}

void town_tune_set(submenu_manager* m) {
    m->overlay->move_proc = town_tune_move;
    m->overlay->draw_proc = town_tune_draw;
}

void town_tune_move(submenu_manager* m) {
    submenu_window_state* w = tune_window(m);
    town_tune_editor* e = town_tune_record(m);
    if (w == nullptr || e == nullptr) return;
    if (w->parent_move != nullptr) w->parent_move(m);
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: edit(m, w, e); break;
    case 2: confirm_wait(m, w, e); break;
    case 3: erase(m, w, e); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void town_tune_draw(submenu_manager* m, PlayState* play) {
    const submenu_window_state* w = tune_window(m);
    const town_tune_editor* e = town_tune_record(m);
    if (w == nullptr || e == nullptr) return;
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    TwoEndArena* list = menu_list(play);
    const float wx = w->position_x, wy = w->position_y;
    // The buttons show as pressed only while the window itself takes input, so presses meant for
    // the confirmation window do not light them up here.
    const bool input = w->state == 1 || w->state == 3 || (w->state == 2 && submenu_window_closed(m, kSubmenuConfirm));
    const uint16_t held = input ? pad_held_buttons() : 0;
    submenu_ovl_setup_2d(m, list);
    draw_button(play, list, wx - 78, wy - 64, "onp__x_tex_rgb_ia8.bin", "onp__x2_tex_rgb_ia8.bin", held & kButtonX);
    draw_button(play, list, wx - 138, wy - 64, "onp__y_tex_rgb_ia8.bin", "onp__y2_tex_rgb_ia8.bin", held & kButtonY);
    draw_button(play, list, wx - 12, wy - 64, "onp_win_rbutton_tex_rgb_ia8.bin", "onp_win_rbutton2_tex_rgb_ia8.bin",
                held & kButtonR);
    draw_button(play, list, wx + 118, wy - 48, "start_tex_rgb_ia8.bin", "start2_tex_rgb_ia8.bin", held & kMenuStart);
    menu_piece(play, list, wx, wy);
    menu_call_asset(list, "onp_win_v.bin");
    menu_call_asset(list, "onp_win_play_tex.bin");
    menu_call_asset(list, "onp_win_erase_tex.bin");
    // The OK plate.
    const bool on_ok = e->cursor == kTuneOk;
    menu_prim(list, on_ok ? 255 : 0, 0, on_ok ? 0 : 255);
    menu_piece(play, list, wx + 118, wy - 60);
    menu_call_asset(list, "onp_win_ok_tex.bin");
    // The marker bar over the cursor note, or over the note being played.
    const int32_t playing = sound_melody_status();
    const int32_t bar = playing != -1 ? playing : e->cursor;
    // Cursor values -1 and 16 are not notes and get no bar.
    if (bar >= 0 && bar < kMelodyNotes) {
        const float bx = bar < 8 ? (bar % 8) * 21.2f - 91.0f : (bar % 8) * 21.2f - 72.0f;
        menu_piece(play, list, wx + bx, wy + (bar < 8 ? 20.0f : -30.0f));
        menu_call_asset(list, "onp_win_bou1_tex.bin");
    }
    for (int32_t j = 0; j < kMelodyNotes; j++) {
        const uint8_t v = e->notes[j] & 15;
        float x, y;
        town_tune_note_position(j, &x, &y);
        x += wx;
        y += wy + head_offset(v);
        float scale = 16.0f;
        // The cursor note pulses over 18 blink steps: scale 16 at blink 0, up to 18.4 at blink 9,
        // and back. During playback no note pulses.
        if (playing == -1 && j == e->cursor)
            scale *=
                1.0f +
                0.075f * (1.0f - std::cos(static_cast<float>(e->blink) * 2.0f * std::numbers::pi_v<float> / 18.0f));
        menu_prim(list, kNoteColours[v].prim[0], kNoteColours[v].prim[1], kNoteColours[v].prim[2]);
        menu_env(list, kNoteColours[v].env[0], kNoteColours[v].env[1], kNoteColours[v].env[2]);
        menu_piece(play, list, x, y, scale, scale);
        menu_call_asset(list, j == playing ? "onp_win_onpu2_tex.bin" : "onp_win_onpu_tex.bin");
    }
    // A separate pass after the heads puts the letters on top of them. The note being played shows
    // its other head picture without a letter.
    for (int32_t j = 0; j < kMelodyNotes; j++) {
        if (j == playing) continue;
        const uint8_t v = e->notes[j] & 15;
        float x, y;
        town_tune_note_position(j, &x, &y);
        const bool red = playing == -1 && j == e->cursor;
        const uint8_t label = static_cast<uint8_t>(kNoteLabels[v]);
        // Text is placed from the top left with y down, so the window position is converted back.
        // With the window at (0, 0), note value 0 in the first slot lands at (76, 77).
        menu_text(play, &label, 1, 160.0f + wx + x + 7.0f, 120.0f - (wy + y + head_offset(v) + label_lift(v) + 8.0f),
                  red ? 255 : 0, 0, red ? 0 : 255, 0.875f);
    }
    const float f = e->erase_scale;
    if (w->state == 3 && f >= 0.008f) {
        menu_piece(play, list, wx, wy, 16.0f * f, 16.0f * f);
        menu_call_asset(list, "onp_hyouji_v.bin");
        // The text grows with the panel. At full scale and window position (0, 0) the question is
        // at (121, 126) and the answers at 142 and 158, the rows pointer_erase tests.
        const float tx = wx - 17.0f - 22.0f * f + 160.0f, ty = 120.0f - (59.0f * f + wy - 65.0f);
        static const uint8_t kQuestion[] = "Are you sure?";
        static const uint8_t kYes[] = "Yes";
        static const uint8_t kNo[] = "No";
        menu_text(play, kQuestion, 13, tx, ty, 255, 60, 60, 0.875f * f);
        const bool yes = e->erase_choice == 0;
        menu_text(play, kYes, 3, tx, ty + 16.0f * f, yes ? 70 : 140, yes ? 70 : 160, yes ? 225 : 205, 0.875f * f);
        menu_text(play, kNo, 2, tx, ty + 32.0f * f, yes ? 140 : 70, yes ? 160 : 70, yes ? 205 : 225, 0.875f * f);
    }
}
