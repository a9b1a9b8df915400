// Point lights and the lighting records of actors.
#include "game/m_light.h"
#include "assets/data_tables.h"

#include "game/gfx_list.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// One pool serves every light list. A node whose light is null is free, which is how
// light_list_add finds room.
LightNodePool light_node_pool;
// Until both halo lists are set, light_draw_halos draws nothing.
const GfxCommand* light_halo_setup_list;
const GfxCommand* light_halo_list;

void light_data_tables(void) {
    data_table("light_halo_setup_list", "ref:GfxCommand", light_halo_setup_list);
    data_table("light_halo_list", "ref:GfxCommand", light_halo_list);
}

namespace {

// The count goes up here, so the caller must fill the entry it gets. A full record returns null
// and further lights are dropped, which favours those early in the list.
LightEntry* take_slot(LightsRecord* record) {
    if (record->count >= kLightRecordLights) return nullptr;
    return &record->lights[record->count++];
}

// Writes the colour to bytes 0-2 and again to 4-6. The factor must stay within 0 to 1 for the
// product to fit a byte.
void put_colour(LightEntry* e, const uint8_t* colour, float f = 1.0f) {
    for (int i = 0; i < 3; i++) {
        const auto c = static_cast<uint8_t>(static_cast<float>(colour[i]) * f);
        e->bytes[i] = c;
        e->bytes[4 + i] = c;
    }
}

// With a position, the light is reduced to a direction and a faded colour for that spot; without
// one, the entry keeps the light's own coordinates. A radius of 0 or less switches the light off.
void collect_point(LightsRecord* record, const PointLight* light, const Vec3f* position) {
    const auto& p = light->point;
    if (p.radius <= 0) return;
    if (position != nullptr) {
        const float dx = p.x - position->x, dy = p.y - position->y, dz = p.z - position->z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float r2 = static_cast<float>(p.radius) * static_cast<float>(p.radius);
        // Tested before a slot is taken, so lights out of reach use up no room in the record.
        if (!(d2 < r2)) return;
        LightEntry* e = take_slot(record);
        if (e == nullptr) return;
        const float d = std::sqrt(d2);
        // Fades with the squared distance: at 50 from a light of radius 100 the factor is 1 -
        // 2500/10000 = 0.75.
        const float f = 1.0f - d2 / r2;
        *e = {};
        put_colour(e, p.colour, f);
        // Scales the vector toward the light to length 120, which fits a signed byte: (30, 40, 0)
        // has length 50 and becomes (72, 96, 0). Below distance 1 the fixed scale avoids dividing
        // by zero, and the components still stay under 120.
        const float scale = d < 1.0f ? 120.0f : 120.0f / d;
        // The step through int8_t keeps negative components defined; converting a negative float
        // straight to an unsigned byte is not.
        e->bytes[8] = static_cast<uint8_t>(static_cast<int8_t>(dx * scale));
        e->bytes[9] = static_cast<uint8_t>(static_cast<int8_t>(dy * scale));
        e->bytes[10] = static_cast<uint8_t>(static_cast<int8_t>(dz * scale));
        return;
    }
    LightEntry* e = take_slot(record);
    if (e == nullptr) return;
    *e = {};
    std::memcpy(e->bytes, p.colour, 3);
    e->bytes[3] = 8;
    std::memcpy(e->bytes + 4, p.colour, 3);
    e->bytes[7] = 255;
    std::memcpy(e->bytes + 8, &p.x, 2);
    std::memcpy(e->bytes + 10, &p.y, 2);
    std::memcpy(e->bytes + 12, &p.z, 2);
    const float r2 = static_cast<float>(p.radius) * static_cast<float>(p.radius);
    // Falls as the radius grows, held to 20-255 so it fits the byte: radius 300 gives 50, 100
    // gives 450 cut to 255, and 600 gives 12.5 raised to 20.
    e->bytes[14] = static_cast<uint8_t>(std::clamp(4500000.0f / r2, 20.0f, 255.0f));
}

void collect_directional(LightsRecord* record, const PointLight* light) {
    LightEntry* e = take_slot(record);
    if (e == nullptr) return;
    *e = {};
    put_colour(e, light->dir.colour);
    // Goes into the same bytes as the direction made by collect_point, so it too must point toward
    // the light.
    e->bytes[8] = static_cast<uint8_t>(light->dir.x);
    e->bytes[9] = static_cast<uint8_t>(light->dir.y);
    e->bytes[10] = static_cast<uint8_t>(light->dir.z);
}

// The commands carry addresses into the record, so the record must stay alive and unchanged until
// the list has been run.
void emit_into(LightsRecord* record, TwoEndArena* list) {
    gfx_list_append(list, 0xDB020000u, static_cast<uint32_t>(record->count) * 24, nullptr);
    // Entries are 24 bytes apart starting at 48, counted in units of 8: index 0 gives 0xDC08060A
    // and index 1 gives 0xDC08090A.
    const auto slot_word = [](int i) { return 0xDC08000Au + static_cast<uint32_t>((i * 24 + 48) / 8) * 256; };
    for (int i = 0; i < record->count; i++)
        gfx_list_append(list, slot_word(i), gfx_addr32(&record->lights[i]), &record->lights[i]);
    // Ambient takes the index right after the last light, so its place moves with the count; with
    // no lights it is index 0.
    gfx_list_append(list, slot_word(record->count), gfx_addr32(record->ambient), record->ambient);
}

} // namespace

// Also empties the shared node pool, so it must run before lights are added; nodes held from
// earlier are no longer valid.
void light_context_init(LightContext* context) {
    context->count = 0;
    std::fill_n(context->ambient, 3, uint8_t{80});
    std::fill_n(context->fog_colour, 3, uint8_t{0});
    context->fog_near = 996;
    context->fog_far = 1600;
    context->list = nullptr;
    light_node_pool = {};
}

// Puts the light at the head of the list, so the newest is collected first. Only the pointer is
// kept: the light must be non-null and outlive its node. Returns null when the pool is full.
LightNode* light_list_add(PlayState*, LightNode** list, PointLight* light) {
    LightNodePool& pool = light_node_pool;
    if (pool.used >= kLightNodeCount) return nullptr;
    // The search wraps round the pool and is sure to end, because the check above guarantees a
    // free node.
    int index = pool.next_search % kLightNodeCount;
    while (pool.nodes[index].light != nullptr) index = (index + 1) % kLightNodeCount;
    pool.used++;
    pool.next_search = index;
    LightNode* node = &pool.nodes[index];
    node->light = light;
    node->prev = nullptr;
    node->next = *list;
    if (*list != nullptr) (*list)->prev = node;
    *list = node;
    return node;
}

// The node must be in this list and be removed only once, since each call lowers the shared count.
// Null is ignored.
void light_list_remove(LightNode** list, LightNode* node) {
    if (node == nullptr) return;
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else if (*list == node)
        *list = node->next;
    // Both neighbours are joined before the node is cleared, as clearing wipes its links and marks
    // it free.
    if (node->next != nullptr) node->next->prev = node->prev;
    *node = {};
    light_node_pool.used--;
    // Lets the next add start at the slot just freed.
    light_node_pool.next_search = static_cast<int32_t>(node - light_node_pool.nodes);
}

void light_init_point(PointLight* light, int16_t x, int16_t y, int16_t z, uint8_t r, uint8_t g, uint8_t b,
                      int16_t radius) {
    light->kind = kLightPoint;
    light->point.x = x;
    light->point.y = y;
    light->point.z = z;
    // Leaves the light without a halo; light_draw_halos also wants the glow kind.
    light->point.halo = 0;
    light_set_colour_radius(light, r, g, b, radius);
}

// Kind, position and halo are untouched, so a light already in a list can be changed and the next
// collect picks it up.
void light_set_colour_radius(PointLight* light, uint8_t r, uint8_t g, uint8_t b, int16_t radius) {
    light->point.colour[0] = r;
    light->point.colour[1] = g;
    light->point.colour[2] = b;
    light->point.radius = radius;
}

void light_init_directional(PointLight* light, int8_t dx, int8_t dy, int8_t dz, uint8_t r, uint8_t g, uint8_t b) {
    light->kind = kLightDirectional;
    light->dir.x = dx;
    light->dir.y = dy;
    light->dir.z = dz;
    light->dir.colour[0] = r;
    light->dir.colour[1] = g;
    light->dir.colour[2] = b;
}

// Appends to whatever the record already holds; the count is not reset here. Every kind except
// directional goes through collect_point, glow lights included.
void light_collect(LightsRecord* record, LightNode* list, const Vec3f* position) {
    for (LightNode* node = list; node != nullptr; node = node->next) {
        const PointLight* light = node->light;
        if (light == nullptr) continue;
        if (light->kind == kLightDirectional)
            collect_directional(record, light);
        else
            collect_point(record, light, position);
    }
}

// Both lists get the commands, because each list holds only what is written into it.
void light_emit(LightsRecord* record, GraphContext* graph) {
    emit_into(record, graph_list(graph, kListOpaque));
    emit_into(record, graph_list(graph, kListTranslucent));
}

void light_emit_list(LightsRecord* record, TwoEndArena* list) {
    if (record != nullptr && list != nullptr) emit_into(record, list);
}

void light_emit_overlay(LightsRecord* record, GraphContext* graph) {
    emit_into(record, graph_list(graph, kListOverlay));
    emit_into(record, graph_list(graph, kListFont));
}

// Appends no commands: it makes a record with ambient light only, ready for light_collect and then
// one of the emit functions. The memory comes from the tail of the opaque list's arena and lives
// no longer than that arena's contents. Returns null if the allocation fails.
LightsRecord* light_emit_ambient(const uint8_t* colour, GraphContext* graph) {
    auto* record = static_cast<LightsRecord*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), 128));
    if (record == nullptr) return nullptr;
    std::memset(record, 0, 128);
    std::memcpy(record->ambient, colour, 3);
    std::memcpy(record->ambient + 4, colour, 3);
    return record;
}

void light_draw_halos(PlayState* play) {
    if (light_halo_setup_list == nullptr || light_halo_list == nullptr) return;
    TwoEndArena* list = graph_list(play->state.graph, kListTranslucent);
    // Called once, ahead of all the halos that rely on it.
    gfx_list_append(list, kGfxCallList, gfx_addr32(light_halo_setup_list), light_halo_setup_list);
    for (LightNode* node = play->lights.list; node != nullptr; node = node->next) {
        const PointLight* light = node->light;
        if (light == nullptr || light->kind != kLightGlow || !light->point.halo) continue;
        const auto& p = light->point;
        // Packs the colour with a fixed last byte of 50: (255, 128, 0) becomes 0xFF800032.
        gfx_list_append(list, 0xFA000000u,
                        static_cast<uint32_t>(p.colour[0]) << 24 | static_cast<uint32_t>(p.colour[1]) << 16 |
                            static_cast<uint32_t>(p.colour[2]) << 8 | 50,
                        nullptr);
        // Size follows the square of the radius: 100 gives 0.026 and 200 gives 0.104.
        const float s = static_cast<float>(p.radius) * static_cast<float>(p.radius) * 0.0000026f;
        auto* m = static_cast<Q64Mtx*>(two_end_arena_alloc_tail(list, sizeof(Q64Mtx)));
        // With no room for a matrix the remaining halos are skipped.
        if (m == nullptr) return;
        fmtx_scale_translate(m, s, s, s, p.x, p.y, p.z);
        // Must come before the halo call, which is drawn with this matrix.
        gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
        gfx_list_append(list, kGfxCallList, gfx_addr32(light_halo_list), light_halo_list);
    }
}
