// The field item layer over a play shell and a small collision field: the harness of the field
// item tests. Every draw kind of the layer's variant gets a synthetic one-quad model whose lists
// are recognisable by their marker words.
#pragma once

#include "support/game/game_harness.h"

#include "bg_item/bg_item_common.h"
#include "bg_item/bg_item_service.h"

#include <memory>
#include <vector>

namespace orv::game_test {

// The marker word (word 1 of the no-op) of a synthetic list: kind, list index (0 material, 1 + n
// geometry n, 40 shadow material, 41 + n shadow geometry n).
constexpr uint32_t field_item_marker(int kind, int list) { return 0xF1000000u | uint32_t(kind) << 8 | uint32_t(list); }

// The centre of field unit (ux, uz) at height 0, and the code the unit holds.
inline Vec3f unit_centre(int ux, int uz) { return {40.0f * ux + 20.0f, 0.0f, 40.0f * uz + 20.0f}; }
uint16_t code_at(int ux, int uz);

// Puts the synthetic models into (or takes them out of) the draw kinds of a layer profile.
void install_field_item_models(int16_t profile, bool on);

class FieldItemShell {
public:
    // The layer of `profile` constructed over a field of columns x rows blocks with the player at
    // `player` (the four near blocks are the field's ready slots given by near_blocks first).
    FieldItemShell(FakeNeighbours& fakes, int16_t profile = 1, int columns = 3, int rows = 3,
                   Vec3f player = {660.0f, 0.0f, 660.0f});
    ~FieldItemShell();
    FieldItemShell(const FieldItemShell&) = delete;
    FieldItemShell& operator=(const FieldItemShell&) = delete;

    PlayShell& shell() { return shell_; }
    PlayState* play() { return shell_.play(); }
    CollisionField& field() { return field_; }
    field_item_layer* layer() { return layer_.get(); }
    field_item_data& data() { return layer_->data; }
    field_item_service_table* service();
    // The field's ready slots (block column, row), before construct().
    void near_blocks(const std::vector<std::pair<int, int>>& blocks);
    void construct();
    void destruct();
    void move(int frames = 1);
    // Fresh lists, then the layer's draw.
    void draw();
    std::vector<GfxCommand> commands(GraphList list) const;
    // The markers of the synthetic lists called in a list, in order (calls of other lists: 0).
    std::vector<uint32_t> called_markers(GraphList list) const;
    static std::vector<uint32_t> markers_of(const std::vector<GfxCommand>& commands);
    // The 120 shadow vertices of the synthetic models (x 100, the first two flagged; skew amount 30).
    static const GfxVertex* shadow_vertices();
    // A second layer constructed over the same field (for the table's ownership).
    std::unique_ptr<field_item_layer, void (*)(field_item_layer*)> another_layer(int16_t profile);
    int16_t profile() const { return profile_; }

private:
    PlayShell shell_;
    CollisionField field_;
    std::vector<uint8_t> arena_;
    std::unique_ptr<field_item_layer, void (*)(field_item_layer*)> layer_;
    int16_t profile_;
    bool constructed_ = false;
};

} // namespace orv::game_test
