// A furnished house room run by the real manager for 600 frames: a ticking clock, a lamp, a sound
// figure and a television get their procedure sets from their records, and their draws give the
// clock's hands, the lamp's palette and the television's screen; a lidded box left open or shut
// is made so again when the room is entered anew.
#include "actor/furniture/furniture_proc_rig.h"

#include "game/graph.h"
#include "game/m_clock.h"
#include "static/gamemath/matrix.h"
#include "support/game/furniture_room.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;
using furniture_procs_rig::Model;

void set_switch_bits(uint16_t* record, uint64_t bits) {
    std::memcpy(reinterpret_cast<uint8_t*>(record) + 512, &bits, sizeof bits);
}
uint64_t switch_bits(const uint16_t* record) {
    uint64_t bits = 0;
    std::memcpy(&bits, reinterpret_cast<const uint8_t*>(record) + 512, sizeof bits);
    return bits;
}
// The record of a piece of one unit without procedures of its own.
FurnitureRecord one_unit_record() {
    FurnitureRecord r{};
    r.size_kind = 4;
    r.top_height = 15.7f;
    r.model_scale = 0.01f;
    return r;
}

TEST(FurnitureProcRoom, ClockLampFigureAndTelevisionRunSixHundredFrames) {
    FakeNeighbours fakes;
    furniture_fixture::FurnishedRoom room(fakes);
    // Records without procedures of their own: the sets are attached by number.
    const FurnitureRecord one_unit = one_unit_record();
    FurnitureRecord figure_record = one_unit;
    figure_record.flags = kFurnitureSwitchKept;
    FurnitureRecord tv_record = one_unit;
    tv_record.flags = kFurniturePlacedOff;
    std::vector<const FurnitureRecord*> records(kFurnitureNumbers);
    records[341] = &one_unit;
    records[1243] = &one_unit;
    records[400] = &figure_record;
    records[78] = &tv_record;
    furniture_install_records(records.data(), nullptr);

    Model clock(40), lamp, figure(129), tv, idle(9);
    for (int i = 0; i < 16; i++) {
        lamp.palettes[0][i] = 0x8000;
        lamp.palettes[1][i] = static_cast<uint16_t>(0x8000 | (31 << 10) | i);
    }
    std::vector<const FurnitureProcModel*> models(kFurnitureNumbers);
    models[341] = &clock.data;
    models[1243] = &lamp.data;
    models[400] = &figure.data;
    models[78] = &tv.data;
    FurnitureProcShared shared{};
    shared.figure_idle = &idle.animations[0];
    furniture_proc_models_install(models.data(), &shared);

    furniture_procs_rig::ProcRig::set_time(3, 0, 0);
    room.put(0, 2, 2, furniture_fixture::code(341));
    room.put(0, 4, 2, furniture_fixture::code(1243));
    room.put(0, 6, 2, furniture_fixture::code(400));
    room.put(0, 8, 2, furniture_fixture::code(78));
    // The lamp, the figure and the television were left on: units (x, 2) give bits 8 + x - 1.
    set_switch_bits(room.record(0),
                    uint64_t{1} << (8 + 4 - 1) | uint64_t{1} << (8 + 6 - 1) | uint64_t{1} << (8 + 8 - 1));
    room.construct();
    FurnitureSlot* c = room.slot_at(2, 2);
    FurnitureSlot* l = room.slot_at(4, 2);
    FurnitureSlot* f = room.slot_at(6, 2);
    FurnitureSlot* t = room.slot_at(8, 2);
    ASSERT_TRUE(c && l && f && t);
    EXPECT_EQ(c->keyframe.skeleton, &clock.skeleton);
    ASSERT_NE(l->palette, nullptr);
    EXPECT_EQ(l->switch_on, 1);
    EXPECT_EQ(t->switch_on, 1);

    fakes.object_sound_levels[f] = 0.5f;
    room.move(600);
    // Ten ticks of the clock (two per 120 frames), the figure's sound started once, the television's
    // counter round 54 values 11 times and 6 more.
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(301,").size(), 10u);
    EXPECT_EQ(fakes.log.count("Vx_ObjectSoundStart(37,0)"), 1);
    EXPECT_EQ(f->music_pending, 2);
    EXPECT_NEAR(f->keyframe.frame.current, 65.0f, 1e-3); // (129 - 1) x 0.5 + 1
    EXPECT_EQ(t->anim_frame, 600 % 54);
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(5,").size(), 600u);

    // Draw every slot at its position and walk the lists.
    graph_setup_lists(graph_context());
    for (FurnitureSlot* s : {c, l, f, t}) {
        mtxstk_translate(s->position.x, s->position.y, s->position.z, 0);
        furniture_record(s->furniture)->procs->draw(s, room.manager(), room.play(), nullptr);
    }
    TwoEndArena* opaque = graph_list(graph_context(), kListOpaque);
    TwoEndArena* xlu = graph_list(graph_context(), kListTranslucent);
    gfx_list_append(opaque, kGfxEndList, 0, nullptr);
    gfx_list_append(xlu, kGfxEndList, 0, nullptr);
    const std::vector<GfxCommand> walked = walk_gfx(reinterpret_cast<const GfxCommand*>(opaque->base));
    const std::vector<GfxCommand> walked_xlu = walk_gfx(reinterpret_cast<const GfxCommand*>(xlu->base));
    auto called = [](const std::vector<GfxCommand>& list, const void* part) {
        int n = 0;
        for (size_t i = 0; i < list.size(); i++)
            if (list[i].w0 == kGfxCallList && list[i].ptr == reinterpret_cast<uintptr_t>(part)) n++;
        return n;
    };
    auto segment8 = [](const std::vector<GfxCommand>& list, const void* address) {
        int n = 0;
        for (const GfxCommand& g : list) n += g.w0 == 0xDB060020u && g.ptr == reinterpret_cast<uintptr_t>(address);
        return n;
    };
    // The clock's hands each after a matrix of their own, its glass in the translucent list; the
    // hidden joints' own parts are not drawn.
    EXPECT_EQ(called(walked, clock.extra[0]), 1);
    EXPECT_EQ(called(walked, clock.extra[1]), 1);
    EXPECT_EQ(called(walked_xlu, clock.extra[2]), 1);
    for (int joint : {5, 6, 7}) EXPECT_EQ(called(walked, clock.parts[joint]), 0) << joint;
    EXPECT_EQ(called(walked, clock.parts[4]), 1);
    // The lamp's own palette with its lit colours, then its four lists.
    EXPECT_EQ(segment8(walked, l->palette), 1);
    EXPECT_EQ(l->palette[9], 0x8000 | (31 << 10) | 9);
    for (int i = 0; i < 4; i++) EXPECT_EQ(called(walked, lamp.lists[i]), 1) << i;
    // The television's screen of its counter.
    EXPECT_EQ(segment8(walked, tv.textures[(600 % 54) / 2]), 1);

    room.destruct();
    EXPECT_EQ(fakes.log.count("Vx_ObjectSoundStop"), 1);
    furniture_proc_models_install(nullptr, nullptr);
}

// The lidded box opens and shuts only when used from its front, while the manager switches any
// used furniture; the box's own state is what its destruction hands back, so the room keeps the box
// as the player left it.
TEST(FurnitureProcRoom, ALiddedBoxComesBackAsThePlayerLeftIt) {
    struct Case {
        const char* what;
        float x, z;
        int16_t facing;
        int16_t mode_after_use; // 1 open, 0 shut
    };
    const Case cases[] = {
        {"used from its front", 220.0f, 295.0f, static_cast<int16_t>(0x8000), 0},
        {"used from its side", 255.0f, 260.0f, static_cast<int16_t>(-0x4000), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNeighbours fakes;
        furniture_fixture::FurnishedRoom room(fakes);
        const FurnitureRecord one_unit = one_unit_record();
        std::vector<const FurnitureRecord*> records(kFurnitureNumbers);
        records[1132] = &one_unit;
        furniture_install_records(records.data(), nullptr);
        Model box(40, 50);
        std::vector<const FurnitureProcModel*> models(kFurnitureNumbers);
        models[1132] = &box.data;
        FurnitureProcShared shared{};
        furniture_proc_models_install(models.data(), &shared);
        furniture_contact_hooks_install();

        room.put(0, 5, 6, furniture_fixture::code(1132));
        constexpr uint64_t kUnitBit = uint64_t{1} << (6 * 8 + 5 - 9);
        set_switch_bits(room.record(0), kUnitBit); // left open
        room.construct();
        FurnitureSlot* s = room.slot_at(5, 6);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->proc_mode, 1);

        // A short press at the box: A let go before the use wait ran out.
        room.player()->actor.world.pos = {c.x, 0.0f, c.z};
        room.player()->actor.shape_angle.y = c.facing;
        room.manager()->interaction = 6;
        room.manager()->use_cooldown = 3;
        room.play()->state.pads[0].now.buttons = 0;
        room.play()->state.pads[0].on.buttons = 0;
        room.move();
        room.move(120);
        EXPECT_EQ(s->proc_mode, c.mode_after_use);

        room.destruct();
        EXPECT_EQ(switch_bits(room.record(0)), c.mode_after_use == 1 ? kUnitBit : 0u);
        room.construct();
        s = room.slot_at(5, 6);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->proc_mode, c.mode_after_use);
        EXPECT_EQ(s->keyframe.animation, c.mode_after_use == 1 ? &box.animations[0] : &box.animations[1]);
        room.destruct();
        furniture_procs_set_hooks(nullptr);
        furniture_proc_models_install(nullptr, nullptr);
    }
}

} // namespace
