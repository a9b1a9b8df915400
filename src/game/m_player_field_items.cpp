/*
 * Fills the player's three neighbour tables with small functions that forward to the field item
 * service. Each one looks the service up when it is called, so the tables can be filled before the
 * service exists and follow it if it changes. A missing table or entry makes the call do nothing,
 * or return 0 where a result is due. Where the service wants unit numbers the world position is
 * converted first, and a position outside the field drops the call. The "offered" slots let the
 * player's actions ask whether an entry exists before relying on it.
 */
#include "game/m_player_field_items.h"

#include "bg_item/bg_item_service.h"
#include "game/m_field_info.h"
#include "game/m_player_act.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/service_tables.h"

namespace {

field_item_service_table* service() { return service_table_pointers().field_item_service; }

bool unit_of(const Vec3f* position, int32_t* ux, int32_t* uz) { return field_pos_to_unit(ux, uz, position); }

// A position without a field cell reads as code 0, the same as a cell holding 0.
uint16_t unit_code(const Vec3f* position) {
    const uint16_t* at = field_item_ptr_at_pos(position);
    return at != nullptr ? *at : 0;
}

} // namespace

void player_field_item_slots(PlayerNeighbours& n) {
    // Tells whether the table exists, not whether a particular entry is filled.
    n.field_items_present = []() -> int32_t { return service() != nullptr ? 1 : 0; };
    n.field_drop_item_at_unit = [](uint16_t item, const Vec3f* unit) {
        field_item_service_table* s = service();
        int32_t ux, uz;
        // ux and uz are unset until unit_of succeeds, so that test must come before they are used.
        if (s == nullptr || s->drop_item_at_unit == nullptr || !unit_of(unit, &ux, &uz)) return;
        // The service's own data supply the play state, as the slot's signature has none; it is
        // passed as null when there are no data.
        s->drop_item_at_unit(s->data != nullptr ? s->data->play : nullptr, item, ux, uz, 0);
    };
    n.field_grass = [](uint16_t item, const Vec3f* position) {
        if (field_item_service_table* s = service(); s != nullptr && s->fade_item_at != nullptr)
            s->fade_item_at(item, position);
    };
    // The item code is accepted to fit the slot but not used.
    n.field_hit = [](uint16_t, const Vec3f* point, int16_t angle) {
        if (field_item_service_table* s = service(); s != nullptr && s->hit_rock != nullptr) s->hit_rock(point, angle);
    };
    // The count goes back unchanged; m_player_dig_item takes 0 or less as felled.
    n.field_chop = [](int32_t ux, int32_t uz) -> int32_t {
        field_item_service_table* s = service();
        if (s == nullptr || s->take_shake_budget == nullptr) return 0;
        return s->take_shake_budget(s->data != nullptr ? s->data->play : nullptr, ux, uz);
    };
    // shake_tree writes a point through its last argument. It is dropped here, and field_bee_point
    // makes the same call to keep it.
    n.field_shake = [](uint16_t code, int32_t ux, int32_t uz) {
        Vec3f out;
        if (field_item_service_table* s = service(); s != nullptr && s->shake_tree != nullptr)
            s->shake_tree(code, ux, uz, &out);
    };
    // Tests the same entry that field_throw uses, so m_player_pull_up_throw can give up before it
    // looks at the animation or the item.
    n.field_throw_offered = []() -> int32_t {
        field_item_service_table* s = service();
        return s != nullptr && s->start_item_throw != nullptr ? 1 : 0;
    };
    n.field_throw = [](uint16_t code, const Vec3f* point, int16_t angle) {
        if (field_item_service_table* s = service(); s != nullptr && s->start_item_throw != nullptr)
            s->start_item_throw(code, point, angle);
    };
    // The lift: the item on the unit flies off as a throw.
    n.field_pull = [](const Vec3f* unit) {
        // The code is read from the field at the time of the call, so the item must still be on
        // the unit. The throw angle is fixed at 0.
        if (field_item_service_table* s = service(); s != nullptr && s->start_item_throw != nullptr)
            s->start_item_throw(unit_code(unit), unit, 0);
    };
    // Opens the hole through the same entry as dig_up, with a fixed 12 and 0, and hands the result
    // back; 0 also stands for no service.
    n.field_dig_test = [](uint16_t item, const Vec3f* point) -> int32_t {
        field_item_service_table* s = service();
        return s != nullptr && s->open_hole_at != nullptr ? s->open_hole_at(item, point, 12, 0) : 0;
    };
    n.field_dig = [](uint16_t item, const Vec3f* point, int16_t angle) {
        if (field_item_service_table* s = service(); s != nullptr && s->start_item_throw != nullptr)
            s->start_item_throw(item, point, angle);
    };
    n.field_fill = [](const Vec3f* unit, int32_t value) {
        if (field_item_service_table* s = service(); s != nullptr && s->close_hole_at != nullptr)
            s->close_hole_at(0, unit, value);
    };
    // out is set to -1 on all three axes first, so the caller gets a defined value when there is
    // no service. Asking for the point is not a plain query: it makes the full shake_tree call.
    n.field_bee_point = [](uint16_t code, int32_t ux, int32_t uz, Vec3f* out) {
        *out = {-1.0f, -1.0f, -1.0f};
        if (field_item_service_table* s = service(); s != nullptr && s->shake_tree != nullptr)
            s->shake_tree(code, ux, uz, out);
    };
    // m_player_body_draw comes here for the picked item when place_kind is 0.
    n.field_item_draw = [](PlayState* play, uint16_t item, const Vec3f* point, float scale) {
        if (field_item_service_table* s = service(); s != nullptr && s->draw_item != nullptr)
            s->draw_item(play, item, point, scale, nullptr, nullptr, nullptr);
    };
}

// Starting and ending rest on different entries, grow_item and cancel_grow, so each has its own
// "offered" test.
void player_act_field_item_slots(PlayerActNeighbours& n) {
    n.pitfall_offered = []() -> int32_t {
        field_item_service_table* s = service();
        return s != nullptr && s->grow_item != nullptr ? 1 : 0;
    };
    n.pitfall_start = [](uint16_t item, const Vec3f* unit) {
        field_item_service_table* s = service();
        int32_t ux, uz;
        if (s != nullptr && s->grow_item != nullptr && unit_of(unit, &ux, &uz)) s->grow_item(item, ux, uz, 0);
    };
    n.pitfall_end_offered = []() -> int32_t {
        field_item_service_table* s = service();
        return s != nullptr && s->cancel_grow != nullptr ? 1 : 0;
    };
    n.pitfall_end = [](uint16_t item, const Vec3f* unit) {
        field_item_service_table* s = service();
        int32_t ux, uz;
        if (s != nullptr && s->cancel_grow != nullptr && unit_of(unit, &ux, &uz)) s->cancel_grow(item, ux, uz, 0);
    };
    // Climbing out of a sprung pitfall ends its growth at the player's unit.
    n.hole_at_player = [](const Vec3f* position) {
        field_item_service_table* s = service();
        int32_t ux, uz;
        const uint16_t item = unit_code(position);
        // Codes 67 to 91 are accepted, both ends included. A position off the field gives code 0
        // and is turned away by the same test.
        if (s == nullptr || s->cancel_grow == nullptr || item < 67 || item > 91 || !unit_of(position, &ux, &uz)) return;
        s->cancel_grow(item, ux, uz, 0);
    };
}

void player_tool_field_item_slots(PlayerToolNeighbours& n) {
    n.put_item_at = [](uint16_t item, const Vec3f* hand, const Vec3f* spot) {
        if (field_item_service_table* s = service(); s != nullptr && s->put_item_at != nullptr)
            s->put_item_at(item, hand, spot);
    };
    // The caller chooses the effect and frames here, and the result of open_hole_at is dropped,
    // unlike in field_dig_test.
    n.dig_up = [](uint16_t item, const Vec3f* point, int32_t effect, int32_t frames) {
        if (field_item_service_table* s = service(); s != nullptr && s->open_hole_at != nullptr)
            s->open_hole_at(item, point, effect, frames);
    };
}
