/*
 * Runs disc players, a music maker and a whole furnished room frame by frame and checks the
 * manager, the slots and the saved room record. Tests put item codes into the room's layers, call
 * construct() to turn them into slots, then step with room.move(). A disc put on layer 1 at a disc
 * player's unit becomes that slot's stored item. Owned songs have to be set before construct(),
 * which empties a player whose disc is no longer owned. The sound side follows only when
 * bgm_list_step() runs after the room's frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/m_bgm.h"
#include "game/m_house.h"
#include "game/svc_furniture.h"
#include "game/m_player_neighbours.h"
#include "support/game/furniture_room.h"

using namespace orv::game_test;
using namespace orv::game_test::furniture_fixture;

namespace {
// A bit set over 32-bit words inside house 0's record: song n is bit n % 32 of word n / 32, and
// its disc is item 0x2A00 + n. Song 40 is therefore bit 8 of word 1, disc 0x2A28.
uint32_t* owned_songs() { return reinterpret_cast<uint32_t*>(house_record(0) + 0x2684); }
} // namespace

TEST(FurnitureMusic, ADiscPlayerSwitchedOnPlaysAfterThirtyFrames) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    // Bits 0 to 5 own songs 0 to 5, which covers both discs below (5 and 2).
    owned_songs()[0] = 0x3F;
    room.put(0, 3, 3, code(kDisc));
    room.put(1, 3, 3, 0x2A05);
    room.put(0, 6, 6, code(kDisc));
    room.put(1, 6, 6, 0x2A02);
    room.construct();
    FurnitureManager* m = room.manager();
    FurnitureSlot* a = room.slot_at(3, 3);
    FurnitureSlot* b = room.slot_at(6, 6);
    ASSERT_EQ(a->stored_items[0], 0x2A05);
    furniture_music_use_switch(m, a, true);
    // Stopping one frame short and then stepping once pins the start to exactly the 30th frame.
    room.move(29);
    EXPECT_EQ(m->music_on, 0u);
    room.move();
    EXPECT_EQ(m->music_on, 1u);
    // Song numbers are the disc's item code less 0x2980: 0x2A05 gives 0x85, or 133, and 0x2A02
    // gives 130.
    EXPECT_EQ(m->playing_song, 0x2A05 - 0x2980);
    EXPECT_EQ(m->playing_slot, a);
    bgm_list_step();
    EXPECT_EQ(bgm_current_song(), 133);
    // One song at a time: the first falls silent at once, the new song waits 30 frames.
    furniture_music_use_switch(m, b, true);
    EXPECT_EQ(a->switch_on, 0);
    EXPECT_EQ(b->switch_on, 1);
    room.move(29);
    // Only the switches change at once; playing_song keeps the old number until the wait runs out.
    EXPECT_EQ(m->playing_song, 133);
    room.move();
    EXPECT_EQ(m->playing_song, 130);
    EXPECT_EQ(m->playing_slot, b);
    // Switched off: silence at once.
    furniture_music_use_switch(m, b, false);
    EXPECT_EQ(m->music_on, 0u);
    EXPECT_EQ(m->playing_song, -1);
    EXPECT_EQ(b->switch_on, 0);
}

// The playing disc player is the music's source: the music step hands the sound system its
// direction and the player's music kind (894 is kind 2), the song itself playing as the music.
TEST(FurnitureMusic, ThePlayingDiscPlayerIsHeardByItsMusicKind) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    owned_songs()[0] = 0x3F;
    room.put(0, 3, 3, code(kDisc));
    room.put(1, 3, 3, 0x2A05);
    room.construct();
    FurnitureManager* m = room.manager();
    furniture_music_use_switch(m, room.slot_at(3, 3), true);
    room.move(30);
    ASSERT_EQ(m->playing_song, 133);
    // Emptied so that the log holds the calls of a single frame, which makes the count of exactly
    // one meaningful.
    fakes.log.clear();
    room.move();
    bgm_list_step();
    const std::vector<std::string> heard = fakes.log.starting("Vx_MusicFromPosition(");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].ends_with(",133,2)")) << heard[0];
}

TEST(FurnitureMusic, TheMusicMakerPlaysSongTwentySeven) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    room.put(0, 4, 4, code(kMaker));
    room.construct();
    FurnitureManager* m = room.manager();
    FurnitureSlot* s = room.slot_at(4, 4);
    EXPECT_EQ(s->switch_on, 0); // made switched off
    // The fields are set directly instead of through furniture_music_use_switch, and this path has
    // no 30-frame wait.
    s->switch_on = 1;
    s->listening = 1;
    room.move(); // its procedure runs the music maker step: applied at once
    bgm_list_step();
    EXPECT_EQ(m->music_on, 1u);
    EXPECT_EQ(m->playing_song, 27);
    EXPECT_TRUE(furniture_song_is_27());
    // The same answer has to come back through the neighbours table as from the direct call.
    EXPECT_EQ(player_neighbours.furniture_song_is_27(), 1);
    s->switch_on = 0;
    s->listening = 1;
    room.move();
    bgm_list_step();
    EXPECT_EQ(m->music_on, 0u);
    EXPECT_FALSE(furniture_song_is_27());
}

TEST(FurnitureMusic, PickingUpThePlayingDiscPlayerStopsItsSong) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    owned_songs()[0] = 1u << 7;
    room.put(0, 5, 6, code(kDisc));
    room.put(1, 5, 6, 0x2A07);
    room.construct();
    FurnitureManager* m = room.manager();
    FurnitureSlot* s = room.slot_at(5, 6);
    furniture_music_use_switch(m, s, true);
    room.move(30);
    ASSERT_EQ(m->music_on, 1u);
    // Standing at (5, 5) with angle 0 faces +z, so the faced unit is (5, 6), where the disc player
    // is.
    room.stand(5, 5, 0);
    ASSERT_EQ(room.service()->find_facing(room.play()), code(kDisc));
    room.service()->pick_up_target();
    // No frame is stepped after the pick-up, so the song has to stop within the call itself.
    EXPECT_EQ(m->music_on, 0u);
    EXPECT_EQ(m->playing_song, -1);
    EXPECT_EQ(m->playing_slot, nullptr);
    EXPECT_EQ(s->stored_items[0], 0); // the disc is dropped; the song stays owned
    EXPECT_EQ(owned_songs()[0], 1u << 7);
}

// The expected discs follow from the random value times the number of owned songs, rounded down,
// as a rank in ascending order. With three songs, 0.5 gives 1.5, rank 1, song 10; 0.99 gives 2.97,
// rank 2, song 40; 0 gives song 3. With none owned the player stays empty.
TEST(FurnitureMusic, APlacedDiscPlayerTakesAnOwnedSongByRank) {
    struct Row {
        uint32_t songs[2];
        float r;
        uint16_t disc;
    } rows[] = {
        {{(1u << 3) | (1u << 10), 1u << 8}, 0.5f, 0x2A0A}, // songs 3, 10, 40: rank 1
        {{(1u << 3) | (1u << 10), 1u << 8}, 0.99f, 0x2A28},
        {{(1u << 3) | (1u << 10), 1u << 8}, 0.0f, 0x2A03},
        {{0, 0}, 0.5f, 0},
    };
    for (const Row& r : rows) {
        FakeNeighbours fakes;
        FurnishedRoom room(fakes);
        owned_songs()[0] = r.songs[0];
        owned_songs()[1] = r.songs[1];
        room.construct();
        ScriptedRandom random;
        random.queue({r.r});
        // A result of 1 means only that the placement is queued; the slot is looked up after the
        // next frame.
        ASSERT_EQ(room.service()->queue_place(room.play(), kDisc, 0, 4, 4, 0, 0, 0), 1);
        room.move();
        FurnitureSlot* s = room.slot_at(4, 4);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->stored_items[0], r.disc) << r.r;
        EXPECT_EQ(s->switch_on, 0);
    }
}

TEST(FurnitureMusic, DiscsNoLongerOwnedLeaveTheirPlayersAtConstruction) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    owned_songs()[0] = 1u << 3;
    // Every saved switch bit is set, so a player found switched off below was turned off by
    // construction and not by the record.
    uint64_t bits = ~uint64_t{0};
    std::memcpy(reinterpret_cast<uint8_t*>(room.record(0)) + 512, &bits, sizeof bits);
    room.put(0, 2, 2, code(kDisc));
    room.put(1, 2, 2, 0x2A03);
    room.put(0, 4, 4, code(kDisc));
    room.put(1, 4, 4, 0x2A07);
    room.put(0, 6, 6, code(kDisc));
    room.put(1, 6, 6, 0x2100); // not a disc
    room.construct();
    FurnitureSlot* kept = room.slot_at(2, 2);
    FurnitureSlot* lost = room.slot_at(4, 4);
    FurnitureSlot* odd = room.slot_at(6, 6);
    EXPECT_EQ(kept->stored_items[0], 0x2A03);
    EXPECT_EQ(kept->switch_on, 1);
    // Construction only marks the music as pending; nothing has started it yet.
    EXPECT_EQ(kept->music_pending, 1);
    EXPECT_EQ(lost->stored_items[0], 0);
    EXPECT_EQ(lost->switch_on, 0);
    EXPECT_EQ(lost->music_pending, 0);
    EXPECT_EQ(odd->switch_on, 0);
    EXPECT_EQ(odd->music_pending, 0);
    // The pending music starts through the kind's use animation.
    room.service()->use_animation_step_b(kept, room.manager(), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(room.manager()->song, 0x2A03 - 0x2980);
    EXPECT_EQ(kept->music_pending, 0);
}

TEST(FurnitureRoomIntegration, ARoomIsFurnishedRearrangedAndWrittenBack) {
    FakeNeighbours fakes;
    FurnishedRoom room(fakes);
    uint16_t* record = room.record(0);
    room.put(0, 2, 2, code(kLamp));
    room.put(0, 9, 9, code(kTable));
    // The table takes two by two units: its code sits at (9, 9) and the other three units hold the
    // cover code.
    for (const auto& u : {std::pair{10, 9}, {9, 10}, {10, 10}}) room.put(0, u.first, u.second, kFurnitureCover);
    room.construct();
    FurnitureManager* m = room.manager();
    FurnitureSlot* lamp = room.slot_at(2, 2);
    EXPECT_EQ(lamp->switch_on, 0);
    furniture_switch_list_add(m, lamp);
    lamp->switch_value = 6;
    // Three pieces from the pockets through the town's placement calls, one frame apart.
    room.stand(5, 5, 0);
    const uint16_t items[3] = {code(kPlain), code(kSmall), code(kStorage)};
    for (int i = 0; i < 3; i++) {
        FurniturePlacement at{};
        const int32_t slot = furniture_place_in_front(room.play(), items[i], &at);
        ASSERT_GE(slot, 0) << i;
        ASSERT_EQ(furniture_queue_place(room.play(), items[i], slot, &at), 1) << i;
        room.move();
    }
    FurniturePlacement full{};
    // The queue still counts all three placements although a frame ran after each, so a fourth is
    // refused.
    EXPECT_EQ(furniture_place_in_front(room.play(), code(kLamp), &full), -2); // three placements queued
    room.move(46);
    EXPECT_EQ(room.at(0, 5, 6), code(kPlain, 2));
    EXPECT_EQ(room.at(0, 6, 6), code(kSmall, 2));
    EXPECT_EQ(room.slot_at(5, 6)->state, 13);
    EXPECT_EQ(room.slot_at(6, 6)->state, 13);
    // The lamp, the table and the three placed pieces; the table counts once despite its four
    // units.
    EXPECT_EQ(m->slots_used, 5);
    // Picked up again once settled.
    room.move(200);
    EXPECT_EQ(room.service()->find_facing(room.play()), code(kPlain));
    room.service()->pick_up_target();
    // The slot and its count are checked 12 frames after the pick-up, once the piece has gone.
    room.move(12);
    EXPECT_EQ(room.slot_at(5, 6), nullptr);
    EXPECT_EQ(room.at(0, 5, 6), 0);
    EXPECT_EQ(m->slots_used, 4);
    furniture_before_scene_change();
    room.destruct();
    uint64_t bits;
    // Switch bits start 512 bytes into the record. Unit (x, z) is bit (x - 1) + 8 * (z - 1): (2,
    // 2) is 9, (4, 6) is 43 and (6, 6) is 45. The piece picked up from (5, 6) leaves no bit.
    std::memcpy(&bits, reinterpret_cast<uint8_t*>(record) + 512, sizeof bits);
    // The lamp at (2, 2) and the pieces placed from the pockets (switched on) at (4, 6) and (6, 6).
    EXPECT_EQ(bits, (uint64_t{1} << 9) | (uint64_t{1} << 43) | (uint64_t{1} << 45));
    uint32_t word;
    // Switch values start at byte 520, four bits a unit in the same numbering. The lamp's unit 9
    // falls in the second word (9 / 8 = 1) at nibble 1, hence the offset of 4 bytes and the shift
    // by 4.
    std::memcpy(&word, reinterpret_cast<uint8_t*>(record) + 520 + 4, sizeof word);
    EXPECT_EQ((word >> 4) & 15, 6u);
    EXPECT_EQ(room.at(0, 2, 2), code(kLamp));
    EXPECT_EQ(room.at(0, 9, 9), code(kTable));
    EXPECT_EQ(room.at(0, 6, 6), code(kSmall, 2));
}
