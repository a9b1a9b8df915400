/*
 * Moves, animates and draws the menu's hand with the thing it carries, and draws the same model as
 * a mouse pointer when the hand itself is not shown. hand_window_ct sets up the one hand record
 * and installs the move and draw callbacks. Each move advances the animation, glides to the
 * labelled cell, eases the grip and runs the current animation's procedure, which is where puts
 * happen; a requested animation starts last. The pointer works per frame: hand_pointer_step clears
 * the drawn flag, hand_window_draw sets it and hand_pointer_draw tests it, so they must run in
 * that order.
 */
#include "game/m_hand_window.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/graph.h"
#include "game/m_item_tag.h"
#include "game/m_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_submenu.h"
#include "game/m_submenu_ovl.h"
#include "game/menu_draw.h"
#include "game/menu_page_turn.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/view.h"
#include "port/input/game_pointer.h"
#include "static/gamemath/gamemath.h"
#include "static/libbrakon/gfxemu/copy_slots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The only hand record, in static storage; hand_window_ct zeroes it and hand_window_dt merely
// unlinks it.
hand_window g_hand;
// Stays null until hand_set_model_data is called, so each drawing path tests it first.
const hand_model_data* g_model = nullptr;
// The mouse cursor's click animation timer and whether the hand window drew this frame.
float g_pointer_timer = 0.0f;
// Keeps the pointer from being drawn in a frame where the hand window has already drawn its hand.
bool g_hand_drew = false;

// The hand's fixed turn: about z, then foreshortened about y (model data of the hand pose).
constexpr int16_t kHandTurnZ = 2511;
constexpr int16_t kHandTurnY = 3364;

// Frame range and speed of one animation; speed is in model frames per step, scaled by
// menu_frame_factor.
struct HandAnimation {
    float start, end, speed;
    int32_t repeat;
};
// Indexed by animation number. A row whose end is below its start plays backwards, and one with
// equal ends holds its frame. From 1 to 7 at 0.45 takes 14 steps at a factor of 1.
constexpr HandAnimation kAnimations[7] = {
    {1.0f, 16.0f, 0.275f, 1}, {1.0f, 16.0f, 0.275f, 1}, {1.0f, 7.0f, 0.45f, 0},   {7.0f, 7.0f, 0.45f, 0},
    {7.0f, 1.0f, 0.45f, 0},   {1.0f, 7.0f, 0.45f, 0},   {1.0f, 16.0f, 0.275f, 1},
};

// One step of the animation: 1 when a once-animation reached its end this step.
int32_t animate(hand_window* h) {
    const float step = h->frame_speed * menu_frame_factor();
    const float direction = h->frame_end >= h->frame_start ? 1.0f : -1.0f;
    // A held frame counts as ended on each step, so procedures waiting for the end go on at once.
    if (h->frame_start == h->frame_end) return 1;
    h->frame += direction * step;
    // Multiplying by the direction makes one test serve both ways: running from 7 to 1, frame 3
    // gives -2 and is not there yet.
    if ((h->frame - h->frame_end) * direction < 0.0f) return 0;
    if (h->frame_repeat) {
        // Taking off the span keeps the overshoot, so 16.1 goes on from 1.1 and the loop stays
        // even.
        h->frame -= (h->frame_end - h->frame_start);
        return 0;
    }
    h->frame = h->frame_end;
    return 1;
}

// Turns the grip point about z, then shortens x by the cosine of the y turn, which gives the
// offset at which the hand is drawn.
void turn_grip(float gx, float gy, float* x, float* y) {
    const float c = angle_cos_f32(kHandTurnZ), s = angle_sin_f32(kHandTurnZ);
    *x = (gx * c - gy * s) * angle_cos_f32(kHandTurnY);
    *y = gx * s + gy * c;
}

item_tag* label_of(submenu_manager* m) {
    item_tag_work* work = item_tag_record(m);
    return work != nullptr && work->top >= 0 ? &work->tags[0] : nullptr;
}

// Glides the hand towards the labelled cell, or off the screen's side when it is leaving.
// hand_side becomes kHandFollow once the hand rests on its target and kHandPut when that target
// moves away again.
void move_to_target(submenu_manager* m, hand_window* h) {
    const item_tag* label = label_of(m);
    float tx = h->x, ty = h->y, fraction = 0.5f;
    float cell_y = h->y;
    if (label != nullptr) {
        float cx;
        hand_target_of(m, h, label->grid, item_tag_cell_index(label), &cx, &cell_y);
        tx = cx;
        ty = cell_y;
    }
    if (h->hand_side == kHandLeaveLeft || h->hand_side == kHandLeaveRight) {
        // The sides lie 160 from the centre. The hand keeps its height on the way out, while
        // cell_y remembers the row it will come back on.
        tx = h->hand_side == kHandLeaveLeft ? -160.0f : 160.0f;
        ty = h->y;
        fraction = 1.0f;
    }
    const float dx = tx - h->x, dy = ty - h->y;
    if (std::fabs(dx) <= 0.01f && std::fabs(dy) <= 0.01f) {
        h->x = tx;
        h->y = ty;
        h->hand_side = kHandFollow;
        return;
    }
    const float distance = std::sqrt(dx * dx + dy * dy);
    float remaining = distance;
    // Easing the distance instead of x and y separately keeps the path straight. A fraction of 0.5
    // gives a factor of about 0.29, and the leaving fraction of 1 gives 1.
    math_ease_f32(&remaining, 0.0f, 1.0f - std::sqrt(1.0f - fraction), 6.0f, 0.5f);
    if (h->hand_side == kHandFollow) h->hand_side = kHandPut;
    if (remaining < 0.1f) {
        if (h->hand_side == kHandLeaveLeft || h->hand_side == kHandLeaveRight) {
            // Having left on one side, the hand reappears at the opposite edge in the labelled row
            // and glides in from there on later steps.
            h->x = h->hand_side == kHandLeaveLeft ? 160.0f : -160.0f;
            h->y = cell_y;
            h->hand_side = kHandPut;
        } else {
            h->x = tx;
            h->y = ty;
        }
        return;
    }
    // distance cannot be zero here, since the early return above caught both differences being
    // within 0.01.
    h->x = tx - dx * (remaining / distance);
    h->y = ty - dy * (remaining / distance);
}

// Moves the grip between the closed (10, 2) and open (16, 6) positions, the same pairs
// hand_window_ct starts from.
void ease_grip(hand_window* h) {
    const bool closed = h->hand_anim == kHandClose || h->hand_anim == kHandClosed || h->hand_anim == kHandCloseAgain;
    const float step = 0.5f * menu_frame_factor();
    math_chase_f32(&h->grip_x, closed ? 10.0f : 16.0f, step);
    math_chase_f32(&h->grip_y, closed ? 2.0f : 6.0f, step);
}

// What the running animation does this step. Closing leads on to the closed pose, opening performs
// the put, and kHandDesignToPlayer tries its put on each step until it succeeds.
void run_anim_procedure(submenu_manager* m, hand_window* h, int32_t ended, bool first_frame) {
    switch (h->hand_anim) {
    case kHandClose:
    case kHandCloseAgain:
        if (ended) {
            h->hand_side = kHandPut;
            h->hand_anim_request = kHandClosed;
        }
        break;
    case kHandOpen: {
        const item_tag* label = label_of(m);
        const int32_t grid = label != nullptr ? label->grid : -1;
        if (grid == kGridStorageTabs || grid == kGridDesignTabs) {
            // On the tabs a thing returns to its source as the opening starts; on other grids the
            // put waits for the animation's end. A thing not marked held_from_source is not put on
            // a tab at all.
            if (first_frame && h->held_from_source) hand_put(m, h);
            if (ended) {
                h->hand_anim_request = kHandOpenIdle;
                h->hand_side = kHandPut;
            }
        } else if (ended) {
            hand_put(m, h);
        }
        break;
    }
    case kHandDesignToPlayer: hand_design_to_player(m, h); break;
    default: break;
    }
}

// The offset of a carried thing on the grids where it rides higher in the open hand.
float carried_rise(const hand_window* h, int32_t grid) {
    if (grid != kGridStorageLetters && grid != kGridStorageTabs && grid != kGridStoredDesigns &&
        grid != kGridDesignTabs)
        return 0.0f;
    if (h->hand_anim == kHandOpenIdle || h->hand_anim == kHandDesignToPlayer) return 1.0f;
    // The rise fades as the fingers close or open: about 0.86 at frame 1 and 0 at frame 7.
    if (h->hand_anim == kHandCloseAgain ||
        (h->hand_anim == kHandOpen && (grid == kGridStorageTabs || grid == kGridDesignTabs)))
        return 1.0f - h->frame / 7.0f;
    return 0.0f;
}

// Draws the back or front half for the current frame. The two are separate so that the carried
// thing can be drawn between them.
void draw_half(PlayState* play, const GfxCommand* const* lists, const hand_window* h, float x, float y) {
    if (g_model == nullptr) return;
    TwoEndArena* list = menu_list(play);
    const int32_t frame = std::clamp(static_cast<int32_t>(h->frame), 0, kHandModelFrames - 1);
    menu_piece(play, list, x, y);
    menu_call(list, lists[frame]);
}

} // namespace

void hand_set_model_data(const hand_model_data* data) { g_model = data; }

namespace {

hand_model_data g_hand_file_model{};

void hand_file_model_loaded() {
    game_data_loaded(g_hand_file_model, g_model == &g_hand_file_model, hand_set_model_data);
}

} // namespace

void hand_window_data_tables(void) {
    // Two arrays of 60 display lists, one list per model frame.
    data_type<hand_model_data>("hand_model_data", "ref:GfxCommand[60] ref:GfxCommand[60]");
    data_table("hand_model", "hand_model_data", g_hand_file_model, hand_file_model_loaded);
}

hand_window* hand_record(submenu_manager* m) { return submenu_work<hand_window>(m, kSubmenuHand); }

bool hand_is_empty(const hand_window* h) {
    return h->held_item == 0 && (h->held_letter[kMailStatus] == kMailStatusEmpty);
}

// Resets the playing state to the animation's first frame. Only the table index is clamped;
// hand_anim keeps the number as given.
void hand_start_anim(hand_window* h, int16_t anim) {
    const HandAnimation& a = kAnimations[std::clamp<int32_t>(anim, 0, 6)];
    h->hand_anim = anim;
    h->frame = a.start;
    h->frame_start = a.start;
    h->frame_end = a.end;
    h->frame_speed = a.speed;
    h->frame_repeat = a.repeat;
    h->grab_result = 0;
}

void hand_window_ct(submenu_manager* m) {
    // An existing record is left alone, so a second call does not wipe what the hand carries.
    if (m == nullptr || m->overlay == nullptr || hand_record(m) != nullptr) return;
    std::memset(&g_hand, 0, sizeof g_hand);
    hand_window* h = &g_hand;
    m->overlay->window_data[kSubmenuHand] = h;
    h->install = hand_install;
    h->uninstall = hand_uninstall;
    mail_clear(h->held_letter);
    h->held_condition = 0;
    const submenu_window_state* w = submenu_window(m, m->requested_kind);
    if (m->requested_kind == kSubmenuPocket && w != nullptr && w->arg_a == 13) {
        uint16_t item = static_cast<uint16_t>(w->arg_b);
        // The call may change item through the pointer, so held_item is set only afterwards.
        h->held_condition = player_present_open(&item) ? 1 : 0;
        h->held_item = item;
        h->hand_anim_request = kHandClosed;
        hand_start_anim(h, kHandClosed);
        h->grip_x = 10.0f;
        h->grip_y = 2.0f;
    } else {
        h->hand_anim_request = kHandOpenIdle;
        hand_start_anim(h, kHandOpenIdle);
        h->grip_x = 16.0f;
        h->grip_y = 6.0f;
    }
    h->grab_result = animate(h);
    hand_install(m);
}

void hand_window_dt(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    hand_uninstall(m);
    m->overlay->window_data[kSubmenuHand] = nullptr;
}

void hand_window_set(submenu_manager*) {}

void hand_install(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    m->overlay->hand_move = hand_window_move;
    m->overlay->hand_draw = hand_window_draw;
}

void hand_uninstall(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    // The callbacks are replaced rather than nulled, so they can still be called while the hand is
    // away.
    m->overlay->hand_move = submenu_empty_move;
    m->overlay->hand_draw = submenu_empty_draw;
}

// The resting place of the hand over a cell: the cell's position plus an offset that depends on
// the grid and the carried thing. Over an ordinary cell at (20, 40) an item or letter puts the
// hand at (15, 52); an empty hand or a cloth or umbrella design stays at (20, 40).
void hand_target_of(submenu_manager* m, const hand_window* h, int32_t grid, int32_t cell, float* x, float* y) {
    item_tag_cell_position_in(m, grid, cell, x, y);
    const uint16_t held = h->held_item;
    const bool design_code = item_code_design_cloth(held) || item_code_design_umbrella(held);
    const bool item = held != 0;
    if (grid == kGridMusic) *x += 4.0f, *y += 5.0f;
    if (grid == kGridDesigns) {
        if (item && !design_code) {
            *y += 23.0f;
            const submenu_window_state* d = submenu_window(m, kSubmenuDesignChoice);
            if (d != nullptr && d->arg_a == 0) *x -= 11.0f;
        }
    } else if (grid == kGridStoredDesigns || grid == kGridOwnDesigns ||
               (grid >= kGridLinkReceived && grid <= kGridLinkOwnSingle)) {
        if (item) *x -= 2.0f, *y += 17.0f;
    } else if (grid != kGridStorageTabs && grid != kGridDesignTabs) {
        const bool letter = !item && h->held_letter[kMailStatus] != kMailStatusEmpty;
        if ((item && !design_code) || letter) *x -= 5.0f, *y += 12.0f;
    }
}

void hand_window_move(submenu_manager* m) {
    hand_window* h = hand_record(m);
    if (h == nullptr || !h->active) return;
    // Must be read before animate advances the frame.
    const bool first_frame = h->frame == h->frame_start;
    h->grab_result = animate(h);
    move_to_target(m, h);
    ease_grip(h);
    run_anim_procedure(m, h, h->grab_result, first_frame);
    // Comes last so that a request made by this step's put takes effect at once and the next move
    // begins on its start frame.
    if (h->hand_anim_request != h->hand_anim) hand_start_anim(h, h->hand_anim_request);
}

void hand_window_draw(submenu_manager* m, PlayState* play) {
    hand_window* h = hand_record(m);
    if (h == nullptr || !h->active) return;
    const item_tag_work* work = item_tag_record(m);
    const bool pointer_mode = work != nullptr && work->pointer_active;
    float x = h->x, y = h->y;
    const hmts::GamePointerState* pointer = submenu_pointer();
    if (pointer_mode && pointer != nullptr) {
        // Pointer coordinates start at the top left with y down, while the menu's start at the
        // centre with y up: (0, 0) becomes (-160, 120).
        x = pointer->x - 160.0f;
        y = 120.0f - pointer->y;
    }
    float ax, ay;
    turn_grip(h->grip_x, h->grip_y, &ax, &ay);
    ax += x;
    ay += y;
    const bool model = !pointer_mode || pointer != nullptr;
    if (model && g_model != nullptr) draw_half(play, g_model->back, h, ax, ay);
    TwoEndArena* list = menu_list(play);
    const item_tag* label = work != nullptr && work->top >= 0 ? &work->tags[0] : nullptr;
    const float rise = label != nullptr ? carried_rise(h, label->grid) : 0.0f;
    const float cx = ax + 5.0f * rise, cy = ay + 15.0f * rise;
    const uint16_t held = h->held_item;
    if (held != 0) {
        // Each carried thing is drawn twice, first a copy shifted by (4, -4) and then the thing
        // itself, which therefore lies on top.
        if (held >= 0xFE31 && held <= 0xFEA0) {
            submenu_ovl_draw_design(list, cx + 4.0f, cy - 4.0f, 1.0f, held, 1);
            submenu_ovl_draw_design(list, cx, cy, 1.0f, held, 0);
        } else if (!item_code_design_cloth(held) && !item_code_design_umbrella(held)) {
            const int32_t present = static_cast<int32_t>(h->held_condition & 1);
            submenu_ovl_draw_item_icon(list, cx + 4.0f, cy - 4.0f, 1.0f, held, present, 1, 0, 1, 0);
            submenu_ovl_draw_item_icon(list, cx, cy, 1.0f, held, present, 1, 0, 0, 0);
        }
    } else if (h->held_letter[kMailStatus] != kMailStatusEmpty) {
        submenu_ovl_draw_letter_icon(list, cx + 4.0f, cy - 4.0f, 1.0f, h->held_letter, 1, 1, 0);
        submenu_ovl_draw_letter_icon(list, cx, cy, 1.0f, h->held_letter, 1, 0, 0);
    }
    // The front half goes over the carried thing, so the thing appears gripped.
    if (model && g_model != nullptr) draw_half(play, g_model->front, h, ax, ay);
    g_hand_drew = true;
}

void hand_window_notice_real(submenu_manager* m, int32_t notice) {
    // The hand is taken away when a turn starts; any other notice brings it back.
    if (notice == kHandTurnStart)
        hand_uninstall(m);
    else
        hand_install(m);
}

void hand_pointer_step(void) {
    const hmts::GamePointerState* p = submenu_pointer();
    g_hand_drew = false;
    if (p == nullptr) {
        g_pointer_timer = 0.0f;
        return;
    }
    const bool move_held = (p->held & kPointerPrimary) != 0;
    // A press restarts the click animation at 1; the secondary button does so only while the
    // primary is not held.
    if ((p->pressed & kPointerPrimary) != 0 || ((p->pressed & kPointerSecondary) != 0 && !move_held)) {
        g_pointer_timer = 1.0f;
        return;
    }
    if (g_pointer_timer <= 0.0f) return;
    g_pointer_timer += 0.275f * menu_frame_factor();
    // Holding the primary button stops the timer at 3, the pressed pose. After release it runs on
    // to 6 and drops to 0, which is idle.
    if (move_held)
        g_pointer_timer = std::min(g_pointer_timer, 3.0f);
    else if (g_pointer_timer >= 6.0f)
        g_pointer_timer = 0.0f;
}

float hand_pointer_timer(void) { return g_pointer_timer; }

int32_t hand_pointer_frame(float timer) {
    // Timer 1 to 3 covers frames 0 to 29 and 3 to 6 covers 30 to 59: 2 gives 14 and 4.5 gives 44.
    // An idle timer of 0 is raised to 1 and shows frame 0.
    if (timer <= 3.0f) return std::clamp(static_cast<int32_t>((std::max(timer, 1.0f) - 1.0f) * 14.5f), 0, 29);
    return std::clamp(30 + static_cast<int32_t>((timer - 3.0f) * (29.0f / 3.0f)), 30, 59);
}

namespace {

// A display-list extension command of the copy-texture slots.
void copy_extension(TwoEndArena* list, uint32_t value) { gfx_list_append(list, 0x00000000u, value, nullptr); }

bool shows_design_editor(const GameState* state) {
    const PlayState* play = play_running;
    return play != nullptr && &play->state == state && play->submenu.process_state != kSubmenuIdle &&
           play->submenu.current_kind == kSubmenuDesignEditor;
}

} // namespace

void hand_pointer_draw(GameState* state) {
    if (g_hand_drew || state == nullptr || state->graph == nullptr || submenu_pointer() == nullptr ||
        shows_design_editor(state))
        return;
    if (g_model == nullptr) return;
    TwoEndArena* list = graph_list(state->graph, kListOverlay);
    const int32_t frame = hand_pointer_frame(g_pointer_timer);
    // Frames already in their slot are not rendered again; only the final draw command below is
    // added.
    if (copy_slot_needs_update(frame)) {
        // The hand is rendered once per animation frame into a square of the render's scale.
        const uint32_t side = copy_slot_side();
        // Allocated from the display list's own arena, as the list refers to the viewport after
        // this function has returned.
        auto* vp = static_cast<Viewport*>(two_end_arena_alloc_tail(list, sizeof(Viewport)));
        if (vp == nullptr) return;
        // Viewport units are quarter pixels, so half the side is side * 2: a side of 64 gives 128.
        const auto half = static_cast<int16_t>(side * 2);
        *vp = {{half, half, 511, 0}, {half, half, 511, 0}};
        gfx_list_append(list, kGfxPipeSync, 0, nullptr);
        copy_extension(list, 0xAC5701u);
        copy_extension(list, 0xAC5800u);
        gfx_list_append(list, kGfxScissor, (side * 4) << 12 | (side * 4), nullptr);
        gfx_list_append(list, kGfxViewport, gfx_addr32(vp), vp);
        menu_call(list, g_model->back[frame]);
        menu_call(list, g_model->front[frame]);
        // The frame number is the slot number in the low byte; frames end at 59, so it cannot
        // spill into the command bits.
        copy_extension(list, 0xAC5900u + static_cast<uint32_t>(frame));
    }
    copy_extension(list, 0xAC5A00u + static_cast<uint32_t>(frame));
}

// Uses the open grip's fixed values, so the hotspot does not shift with the hand's easing. y is
// negated because screen y runs down.
void hand_pointer_hotspot(float* x, float* y) {
    float gx, gy;
    turn_grip(16.0f, 6.0f, &gx, &gy);
    *x = gx - 2.5f;
    *y = -(gy + 2.5f);
}

void hand_overlay_image_offset(float* x, float* y) {
    float gx = 16.0f, gy = 6.0f;
    // Without a hand record the open grip's values stand; otherwise the offset follows the grip as
    // it eases.
    if (play_running != nullptr)
        if (const hand_window* h = hand_record(&play_running->submenu)) {
            gx = h->grip_x;
            gy = h->grip_y;
        }
    float tx, ty;
    turn_grip(gx, gy, &tx, &ty);
    *x = tx;
    *y = -ty;
}
