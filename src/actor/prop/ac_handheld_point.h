// The hand-held letter point: an invisible spot where a town player, facing west, talks about the
// hand-held link and either sends the hand-held its program image or receives a letter from it
// into the mailbox of the player's house. Visitors only hear a message.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;

inline constexpr int16_t kHandheldPointProfile = 244;
inline constexpr uint32_t kLetterBlockBytes = 256;
inline constexpr int32_t kLetterNumberMax = 366;
// The sub-music played while the link waits.
inline constexpr uint16_t kHandheldPointMusic = 71;

// Messages of the talk.
enum : int32_t {
    kPointVisitorMessage = 15851,
    kPointCancelled = 15852,
    kPointMailboxFull = 15853,
    kPointFirstMessage = 15854,
    kPointConnectReceive = 15855,
    kPointReadFailed = 15856,
    kPointSendFailed = 15857,
    kPointConnectSend = 15858,
    kPointNoLink = 15859,
    kPointSent = 15860,
    kPointLetterStored = 15861,
    kPointDone = 15862,
    kPointLetterRefused = 15863,
};

// States: 0 idle, 1 choice, 2 connect to receive, 3 connect to send, 4 send, 5 choice after
// sending, 6 receive.
struct HandheldPoint {
    Actor actor;
    int32_t first_message;
    int32_t first_state;
    int32_t state;
    int32_t wait_steps;
    int32_t busy_before;
    int32_t busy;
};

// The link calls the point uses (the link layer's by default; tests script a peer in their place).
struct HandheldPointLink {
    int32_t (*port_reset)();
    void (*port_clear)();
    void (*state_clear)();
    int32_t (*read_step)(uint8_t* buffer, uint32_t length, int32_t variant);
    int32_t (*transfer_step)(const uint8_t* image, uint32_t size);
    uint8_t* (*image_data)();
    uint32_t (*image_size)();
};
HandheldPointLink& handheld_point_link();
HandheldPointLink handheld_point_link_defaults();

// Layout of a received block.
enum LetterBlockOffset : uint32_t {
    kBlockHeader = 0,
    kBlockBody = 24,
    kBlockFooter = 216,
    kBlockPaper = 248,
    kBlockPresent = 249,
    kBlockSender = 251,
    kBlockNamePosition = 253,
    kBlockNumber = 254,
};

extern const ActorProfile handheld_point_profile;

void handheld_point_move(Actor* actor, PlayState* play);
// The talk's start procedure.
void handheld_point_talk(Actor* actor, PlayState* play);
void handheld_point_set_state(HandheldPoint* point, int32_t state);
// The facing class (0-3, -1 none) of a facing angle by its sixteenth of a turn.
int32_t handheld_point_facing_class(uint16_t facing);
// Whether a player at this position and facing may start the talk.
bool handheld_point_in_reach(const Vec3f* position, uint16_t facing);
// A received block stored as a letter in the current player's house mailbox: 1 when stored.
// Marks the letter number as received unless it already was or is out of range.
int32_t handheld_point_store_letter(const uint8_t* block);
