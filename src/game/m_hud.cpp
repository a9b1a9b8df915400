// The play HUD windows.
#include "game/m_hud.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"
#include "game/gfx_list.h"
#include "game/m_shop.h"
#include "game/m_font.h"

#include "console/widescreen/widescreen.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_room.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cstring>

namespace {

// Steps and draws three overlay windows out of one shared state, h. hud_move advances the room
// hint, the money window and the item balloon; each step function works out alphas, places and a
// draw decision, and hud_draw turns these into commands without changing them. hud_init has to run
// first, since it clears the state and sets the starting amount. The display lists arrive through
// hud_set_graphics, and until then hud_draw puts out nothing, text included.
constexpr uint16_t kCountingPiece = 76, kFinishSound = 4176;
constexpr float kCountingFrames = 300.0f;

HudState h;
const HudGraphics* hud_graphics;

bool money_scene(uint32_t scene) {
    switch (scene) {
    case 9:
    case 23:
    case 24:
    case 25:
    case 29:
    case 12:
    case 14:
    case 46: return true;
    default: return false;
    }
}
// All five are money scenes too. Only these lose the window on a month-end shop day; scenes 12, 14
// and 46 keep it.
bool shop_scene(uint32_t scene) { return scene == 9 || (scene >= 23 && scene <= 25) || scene == 29; }

bool menu_open(PlayState* play) { return play != nullptr && play->submenu.process_state != 0; }

// Moves the shown amount toward money_total() while state is 1. The finish sound, the sound timer
// and the place check run before the state switch, so they work in every state.
void money_step(PlayState* play) {
    MoneyWindow& m = h.money;
    const float f = math_frame_factor();
    // Set by the previous call when the count arrived, so the finish sound follows one call after
    // the counting music stops.
    if (m.finish_sound) {
        sound_system_se_start(kFinishSound);
        m.finish_sound = 0;
    }
    // Each start of the counting music loads 300 here. When the frame factors have used that up
    // the music is stopped, whoever started it.
    if (m.sound_timer > 0.0f) {
        m.sound_timer -= f;
        if (m.sound_timer <= 0.0f) money_counting_sound(0);
    }
    m.draw = 0;
    const uint32_t scene = common_data.save.header.scene;
    if (!money_scene(scene) || event_player_flag_a() || (shop_scene(scene) && shop_day_kind == kShopDayMonthEnd)) {
        // The window goes at once, without a fade. A count under way jumps to the total, so it
        // does not go on at the next showing.
        if (m.counting) {
            m.shown = money_total();
            m.fraction = 0.0f;
            money_counting_sound(0);
        }
        m.counting = 0;
        return;
    }
    switch (m.state) {
    case 0:
        if (!menu_open(play)) m.state = 1;
        break;
    case 1: {
        const float total = static_cast<float>(money_total());
        // The amount is kept as a whole part and a fraction, so that eased steps smaller than one
        // are not lost: 1050.6 is stored as 1050 and 0.6 and joined again here.
        float s = static_cast<float>(m.shown) + m.fraction;
        if (s != total) {
            money_counting_sound(1);
            m.counting = 1;
        }
        bool just_closed = false;
        // An opened menu ends the count early, and the finish sound is then left out unless the
        // amount has already arrived. The shown value stays where it is, and the count goes on
        // from there when state 1 returns.
        if (menu_open(play)) {
            m.state = 2;
            just_closed = true;
        }
        if (m.counting && (s == total || just_closed)) {
            // The stop must come before finish_sound is set, because money_counting_sound(0)
            // clears that flag when it stops the music.
            money_counting_sound(0);
            if (s == total) m.finish_sound = 1;
            m.counting = 0;
        }
        math_ease_f32(&s, total, 0.1f, 10000.0f, 1.0f);
        m.shown = static_cast<uint32_t>(s);
        m.fraction = s - static_cast<float>(m.shown);
        math_ease_f32(&m.alpha, 1.0f, 0.10557282f, 0.075f, 0.005f);
        m.draw = 1;
        break;
    }
    case 2:
        math_ease_f32_simple(&m.alpha, 0.0f, 1.0f, 0.05f);
        if (m.alpha < 0.0001f)
            m.state = 0;
        else
            m.draw = 1;
        break;
    default: m.state = 0; break;
    }
}

// The hint runs once for each hud_init: step only goes forward, and nothing here leaves step 3.
void hint_step(PlayState* play) {
    RoomHint& r = h.hint;
    switch (r.step) {
    case 0:
        if (player_lib_hud_ready(0) && (play == nullptr || play->hint_block == 0) && camera_field_is_room()) {
            r.timer = 150.0f;
            r.step = 1;
        }
        break;
    case 1:
        math_ease_f32(&r.alpha, 1.0f, 0.10557282f, 0.075f, 0.005f);
        r.timer -= math_frame_factor();
        // The timer, an opened menu or a message window that is not closed each end the hint early
        // or on time; the fade then starts with the next call.
        if (r.timer <= 0.0f || menu_open(play) || !mMsg_is_closed(mMsg_get_window())) r.step = 2;
        break;
    case 2:
        math_ease_f32(&r.alpha, 0.0f, 1.0f, 0.05f, 0.005f);
        if (r.alpha < 0.0001f) r.step = 3;
        break;
    default: break;
    }
    // Chosen anew in each call, so the light part comes and goes with the room's light while the
    // hint is up. Mode 1 draws the room lists alone, mode 2 adds the light lists.
    r.draw_mode = r.step == 1 || r.step == 2 ? (room_current_light_default() ? 2 : 1) : 0;
}

// The balloon hides while the follow camera is still turning to a new level.
bool balloon_hidden(const PlayState* play) {
    return play != nullptr && play->camera.mode == 1 && play->camera.work.follow.counter > 20.0f;
}

// Carries the balloon through its steps: 1 and 2 are short opening poses, 3 is the full balloon, 4
// the fade. A demo play number above 0 freezes everything, b.draw included, so a balloon already
// on screen stays there.
void item_balloon_step(PlayState* play) {
    ItemBalloon& b = h.balloon;
    if (event_get_demo_play_no() > 0) return;
    const uint16_t item = player_lib_shown_item();
    const float f = math_frame_factor();
    const bool hidden = balloon_hidden(play);
    switch (b.step) {
    case 0:
        if (item != 0 && !hidden) {
            b.alpha = 0.0f;
            b.timer = 2.0f;
            b.step = 1;
        }
        break;
    case 1:
    case 2:
        b.timer -= f;
        if (b.timer <= 0.0f) {
            b.timer = 2.0f;
            b.step++;
        }
        break;
    case 3:
        math_ease_f32(&b.alpha, 1.0f, 0.29289323f, 0.25f, 0.15f);
        // A change from one item straight to another does not pass here; the balloon stays up and
        // only its name and width are replaced below.
        if (item == 0 || hidden) b.step = 4;
        break;
    case 4:
        math_ease_f32(&b.alpha, 0.0f, 1.0f, 0.1f, 0.05f);
        math_ease_f32(&b.alpha, 0.0f, 1.0f, 0.005f, 0.005f);
        if (b.alpha < 0.01f) b.step = 0;
        break;
    default: b.step = 0; break;
    }
    Actor* player = player_lib_get_actor(play);
    if (b.step != 0 && player != nullptr && play != nullptr) {
        Vec3f raised = player->world.pos, screen;
        raised.y += 30.0f;
        math_world_to_screen_mtx(&play->view_projection[0], &raised, &screen);
        // The place is worked out up to step 3 only, so a fading balloon stays where it was.
        if (b.step < 4) {
            const bool facing_clear = (static_cast<uint16_t>(player->shape_angle.y) & 0x8000) == 0;
            // Right of x 200 the balloon goes to the player's left, and up to 120 to the right.
            // Between the two it goes left only when the top bit of the facing angle is clear.
            b.side_x = screen.x > 200.0f || (screen.x > 120.0f && facing_clear) ? -1 : 1;
            b.side_y = screen.y < 68.0f ? -1 : 1;
            // b.x and b.y count from the centre (160, 120) of a 320 by 240 screen. A player at
            // (100, 100) with both sides 1 gives -20 and -62, which is 40 to the right of and 42
            // above the player.
            b.x = screen.x - (160.0f - 40.0f * static_cast<float>(b.side_x));
            b.y = screen.y - (42.0f * static_cast<float>(b.side_y) + 120.0f);
        }
    }
    // The name is fetched only when the item changes. When the item goes, the width is left alone,
    // so the fading body keeps its size.
    if (item != b.item) {
        b.item = item;
        if (item != 0) {
            item_name_get(b.name, item);
            const int32_t n = mail_trimmed_length(b.name, 16, ' ');
            const float w = static_cast<float>(font_text_width(b.name, n, 0));
            // Scales the name to 0-1 for the body: a text 20 wide gives 17.5 - 17.5 = 0, and one
            // 160 wide gives 140 - 17.5 = 122.5, so 1.
            b.width = std::max(0.0f, w * 0.875f - 17.5f) / 122.5f;
        } else {
            std::memset(b.name, 0, sizeof b.name);
        }
    }
    const bool outdoor = (field_current_id() & 0xF000) == 0;
    const bool furniture = (item >> 12) == 1 || (item >> 12) == 3;
    // Outdoors any item may show; where place_kind is 1, items whose top digit is 1 or 3 are left
    // out.
    b.draw = b.step != 0 && ((outdoor && !event_player_flag_b()) || (common_data.rt.place_kind == 1 && !furniture));
}

// Sets the primitive colour to white with the alpha in the low byte. An alpha of 0.5 becomes 127,
// so the word is 0xFFFFFF7F.
void prim_alpha(GfxCommand** c, float alpha) {
    gfx_put(c, 0xFA000000u, 0xFFFFFF00u | static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
}
void matrix(GfxCommand** c, GraphContext* graph, float x, float y, float sx, float sy) {
    mtxstk_push();
    mtxstk_scale(16.0f * sx, 16.0f * sy, 1.0f, 0);
    mtxstk_translate(x, y, 0.0f, 1);
    // The command holds only the matrix's address, so the matrix is placed in the graph's memory,
    // where it outlasts this call.
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_put(c, kGfxLoadModelMatrix, gfx_addr32(m), m);
    mtxstk_pop();
}

} // namespace

void hud_set_graphics(const HudGraphics* g) { hud_graphics = g; }

namespace {

HudGraphics g_hud_file_graphics{};

void hud_file_graphics_loaded() {
    game_data_loaded(g_hud_file_graphics, hud_graphics == &g_hud_file_graphics, hud_set_graphics);
}

} // namespace

void hud_data_tables(void) {
    // Spells out HudGraphics field by field in its order; a change to the struct needs the same
    // change here.
    data_type<HudGraphics>("HudGraphics", "ref:GfxCommand ref:GfxCommand[4] ref:GfxCommand[4] ref:GfxCommand "
                                          "ref:GfxCommand ref:GfxCommand");
    data_table("hud_graphics", "HudGraphics", g_hud_file_graphics, hud_file_graphics_loaded);
}
const HudState& hud_state(void) { return h; }

// Adds the money items in the 15 pocket slots to the wallet: 500 in the wallet with one 0x2100 and
// one 0x2103 gives 1600. Without a player record the total is 0.
uint32_t money_total(void) {
    const uint8_t* record = common_data.rt.player_record;
    if (record == nullptr) return 0;
    uint32_t total;
    std::memcpy(&total, record + kPrWallet, 4);
    for (int32_t s = 0; s < 15; s++) {
        switch (player_pocket_item(record, s)) {
        case 0x2100: total += 1000; break;
        case 0x2101: total += 10000; break;
        case 0x2102: total += 30000; break;
        case 0x2103: total += 100; break;
        default: break;
        }
    }
    return total;
}

// Acts only when the sound really changes, so money_step can ask for it on every call without
// starting the piece again.
void money_counting_sound(int32_t on) {
    MoneyWindow& m = h.money;
    if (on && !m.counting_sound) {
        sound_sub_music_start(kCountingPiece);
        m.counting_sound = 1;
        m.finish_sound = 0;
        m.sound_timer = kCountingFrames;
    } else if (!on && m.counting_sound) {
        sound_sub_music_stop(kCountingPiece);
        m.counting_sound = 0;
        m.finish_sound = 0;
        m.sound_timer = 0.0f;
    }
}

void hud_init(PlayState*) {
    h = {};
    // Starting at the present total keeps the window from counting up from 0.
    h.money.shown = money_total();
}

void hud_move(PlayState* play) {
    hint_step(play);
    money_step(play);
    item_balloon_step(play);
}

void hud_draw(PlayState* play) {
    if (play == nullptr || hud_graphics == nullptr) return;
    GraphContext* graph = play->state.graph;
    // The font list, with the text and the clock: on a wide window the windows keep the 4:3
    // screen's shape (the overlay list switches to the full window first), and an open menu and
    // the screen fill cover them.
    TwoEndArena* list = graph_list(graph, kListFont);
    GfxCommand* c = gfx_list_cursor(list);
    const float offset = pc_widescreen_hud_offset();
    // font_set_ortho adds to the same list, so the cursor is written back before it and fetched
    // again after it; otherwise one would overwrite the other's commands.
    list->head = reinterpret_cast<uint8_t*>(c);
    font_set_ortho(list);
    c = gfx_list_cursor(list);
    if (h.hint.draw_mode != 0) {
        prim_alpha(&c, h.hint.alpha);
        matrix(&c, graph, offset, 0.0f, 1.0f, 1.0f);
        for (const GfxCommand* part : hud_graphics->room_hint) gfx_put_call(&c, part);
        if (h.hint.draw_mode == 2)
            for (const GfxCommand* part : hud_graphics->light_hint) gfx_put_call(&c, part);
    }
    if (h.money.draw) {
        prim_alpha(&c, h.money.alpha);
        matrix(&c, graph, offset, 0.0f, 1.0f, 1.0f);
        gfx_put_call(&c, hud_graphics->money_window);
    }
    const ItemBalloon& b = h.balloon;
    if (b.draw) {
        const float sx = static_cast<float>(b.side_x), sy = static_cast<float>(b.side_y);
        // The middle part and the tail keep their places beside the balloon, unscaled.
        const auto middle = [&] {
            matrix(&c, graph, b.x - sx, -b.y - 20.0f * sy, 1.0f, 1.0f);
            gfx_put_call(&c, hud_graphics->balloon_middle);
        };
        const auto tail = [&] {
            matrix(&c, graph, b.x - 13.0f * sx, -b.y - 30.0f * sy, 1.0f, 1.0f);
            gfx_put_call(&c, hud_graphics->balloon_tail);
        };
        // The balloon opens from the tail: step 1 draws the tail, step 2 adds the middle part,
        // step 3 adds the body, and step 4 fades the body alone.
        if (b.step == 1 || b.step == 2) {
            if (b.step == 2) middle();
            tail();
        } else if (b.step >= 3) {
            // Width 0 gives a body of 0.25 by about 0.77, width 1 the full size. In step 3 alpha
            // also scales the body, so it grows as it appears; in step 4 it keeps its size.
            const float bx = (0.75f * b.width + 0.25f), by = (0.23333335f * b.width + 0.76666665f);
            prim_alpha(&c, b.alpha);
            matrix(&c, graph, b.x, -b.y, b.step == 3 ? bx * b.alpha : bx, b.step == 3 ? by * b.alpha : by);
            gfx_put_call(&c, hud_graphics->balloon_body);
            if (b.step == 3) {
                middle();
                tail();
            }
        }
    }
    list->head = reinterpret_cast<uint8_t*>(c);
    // The amount and the item's name over their windows, in the screen's 2-D space.
    const bool name = b.draw && b.step >= 3 && (b.alpha - 0.5f) * 2.0f > 0.0f;
    // Must stay ahead of font_begin: nothing else here leaves a matrix pushed, so the pop at the
    // end belongs to it.
    if (!h.money.draw && !name) return;
    font_begin(graph, 1);
    if (h.money.draw) {
        uint8_t text[8];
        font_number_to_text(text, 7, static_cast<int32_t>(h.money.shown), 6, 0, 0, 1);
        const int32_t n = mail_trimmed_length(text, 7, ' ');
        const float width = static_cast<float>(font_text_width(text, n, 0));
        // Right-aligned at x 260: a text 40 wide is drawn at 0.75, takes 30 and starts at 230.
        font_draw_text(play, text, n, offset + 260.0f - 0.75f * width, 48.0f, 255, 245, 0,
                       static_cast<uint8_t>(h.money.alpha * 255.0f), 0, 0, 0.75f, 0.75f, 1);
    }
    if (name) {
        const float w = b.width;
        const int32_t n = mail_trimmed_length(b.name, 16, ' ');
        // The body is 120w + 40 wide and the text begins about 10 inside its left edge: b.x + 90
        // for width 1, b.x + 151 for width 0.
        font_draw_text(play, b.name, n, b.x + 160.0f - (120.0f * w + 40.0f) / 2.0f + 10.0f + (1.0f - w),
                       b.y - (7.0f * w + 23.0f) / 2.0f + 5.0f + 3.0f * w + 120.0f, 45, 45, 35,
                       static_cast<uint8_t>((b.alpha - 0.5f) * 2.0f * 255.0f), 0, 0, 0.875f, 0.875f, 1);
    }
    mtxstk_pop();
}
