// A play state with the real player, its real frame hooks and service table, a 2 x 2 block field
// and the current player's record, for the tests of the held items and the frame services.
#pragma once

#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_player.h"
#include "game/m_player_frame.h"
#include "game/m_player_item.h"
#include "game/play.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

class PlayerToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::game_test::PlayerShell::fresh_player_town();
        common_data.rt.player_record = common_data.save.players[0];
        record = common_data.rt.player_record;
        common_data.save.header.scene = 0;
        field = std::make_unique<orv::game_test::CollisionField>(2, 2, field_id);
        shell = std::make_unique<orv::game_test::PlayerShell>(fakes);
        p = shell->player();
        play = shell->play();
        game_current_state = &play->state;
        player_frame_hooks = player_frame_hooks_real();
        m_player_fill_service_table(&p->service_table);
        p->actor.world.pos = {425.0f, 0.0f, 425.0f};
        p->item_scale = 1.0f;
    }
    void equip(uint16_t item) { std::memcpy(record + kEquippedToolOffset, &item, 2); }
    uint16_t equipped() const {
        uint16_t v;
        std::memcpy(&v, record + kEquippedToolOffset, 2);
        return v;
    }
    // Pressed and held this frame.
    void press(uint16_t buttons) {
        play->state.pads[0].on.buttons = buttons;
        play->state.pads[0].now.buttons = buttons;
    }
    uint16_t field_id = 0; // set before SetUp for another kind of field
    orv::game_test::FakeNeighbours fakes;
    std::unique_ptr<orv::game_test::CollisionField> field;
    std::unique_ptr<orv::game_test::PlayerShell> shell;
    PlayerActor* p = nullptr;
    PlayState* play = nullptr;
    uint8_t* record = nullptr;
};
