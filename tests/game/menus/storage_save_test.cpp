// A town started new (no save to load) keeps what the player stores: the boot makes the kept
// blocks, the letter and design storages write into them, the town's save carries them and a
// reload brings them back.
#include "game/game.h"
#include "game/m_design_editor.h"
#include "game/m_design_storage.h"
#include "game/m_letter_storage.h"
#include "game/m_start_data.h"
#include "game/mail_letter.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "game/save_bridge.h"
#include "game/svc_disc.h"
#include "menu_window_fixture.h"
#include "port/save/game_services.h"
#include "port/save/home_town.h"
#include "support/game/save_folder.h"

#include <cstring>
#include <memory>
#include <string>

namespace orv::game_test {
namespace {

class NewTownStorage : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        with_arena();
        // The program as it starts: no kept blocks until the boot makes them.
        folder_ = std::make_unique<SaveFolder>("new_town_storage");
        for (int k = 0; k < 8; ++k) menu.design_bytes[k] = static_cast<uint8_t>(k);
    }
    void TearDown() override {
        folder_.reset();
        MenuWindowTest::TearDown();
    }
    std::vector<uint8_t> kept(int32_t index, uint32_t size) {
        std::vector<uint8_t> block(size, 0);
        EXPECT_TRUE(pc_keep_block_read(block.data(), size, index));
        return block;
    }
    std::unique_ptr<SaveFolder> folder_;
    GameState boot_{};
};

TEST_F(NewTownStorage, LettersAndDesignsStoredInANewTownSurviveSaveAndReload) {
    // Boot (with the program's save-layer calls), then the home-town load finds nothing: a new town.
    install_save_bridge();
    DiscServices disc = disc_services();
    disc.pc_save_buffers_alloc = disc_program_table().pc_save_buffers_alloc;
    install_disc_services(disc);
    boot_state_init(&boot_);
    ASSERT_FALSE(pc_load_home_town());
    ASSERT_EQ(hmts::save::home_state().home_state, 1);
    ASSERT_EQ(start_data_begin(nullptr, 0, 0, 1), 1);
    uint8_t* player = player_current();
    ASSERT_EQ(player, common_data.save.players[0]);

    // A carried letter is filed into folder 1 and kept.
    uint8_t* letter = player + kPrLetters;
    letter[kMailStatus] = 1;
    std::memcpy(letter + kMailBody, "dear", 4);
    menu.open(kSubmenuLetterStorage);
    letter_storage_construct(&menu.manager);
    auto* storage = static_cast<letter_storage_record*>(menu.overlay.window_data[kSubmenuLetterStorage]);
    ASSERT_NE(storage, nullptr);
    std::memcpy(letter_storage_letter(storage->block, 1, 0), letter, kMailLetterBytes);
    std::memset(letter, 0, kMailLetterBytes);
    letter[kMailStatus] = 255;
    menu.open(kSubmenuConfirm);
    menu.window(kSubmenuLetterStorage)->state = 2;
    menu.close(kSubmenuConfirm, 0);
    frame();
    letter_storage_destruct(&menu.manager);
    ASSERT_EQ(letter[kMailStatus], 255); // filed, not given back

    // The player's design 2 goes into drawer 0, slot 4, and is kept.
    uint8_t* design = player + kPlayerDesignsOffset + 544 * 2;
    std::memcpy(design, "HARBOUR FLAG    ", 16);
    std::memset(design + 32, 0xA2, 512);
    menu.overlay.move_proc = nullptr; // opened afresh, over nothing
    menu.manager.current_kind = 0;
    menu.open(kSubmenuDesignStorage, 2, 0);
    design_storage_construct(&menu.manager);
    ASSERT_NE(design_storage_record(), nullptr);
    design_storage_swap(&menu.manager, static_cast<uint16_t>(kDesignCodeBase + 2),
                        static_cast<uint16_t>(kDesignCodeBase + 8 + 4));
    menu.window(kSubmenuDesignStorage)->state = 2;
    menu.open(kSubmenuConfirm, 3, 0);
    menu.close(kSubmenuConfirm, 0);
    design_storage_move(&menu.manager);
    design_storage_destruct(&menu.manager);
    EXPECT_TRUE(menu.log.has("design_choice_write_back"));

    // Saved as an accepted request would save it; then everything live is forgotten.
    hmts::save::home_state().save_allowed = true;
    ASSERT_TRUE(pc_save_home_town());
    pc_keep_blocks_reset_all();
    common_block_clear();

    ASSERT_TRUE(pc_load_home_town());
    const std::vector<uint8_t> letters = kept(1, kLetterStorageBytes);
    const uint8_t* stored_letter = letters.data() + 100 + 5960 * 1;
    EXPECT_EQ(stored_letter[kMailStatus], 1);
    EXPECT_EQ(std::memcmp(stored_letter + kMailBody, "dear", 4), 0);
    EXPECT_EQ(common_data.save.players[0][kPrLetters + uint32_t{kMailStatus}], 255);
    const std::vector<uint8_t> designs = kept(0, kKeepOriginalBytes);
    const uint8_t* stored_design = designs.data() + 128 + 544 * 4;
    EXPECT_EQ(std::memcmp(stored_design, "HARBOUR FLAG    ", 16), 0);
    EXPECT_EQ(stored_design[32], 0xA2);
    EXPECT_EQ(stored_design[543], 0xA2);
}

} // namespace
} // namespace orv::game_test
