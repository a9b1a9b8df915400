/*
 * Shows the tailor's eight designs on stands and animates a sewing machine working on a piece of
 * cloth, as two actors. Outside calls reach them through service tables: showing or swapping a
 * design only queues a request, which the displays' move procedure carries out later, while the
 * sewing calls set flags that the next steps read. A shown design goes both to a buffer for
 * drawing and to the save, from which the constructor brings it back. The machine advances in
 * fixed steps, cloth before needle, because the needle pauses while the cloth turns.
 */
#include "actor/shop/tailor_displays.h"

#include <cstring>

#include "game/file_models.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/original_design.h"
#include "game/play.h"
#include "game/player_records.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"
#include <string>

namespace {

TailorModels g_models{};

// Slots 0 to 3 are the clothes at z 100 and slots 4 to 7 the umbrellas at z 180. The rest of the
// code depends on this split, and a slot's index is also its design's index in the save.
constexpr Vec3f kPositions[kTailorDisplays] = {{180, 40, 100}, {220, 40, 100}, {260, 40, 100}, {300, 40, 100},
                                               {180, 40, 180}, {220, 40, 180}, {260, 40, 180}, {300, 40, 180}};
constexpr uint16_t kDisplaySound = 1121;
constexpr float kDisplayShape[4] = {1.25f, -1.25f, -1.25f, 1.25f};
// Scaling the shape gives 1.25 * 14.5 = 18.125 to each side, 36.25 across, a little less than the
// 40 between neighbouring stands.
float g_display_scale[3] = {14.5f, 14.5f, 14.5f};

// The corners of an 8 by 8 square in the order the seam follows; consecutive entries differ in one
// axis only, so each side is a straight slide.
constexpr Vec3f kCorners[4] = {{-4, 0, 4}, {-4, 0, -4}, {4, 0, -4}, {4, 0, 4}};
// One quarter turn (0x4000) for each corner. The upper two need the cast as they exceed int16_t;
// 0x8000 becomes -32768, which is the same half turn.
constexpr int16_t kCornerAngles[4] = {0, 0x4000, static_cast<int16_t>(0x8000), static_cast<int16_t>(0xC000)};
constexpr Vec3f kSewingSoundAt = {91, 40, 136};

// The mask keeps the index within eight records.
uint8_t* tailor_design(int32_t n) { return common_data.save.designs[n & 7]; }
// Null when there is no current player; callers must test for it.
uint8_t* player_design(int32_t n) {
    uint8_t* record = player_current();
    return record != nullptr ? record + kPrDesigns + kDesignRecordBytes * (n & 7) : nullptr;
}

int32_t queue_show(mannequin_service_table::ShowRequest mannequin_service_table::*which, int32_t display,
                   const uint8_t* design) {
    // Each kind of request has a single place, chosen by the member pointer. While one is pending
    // a second is refused with 0 and changes nothing. The design is kept as a pointer and read
    // only when the move procedure serves the request, so the caller's record must stay valid
    // until then.
    mannequin_service_table* s = service_table_pointers().mannequin_service;
    if (s == nullptr || s->owner == nullptr || (s->*which).pending) return 0;
    (s->*which).display = display;
    (s->*which).design = design;
    (s->*which).pending = 1;
    return 1;
}
int32_t queue_swap(mannequin_service_table::SwapRequest mannequin_service_table::*which, int32_t display,
                   int32_t design) {
    // Takes the number of a player's design instead of a pointer; the record is looked up when the
    // request is served.
    mannequin_service_table* s = service_table_pointers().mannequin_service;
    if (s == nullptr || s->owner == nullptr || (s->*which).pending) return 0;
    (s->*which).display = display;
    (s->*which).design = design;
    (s->*which).pending = 1;
    return 1;
}
int32_t show_clothes(int32_t d, const uint8_t* p) { return queue_show(&mannequin_service_table::show_clothes, d, p); }
int32_t show_umbrella(int32_t d, const uint8_t* p) { return queue_show(&mannequin_service_table::show_umbrella, d, p); }
int32_t swap_clothes(int32_t d, int32_t n) { return queue_swap(&mannequin_service_table::swap_clothes, d, n); }
int32_t swap_umbrella(int32_t d, int32_t n) { return queue_swap(&mannequin_service_table::swap_umbrella, d, n); }

// Only sets the target: the speed then falls by 0.01 a step, so a machine at full speed needs
// about 100 steps to stop.
void stop_machine(sewing_service_table* t) {
    if (t != nullptr && t->owner != nullptr) reinterpret_cast<SewingMachineActor*>(t->owner)->machine.running = 0;
}
void start_machine(sewing_service_table* t) {
    if (t != nullptr && t->owner != nullptr) reinterpret_cast<SewingMachineActor*>(t->owner)->machine.running = 1;
}
// Unlike the machine, the cloth halts at its next step and keeps its place, so a later start
// carries on from there.
void stop_cloth(sewing_service_table* t) {
    if (t != nullptr && t->owner != nullptr) reinterpret_cast<SewingMachineActor*>(t->owner)->cloth.moving = 0;
}
void start_cloth(sewing_service_table* t) {
    if (t != nullptr && t->owner != nullptr) reinterpret_cast<SewingMachineActor*>(t->owner)->cloth.moving = 1;
}

void append(TwoEndArena* l, uint32_t word, const void* p) { gfx_list_append(l, word, gfx_addr32(p), p); }

// Joint 3 (the needle's place) draws the needle instead of its own list.
int32_t before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void*, RotAngles*,
                     Vec3f*) {
    // Clearing the list hides the joint's own model; the needle itself is drawn in after_joint.
    if (joint == 3) *list = nullptr;
    return 1;
}
int32_t after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                    Vec3f*) {
    if (joint != 3) return 1;
    const SewingMachine* m = static_cast<const SewingMachine*>(arg);
    // The needle is placed at fixed coordinates and not from the joint, so the matrix stack is
    // saved here and restored below for the joints that follow.
    mtxstk_push();
    // Only the height moves: needle_offset.y runs from 0 to -3, so the needle travels between 62
    // and 59.
    mtxstk_translate(87.0f, m->needle_offset.y + 62.0f, 141.0f, 0);
    mtxstk_rotate_y(0, kMtxCompose);
    mtxstk_rotate_z(static_cast<int16_t>(0xC000), kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
    Q64Mtx* mtx = mtxstk_alloc_fixed(play->state.graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(mtx), mtx);
    if (g_models.needle != nullptr) append(opaque, kGfxCallList, g_models.needle);
    mtxstk_pop();
    return 1;
}

} // namespace

const ActorProfile tailor_displays_profile = {kTailorDisplaysProfile,
                                              kPartObjects,
                                              0x20000030u,
                                              0,
                                              3,
                                              sizeof(TailorDisplaysActor),
                                              &tailor_displays_ct,
                                              &tailor_displays_dt,
                                              &tailor_displays_move,
                                              &tailor_displays_draw,
                                              nullptr};
const ActorProfile sewing_machine_profile = {kSewingMachineProfile,
                                             kPartObjects,
                                             0x20000030u,
                                             0,
                                             3,
                                             sizeof(SewingMachineActor),
                                             &sewing_machine_ct,
                                             &sewing_machine_dt,
                                             &sewing_machine_move,
                                             &sewing_machine_draw,
                                             nullptr};

void install_tailor_actors(void) {
    m_actor_register_profile(tailor_displays_profile.id, &tailor_displays_profile);
    m_actor_register_profile(sewing_machine_profile.id, &sewing_machine_profile);
}

// Copies the table but not the models behind it, which must stay valid while in use; null clears
// every entry.
void tailor_set_models(const TailorModels* models) { g_models = models != nullptr ? *models : TailorModels{}; }

// Puts a design on a stand and stores it in the save. A null design changes nothing, not even the
// buffer index.
void tailor_display_show(TailorDisplaysActor* t, int32_t display, const uint8_t* design, bool sound) {
    if (design == nullptr) return;
    const int32_t d = display & 3;
    // Keeps any number within its row: 6 stays slot 6, while 9 becomes 4 + 1 = 5.
    const int32_t slot = display >= 4 ? 4 + d : d;
    // Writes into the buffer that is not being shown, which leaves the previous design whole. The
    // swap depends on this to hand the old design back.
    const int32_t set = 1 - t->current_set[slot];
    t->current_set[slot] = set;
    // The source may be the very save record that is written next, as it is during construction;
    // memmove allows such an overlap.
    if (t->buffers[set][slot] != nullptr) std::memmove(t->buffers[set][slot], design, kDesignRecordBytes);
    std::memmove(tailor_design(slot), design, kDesignRecordBytes);
    if (sound) sound_system_se_start(kDisplaySound);
}

void tailor_display_swap(TailorDisplaysActor* t, int32_t display, int32_t n) {
    uint8_t* own = player_design(n);
    if (own == nullptr) return;
    const int32_t slot = display >= 4 ? 4 + (display & 3) : (display & 3);
    // Remembered before the call below flips the index. The old design is still in that buffer
    // afterwards, so it can be copied over the player's record once the player's own design has
    // been read. The inner call is silent, which leaves one sound for the whole swap.
    const int32_t before = t->current_set[slot];
    tailor_display_show(t, display, own, false);
    if (t->buffers[before][slot] != nullptr) std::memmove(own, t->buffers[before][slot], kDesignRecordBytes);
    sound_system_se_start(kDisplaySound);
}

void tailor_displays_ct(Actor* actor, PlayState*) {
    TailorDisplaysActor* t = reinterpret_cast<TailorDisplaysActor*>(actor);
    // Clears every pending mark, so no request is served before a caller queues one.
    t->service = {};
    t->service.owner = actor;
    t->service.show_clothes.procedure = &show_clothes;
    t->service.swap_clothes.procedure = &swap_clothes;
    t->service.show_umbrella.procedure = &show_umbrella;
    t->service.swap_umbrella.procedure = &swap_umbrella;
    service_table_pointers().mannequin_service = &t->service;
    // Two buffers for each of the eight stands; one that cannot be allocated stays null and its
    // stand is skipped while drawing.
    for (auto& set : t->buffers)
        for (uint8_t*& b : set) b = static_cast<uint8_t*>(game_arena_alloc_aligned(kDesignRecordBytes, 32));
    for (int32_t k = 0; k < kTailorDisplays; ++k) {
        t->positions[k] = kPositions[k];
        t->collision_slot[k] =
            m_collision_bg_move_add(&t->collision[k], &t->positions[k], &t->positions[k], nullptr, 40.0f, kDisplayShape,
                                    g_display_scale, nullptr, nullptr, 6, 7, 40.0f);
    }
    // Brings back the saved designs through the normal path, without sound. Each save record is
    // copied onto itself on the way and keeps its contents.
    for (int32_t i = 0; i < 4; ++i) {
        tailor_display_show(t, i, tailor_design(i), false);
        tailor_display_show(t, 4 + i, tailor_design(4 + i), false);
    }
}

void tailor_displays_dt(Actor* actor, PlayState*) {
    TailorDisplaysActor* t = reinterpret_cast<TailorDisplaysActor*>(actor);
    for (int32_t k = 0; k < kTailorDisplays; ++k) m_collision_bg_move_remove(t->collision_slot[k]);
    for (auto& set : t->buffers)
        for (uint8_t*& b : set) {
            if (b != nullptr) game_arena_free(b);
            b = nullptr;
        }
    // Leaves the pointer alone if another display has published its table in the meantime.
    if (service_table_pointers().mannequin_service == &t->service) service_table_pointers().mannequin_service = nullptr;
}

void tailor_displays_move(Actor* actor, PlayState* play) {
    TailorDisplaysActor* t = reinterpret_cast<TailorDisplaysActor*>(actor);
    // Requests wait while a submenu is active; they stay pending, so further ones of the same kind
    // are refused until it has closed.
    if (play->submenu.process_state != 0) return;
    mannequin_service_table& s = t->service;
    // The order matters when both kinds target one stand: the show runs first, so the swap then
    // hands the player the design that was just shown. Each mark is cleared after the work, which
    // frees its place for the next request.
    if (s.show_clothes.pending) {
        tailor_display_show(t, s.show_clothes.display & 3, s.show_clothes.design, true);
        s.show_clothes.pending = 0;
    }
    if (s.swap_clothes.pending) {
        tailor_display_swap(t, s.swap_clothes.display & 3, s.swap_clothes.design);
        s.swap_clothes.pending = 0;
    }
    // The umbrella requests count from 0 as well, and adding 4 moves them to the second row:
    // umbrella 2 is slot 6.
    if (s.show_umbrella.pending) {
        tailor_display_show(t, 4 + (s.show_umbrella.display & 3), s.show_umbrella.design, true);
        s.show_umbrella.pending = 0;
    }
    if (s.swap_umbrella.pending) {
        tailor_display_swap(t, 4 + (s.swap_umbrella.display & 3), s.swap_umbrella.design);
        s.swap_umbrella.pending = 0;
    }
}

void tailor_displays_draw(Actor* actor, PlayState* play) {
    TailorDisplaysActor* t = reinterpret_cast<TailorDisplaysActor*>(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    for (int32_t k = 0; k < kTailorDisplays; ++k) {
        const uint8_t* b = t->buffers[t->current_set[k] & 1][k];
        if (b == nullptr) continue;
        // Byte 16 of a design record selects its palette, and the image starts at byte 32.
        const uint16_t* palette = design_palette(b[16]);
        gfx_setup_opaque(graph);
        mtxstk_translate(t->positions[k].x, t->positions[k].y, t->positions[k].z, 0);
        mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
        const bool clothes = k < 4;
        // The two models expect their segments the other way round: the mannequin has the image in
        // 8 and the palette in 9, the umbrella the reverse.
        gfx_list_append(opaque, gfx_segment(clothes ? 8 : 9, b + 32, kDesignImageBytes, GfxShows::data));
        gfx_list_append(opaque, gfx_segment(clothes ? 9 : 8, palette, kDesignPaletteBytes, GfxShows::data));
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
        const GfxCommand* model = clothes ? g_models.mannequin : g_models.umbrella;
        if (model != nullptr) append(opaque, kGfxCallList, model);
    }
}

void sewing_machine_ct(Actor* actor, PlayState*) {
    SewingMachineActor* s = reinterpret_cast<SewingMachineActor*>(actor);
    SewingCloth& c = s->cloth;
    // Starts with the cloth at corner 0, heading for corner 1.
    c.moving = 1;
    c.step = 0;
    c.corner = 1;
    c.pivot = {91.0f, 0.0f, 136.0f};
    c.offset = kCorners[0];
    c.design = static_cast<uint8_t*>(game_arena_alloc_aligned(kDesignRecordBytes, 32));
    if (c.design != nullptr) {
        // The product is cut to 0, 1 or 2, so about one time in three the cloth shows one of the
        // tailor's saved designs and otherwise a clothing pattern.
        if (static_cast<int32_t>(random_float01() * 3.0f) == 1) {
            // The numbers 0 to 999 masked to 0 to 7 fall evenly, 125 for each design.
            std::memcpy(c.design, tailor_design(static_cast<int32_t>(random_float01() * 1000.0f) & 7),
                        kDesignRecordBytes);
        } else {
            // A palette of its own marks the cloth as a clothing pattern for the draw. The image
            // is loaded at byte 32, where a design record has its image too, so both cases are
            // drawn from the same place.
            c.palette = static_cast<uint8_t*>(game_arena_alloc_aligned(32, 32));
            uint16_t item = 0;
            shop_pick_items(&item, 1, nullptr, 0, 2, 0, 0);
            pattern_texture_load(c.design + 32, c.palette, item & 0xFF);
        }
    }
    SewingMachine& m = s->machine;
    m.running = 1;
    m.speed = 1.0f;
    m.needle_phase = 0.0f;
    m.position = {0.0f, 0.0f, 0.0f};
    // Without a model the frame counter alone is set up, so the steps and the speed control work
    // the same way.
    if (g_models.machine != nullptr && g_models.machine_animation != nullptr) {
        keyframe_skeleton_ct(&m.anime, g_models.machine, g_models.machine_animation, m.joints, m.morph);
        keyframe_set_animation_loop(&m.anime, g_models.machine_animation, nullptr);
        keyframe_play(&m.anime);
    } else {
        keyframe_frame_set(&m.anime.frame, 1.0f, 300.0f, 300.0f, 1.0f, 1.0f, 1);
    }
    m.anime.frame.speed = 1.0f;
    // The entries are filled by position: stop and start the machine, then stop and start the
    // cloth.
    s->service = {actor, &stop_machine, &start_machine, &stop_cloth, &start_cloth};
    service_table_pointers().sewing_service = &s->service;
}

void sewing_machine_dt(Actor* actor, PlayState*) {
    SewingMachineActor* s = reinterpret_cast<SewingMachineActor*>(actor);
    if (s->cloth.design != nullptr) game_arena_free(s->cloth.design);
    if (s->cloth.palette != nullptr) game_arena_free(s->cloth.palette);
    s->cloth.design = s->cloth.palette = nullptr;
    if (service_table_pointers().sewing_service == &s->service) service_table_pointers().sewing_service = nullptr;
}

// One side of the seam takes 138 steps, 0 to 137: the cloth slides during 0 to 97, rests, then
// turns by a quarter from 120 on. When stopped it also reports no turning, so the needle keeps
// going.
void sewing_cloth_step(SewingCloth* c) {
    c->turning = 0;
    if (!c->moving) return;
    // corner is the one being approached and before the one left behind; adding 3 steps back by
    // one without going negative, so 0 gives 3.
    const int32_t here = c->corner & 3, before = (c->corner + 3) & 3;
    // The turn's last step sets the corner exactly, so the next side begins without a rounding
    // error from the slide.
    if (c->step == 137) c->offset = kCorners[here];
    if (c->step < 98) {
        const float t = math_ramp_ratio(97, 0, c->step);
        c->offset.x = kCorners[before].x + (kCorners[here].x - kCorners[before].x) * t;
        c->offset.z = kCorners[before].z + (kCorners[here].z - kCorners[before].z) * t;
        c->angle = kCornerAngles[before];
        if (c->step >= 22) sound_source_level_start(c, 72, &kSewingSoundAt);
    }
    if (c->step >= 120) {
        // The last step, 137, reaches only 17/18 of the quarter, 15473 of 16384. Step 0 of the
        // next side sets the full angle of the corner just reached, which completes the turn.
        float r = static_cast<float>(c->step - 120) / 18.0f;
        r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
        c->angle = static_cast<int16_t>(kCornerAngles[before] + static_cast<int32_t>(0x4000 * r));
    }
    // Set for steps 0 to 4 and 118 to 137, slightly wider than the turn itself, so the needle is
    // held before the turn begins and released shortly after it.
    c->turning = c->step < 5 || c->step > 117 ? 1 : 0;
    if (++c->step > 137) {
        c->corner = (c->corner + 1) & 3;
        c->step = 0;
    }
}

void sewing_machine_step(SewingMachine* m, const SewingCloth* c) {
    // One stitch lasts 19 phases: down to -3 over the first ten, up again over seven, then two at
    // rest. Phase 5 gives -1.5 on the way down and 13.5 gives -1.5 on the way up.
    const float p = m->needle_phase;
    if (static_cast<int32_t>(p) < 10)
        m->needle_offset.y = p / 10.0f * -3.0f;
    else if (static_cast<int32_t>(p) < 17)
        m->needle_offset.y = (p - 10.0f) / 7.0f * 3.0f - 3.0f;
    else
        m->needle_offset = {0.0f, 0.0f, 0.0f};
    // Holds the needle where it is while the cloth turns. Subtracting 19 instead of resetting to 0
    // keeps the fraction, so the rhythm stays even at lower speeds.
    if (!c->turning) {
        m->needle_phase += m->speed;
        if (m->needle_phase > 19.0f) m->needle_phase -= 19.0f;
    }
    // Cut to a whole number: 6 back per step at full speed, and none once the speed is below about
    // a sixth, so the wheel stands still a little before the machine does.
    m->wheel_angle = static_cast<int16_t>(m->wheel_angle + static_cast<int32_t>(m->speed * -6.0f));
    if (m->anime.skeleton != nullptr && m->anime.animation != nullptr)
        keyframe_play(&m->anime);
    else
        keyframe_frame_step(&m->anime.frame);
    const float target = m->running ? 1.0f : 0.0f;
    // The change is applied even when the target is reached, so the clamp below is what holds a
    // stopped machine at 0.
    m->speed += m->speed < target ? 0.01f : -0.01f;
    m->speed = m->speed < 0.0f ? 0.0f : (m->speed > 1.0f ? 1.0f : m->speed);
    m->anime.frame.speed = m->speed;
}

void sewing_machine_move(Actor* actor, PlayState* play) {
    SewingMachineActor* s = reinterpret_cast<SewingMachineActor*>(actor);
    GraphContext* graph = play->state.graph;
    // Converts the frame into a whole number of fixed steps, with the machine's accumulator
    // carrying state between frames, so n may be 0 or more than 1.
    const int32_t n = graph_frame_steps(&play->state, &s->machine.accumulator);
    const double factor = graph->frame_factor;
    // Each pass is one full step, so the factor is 1 while they run. It belongs to the shared
    // graph and must be put back afterwards for the other actors.
    graph->frame_factor = 1.0;
    for (int32_t i = 0; i < n; ++i) {
        // The cloth goes first because the machine reads the turning flag of the same step.
        sewing_cloth_step(&s->cloth);
        sewing_machine_step(&s->machine, &s->cloth);
    }
    graph->frame_factor = factor;
}

void sewing_machine_draw(Actor* actor, PlayState* play) {
    SewingMachineActor* s = reinterpret_cast<SewingMachineActor*>(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    const SewingCloth& c = s->cloth;
    if (c.design != nullptr) {
        gfx_setup_opaque(graph);
        gfx_list_append(opaque, gfx_segment(8, c.design + 32, kDesignImageBytes, GfxShows::data));
        // Takes the clothing pattern's palette if there is one, otherwise the palette named by
        // byte 16 of the design.
        const void* palette = c.palette != nullptr ? static_cast<const void*>(c.palette)
                                                   : static_cast<const void*>(design_palette(c.design[16]));
        gfx_list_append(opaque, gfx_segment(9, palette, kDesignPaletteBytes, GfxShows::data));
        // Turns the cloth about the needle's place: the offset is subtracted after the rotation,
        // so the cloth's current seam point lies at the pivot whatever the angle. At corner 0 the
        // cloth's centre is thus 4 to the side and 4 back.
        mtxstk_translate(c.pivot.x, c.pivot.y, c.pivot.z, 0);
        mtxstk_rotate_y(c.angle, kMtxCompose);
        mtxstk_translate(-c.offset.x, -c.offset.y, -c.offset.z, kMtxCompose);
        mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
        if (g_models.cloth != nullptr) append(opaque, kGfxCallList, g_models.cloth);
    }
    SewingMachine& machine = s->machine;
    GfxCommand* scroll = gfx_two_tile_scroll(graph, 0, 0, machine.wheel_angle, 8, 32, 1, 0, 0, 0, 0);
    gfx_setup_opaque(graph);
    // The machine's model needs the scroll list in segment 9, so without it the machine is left
    // out for this frame; the cloth is already in the list.
    if (scroll == nullptr) return;
    mtxstk_translate(machine.position.x, machine.position.y, machine.position.z, 0);
    mtxstk_rotate_y(0, kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    // Reuses the segment that held the cloth's palette, which is why the cloth's call must come
    // before it.
    gfx_list_append(opaque, gfx_segment(9, scroll, kGfxTwoTileScrollCommands * sizeof(GfxCommand), GfxShows::list));
    // The two sets of matrices alternate by frame, so drawing does not overwrite those of the
    // frame before.
    if (machine.anime.skeleton != nullptr)
        keyframe_draw_skeleton(play, &machine.anime, machine.matrices[play->frame_counter & 1], before_joint,
                               after_joint, &machine);
}

namespace {

FileModels<TailorModels> tailor_file_models;

void tailor_models_loaded() { file_models_loaded(tailor_file_models, g_models, &tailor_set_models); }

} // namespace

void tailor_data_tables(void) {
    // Must list the members in the struct's order: four display lists, then the skeleton and its
    // animation.
    data_type<TailorModels>("TailorModels", "ref:GfxCommand[4] ref:Skeleton ref:KeyAnimation");
    // Checks the machine and its animation as a pair, against a limit of kMachineJoints + 1, since
    // the constructor uses the two together with the actor's own joint and morph storage.
    data_type_check("TailorModels", [](const void* record, std::string& reason) {
        const auto& m = *static_cast<const TailorModels*>(record);
        return keyframe_data_pair(m.machine, m.machine_animation, kMachineJoints + 1, reason);
    });
    data_table("tailor_file_models", "TailorModels", tailor_file_models.file, &tailor_models_loaded);
}
