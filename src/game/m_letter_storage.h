// The letter storage window (window kind 17): the current player's ten carried letters and the
// letter storage of 8 folders of 20 letters kept in save block 1; the item-tag list service moves,
// reads and throws away letters and changes folders.
#pragma once

#include <cstdint>

#include "game/mail_letter.h"

struct submenu_manager;
struct PlayState;

inline constexpr uint32_t kLetterStorageBytes = 47808;
inline constexpr int32_t kLetterFolders = 8;
inline constexpr int32_t kLettersPerFolder = 20;
inline constexpr int32_t kCarriedLetters = 10;
inline constexpr uint32_t kStorageNames = 4;
inline constexpr uint32_t kStorageLetters = 100;
inline constexpr uint32_t kStorageFolderBytes = kLettersPerFolder * kMailLetterBytes;

struct letter_storage_record {
    uint8_t* block;
    uint8_t carried[kCarriedLetters][kMailLetterBytes];
    // Front-to-back order of the folders.
    uint8_t folder_order[kLetterFolders];
    int16_t folder_timer;
    uint8_t folder_forward;
    uint8_t restore;
    uint8_t list_opened;
    // 1 once the block has been written back.
    uint8_t written;
    float timer_accumulator;
};

// The folders' name colours.
extern const uint8_t letter_folder_colours[kLetterFolders][3];

void letter_storage_construct(submenu_manager* manager);
void letter_storage_destruct(submenu_manager* manager);
void letter_storage_set(submenu_manager* manager);
void letter_storage_move(submenu_manager* manager);
void letter_storage_draw(submenu_manager* manager, PlayState* play);
void letter_storage_load(letter_storage_record* storage);
void letter_storage_save(submenu_manager* manager);

// Started by the list service: the folder is brought to the front over 40 frames.
void letter_storage_turn_to(submenu_manager* manager, int32_t folder);
// The swing of the folders for a timer value: 100 x sin(timer x 0.07853982).
float letter_storage_swing(float timer);
// A folder's letter k and name in the block.
uint8_t* letter_storage_letter(uint8_t* block, int32_t folder, int32_t k);
uint8_t* letter_storage_name(uint8_t* block, int32_t folder);
