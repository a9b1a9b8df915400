// Event talk: the table linking the town's seasonal events to a talk index, a gift and an event
// name; the players' told flags; and the event character's talk opening with the thirteen-step
// item exchange of talk type 103.
#pragma once

#include <cstdint>

struct Actor;
struct PlayState;

struct EventTalkRow {
    int16_t event;
    uint8_t name_entry;
    uint16_t gift;
};
extern const EventTalkRow event_talk_table[28];

// The event character's talk fields.
struct EventCharacterTalk {
    uint16_t gift;
    uint8_t talk_state;
    uint8_t message_step;
    uint8_t talk_type;
    int16_t request_word; // the character's hand-over animation request (-1 none)
};

inline constexpr uint16_t kExchangeFirst = 0x2523;
inline constexpr uint16_t kExchangePrize = 0x1FCC;

int32_t event_talk_index(void);
uint16_t event_gift_item(int32_t index);
void event_name_get(uint8_t* text, int32_t length, int32_t index);
void event_name_to_window(int32_t index);
int32_t player_event_told(int32_t t);
void player_event_set_told(int32_t t);
int32_t player_event_told_32(void);
void event_item_to_window(uint16_t item, int32_t slot);
void event_number_to_window(int32_t slot, int32_t n);
int32_t event_trio_index(void);
int32_t event_talk_open(EventCharacterTalk* character);
// One frame of the talk state event_talk_open chose: the exchange's hand-overs on the demo board,
// the following messages and the gift of a first talk.
void event_talk_state_step(EventCharacterTalk* character, PlayState* play);
// The player waits (action 74) for the talk's end, unless already waiting.
void event_talk_player_wait(PlayState* play);
// Stores the event character's place in the slot of the running event (kind 0: the letter
// fortune teller of that day is sent away instead).
void event_store_character_position(Actor* character, PlayState* play);
