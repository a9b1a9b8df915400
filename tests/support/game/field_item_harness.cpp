/*
 * Runs one field item layer over a small field and lets a test read back which display lists it
 * called. Each draw kind gets a synthetic model whose lists begin with a marker; after a draw, the
 * graph lists are searched for calls and the markers behind them are returned. A test builds the
 * shell, adjusts the near blocks or the field, calls construct, then move and draw. The models and
 * shadow vertices are shared by all shells.
 */
#include "support/game/field_item_harness.h"

#include "game/game_arena.h"
#include "game/m_field_info.h"
#include "game/service_tables.h"

#include <array>
#include <cstring>
#include <new>

namespace orv::game_test {

namespace {

constexpr int kLists = 80;

struct SyntheticModel {
    std::array<std::array<GfxCommand, 2>, kLists> lists{};
    std::array<const GfxCommand*, kLists> segments{};
    field_item_model_part body{}, shadow{};
    std::array<const field_item_model_part*, 1> parts{};
    field_item_model model{};
};

constexpr int kShadowVertices = 120;
GfxVertex g_shadow_vertices[kShadowVertices] = {};
const uint8_t g_shadow_flags[kShadowVertices] = {1, 1};

std::array<SyntheticModel, kFieldItemKinds>& models() {
    static std::array<SyntheticModel, kFieldItemKinds> m = [] {
        std::array<SyntheticModel, kFieldItemKinds> all{};
        for (GfxVertex& v : g_shadow_vertices) v.x = 100;
        for (int k = 0; k < kFieldItemKinds; k++) {
            SyntheticModel& s = all[static_cast<size_t>(k)];
            for (int i = 0; i < kLists; i++) {
                // The first command carries the marker that markers_of reads back: kind 2, list 40
                // gives 0xF1000228.
                s.lists[static_cast<size_t>(i)] = {GfxCommand{0xE0000000u, field_item_marker(k, i), 0},
                                                   GfxCommand{0xDF000000u, 0, 0}};
                s.segments[static_cast<size_t>(i)] = s.lists[static_cast<size_t>(i)].data();
            }
            s.body = {FIELD_ITEM_PART_BODY, 0, 1};
            s.shadow = {FIELD_ITEM_PART_SHADOW, 40, 41};
        }
        return all;
    }();
    return m;
}

// Kinds with a shadow part in the synthetic set: stumps, stones and the grown trees.
bool shadowed(int kind) { return (kind >= 1 && kind <= 3) || (kind >= 16 && kind <= 20) || (kind >= 24 && kind <= 26); }

void install_models_of(const FieldItemVariant* v, bool on) {
    auto& all = models();
    for (int k = 0; k <= v->kind_count; k++) {
        SyntheticModel& s = all[static_cast<size_t>(k)];
        s.parts[0] = &s.body;
        // Set again on each install because the variants share these models; a kind lit for a
        // festive variant would otherwise stay lit for the next one.
        s.body.procedure = v->festive && (k == 33 || k == 55) ? FIELD_ITEM_PART_LIT : FIELD_ITEM_PART_BODY;
        s.model = {s.segments.data(), 1,     s.parts.data(), shadowed(k) ? kShadowVertices : 0,
                   g_shadow_vertices, 30.0f, g_shadow_flags, shadowed(k) ? &s.shadow : nullptr};
        v->kinds[k].model = on ? &s.model : nullptr;
    }
}

// Raw zeroed memory in place of a spawned actor, so the profile and cull sizes are written by
// hand. The 16-byte alignment must match the delete in free_layer.
field_item_layer* new_layer(int16_t profile) {
    auto* layer = static_cast<field_item_layer*>(::operator new (sizeof(field_item_layer), std::align_val_t{16}));
    std::memset(static_cast<void*>(layer), 0, sizeof(field_item_layer));
    layer->actor.profile_id = profile;
    layer->actor.cull_width = 350.0f;
    layer->actor.cull_forward = 1000.0f;
    layer->actor.cull_up = 700.0f;
    layer->actor.cull_down = 100.0f;
    return layer;
}

void free_layer(field_item_layer* layer) { ::operator delete (layer, std::align_val_t{16}); }

} // namespace

FieldItemShell::FieldItemShell(FakeNeighbours&, int16_t profile, int columns, int rows, Vec3f player)
    : field_(columns, rows), arena_(1u << 20), layer_(new_layer(profile), &free_layer), profile_(profile) {
    game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
    service_table_pointers().field_item_service = nullptr;
    field_item_step_fraction = 0.0f;
    shell_.place_player(player.x, player.y, player.z);
    install_field_item_models(profile, true);
    // By default the player's block and its row neighbours are near.
    const int c = static_cast<int>(player.x) / 640, r = static_cast<int>(player.z) / 640;
    // Takes up to four blocks and leaves out those beyond the field. The default player at 660
    // stands in block (1,1) of 3 by 3, giving (1,1), (2,1), (0,1) and (1,2).
    std::vector<std::pair<int, int>> blocks = {{c, r}};
    if (c + 1 < columns) blocks.push_back({c + 1, r});
    if (c - 1 >= 0) blocks.push_back({c - 1, r});
    if (r + 1 < rows) blocks.push_back({c, r + 1});
    near_blocks(blocks);
}

FieldItemShell::~FieldItemShell() {
    if (constructed_) destruct();
    install_field_item_models(profile_, false);
    service_table_pointers().field_item_service = nullptr;
    game_arena_cleanup();
}

void install_field_item_models(int16_t profile, bool on) { install_models_of(field_item_variant_of(profile), on); }

// Gives 0 when the lookup finds no unit, so this cannot be told from a unit holding code 0.
uint16_t code_at(int ux, int uz) {
    const uint16_t* at = field_item_ptr_at_unit(ux, uz);
    return at != nullptr ? *at : 0;
}

field_item_service_table* FieldItemShell::service() { return service_table_pointers().field_item_service; }

// All four slots are rewritten: unused ones become 255, 255 and not ready, and blocks past the
// fourth are ignored.
void FieldItemShell::near_blocks(const std::vector<std::pair<int, int>>& blocks) {
    field_info* f = field_current;
    for (int i = 0; i < 4; i++) {
        f->slots[i] = {255, 255, 0};
        if (i < static_cast<int>(blocks.size())) f->slots[i] = {blocks[i].first, blocks[i].second, 1};
    }
}

void FieldItemShell::construct() {
    field_item_layer_ct(&layer_->actor, play());
    constructed_ = true;
}

void FieldItemShell::destruct() {
    field_item_layer_dt(&layer_->actor, play());
    constructed_ = false;
}

void FieldItemShell::move(int frames) {
    for (int i = 0; i < frames; i++) field_item_layer_move(&layer_->actor, play());
}

void FieldItemShell::draw() {
    shell_.new_frame();
    field_item_layer_draw(&layer_->actor, play());
}

// Copies the commands from the list's base up to its head, so the result outlasts the next
// new_frame.
std::vector<GfxCommand> FieldItemShell::commands(GraphList list) const {
    const TwoEndArena* arena = graph_list(graph_context(), list);
    const auto* begin = reinterpret_cast<const GfxCommand*>(arena->base);
    const auto* end = reinterpret_cast<const GfxCommand*>(arena->head);
    return {begin, end};
}

// Each call adds one entry, 0 for a null target or a list without a marker, so positions match the
// order of calls. The called lists are read through their pointers and must still exist.
std::vector<uint32_t> FieldItemShell::markers_of(const std::vector<GfxCommand>& commands) {
    std::vector<uint32_t> out;
    for (const GfxCommand& c : commands) {
        if (c.w0 != 0xDE000000u) continue;
        const auto* target = reinterpret_cast<const GfxCommand*>(c.ptr);
        out.push_back(target != nullptr && target->w0 == 0xE0000000u ? target->w1 : 0);
    }
    return out;
}

std::vector<uint32_t> FieldItemShell::called_markers(GraphList list) const { return markers_of(commands(list)); }

const GfxVertex* FieldItemShell::shadow_vertices() { return g_shadow_vertices; }

// Just allocated and zeroed: the caller runs its construct and destruct, since the deleter does no
// more than free the memory.
std::unique_ptr<field_item_layer, void (*)(field_item_layer*)> FieldItemShell::another_layer(int16_t profile) {
    return {new_layer(profile), &free_layer};
}

} // namespace orv::game_test
