// The diary's sharing question (window kind 18) and the placeholder window (kind 19).
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;

struct diary_question_work {
    uint8_t growing;
    uint8_t answer; // 0 yes, 1 no
    float scale;
};

// The PlayerRecord byte that says whether others may read the player's diary (0 yes, 1 no).
inline constexpr uint32_t kPrDiarySharing = 0x23AE;

void diary_question_construct(submenu_manager* manager);
void diary_question_destruct(submenu_manager* manager);
void diary_question_set(submenu_manager* manager);
void diary_question_init(submenu_manager* manager);
void diary_question_move(submenu_manager* manager);
void diary_question_draw(submenu_manager* manager, PlayState* play);

void placeholder_construct(submenu_manager* manager);
void placeholder_destruct(submenu_manager* manager);
void placeholder_set(submenu_manager* manager);
void placeholder_move(submenu_manager* manager);
void placeholder_draw(submenu_manager* manager, PlayState* play);
