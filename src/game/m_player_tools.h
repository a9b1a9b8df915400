// The tool actions of the player: the axe swings and the tree shake with the bee wait, the shovel
// with its dig decision, the tool take-out and put-away, the umbrella spin, the fan and the stick
// gestures; their request procedures, work layouts and the field calls they make.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "static/gamemath/gamemath.h"

struct PlayState;
struct PlayerActor;

// Puts the tool actions into the action tables.
void m_player_tools_install(void);

// ---- Work layouts ------------------------------------------------------------------------------
// The axe record of 37, 39 and 40 (request and work): the struck point, the item code there, the
// axe code after this swing, the unit (tree) or the struck actor (hard target), the actor mark and
// the record-A mark, then the results: drop flag, a value and the drop countdown.
struct PlayerAxeWork {
    Vec3f point;
    uint16_t item;
    uint16_t axe;
    union {
        struct {
            int32_t ux, uz;
        } unit;
        Actor* actor;
    } target;
    int32_t actor_mark;
    int32_t record_a_mark;
    int32_t drop_flag;
    int16_t value;
    float countdown;
};
// The shake of 89: the tree's point, code and unit, then the drop countdown (which the shake cue
// starts), the drop flag and the bees' direction.
struct PlayerShakeWork {
    Vec3f point;
    int16_t item;
    int32_t ux, uz;
    float countdown;
    int32_t drop_flag;
    int16_t direction;
};
// The wait of 99.
struct PlayerBeeWaitWork {
    float wait;
    int16_t facing;
    float timer;
    float end;
    int32_t music;
    int32_t axe;
    int32_t music_done;
};
// The shovel actions 58-61 (point, item) and the dig-up of 62.
struct PlayerDigWork {
    Vec3f point;
    int16_t item;
    Actor* actor;
};
struct PlayerDigUpWork {
    Vec3f point;
    int16_t item;
    float scale;
    int32_t pocketed;
    float talk_timer;
    int32_t state;
    int32_t keep;
    int32_t talk;
};
struct PlayerDigShowWork {
    Vec3f point;
    int16_t item;
    float scale;
    int32_t keep;
};
// The take-out and put-away of 72, 73: the interrupted request's values and action, a timer.
inline constexpr uint32_t kToolChangeSaved = 48;
struct PlayerToolChangeWork {
    uint8_t saved[kToolChangeSaved];
    int32_t action;
    float timer;
};
// The gesture of 111.
struct PlayerGestureWork {
    int32_t gesture;
    int32_t fresh;
    int32_t ended;
    int32_t listening;
};

// ---- Requests ----------------------------------------------------------------------------------
int32_t m_player_request_shake_tree(PlayState* play, const Vec3f* pos, uint16_t item, int32_t ux, int32_t uz,
                                    int32_t priority);

// ---- Gestures ----------------------------------------------------------------------------------
inline constexpr int32_t kGestureCount = 18;
// The sector of a stick deflection and angle: 0 at 0.6 or less, else 1-8 (the stick sector, the
// gesture match and check are declared with the player's checks).
int32_t m_player_sector_of(float value, int16_t angle);

// ---- Field, music and actor services the actions call -------------------------------------------
// The program table holds the field item layer's and the outdoor objects' calls; tests record
// through them.
struct PlayerToolNeighbours {
    // The field item service: put an item at a point, the dig-up call.
    void (*put_item_at)(uint16_t item, const Vec3f* hand, const Vec3f* spot);
    void (*dig_up)(uint16_t item, const Vec3f* point, int32_t effect, int32_t frames);
    // The dig state of the unit at a point (0, 2 hole, 3 and 4 plain, 5 buried) and its item.
    int32_t (*dig_state)(uint16_t* item, const Vec3f* point, int32_t flag);
    // The background line check between two points: true when blocked.
    int32_t (*line_blocked)(const Vec3f* from, const Vec3f* to);
    // An actor of profile 27 near a point.
    Actor* (*actor_27_near)(PlayState* play, const Vec3f* point);
    // The music calls of the bee wait, the dig-up and the broken axe.
    void (*bgm_start_kind2)(int16_t value);
    void (*bgm_stop_kind2)();
    void (*bgm_start_kind4)(int32_t song, int16_t value);
    void (*bgm_stop_kind0)(int32_t song, int16_t fade);
    void (*bgm_stop_kind3)(int32_t song, int16_t fade);
    // The hit marks of a struck actor of profile 9 (flag bits) or 27 (hit bits).
    void (*actor_hit_mark)(Actor* actor, int32_t bits);
};
extern PlayerToolNeighbours player_tool_neighbours;
PlayerToolNeighbours player_tool_neighbours_program_table(void);

// ---- Steps the tool actions share ----------------------------------------------------------------
// One frame of a standing tool action: braking, then the plain frame with the animation (true at
// its end) and the cues.
bool act_tool_frame(PlayerActor* p, PlayState* play);
// The follow-up of a swing: at the end stand; once the frame passes `pass` the priority is lowered
// and the action becomes cancellable; from `from` the check may start the next use (answer 1 when
// it asked), else a pushed stick walks.
void act_tool_follow(PlayerActor* p, PlayState* play, bool end, float pass, float from,
                     int32_t (*check)(PlayState* play, int32_t priority));
// The bee poll of a bee tree while the drop countdown runs: bees seen set the drop flag and their
// direction and stop the countdown; else it runs down by the frame factor.
void act_bee_poll(PlayerActor* p, uint16_t item, int32_t ux, int32_t uz, int32_t* drop_flag, int16_t* direction,
                  float* countdown);
bool act_is_bee_tree(uint16_t code);
// The per-family installs.
void m_player_main_axe_install(void);
void m_player_main_shake_tree_install(void);
void m_player_main_dig_install(void);
void m_player_main_take_out_tool_install(void);
void m_player_main_umbrella_spin_install(void);
void m_player_main_gesture_install(void);
