// A play state with the menu runtime's fake, a town with a current player, a game arena for the
// windows' blocks and the kept save blocks, and pad and stick input for pad 0.
#pragma once

#include "game/common_block.h"
#include "game/m_player.h"
#include "game/game_arena.h"
#include "game/menu_draw.h"
#include "game/menu_player.h"
#include "game/player_records.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "port/save/home_town.h"
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orv::game_test {

class MenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        town_with_players(1);
        game_current_state = &shell.play()->state;
        pc_keep_blocks_alloc();
        for (int32_t i = 0; i < 3; ++i) pc_keep_block_reset(i);
        menu_assets_clear();
    }
    void TearDown() override {
        if (arena_ready_) game_arena_cleanup();
        game_current_state = nullptr;
        menu_assets_clear();
    }
    void with_arena(size_t bytes = 256 * 1024) {
        arena_.assign(bytes, 0);
        game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
        arena_ready_ = true;
    }
    PlayState* play() { return shell.play(); }
    // The pad's buttons pressed (and held) in the next frame.
    void pad(uint16_t pressed, uint16_t held = 0) {
        GamePad& p = play()->state.pads[0];
        p.on.buttons = pressed;
        p.now.buttons = static_cast<uint16_t>(pressed | held);
    }
    // The main stick: angle (0 right, 0x4000 up) and its two strengths.
    void stick(int16_t angle, float strength) {
        play()->stick.angle = angle;
        play()->stick.strength = strength;
        play()->stick.strength2 = strength;
    }
    // One frame of the current window with these buttons pressed (cleared afterwards).
    void frame(uint16_t pressed = 0, uint16_t held = 0) {
        pad(pressed, held);
        menu.frame(play());
        pad(0, held);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The commands a draw of the current window added to the windows' list.
    std::vector<GfxCommand> drawn() {
        TwoEndArena* list = menu_list(play());
        auto* before = reinterpret_cast<GfxCommand*>(list->head);
        menu.texts.clear();
        menu.draw(play());
        auto* after = reinterpret_cast<GfxCommand*>(list->head);
        return std::vector<GfxCommand>(before, after);
    }
    // The asset lists called by a draw, by registered name, in order.
    std::vector<std::string> called_assets(const std::vector<GfxCommand>& cmds) const {
        std::vector<std::string> out;
        for (const GfxCommand& c : cmds)
            if (c.w0 == kGfxCallList)
                for (const auto& [name, list] : assets_)
                    if (reinterpret_cast<const GfxCommand*>(c.ptr) == list) out.push_back(name);
        return out;
    }
    // Registers a one-command list under each name.
    void register_assets(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            lists_.push_back(std::make_unique<GfxCommand[]>(1));
            lists_.back()[0] = GfxCommand{kGfxEndList, 0, 0};
            assets_.push_back({name, lists_.back().get()});
            menu_asset_register(name.c_str(), lists_.back().get());
        }
    }
    int sounds(int number) const { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(number) + ")"); }

    FakeNeighbours fakes;
    PlayShell shell;
    MenuRuntimeFake menu;

private:
    std::vector<uint8_t> arena_;
    bool arena_ready_ = false;
    std::vector<std::unique_ptr<GfxCommand[]>> lists_;
    std::vector<std::pair<std::string, const GfxCommand*>> assets_;
};

// The current player's pockets: {item, condition} per slot from slot 0, the rest empty.
inline void fill_pockets(const std::vector<std::pair<uint16_t, uint32_t>>& slots) {
    for (int32_t n = 0; n < kPockets; ++n) menu_pocket_write(n, 0, 0);
    for (size_t n = 0; n < slots.size(); ++n)
        menu_pocket_write(static_cast<int32_t>(n), slots[n].first, slots[n].second);
}

// The program's submenu manager and menu overlay over a play state of a town with one player and
// no player actor (the windows see no player in front of them).
class SubmenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        town_with_players(1);
        shell.remove_player();
        menu_assets_clear();
        rig = std::make_unique<SubmenuRig>(shell.play());
    }
    void TearDown() override {
        rig.reset();
        menu_assets_clear();
    }
    PlayState* play() { return shell.play(); }
    submenu_manager& manager() { return rig->manager(); }
    int sounds(int number) const { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(number) + ")"); }

    FakeNeighbours fakes;
    PlayShell shell;
    std::unique_ptr<SubmenuRig> rig;
};

// The same over the real player, standing (action 7) so that the open buttons may act.
class SubmenuPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerShell::fresh_player_town();
        player = std::make_unique<PlayerShell>(fakes);
        player->construct();
        m_player_request_action(player->play(), 7, 45);
        player->move();
        menu_assets_clear();
        rig = std::make_unique<SubmenuRig>(player->play());
    }
    void TearDown() override {
        rig.reset();
        menu_assets_clear();
    }
    PlayState* play() { return player->play(); }
    PlayerActor* actor() { return player->player(); }
    submenu_manager& manager() { return rig->manager(); }
    int sounds(int number) const { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(number) + ")"); }

    FakeNeighbours fakes;
    std::unique_ptr<PlayerShell> player;
    std::unique_ptr<SubmenuRig> rig;
};

} // namespace orv::game_test
