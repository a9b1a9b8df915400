// The talking clay figure: it dances its figure model in place and, when the player addresses it,
// turns to the player and says its one message with its two stored words.
#pragma once

#include <cstdint>

#include "actor/prop/ac_house_figure.h"

inline constexpr int16_t kTalkingFigureProfile = 2;
inline constexpr uint16_t kTalkingFigureName = 0x9000;
inline constexpr int32_t kTalkingFigureMessage = 9;

struct TalkingFigure {
    Actor actor;
    SkeletonAnime skeleton;
    ColliderPipe collider;
    void* bank_data;
    int32_t talk_state; // 0 waiting, 1 talking
    int32_t draw_state;
    RotAngles joint_table[kFigureJoints];
    RotAngles morph_table[kFigureJoints];
};

// The two words the figure says (6 and 5 characters in the game's own codes; game data, blank
// until filled).
extern uint8_t talking_figure_words[2][8];

extern const ActorProfile talking_figure_profile;
void talking_figure_talk(Actor* actor, PlayState* play);

// Declares the two words as a game data table; the file's words replace the blanks.
void talking_figure_data_tables(void);
