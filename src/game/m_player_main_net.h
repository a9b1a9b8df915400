// The net and rod actions of the player: the net swing's hit test and catch, where the caught
// creature is held, the requests of the net (41-48) and rod (49-57) actions and their install.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct Actor;
struct PlayState;
struct PlayerActor;

// Values the net and rod actions share: the bee's catch id, the entries of a collection record
// and the effect that shows a catch.
inline constexpr int32_t kNetBeeId = 8;
inline constexpr int32_t kCollectionEntries = 40;
inline constexpr int32_t kCatchShowEffect = 112;

// ---- The net swing -----------------------------------------------------------------------------
// The catch test of a swing frame: 0 nothing, 1 caught this frame, 2 already holding a catch.
// Empties the candidate list and the direct target every time.
int32_t m_player_net_catch(PlayerActor* player);
// The creature the net head holds this frame: the direct target, else the first candidate hit.
bool m_player_net_find(PlayerActor* player, Actor** out_actor, uint8_t* out_kind);
// Whether a candidate sphere lies on the swept segment within the net's allowance.
bool m_player_net_sphere_hit(const Vec3f* start, const Vec3f* segment, const Vec3f* scaled_segment,
                             const Vec3f* position, float reach_sq, float radius);
// Whether the net was stopped this frame by an actor (reported) or the background.
bool m_player_net_wall(PlayerActor* player, PlayState* play, Actor** out_actor);
// Where a caught insect is held in the swing, after the catch, in the hand and at the hand-over.
void m_player_net_target_to_head(PlayerActor* player);
void m_player_net_target_to_hand(PlayerActor* player);
void m_player_net_target_after_catch(PlayerActor* player);
void m_player_net_target_hand_over(PlayerActor* player, PlayState* play);
void m_player_net_clear_catch(PlayerActor* player);
// A target set from outside: taken (1) while the target is not locked and the player swings,
// has caught, shows or names a catch (44, 45, 47, 48), else 0.
int32_t m_player_set_net_target(PlayerActor* player, Actor* actor, int32_t kind);
// The id kept for a catch: the insect's number, 8 for a bee actor (profile 164), else 38.
int32_t m_player_net_catch_id(Actor* target, uint8_t kind);

// Whether the held item's own animation is done (none, repeating, or at its end).
bool m_player_item_anime_done(const PlayerActor* player);

// ---- The catch talk of the net's show (47) and the fish's landing (56) ------------------------
// Its record in the action's work area.
struct CatchTalkWork {
    int32_t state, pocketed, exchange, complete, effect;
};
struct CatchTalk {
    int32_t record_message, question, song;
    // Whether the question waits for the end of the animation.
    bool question_after_end;
    // The pose once the record message shows, and the check that starts the catch effect (null:
    // none).
    void (*record_pose)(PlayerActor* player, PlayState* play);
    void (*effect_check)(PlayerActor* player, PlayState* play, CatchTalkWork* work);
};
// One step of the talk: the record message when the catch completed its record, then a pocketed
// catch holds the window while another asks whether to make room. Answers 0 while the talk
// runs, 1 at its end keeping the catch (pocketed, or room to be made), 2 letting it go.
int32_t m_player_catch_talk_step(PlayerActor* player, PlayState* play, CatchTalkWork* work, const CatchTalk& talk,
                                 bool ended);
// Ends the catch effect (112) when it runs.
void m_player_catch_effect_stop(CatchTalkWork* work);

// ---- The rod's water probe ---------------------------------------------------------------------
// The cast point 100 units ahead when all five probes around it find open water less than 60
// above the feet and the point itself lies less than 60 above them.
bool m_player_rod_cast_point(PlayerActor* player, Vec3f* out);

// Installs the procedures of the net and rod actions.
void m_player_act_net_install(void);
void m_player_act_rod_install(void);
