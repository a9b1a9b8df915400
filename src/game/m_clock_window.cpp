// The on-screen clock panel.
#include "game/m_clock_window.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"
#include "game/gfx_list.h"
#include "game/m_font.h"

#include "console/widescreen/widescreen.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <string>

namespace {

// A card rests on frame 1 at speed 0 and turns through to frame 15 at speed 0.5.
constexpr float kFrameStart = 1.0f, kFrameEnd = 15.0f, kTurnSpeed = 0.5f;
// Offsets inside the panel in ClockCardIndex order: month and day on the upper row, the four time
// digits on the lower one. The draw loop indexes this table by card, so the two orders must agree.
constexpr float kCardPos[6][2] = {{64, -70}, {94, -70}, {60, -91}, {76, -91}, {98, -91}, {113, -91}};

ClockWindowState s;
const ClockWindowGraphics* clock_graphics;

// Hours 0 and 12 both read 12, 13 reads 1 and 23 reads 11.
int32_t hour12(int32_t h) { return h % 12 == 0 ? 12 : h % 12; }

// Frame 1 at speed 0 with turning clear makes clock_window_move skip the card until its value
// changes again.
void card_rest(ClockCard& c) {
    keyframe_frame_set(&c.anime.frame, kFrameStart, kFrameEnd, kFrameEnd, kFrameStart, 0.0f, 0);
    c.turning = 0;
}

struct CardModel {
    const Skeleton* skeleton;
    const KeyAnimation* turn;
};

// A card's skeleton and turn animation in the graphics in use; none when the kind has no pair,
// its skeleton has more joints than a card keeps or the animation does not pose them all.
CardModel card_model(int32_t card) {
    if (clock_graphics == nullptr) return {};
    const bool date = card < kCardHourTens;
    const CardModel m{date ? clock_graphics->date_skeleton : clock_graphics->digit_skeleton,
                      date ? clock_graphics->date_turn : clock_graphics->digit_turn};
    // The pose keeps one slot for the root translation besides one per joint, hence the + 1. With
    // 8 slots a skeleton of 7 joints fits and one of 8 is refused, since its pose would not fit
    // joints and morph.
    if (m.skeleton == nullptr || m.turn == nullptr || m.skeleton->joint_count + 1 > kClockCardPoseSlots ||
        keyframe_animation_joints(m.turn) < m.skeleton->joint_count)
        return {};
    return m;
}

// The card is posed by the skeleton of the graphics in use (not one left from other graphics).
bool card_posed(int32_t card) {
    // Compares with the pair the card was set up with in clock_window_init. After a switch to
    // other graphics the test fails, and the card steps and draws without a pose until the next
    // init.
    const CardModel m = card_model(card);
    const SkeletonAnime& a = s.cards[card].anime;
    return m.skeleton != nullptr && a.skeleton == m.skeleton && a.animation == m.turn;
}

bool any_turning() {
    for (const ClockCard& c : s.cards)
        if (c.turning) return true;
    return false;
}

bool player_in_corner(PlayState* play, bool* known) {
    *known = false;
    Actor* player = player_lib_get_actor(play);
    // Without a view or a player, known stays false and the caller leaves the side and its timer
    // as they are.
    if (play == nullptr || player == nullptr) return false;
    Vec3f screen;
    math_world_to_screen_mtx(&play->view_projection[0], &player->world.pos, &screen);
    *known = true;
    // Tests the corner of the panel's right-hand place, even while the panel stands on the left.
    // At widescreen offset 0 a player at (200, 160) is inside and one at (170, 160) is not.
    return screen.x >= 180.0f + pc_widescreen_hud_offset() && screen.y >= 150.0f;
}

// Both colours get the same alpha, so they fade together with the panel. Each packs into four
// bytes: 255, 255, 225 with alpha 128 gives 0xFFFFE180.
void colours(GfxCommand** c, int r, int g, int b, int er, int eg, int eb, int a) {
    gfx_put(c, 0xFA000000u, uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | uint32_t(a));
    gfx_put(c, 0xFB000000u, uint32_t(er) << 24 | uint32_t(eg) << 16 | uint32_t(eb) << 8 | uint32_t(a));
}
// A texture of the file's graphics: its record bounds what the file's lists read of it.
void segment(GfxCommand** c, int n, const void* texture) {
    gfx_put(c, gfx_segment(uint32_t(n), texture, data_file_bytes_at(texture), GfxShows::data));
}

} // namespace

// Keeps the pointer only, so the record must outlive its use. With nullptr the panel is not drawn,
// while the cards go on turning.
void clock_window_set_graphics(const ClockWindowGraphics* g) { clock_graphics = g; }

namespace {

ClockWindowGraphics g_clock_window_file_graphics{};

void clock_window_file_graphics_loaded() {
    game_data_loaded(g_clock_window_file_graphics, clock_graphics == &g_clock_window_file_graphics,
                     clock_window_set_graphics);
}

} // namespace

void clock_window_data_tables(void) {
    // The field list follows ClockWindowGraphics member by member, array sizes included, so a
    // change to the struct must be repeated here in the same place.
    data_type<ClockWindowGraphics>("ClockWindowGraphics",
                                   "ref:GfxCommand ref:GfxCommand ref:GfxCommand ref[7] ref:GfxCommand ref:GfxCommand "
                                   "ref ref ref:GfxCommand ref:GfxCommand ref:GfxCommand ref[31] ref[11] "
                                   "ref:Skeleton ref:KeyAnimation ref:Skeleton ref:KeyAnimation");
    data_type_check("ClockWindowGraphics", [](const void* record, std::string& reason) {
        const auto& g = *static_cast<const ClockWindowGraphics*>(record);
        return keyframe_data_pair(g.date_skeleton, g.date_turn, kClockCardPoseSlots, reason) &&
               keyframe_data_pair(g.digit_skeleton, g.digit_turn, kClockCardPoseSlots, reason);
    });
    data_table("clock_window_graphics", "ClockWindowGraphics", g_clock_window_file_graphics,
               clock_window_file_graphics_loaded);
}
const ClockWindowState& clock_window_state(void) { return s; }

// Takes 23:07 to hour tens 1, hour units 1, minute tens 0 and minute units 7, as 23 becomes 11
// first. An index outside the enum gives the minute units.
int32_t clock_card_value(int32_t card, const RtcDateTime& t) {
    switch (card) {
    case kCardMonth: return t.month;
    case kCardDay: return t.day;
    case kCardHourTens: return hour12(t.hour) / 10;
    case kCardHourUnits: return hour12(t.hour) % 10;
    case kCardMinuteTens: return t.min / 10;
    default: return t.min % 10;
    }
}

void clock_window_init(PlayState*) {
    s = {};
    for (int32_t i = 0; i < 6; i++) {
        ClockCard& c = s.cards[i];
        const CardModel m = card_model(i);
        // card_model may have returned nothing, in which case both pointers are null and only the
        // frame control of the card is used.
        keyframe_skeleton_ct(&c.anime, m.skeleton, m.turn, c.joints, c.morph);
        card_rest(c);
        if (card_posed(i)) keyframe_play(&c.anime); // stands posed at its first frame
    }
    // Starting with both at the current time keeps the cards from turning on the first move; alpha
    // starts at 0, so the panel fades in.
    s.shown = s.target = game_clock().now;
}

void clock_window_free(PlayState*) {
    for (ClockCard& c : s.cards) c = {};
}

void clock_window_move(PlayState* play) {
    // The timers below add this factor instead of 1, so their limits count in its units and not in
    // calls.
    const float f = math_frame_factor();
    // 1. Side.
    bool known = false;
    const bool corner = player_in_corner(play, &known);
    if (known) {
        // Crossing the corner's edge restarts the wait, so a side change needs more than 10 units
        // spent without a break on one side of that edge.
        if (corner != (s.last_corner != 0)) {
            s.last_corner = corner;
            s.corner_time = 0.0f;
        }
        s.corner_time += f;
        if (s.corner_time > 10.0f) {
            const int32_t wanted = corner ? 1 : 0;
            // The panel changes place only while it is invisible. If it is visible, side_switch
            // makes step 3 fade it out first, and a later call lands here and clears the request.
            if (s.alpha < 0.01f) {
                s.side = wanted;
                s.side_switch = 0;
            } else if (wanted != s.side) {
                s.side_switch = 1;
            }
        }
    }
    // 2. Hide mode, followed with a delay.
    if (player_lib_get_actor(play) != nullptr) {
        const int32_t state = player_lib_clock_display_state();
        if (state != s.hide_mode) {
            s.hide_time += f;
            // Leaving mode 0 or going to state 3 waits 50, other changes 30, and state 2 is taken
            // at once. So 0 to 1 needs more than 50 units, and 1 back to 0 more than 30.
            const float wait = state == 3 ? 50.0f : (s.hide_mode == 0 ? 50.0f : 30.0f);
            if (state == 2 || s.hide_time > wait) {
                s.hide_mode = state;
                s.hide_time = 0.0f;
            }
        } else {
            s.hide_time = 0.0f;
        }
    }
    // 3. Alpha.
    const float fraction = 1.0f - std::sqrt(0.8f);
    if (demo_is_active() || event_get_demo_play_no() > 0 || s.side_switch) {
        // Forcing mode 1 means the panel does not return the moment the demo or side change ends:
        // step 2 must first follow the player's state again through its delay.
        s.hide_mode = 1;
        math_ease_f32(&s.alpha, 0.0f, fraction, 0.1f, 0.005f);
    } else {
        const bool shown = s.hide_mode == 0 && (play == nullptr || play->hud_hide == 0);
        math_ease_f32(&s.alpha, shown ? 1.0f : 0.0f, fraction, 0.0425f, 0.0005f);
    }
    // 4-5. Cards.
    const bool before = any_turning();
    const RtcDateTime& now = game_clock().now;
    // New turns start only when all cards rest, so those that changed together turn together. From
    // 9:59 to 10:00 all four time cards start at once.
    if (!before) {
        for (int32_t i = 0; i < 6; i++) {
            if (clock_card_value(i, s.shown) == clock_card_value(i, now)) continue;
            ClockCard& c = s.cards[i];
            c.anime.morph = 0.0f;
            keyframe_frame_set(&c.anime.frame, kFrameStart, kFrameEnd, kFrameEnd, kFrameStart, kTurnSpeed, 0);
            c.turning = 1;
        }
        // The target is fixed for the whole turn, so the back faces cannot change halfway. A newer
        // time waits until these cards rest.
        if (any_turning()) s.target = now;
    }
    for (int32_t i = 0; i < 6; i++) {
        ClockCard& c = s.cards[i];
        if (!c.turning) continue;
        // A card without a pose still steps its frame control, so its turn ends too and shown can
        // catch up.
        const int32_t ended = card_posed(i) ? keyframe_play(&c.anime) : keyframe_frame_step(&c.anime.frame);
        if (ended != 0) card_rest(c);
    }
    // The cards are back on their front faces, which draw shown, so it must take the target in
    // this same call or the old value would reappear.
    if (before && !any_turning()) s.shown = s.target;
}

void clock_window_draw(PlayState* play) {
    if (play == nullptr || clock_graphics == nullptr) return;
    if ((field_current_id() & 0xF000) != 0 || event_player_flag_b() || s.alpha <= 0.01f) return;
    const int32_t a = static_cast<int32_t>(s.alpha * 255.0f);
    GraphContext* graph = play->state.graph;
    // The font list: it runs before the overlay list's full-window switch, so on a wide window
    // the panel keeps the 4:3 screen's shape; menus drawn after it and the overlay list's fades
    // and screen fill cover it.
    TwoEndArena* list = graph_list(graph, kListFont);
    font_set_ortho(list);
    GfxCommand* c = gfx_list_cursor(list);
    const float offset = pc_widescreen_hud_offset();
    mtxstk_push();
    mtxstk_scale(16.0f, 16.0f, 1.0f, 0);
    // The widescreen offset pushes the panel outwards on either side: with an offset of 40 it
    // moves by 40 on the right and by -224 on the left.
    mtxstk_translate(s.side == 1 ? -184.0f - offset : offset, 0.0f, 0.0f, 1);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_put(&c, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_put_call(&c, s.alpha >= 0.4f ? clock_graphics->frame_opaque : clock_graphics->frame_translucent);
    const int32_t weekday = s.shown.weekday % 7;
    if (weekday == 0)
        colours(&c, 255, 255, 225, 165, 30, 30, a);
    else
        colours(&c, 255, 255, 225, 80, 40, 0, a);
    segment(&c, 8, clock_graphics->weekday_textures[weekday]);
    gfx_put_call(&c, clock_graphics->weekday_plate);
    // Reads the running clock, not shown, so the colon appears on odd seconds whether or not a
    // card turns.
    if (game_clock().now.sec % 2 == 1) {
        colours(&c, 215, 120, 0, 70, 50, 50, a);
        gfx_put_call(&c, clock_graphics->colon);
    }
    colours(&c, 255, 255, 120, 70, 10, 10, a);
    segment(&c, 8, s.shown.hour < 12 ? clock_graphics->am_texture : clock_graphics->pm_texture);
    gfx_put_call(&c, clock_graphics->am_pm_plate);
    colours(&c, 255, 255, 0, 70, 50, 50, a);
    gfx_put_call(&c, clock_graphics->extra_plate);
    for (int32_t i = 0; i < 6; i++) {
        const bool date = i < 2;
        if (i == 0) colours(&c, 235, 255, 120, 80, 40, 40, a);
        if (i == 2) colours(&c, 255, 255, 255, 60, 25, 10, a);
        const auto texture = [&](const RtcDateTime& t) -> const void* {
            const int32_t v = clock_card_value(i, t);
            // Values start at 1 and the array at 0, so 31 uses entry 30. A value outside 1 to 31
            // falls back to the first entry.
            if (date) return clock_graphics->number_textures[v >= 1 && v <= 31 ? v - 1 : 0];
            // Entry 10 is the blank, used for a leading zero of the hour: 9:05 shows blank, 9, 0,
            // 5.
            return clock_graphics->digit_textures[i == kCardHourTens && v == 0 ? 10 : v % 10];
        };
        segment(&c, 8, texture(s.shown));
        segment(&c, 9, texture(s.target));
        mtxstk_push();
        mtxstk_translate(kCardPos[i][0], kCardPos[i][1], 0.0f, 1);
        if (card_posed(i)) {
            // The skeleton posed at the card's frame of its turn; its joints' lists draw the
            // front face from segment 8 and the back from segment 9.
            SkeletonAnime* anime = &s.cards[i].anime;
            // The skeleton drawer appends through the list itself, so the local cursor is stored
            // first and read back afterwards; otherwise one would overwrite the commands of the
            // other.
            list->head = reinterpret_cast<uint8_t*>(c);
            const uint32_t bytes = uint32_t{anime->skeleton->joint_count} * sizeof(Q64Mtx);
            auto* matrices = static_cast<Q64Mtx*>(two_end_arena_take_tail(list, bytes));
            keyframe_draw_skeleton_into(play, anime, matrices, nullptr, nullptr, nullptr, list);
            c = gfx_list_cursor(list);
        } else {
            Q64Mtx* cm = mtxstk_alloc_fixed(graph);
            gfx_put(&c, kGfxLoadModelMatrix, gfx_addr32(cm), cm);
            gfx_put_call(&c, date ? clock_graphics->date_card : clock_graphics->digit_card);
        }
        mtxstk_pop();
    }
    mtxstk_pop();
    // Commands written through the local cursor belong to the list only once its head is moved
    // past them.
    list->head = reinterpret_cast<uint8_t*>(c);
}
