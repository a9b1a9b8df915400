// The car of the car-push game (profile 99, item 0x5828): stands on its raised units in the
// event's block, brightens with the presses of the game and, once pushed 100 times, gives off
// its gleam every 48, 64 or 80 frame steps.
#include "actor/structure/event_structures.h"

#include "actor/special/car_push_record.h"
#include "effect/ef_service.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// Shared by the file and not reset by car_ct, so a part step left by one car carries over to the
// next.
float car_step_accumulator = 0.0f;

namespace {

constexpr int32_t kGleamEffect = 90;
// One entry for each of the 7 units handed over in car_ct; the length has to follow that count.
constexpr int32_t kCarUnitLines[7] = {74, 74, 74, 74, 74, 74, 74};

StructureActor* car(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

void car_ct(Actor* actor, PlayState*) {
    car_effect_countdown(car(actor)) = 0;
    event_structure_set_units(actor, car_units, 7, "ac_s_car_move", kCarUnitLines);
}

void car_dt(Actor*, PlayState*) {
    car_push_game game;
    // Presses of a timed-out game are dropped as the car goes, so the next car starts with the
    // base tint; other results keep their count.
    if (car_push_game_load(&game) && game.result == kCarPushTimeOut) {
        game.press_count = 0;
        car_push_game_store(game);
    }
    if (car_push_rewards_load().count >= 3) event_reset_of_type(kCarPushGameEvent);
}

void car_move(Actor* actor, PlayState* play) {
    StructureActor* s = car(actor);
    // This test comes first, so a car that is not kept alive makes no more gleams.
    if (!structure_keep_alive(s, play)) return;
    car_push_game game;
    // The order of the two tests matters: the count is read only after the load has succeeded.
    if (!car_push_game_load(&game) || game.press_count < 100) return;
    for (int32_t n = graph_frame_steps(&play->state, &car_step_accumulator); n > 0; n--) {
        int32_t& countdown = car_effect_countdown(s);
        // A countdown of 48 uses up 48 steps, and the step that finds it at 0 makes the gleam and
        // draws a new wait.
        if (countdown > 0) {
            countdown--;
            continue;
        }
        if (effect_service_table* e = service_table_pointers().effect_service)
            e->make(kGleamEffect, &actor->world.pos, 1, 0, play, actor->name_id, game.result != 0 ? 1 : 0, 0);
        // The cast cuts toward zero, so a random value below 1 gives 0, -1 or -2: 0.5 becomes
        // -1.5, then -1, and the wait is 48 + 16 = 64.
        countdown = 48 - 16 * static_cast<int32_t>(-3.0f * random_float01());
    }
}

void car_first_move(Actor* actor, PlayState* play) { structure_first_move(car(actor), play, kCarMarker, &car_move); }

void car_draw(Actor* actor, PlayState* play) {
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    if (matrix == nullptr) return;
    car_push_game game;
    const bool slot = car_push_game_load(&game);
    gfx_setup_opaque_prim(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    // A failed load passes null, which gives the unpressed tint instead of reading an unfilled
    // record.
    gfx_list_append(opaque, kGfxPrimColour | 128u, car_tint(slot ? &game.press_count : nullptr), nullptr);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const EventStructureData& data = event_structure_data[kMemberCar];
    event_structure_call(opaque, data.lists[0][0]);
    event_structure_shadow(play, data.shadow[0], 0);
}

} // namespace

uint32_t car_tint(const int32_t* press_count) {
    if (press_count == nullptr) return structure_rgba(150, 120, 100, 255);
    const float f = static_cast<float>(*press_count) / 100.0f;
    // Blends each channel toward 255 by presses out of 100: 50 presses turn (150, 120, 100) into
    // (202, 187, 177), and 100 give full white.
    const auto mix = [f](float from) { return static_cast<int32_t>((1.0f - f) * from + f * 255.0f); };
    return structure_rgba(mix(150.0f), mix(120.0f), mix(100.0f), 255);
}

const ActorProfile car_profile = {
    kCarProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kCarItem),
    3,
    kBuildingInstanceBytes,
    &car_ct,
    &car_dt,
    &car_first_move,
    &car_draw,
    nullptr,
};
