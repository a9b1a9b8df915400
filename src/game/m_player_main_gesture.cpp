// Stick gestures: the sector of the engine pad's stick, the 18 patterns with their chaining over the
// recorded history, and the gesture action (111).
#include <cstdlib>
#include <cstring>

#include "game/module_entry_points.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_tools.h"
#include "game/play.h"
#include "static/Qsystem/QFrame/qc_interface.h"

namespace {

// A matched gesture that has a follower is held back this long, so that the longer pattern can
// still replace it.
constexpr float kChainWindow = 6.0f;
constexpr float kListenFrames = 24.0f;
constexpr float kGestureSpeed = 0.5f;

// Sectors are stored oldest first, and only the first length entries count. The follower is an
// index into kPatterns, or -1 for none.
struct Pattern {
    int8_t length;
    int8_t sectors[8];
    int8_t follower;
    int16_t animation;
};
// The index is the gesture number, so followers depend on the order. Entry 1 (1, 4, 3, 5, 2) is a
// half turn of the stick and lies inside entry 17, the full turn; entry 2 lies inside 16 in the
// same way. From entry 4 to 15 the second push picks the animation, and the first may go the same
// way or the opposite one: 5, 0, 5 and 7, 0, 5 both give 148.
constexpr Pattern kPatterns[kGestureCount] = {
    {3, {6, 0, 3}, -1, 144},
    {5, {1, 4, 3, 5, 2}, 17, 145},
    {5, {2, 5, 3, 4, 1}, 16, 146},
    {3, {3, 0, 3}, -1, 147},
    {3, {5, 0, 5}, -1, 148},
    {3, {7, 0, 5}, -1, 148},
    {3, {4, 0, 4}, -1, 149},
    {3, {8, 0, 4}, -1, 149},
    {3, {2, 0, 2}, -1, 150},
    {3, {1, 0, 2}, -1, 150},
    {3, {1, 0, 1}, -1, 151},
    {3, {2, 0, 1}, -1, 151},
    {3, {8, 0, 8}, -1, 152},
    {3, {4, 0, 8}, -1, 152},
    {3, {7, 0, 7}, -1, 153},
    {3, {5, 0, 7}, -1, 153},
    {8, {6, 8, 2, 5, 3, 4, 1, 7}, -1, 154},
    {8, {6, 7, 1, 4, 3, 5, 2, 8}, -1, 155},
};

bool valid(int32_t gesture) { return gesture >= 0 && gesture < kGestureCount; }

// The gesture place with nothing shown in the hand.
bool gesture_condition(PlayerActor* p) { return m_player_gesture_place(p) && !player_lib_item_shown(); }

// The history, newest first, against a pattern read from its last entry back.
bool matches(const PlayerActor* p, const Pattern& pattern) {
    // gesture_pos is the newest slot of a ring of eight, so the mask wraps older reads. For 6, 0,
    // 3 the newest code must be 3, then 0, then 6. An 8-entry pattern uses the whole ring.
    for (int32_t i = 0; i < pattern.length; ++i) {
        const int8_t code = p->gesture_inputs[(p->gesture_pos + i) & 7];
        if ((static_cast<uint8_t>(code) & 0x80) != 0) return false;
        if (code != pattern.sectors[pattern.length - 1 - i]) return false;
    }
    return true;
}

// ---- 111 ------------------------------------------------------------------------------------------

void setup_gesture(PlayerActor* p, PlayState* play) {
    int32_t gesture = act_get<int32_t>(p->request_data.bytes, 0);
    const float speed = act_get<float>(p->request_data.bytes, 4);
    if (!valid(gesture)) gesture = 0;
    p->gesture_next = -1;
    p->gesture_delay = 0.0f;
    const int32_t animation = kPatterns[gesture].animation;
    m_player_anime_set_pair(p, play, animation, animation, 1.0f, 1.0f, 0.0f, -5.0f, 0, 0);
    p->anime_main.frame.speed = speed;
    p->anime_part.frame.speed = speed;
    player_set_action_work(p, PlayerGestureWork{gesture, 1, 0, 0});
    m_player_change_action(p, play);
}

// The tool frame with the music step in place of the plain animation step.
bool gesture_frame(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    m_player_apply_place_override(p, play);
    const float before = p->anime_main.frame.current;
    return act_frame_end(p, play, before, m_player_anime_music_step(p));
}

void main_gesture(PlayerActor* p, PlayState* play) {
    const bool end = gesture_frame(p, play);
    PlayerGestureWork w = player_action_work<PlayerGestureWork>(p);
    m_player_record_gesture_input(p, play, w.fresh);
    w.fresh = 0;
    const FrameControl& f = p->anime_main.frame;
    if (f.current >= f.end - kListenFrames) w.listening = 1;
    if (w.listening) m_player_gesture_check(play, true);
    if (f.current >= f.end - 0.5f) m_player_lower_priority(p);
    // The flag stays set, so a request that is refused on the last frame is made again on the next
    // one.
    if (end) w.ended = 1;
    player_set_action_work(p, w);
    if (!w.ended) return;
    if (valid(p->gesture_next) && p->gesture_delay <= 0.0f)
        m_player_request_gesture(play, p->gesture_next, p->anime_main.frame.speed, 4);
    else
        m_player_request_stand(play, -5.0f, 0.0f, 4, 1);
}

void leave_gesture(PlayerActor*, PlayState*) {}

} // namespace

// Sector 0 is the stick near its centre. The others are eight slices about 0x2000 wide: 6 around
// angle 0, then 7, 1 and 4 on the positive side, 8, 2 and 5 on the negative side, and 3 across the
// wrap at 0x8000. An angle of 0x4000 gives 1, and -0x4000 gives 2.
int32_t m_player_sector_of(float value, int16_t angle) {
    if (value <= 0.6f) return 0;
    if (angle > 4095) {
        if (angle < 0x3000) return 7;
        if (angle < 0x5000) return 1;
        return angle > 0x6FFF ? 3 : 4;
    }
    if (angle < -4095) {
        if (angle >= -0x2FFF) return 8;
        if (angle >= -0x4FFF) return 2;
        return angle < -0x6FFF ? 3 : 5;
    }
    return 6;
}

// Returns -1 when the stick may not count as a gesture, which differs from 0, the centred stick.
int32_t m_player_stick_sector(PlayState* play) {
    if (act_demo_playback() || player_lib_item_shown() || play->stick.strength2 != 0.0f) return -1;
    if (m_player_pick_up_button(play) || m_player_shake_button(play)) return -1;
    return m_player_sector_of(QC_QUTGamePad_mainStickValue(), static_cast<int16_t>(QC_QUTGamePad_mainStickAngle()));
}

int32_t m_player_gesture_match(PlayerActor* p, int32_t last, float* window) {
    int32_t first = 0, past = kGestureCount;
    // While such a gesture waits, only its follower is tried. A search of the whole table would
    // find the same short pattern again and restart its window on each call.
    if (valid(last) && kPatterns[last].follower >= 0) {
        first = kPatterns[last].follower;
        past = first + 1;
    }
    for (int32_t g = first; g < past; ++g) {
        if (!matches(p, kPatterns[g])) continue;
        *window = kPatterns[g].follower >= 0 ? kChainWindow : 0.0f;
        return g;
    }
    return -1;
}

bool m_player_gesture_check(PlayState* play, bool only_update) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !gesture_condition(p)) return false;
    p->gesture_delay -= act_frame_factor();
    if (p->gesture_delay < 0.0f) p->gesture_delay = 0.0f;
    float window = 0.0f;
    const int32_t g = m_player_gesture_match(p, p->gesture_next, &window);
    // A waiting gesture is replaced only while its window is open. Entry 1 sets 6; if entry 17
    // completes in time it takes over with a window of 0 and can start at once.
    if (g >= 0 && (!valid(p->gesture_next) || p->gesture_delay > 0.0f)) {
        p->gesture_next = g;
        p->gesture_delay = window;
    }
    if (only_update || !valid(p->gesture_next) || p->gesture_delay > 0.0f) return false;
    // gesture_next is not cleared here but in setup_gesture, so a refused request is repeated by
    // the next check.
    return m_player_request_gesture(play, p->gesture_next, kGestureSpeed, 4) != 0;
}

void m_player_main_gesture_install(void) { act_install({{111, &setup_gesture, &main_gesture, &leave_gesture}}); }
