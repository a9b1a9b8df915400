// The car-push game's records: the game slot of the event's second-set save slot (0x4C, kind 0)
// and the rewards of the event in the common block's event data area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_event_links.h"

inline constexpr int32_t kCarPushGameEvent = 0x4C;
inline constexpr int32_t kCarPushFastWin = 0, kCarPushLateWin = 1, kCarPushTimeOut = 2;

struct car_push_game {
    int32_t press_count;
    int32_t result; // 0 fast win, 1 late win, 2 time out
};

// The game slot's bytes (null while the event has none), read and written by copy: the slot's
// data area is not aligned for its words.
inline uint8_t* car_push_game_bytes(void) { return event_slot_b_data(kCarPushGameEvent, 0); }
inline bool car_push_game_load(car_push_game* out) {
    const uint8_t* bytes = car_push_game_bytes();
    if (bytes == nullptr) return false;
    std::memcpy(out, bytes, sizeof *out);
    return true;
}
inline void car_push_game_store(const car_push_game& game) {
    if (uint8_t* bytes = car_push_game_bytes()) std::memcpy(bytes, &game, sizeof game);
}

// Up to three rewarded players with their rewards: the tail of the special day's notice in the
// common block's event data area (after its date and kind).
struct car_push_rewards {
    uint8_t player[3][20];
    int32_t count;
    uint16_t reward[3];
};
// Where the save layer converts the game's tail (kind 1).
static_assert(kEventNoticeTail + offsetof(car_push_rewards, count) == 0x48);
static_assert(kEventNoticeTail + offsetof(car_push_rewards, reward) == 0x4C);
static_assert(kEventNoticeTail + sizeof(car_push_rewards) <= sizeof(SaveArea::control_events));

inline car_push_rewards car_push_rewards_load(void) {
    car_push_rewards r;
    std::memcpy(&r, event_notice_tail(), sizeof r);
    return r;
}
inline void car_push_rewards_store(const car_push_rewards& r) { std::memcpy(event_notice_tail(), &r, sizeof r); }
