// The needlework shop's two characters (profile 137): the counter clerk (0xD070), who edits the
// player's designs for 350, exchanges designs with the eight mannequins and runs the hand-held
// link's services, and the seamstress (0xD071), who sews and tells topics by the player's visits.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_frame.h"
#include "game/m_actor.h"

struct NeedleworkClerk {
    npc_actor npc;
    SpecialProc row_step;
    float sewing_mark; // the frame at which the stopped cloth feed restarts
    uint8_t design_name[16];
    uint8_t face_countdown;
    uint8_t mannequin_countdown;
    uint8_t design_slot;
    uint8_t think_row;
    uint8_t after_row;
    uint8_t talk_state;
    uint8_t request_skip;
    uint8_t mannequin;
    uint8_t point; // the walk point last gone to; 1 while facing the player
    uint8_t move_step;
    uint8_t player_area;
    uint8_t own_area;
    uint8_t talk_counter;
    uint8_t sewing_restart;
    uint8_t link_started;
    uint8_t link_retries;
    uint8_t menu_seen; // the menu of the current talk state was seen open
    float face_accumulator;
    float mannequin_accumulator;
};

inline constexpr int16_t kNeedleworkProfile = 137;
inline constexpr uint16_t kNeedleworkClerk = 0xD070;
inline constexpr uint16_t kNeedleworkSeamstress = 0xD071;
inline constexpr int32_t kNeedleworkEditPrice = 350;
// The clerk's flag word in the common block's runtime part.
inline constexpr uint32_t kNeedleworkIntroduced = 0x40;
inline constexpr uint32_t kNeedleworkCalledOut = 0x80;
// The player record's shop visit record: u16 year, u8 month, u8 day, u8 visit days (0-10).
inline constexpr uint32_t kPrShopVisit = 0x23B8;

inline NeedleworkClerk* needlework_of(Actor* actor) { return reinterpret_cast<NeedleworkClerk*>(actor); }

// Rows and talk states.
void needlework_set_row(Actor* actor, PlayState* play, int32_t row);
void needlework_set_talk_state(NeedleworkClerk* n, int32_t state);
// One frame of the current talk state.
void needlework_talk_state_step(Actor* actor, PlayState* play);
// The other actor of the profile in the villager list (null when none).
Actor* needlework_partner(Actor* actor, PlayState* play);

// The shop floor: the area of a position (0-8, 9 none), whether area b is a neighbour of area a,
// the walk points and the two rules of the clerk's moves.
int32_t needlework_area_at(float x, float z);
bool needlework_neighbours(int32_t area, int32_t other);
void needlework_walk_point(int32_t n, float* x, float* z);
enum NeedleworkAreaRule : int32_t { kNeedleworkStay, kNeedleworkTurn, kNeedleworkWalk };
NeedleworkAreaRule needlework_area_rule(int32_t player_area, int32_t own_area, float distance, bool close_rows);
int32_t needlework_point_rule(int32_t own_area, int32_t player_area, float player_x, float player_z, int32_t point);
// The mannequin (0-7) standing on the unit of a position, -1 none.
int32_t needlework_mannequin_at(float x, float z);

// The seamstress's topics: the choice by the visit record, the current part (0 none) and whether
// a further part follows; the file's current topic and part counter.
struct NeedleworkTopic {
    uint8_t topic;
    uint8_t part;
};
NeedleworkTopic& needlework_topic(void);
void needlework_choose_topic(void);
int32_t needlework_topic_part(void);
bool needlework_topic_has_more(void);
// The visit record's update for a talk (visitors leave it alone).
void needlework_count_visit(void);

// The popularity of a mannequin group (0: 0-3, 1: 4-7) among the villagers, starting from a
// random mannequin of the group: the leader and its count; the message of that count.
struct NeedleworkPopularity {
    int32_t leader;
    int32_t count;
    int32_t message;
};
NeedleworkPopularity needlework_popularity(int32_t group);
// Villagers that show mannequin m's design go back to their default clothing (first group) or
// default second design byte (second group).
void needlework_undress_villagers(int32_t mannequin);
// The flag word's test-and-set: sets the bit, true when it was set already.
bool needlework_flag_test_set(uint32_t bit);

// The talk procedures: the starts of a talk the player asked for (type 7) and of a call-out
// (type 8), and the talk-start procedure.
void needlework_player_start(Actor* actor, PlayState* play);
void needlework_call_out_start(Actor* actor, PlayState* play);
int32_t needlework_talk_start_proc(Actor* actor, PlayState* play);
// Starts move step m (0 stand, 1 face, 2 approach, 3 to the point, 4 choose a point).
void needlework_start_move(Actor* actor, PlayState* play, int32_t move);
// Mannequin m's design record in the common block (0-3 the first group, 4-7 the second).
struct original_design;
original_design* needlework_mannequin_design(int32_t m);

// The menu opened for the current talk state has closed again.
bool needlework_menu_closed(NeedleworkClerk* n, PlayState* play);

// The hand-held link's talk states (the link's own file); true when the state is one of them.
bool needlework_link_state(Actor* actor, PlayState* play, int32_t state);
// The hand-held's client program and loader (opaque, sent as they are) and the design exchange
// buffer of eight design records; the asset pass's step that reads the two programs.
inline constexpr uint32_t kNeedleworkClientBytes = 44224;
inline constexpr uint32_t kNeedleworkLoaderBytes = 36128;
inline constexpr uint32_t kNeedleworkExchangeBytes = 4352;
void link_client_load_assets(void);
// The link layer's calls the link steps make, one per frame (the link layer's own by default).
struct NeedleworkLinkCalls {
    int32_t (*port_reset)();
    int32_t (*scan)();
    int32_t (*probe)(const uint8_t* image, uint32_t size);
    int32_t (*send)(const uint8_t* data, uint32_t length);
    int32_t (*receive)(uint8_t* buffer, uint32_t length);
    int32_t (*read)(uint8_t* buffer, uint32_t length, int32_t variant);
    int32_t (*transfer)(const uint8_t* image, uint32_t size);
};
NeedleworkLinkCalls& needlework_link_calls(void);
NeedleworkLinkCalls needlework_link_layer_calls(void);
const uint8_t* needlework_client_program(void);
const uint8_t* needlework_loader(void);
original_design* needlework_exchange(void);

extern const ActorProfile needlework_profile;
