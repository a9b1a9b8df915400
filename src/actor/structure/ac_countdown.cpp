/*
 * Drives a pair of structures for the year's end: a board of four flipping digit plates showing
 * minutes and seconds, and a celebration board that opens when the count runs out. The digit board
 * reads the clock in its move, but turns its plates and finishes each flip in its draw, so the two
 * take turns through flip_timer. They are linked by a record that the celebration board publishes
 * in the service table: the digit board signals through it near the end, and the celebration board
 * waits for the flag.
 */
#include "actor/structure/ac_countdown.h"

#include "assets/data_tables.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// Indexed by the digit itself, 0 to 9.
const void* countdown_digit_textures[10];

// Registers the array under its name, so that the entries can be filled from the data tables.
void countdown_data_tables(void) { data_table("countdown_digit_textures", "ref", countdown_digit_textures); }

namespace {

constexpr uint32_t kGfxEnvColour = 0xFB000000u;
// In seconds of the day: 86,400 is midnight and 82,800 is 23:00.
constexpr int32_t kLastDay = 86400, kLastHour = 82800;
// The plates' x offsets: minutes tens, minutes ones, seconds tens, seconds ones.
constexpr float kPlateOffsets[4] = {-33.0f, -13.0f, 10.0f, 30.0f};
constexpr int32_t kFlipJoint = 2;

// The lights' colours: primitive A and environment B by set.
constexpr uint32_t kLightPrim[10] = {
    structure_rgba(255, 255, 255, 255), structure_rgba(100, 70, 200, 255), structure_rgba(80, 200, 0, 255),
    structure_rgba(255, 255, 0, 255),   structure_rgba(0, 0, 0, 255),      structure_rgba(255, 255, 255, 255),
    structure_rgba(0, 0, 70, 255),      structure_rgba(0, 40, 0, 255),     structure_rgba(50, 10, 0, 255),
    structure_rgba(0, 0, 0, 255),
};
// Only entries 1 to 3 are read, by the index k in celebration_before_joint.
constexpr uint32_t kLightEnv[10] = {
    0, structure_rgba(10, 10, 80, 255), structure_rgba(0, 80, 0, 255), structure_rgba(180, 0, 0, 255), 0, 0, 0, 0, 0, 0,
};
constexpr uint32_t kBulbEnv = structure_rgba(0, 0, 0x3C, 0xFF);

// The celebration board's two rows of three units, their front corners low.
constexpr StructureOffset kCelebrationUnits[6] = {{-40.0f, -40.0f}, {0.0f, -40.0f}, {40.0f, -40.0f},
                                                  {-40.0f, 0.0f},   {0.0f, 0.0f},   {40.0f, 0.0f}};
constexpr uint8_t kCelebrationHeights[6][7] = {
    {100, 9, 0, 9, 9, 9, 1}, {100, 9, 9, 9, 9, 9, 0}, {100, 9, 9, 9, 9, 0, 1},
    {100, 9, 9, 9, 9, 9, 0}, {100, 9, 9, 9, 9, 9, 0}, {100, 9, 9, 9, 9, 9, 0},
};

// The one record both boards share. The digit board reaches it through the service table, the
// celebration board reads it directly.
countdown_signal_record countdown_record{};

CountdownDigitActor* digit_board(Actor* actor) { return reinterpret_cast<CountdownDigitActor*>(actor); }
CelebrationActor* celebration(Actor* actor) { return reinterpret_cast<CelebrationActor*>(actor); }

void digit_start(StructureActor* s, PlayState* play);
void digit_count(StructureActor* s, PlayState* play);
void celebration_waiting(StructureActor* s, PlayState* play);
void celebration_opening(StructureActor* s, PlayState* play);
void celebration_open(StructureActor* s, PlayState* play);

// Entry 0 is set by the constructor. digit_start then moves on to entry 1 by hand.
constexpr StructureAction kDigitActions[] = {
    {1.0f, 10.0f, 1.0f, 0.5f, &digit_start},
    {1.0f, 10.0f, 1.0f, 0.5f, &digit_count},
};
constexpr StructureAction kCelebrationActions[] = {
    {1.0f, 61.0f, 1.0f, 0.0f, &celebration_waiting},
    {1.0f, 61.0f, 1.0f, 0.5f, &celebration_opening},
    {61.0f, 61.0f, 61.0f, 0.0f, &celebration_open},
};

void digit_start(StructureActor* s, PlayState*) {
    CountdownDigitActor* d = reinterpret_cast<CountdownDigitActor*>(s);
    d->current = countdown_seconds_left();
    // Shown and current start equal, so the board comes up with the right time and no flip.
    d->shown = d->current;
    d->flip_timer = 0.0f;
    d->flip_mask = 0;
    // The proc and index are set directly, without structure_set_action, so the animation set up
    // in the constructor is left alone.
    s->action_proc = &digit_count;
    s->action = 1;
}

void digit_count(StructureActor* s, PlayState*) {
    CountdownDigitActor* d = reinterpret_cast<CountdownDigitActor*>(s);
    // While a flip runs, the current count must not change, since its digits are on the turning
    // plates. Drawing resets the timer to 0 when the flip is done, and that lets the count go on.
    if (d->flip_timer > 0.0f) return;
    d->current = countdown_seconds_left();
    countdown_signal_record* record = service_table_pointers().countdown_service;
    // Signals once, with two seconds or fewer left. The record is null when no celebration board
    // has published it. Outside December the count is 0, so the signal is given on the first
    // count.
    if (record != nullptr && record->signalled == 0 && d->current < 3) record->signal();
    if (d->current != d->shown) d->flip_mask = countdown_flip_mask(d->shown, d->current);
}

void celebration_waiting(StructureActor* s, PlayState*) {
    if (countdown_record.signalled == 0) return;
    const RtcDateTime& now = game_clock().now;
    // Only in the last minute of the year is the opening played. A board built later, or signalled
    // on another day, goes straight to open.
    const bool last_minute = now.month == 12 && now.day == 31 && now.hour == 23 && now.min == 59;
    structure_set_action(s, kCelebrationActions, last_minute ? kCelebrationOpening : kCelebrationOpen);
}

void celebration_opening(StructureActor* s, PlayState*) {
    // 61 is the end frame of the opening row.
    if (s->current_frame == 61) structure_set_action(s, kCelebrationActions, kCelebrationOpen);
}

void celebration_open(StructureActor* s, PlayState*) {
    CelebrationActor* c = reinterpret_cast<CelebrationActor*>(s);
    c->light_fraction += math_frame_factor();
    // Whole units are taken out in a loop, so a frame factor above 1 loses no steps. The counter
    // runs from 0 to 59 and starts again.
    while (c->light_fraction >= 1.0f) {
        c->light_fraction -= 1.0f;
        c->light_counter = c->light_counter >= 59 ? 0 : c->light_counter + 1;
    }
}

void set_segment(TwoEndArena* list, uint32_t segment, const void* data) {
    // Null data leaves the segment pointing where it did. The segment number is multiplied by 4
    // because the table holds four-byte entries.
    if (data != nullptr) gfx_list_append(list, kGfxMoveWordSegment0 | (segment * 4), gfx_addr32(data), data);
}

const void* palette_of(int16_t index) {
    structure_service_table* table = service_table_pointers().structure;
    return table != nullptr ? table->model_of(index) : nullptr;
}

const void* digit_texture(int64_t count, int32_t n) { return countdown_digit_textures[countdown_digit(count, n)]; }

int32_t digit_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                           RotAngles*, Vec3f*) {
    const auto* d = static_cast<const CountdownDigitActor*>(arg);
    if (joint == kFlipJoint && d->flip_flag != 0.0f)
        mtxstk_rotate_z(static_cast<int16_t>(static_cast<int32_t>(d->flip_timer * 4096.0f)), kMtxCompose);
    return 1;
}

int32_t celebration_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*,
                                 void* arg, RotAngles*, Vec3f*) {
    const auto* c = static_cast<const CelebrationActor*>(arg);
    const bool open = c->structure.action == kCelebrationOpen;
    // The open board changes colour every 20 counts: counter 45 gives k = 3 and m = 8. Before it
    // is open, k stays at 1 and m at 4, whose primitive is black.
    const int32_t k = open ? c->light_counter / 20 + 1 : 1;
    const int32_t m = open ? c->light_counter / 20 + 6 : 4;
    TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
    if (joint == 4) {
        gfx_list_append(opaque, kGfxPipeSync, 0, nullptr);
        gfx_list_append(opaque, kGfxEnvColour, kLightEnv[k], nullptr);
        gfx_list_append(opaque, kGfxPrimColour | 128, kLightPrim[k], nullptr);
    } else if (joint == 5 || joint == 6) {
        gfx_list_append(opaque, kGfxPipeSync, 0, nullptr);
        gfx_list_append(opaque, kGfxEnvColour, kBulbEnv, nullptr);
        gfx_list_append(opaque, kGfxPrimColour | (joint == 5 ? 40u : 20u), kLightPrim[m], nullptr);
    }
    return 1;
}

} // namespace

void countdown_signal(void) { countdown_record.signalled = 1; }

const ActorProfile countdown_digit_profile = {
    kCountdownDigitProfile,
    kPartStructures,
    kActorDrawMode | kActorMoveAlways | kActorDrawAlways,
    static_cast<int16_t>(kCountdownDigitItem),
    3,
    kBuildingInstanceBytes,
    &countdown_digit_ct,
    &countdown_digit_dt,
    &countdown_digit_first_move,
    &countdown_digit_draw,
    nullptr,
};

const ActorProfile celebration_profile = {
    kCelebrationProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kCelebrationItem),
    3,
    kBuildingInstanceBytes,
    &celebration_ct,
    &celebration_dt,
    &celebration_first_move,
    &celebration_draw,
    nullptr,
};

// Stays at the maximum until the time left falls below it: at second 86,390 ten seconds remain. In
// December the lowest value is 1, at 23:59:59; 0 comes only when the month is no longer 12. On
// earlier December days midnight puts it back to the maximum.
int32_t countdown_seconds_left(void) {
    if (game_clock().now.month != 12) return 0;
    const int32_t seconds = game_clock().day_seconds;
    if (seconds <= kLastHour) return kCountdownMaxSeconds;
    const int32_t left = kLastDay - seconds;
    return left > kCountdownMaxSeconds ? kCountdownMaxSeconds : left;
}

int32_t countdown_digit(int64_t seconds, int32_t n) {
    // Whole hours are taken out: 3,725 seconds give 62 - 60 = 2 minutes. For 754 seconds, 12:34, n
    // from 0 to 3 gives 4, 3, 2, 1.
    const int64_t minutes = seconds / 60 - (seconds / 3600) * 60;
    switch (n) {
    case 0: return static_cast<int32_t>((seconds % 60) % 10);
    case 1: return static_cast<int32_t>((seconds % 60) / 10);
    case 2: return static_cast<int32_t>(minutes % 10);
    case 3: return static_cast<int32_t>(minutes / 10);
    default: return 0;
    }
}

// Counts the equal digits from the left and sets a bit for every plate from the first change
// onwards, with 8 as the leftmost. From 02:10 to 02:09 two digits agree, so the mask is 15 >> 2 =
// 3; from 10:00 to 09:59 it is 15, and equal times give 0.
uint32_t countdown_flip_mask(int64_t shown, int64_t current) {
    uint32_t equal = 0;
    for (int32_t n = 3; n >= 0 && countdown_digit(shown, n) == countdown_digit(current, n); n--) equal++;
    return 15u >> equal;
}

void countdown_digit_ct(Actor* actor, PlayState*) {
    StructureActor* s = &digit_board(actor)->structure;
    structure_ct_skeleton(s);
    structure_set_action(s, kDigitActions, 0);
    structure_shift(s, 0.0f, 40.0f);
    // The skeleton is stepped just this once. The move does not animate it, and the plates turn
    // through digit_before_joint.
    s->anime_result = keyframe_play(&s->anime);
}

void countdown_digit_dt(Actor* actor, PlayState*) { keyframe_skeleton_dt(&digit_board(actor)->structure.anime); }

void countdown_digit_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&digit_board(actor)->structure, play, kCountdownDigitMarker, &countdown_digit_move);
}

void countdown_digit_move(Actor* actor, PlayState* play) {
    StructureActor* s = &digit_board(actor)->structure;
    // A false result ends the move at once, before the action can count or signal.
    if (!structure_keep_alive(s, play)) return;
    s->action_proc(s, play);
}

void countdown_digit_draw(Actor* actor, PlayState* play) {
    CountdownDigitActor* d = digit_board(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    const void* palette = palette_of(kCountdownDigitPalette);
    gfx_setup_opaque_prim(graph);
    // The same skeleton is drawn four times, from left to right, so plate 0 shows digit 3, the
    // tens of minutes. Each pass takes its own matrices, and when none are left the remaining
    // plates are skipped.
    for (int32_t i = 0; i < 4; i++) {
        const int32_t n = 3 - i;
        Q64Mtx* matrices = structure_joint_matrices(play, &d->structure.anime);
        if (matrices == nullptr) break;
        // Segment 10 holds the old digit and segment 9 the new one, so a turning plate has both at
        // hand.
        set_segment(opaque, 10, digit_texture(d->shown, n));
        set_segment(opaque, 8, palette);
        set_segment(opaque, 9, digit_texture(d->current, n));
        // The push and pop keep one plate's offset from adding to the next.
        mtxstk_push();
        mtxstk_translate(kPlateOffsets[i] * 100.0f, 0.0f, 0.0f, kMtxCompose);
        // digit_before_joint reads this from the actor, so it must be set before each plate is
        // drawn.
        d->flip_flag = static_cast<float>(d->flip_mask & (8u >> i));
        keyframe_draw_skeleton(play, &d->structure.anime, matrices, &digit_before_joint, nullptr, d);
        mtxstk_pop();
    }
    // The flip, which holds the count back while it runs, steps only in draws of the game's own
    // view, not in a wider window's margins.
    if (d->current != d->shown && m_actor_in_game_view(actor)) {
        if (d->flip_timer >= kCountdownFlipTime) {
            // Taking over the new count ends the flip, and the zero timer releases digit_count for
            // the next second.
            d->shown = d->current;
            d->flip_mask = 0;
            d->flip_timer = 0.0f;
        } else {
            d->flip_timer += math_frame_factor();
            // Held at the full time so that the finished position is drawn before the next such
            // draw resets the flip.
            if (d->flip_timer > kCountdownFlipTime) d->flip_timer = kCountdownFlipTime;
        }
    }
}

void celebration_ct(Actor* actor, PlayState*) {
    CelebrationActor* c = celebration(actor);
    StructureActor* s = &c->structure;
    structure_ct_skeleton(s);
    const Vec3f& at = s->actor.home.pos;
    for (int32_t i = 0; i < 6; i++) {
        const Vec3f unit{at.x + kCelebrationUnits[i].x, at.y, at.z + kCelebrationUnits[i].z};
        m_collision_bg_set_unit_heights(&unit, kCelebrationHeights[i], "ac_countdown_move", 0);
    }
    structure_set_action(s, kCelebrationActions, kCelebrationWaiting);
    s->anime_result = keyframe_play(&s->anime);
    c->scroll = 0;
    ServiceTablePointers& services = service_table_pointers();
    // Publishes only into an empty slot, and clears the flag at that moment, so an earlier signal
    // does not open the new board.
    if (services.countdown_service == nullptr) {
        countdown_record.signalled = 0;
        countdown_record.signal = &countdown_signal;
        services.countdown_service = &countdown_record;
    }
}

void celebration_dt(Actor* actor, PlayState*) {
    keyframe_skeleton_dt(&celebration(actor)->structure.anime);
    // From here on digit_count finds no record and does not signal.
    service_table_pointers().countdown_service = nullptr;
}

void celebration_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&celebration(actor)->structure, play, kCelebrationMarker, &celebration_move);
}

void celebration_move(Actor* actor, PlayState* play) {
    CelebrationActor* c = celebration(actor);
    StructureActor* s = &c->structure;
    if (!structure_keep_alive(s, play)) return;
    structure_animate(s, play);
    c->scroll_fraction += math_frame_factor();
    // Scrolls one step for every two units of frame factor, so at a factor of 1 the scroll drops
    // by one every second move.
    while (c->scroll_fraction >= 2.0f) {
        c->scroll_fraction -= 2.0f;
        c->scroll--;
    }
}

void celebration_draw(Actor* actor, PlayState* play) {
    CelebrationActor* c = celebration(actor);
    StructureActor* s = &c->structure;
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    GraphContext* graph = play->state.graph;
    GfxCommand* tiles = gfx_two_tile_sizes(graph, 0, 16, 0, 16, 16, 1, 72, c->scroll, 16, 16);
    // Checked before anything is added to the lists, so without tile commands nothing of the board
    // is drawn.
    if (tiles == nullptr) return;
    set_segment(graph_list(graph, kListOpaque), 9, palette_of(kCelebrationPalette));
    set_segment(graph_list(graph, kListTranslucent), 8, tiles);
    // The whole actor is passed, not just its structure, because the callback also reads
    // light_counter.
    keyframe_draw_skeleton(play, &s->anime, matrices, &celebration_before_joint, nullptr, c);
    structure_draw_shadow(s, play, 0);
}
