/*
 * Sets up one 16 by 16 room with a furniture manager and a small set of furniture records whose
 * procedures write what happens to a shared call list. The constructor installs the records,
 * services, arena and unit map and stands the player in the room; construct then runs the
 * manager's own construct, and move steps it frame by frame. layer gives the item layers to fill,
 * and slot_at finds a piece's slot through the unit map. Both logs are global and are emptied when
 * a room is made.
 */
#include "support/game/furniture_room.h"

#include <cstdio>
#include <cstring>

#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_environment.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/game.h"
#include "game/m_collision_bg.h"
#include "game/service_tables.h"
#include "game/svc_furniture.h"

namespace orv::game_test::furniture_fixture {

std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

std::vector<EffectValues>& effect_values() {
    static std::vector<EffectValues> list;
    return list;
}

namespace {

void note(const std::string& text) { calls().push_back(text); }

// Only the screen logs its moves, so the other pieces do not fill the list each frame, and the
// music maker runs its real step. The null entry leaves the third procedure out.
const FurnitureProcs kRecordingProcs = {
    [](FurnitureSlot* s, uint8_t*) { note("ct " + std::to_string(s->furniture)); },
    [](FurnitureSlot* s, FurnitureManager*, PlayState*, uint8_t*) {
        if (s->furniture == kMaker) furniture_music_maker_step(s, furniture_manager());
        if (s->furniture == kScreen) note("move " + std::to_string(s->furniture));
    },
    nullptr,
    [](FurnitureSlot* s, uint8_t*) { note("dt " + std::to_string(s->furniture)); },
    [](uint16_t c, uint8_t*, uint8_t*, int32_t bank) {
        char text[48];
        std::snprintf(text, sizeof text, "bank_ct %04X %d", c, bank);
        note(text);
    },
};

FurnitureRecord make_record(uint8_t size_kind, uint16_t flags, float top = 15.7f, uint8_t contact_kind = 0) {
    FurnitureRecord r{};
    r.top_height = top;
    r.model_scale = 0.01f;
    r.size_kind = size_kind;
    // Size kind 3 collides as kind 1 and size kind 5 as kind 5; the others, such as the lamp's 4,
    // get 0.
    r.collision_kind = size_kind == 3 ? 1 : (size_kind == 5 ? 5 : 0);
    r.flags = flags;
    r.contact_kind = contact_kind;
    r.procs = &kRecordingProcs;
    return r;
}

const FurnitureRecord kLampRecord = make_record(4, 0x0020);
const FurnitureRecord kStorageRecord = make_record(3, 0x0001);
const FurnitureRecord kTableRecord = make_record(5, 0, 30.0f);
const FurnitureRecord kSmallRecord = make_record(4, 0);
const FurnitureRecord kDiscRecord = make_record(4, 0x0008);
const FurnitureRecord kLightRecord = make_record(4, 0x0010);
const FurnitureRecord kMakerRecord = make_record(4, 0x4000);
const FurnitureRecord kChairRecord = make_record(4, 0, 15.7f, 0x01);
const FurnitureRecord kBedRecord = make_record(3, 0, 15.7f, 0x08);
const FurnitureRecord kClosetRecord = make_record(4, 0x0002);
const void* const kScreenFrames[4] = {};
const FurnitureTextureAnim kScreenAnim = {kScreenFrames, 4};
FurnitureRecord make_screen_record() {
    FurnitureRecord r = make_record(4, 0);
    r.anim = &kScreenAnim;
    return r;
}
const FurnitureRecord kScreenRecord = make_screen_record();

struct Tables {
    const FurnitureRecord* records[kFurnitureNumbers] = {};
    uint8_t top_kinds[kFurnitureNumbers] = {};
    Tables() {
        records[kLamp] = &kLampRecord;
        records[kStorage] = &kStorageRecord;
        records[kTable] = &kTableRecord;
        records[kSmall] = &kSmallRecord;
        records[kDisc] = &kDiscRecord;
        records[kLight] = &kLightRecord;
        records[kMaker] = &kMakerRecord;
        records[kChair] = &kChairRecord;
        records[kBed] = &kBedRecord;
        records[kCloset] = &kClosetRecord;
        records[kScreen] = &kScreenRecord;
        top_kinds[kTable] = 1;
        top_kinds[kSmall] = 2;
    }
};
const Tables kTables;

effect_service_table make_effects() {
    effect_service_table t{};
    t.make = [](int32_t type, const Vec3f* p, int32_t, int16_t angle, PlayState*, uint16_t a1, int16_t a2,
                int16_t a3) -> int32_t {
        // Each effect is kept twice, as values for exact checks and as text that shows its order
        // among the other calls. The position is read, so it must not be null.
        effect_values().push_back({type, a1, a2, a3});
        char text[80];
        std::snprintf(text, sizeof text, "effect %d %d %d %.1f,%.1f", type, a1, angle, p->x, p->z);
        note(text);
        return 1;
    };
    return t;
}
effect_service_table g_effects = make_effects();

} // namespace

FurnishedRoom::FurnishedRoom(FakeNeighbours& fakes, int32_t scene, uint32_t arena_bytes)
    : field(1, 1, 0x6000), shell_(fakes), arena_(arena_bytes) {
    calls().clear();
    effect_values().clear();
    furniture_install_records(kTables.records, kTables.top_kinds);
    install_furniture_services(furniture_program_table());
    service_table_pointers().effect_service = &g_effects;
    game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
    m_collision_bg_move_clear_all();
    // Layer 0 is the field block's own items, so these three arrays serve as layers 1 to 3 and
    // layer(n) reads upper_[n - 1].
    for (int i = 0; i < 3; i++) layers_.layer[i] = upper_[i].data();
    field_current->layers = &layers_;
    scene_ = scene;
    enter();
    game_current_state = &play()->state;
    std::memset(furniture_unit_map, 0, sizeof furniture_unit_map);
    for (auto& map : furniture_unit_map)
        for (int u = 0; u < 256; u++) {
            // The low four bits are x and the high four z: 0x27 is (7, 2) and free, 0xF3 is (3,
            // 15) and wall, so the outer ring is closed.
            const int x = u & 15, z = u >> 4;
            map[u] = (x == 0 || x == 15 || z == 0 || z == 15) ? kUnitWall : kUnitFree;
        }
    stand(7, 7, 0);
}

void FurnishedRoom::enter() {
    common_data.save.header.scene = static_cast<uint32_t>(scene_);
    common_data.rt.place_kind = 1;
}

FurnishedRoom::~FurnishedRoom() {
    // Comes first, while the records, effect service and arena are in place. The field's layer
    // pointer is cleared below because layers_ ends with this object.
    if (built_) destruct();
    service_table_pointers().effect_service = nullptr;
    furniture_install_records(nullptr, nullptr);
    field_current->layers = nullptr;
    m_collision_bg_move_clear_all();
    game_arena_cleanup();
}

uint16_t* FurnishedRoom::layer(int n) { return n == 0 ? field.block(0, 0).items : upper_[n - 1].data(); }
uint16_t* FurnishedRoom::record(int n) { return house_room_layer(house_record(0), 0, n); }

// The memory is zeroed first, so fields the profile's construct does not write read as 0. After an
// earlier construct, destruct must run first, as the old manager is freed here.
void FurnishedRoom::construct() {
    manager_ = std::make_unique<FurnitureManager>();
    std::memset(static_cast<void*>(manager_.get()), 0, sizeof(FurnitureManager));
    furniture_manager_profile.construct(&manager_->actor, play());
    built_ = true;
}

void FurnishedRoom::move(int frames) {
    for (int i = 0; i < frames; i++) furniture_manager_profile.move(&manager_->actor, play());
}

// The manager's memory stays allocated until the next construct or the end of the room; built_
// keeps the destructor from destroying it twice.
void FurnishedRoom::destruct() {
    furniture_manager_profile.destroy(&manager_->actor, play());
    built_ = false;
}

void FurnishedRoom::stand(int ux, int uz, int16_t angle) {
    player()->actor.world.pos = {40.0f * ux + 20.0f, 0.0f, 40.0f * uz + 20.0f};
    player()->actor.shape_angle.y = angle;
}

FurnitureSlot* FurnishedRoom::slot_at(int ux, int uz, int layer_n) {
    const uint8_t index = furniture_unit_map[layer_n][ux + 16 * uz];
    // The map's bytes also hold wall and free marks, so the index is checked against the slot
    // count before it is used: (3, 2) reads cell 35. A slot that is not live gives null too.
    if (index >= furniture_slot_count || !furniture_slot_live[index]) return nullptr;
    return &furniture_slots[index];
}
} // namespace orv::game_test::furniture_fixture
