// The town tune board control: the player edits the town's melody at the board (the melody editor
// window on a working copy), and from the editor's link option receives a melody from a hand-held
// console or sends it the program image, with waiting music while the link runs.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;
struct TuneBoardControl;

inline constexpr int16_t kTuneBoardProfile = 245;
inline constexpr uint32_t kTuneBoardConsoleBytes = 472;
inline constexpr int kTuneBoardActions = 13;
inline constexpr int kTuneBoardNotes = 16;
// The sub-music played while the link runs.
inline constexpr uint16_t kTuneBoardLinkMusic = 71;
// Messages of the link talk.
inline constexpr int32_t kTuneBoardAskLink = 15834, kTuneBoardReceiveFailed = 15836, kTuneBoardSendFailed = 15837,
                         kTuneBoardNoConnection = 15839, kTuneBoardSendDone = 15840;

using TuneBoardProc = void (*)(TuneBoardControl* board, PlayState* play);

struct TuneBoardControl {
    Actor actor;
    TuneBoardProc proc;
    int32_t action;
    int32_t wait_frames;
    // The receive buffer (16 bytes from the game arena), held from a receive's connection on.
    uint8_t* link_buffer;
    uint8_t notes[kTuneBoardNotes];
};

inline constexpr uint64_t kTuneBoardInstanceBytes = sizeof(TuneBoardControl) > kTuneBoardConsoleBytes
                                                        ? sizeof(TuneBoardControl)
                                                        : kTuneBoardConsoleBytes;

// The hand-held link calls the board uses (the link layer's by default; tests put a scripted
// peer in their place).
struct TuneBoardLink {
    int32_t (*port_reset)();
    void (*port_clear)();
    void (*state_clear)();
    int32_t (*read_step)(uint8_t* buffer, uint32_t length, int32_t variant);
    int32_t (*transfer_step)(const uint8_t* image, uint32_t size);
    uint8_t* (*image_data)();
    uint32_t (*image_size)();
};
TuneBoardLink& tune_board_link();
TuneBoardLink tune_board_link_defaults();

struct TuneBoardSendResult {
    int32_t next_action;
    int32_t message;
};
// By transfer result 0-2.
extern const TuneBoardSendResult tune_board_send_results[3];
extern const TuneBoardProc tune_board_actions[kTuneBoardActions];
extern const ActorProfile tune_board_profile;

void tune_board_ct(Actor* actor, PlayState* play);
// Gives back what a receive held (buffer, port, waiting music) when the scene ends mid-link.
void tune_board_dt(Actor* actor, PlayState* play);
void tune_board_move(Actor* actor, PlayState* play);
void tune_board_set_action(TuneBoardControl* board, int32_t action);
void tune_board_talk_setup(Actor* actor, PlayState* play);

void tune_board_wait(TuneBoardControl* board, PlayState* play);
void tune_board_in_menu(TuneBoardControl* board, PlayState* play);
void tune_board_talk_request(TuneBoardControl* board, PlayState* play);
void tune_board_choose(TuneBoardControl* board, PlayState* play);
void tune_board_link_prepare(TuneBoardControl* board, PlayState* play);
void tune_board_link_connect(TuneBoardControl* board, PlayState* play);
void tune_board_receive(TuneBoardControl* board, PlayState* play);
void tune_board_send(TuneBoardControl* board, PlayState* play);
void tune_board_after_send(TuneBoardControl* board, PlayState* play);
void tune_board_reopen(TuneBoardControl* board, PlayState* play);
void tune_board_talk_end(TuneBoardControl* board, PlayState* play);
