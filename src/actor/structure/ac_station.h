// The station (profile 60, item 0x5809): the building with its clock hands, the station service
// table it publishes while it stands, and the travel conversation's talk processes that the
// station attendant runs through that table.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kStationProfile = 60;
inline constexpr uint16_t kStationItem = 0x5809;
inline constexpr uint16_t kStationMarker = 0xF100;
inline constexpr int32_t kStationTalkProcesses = 17;

struct StationTalk;
using StationTalkProc = void (*)(StationTalk* talk, PlayState* play);

// The talking character's fields that the travel conversation uses (they sit in the station
// attendant's record).
struct StationTalk {
    Actor* actor; // the talking character
    StationTalkProc talk_proc;
    int32_t process;
    Actor* train_car;
    uint8_t end_mode;
    int16_t current_song;
    int16_t second_song;
    int32_t check_result;
    int32_t town_flag;
    uint8_t failure_kind;
    uint8_t travel; // 1 once the trip is saved and the player goes
};

struct station_service_table {
    int32_t (*set_talk_process)(StationTalk* talk, int32_t n);
};

// The port's station routines and town picker as the conversation calls them: the save layer's
// by default; the picker is installed by the program (null: it cannot open).
struct StationPort {
    int32_t (*check)(int32_t* town_flag);
    int32_t (*save_next_land)(int32_t* town_flag);
    int32_t (*save_passport)(int32_t* town_flag);
    int32_t (*count_towns)();
    int32_t (*listed_towns)();
    int32_t (*select_destination)(int32_t index);
    int32_t (*stub_ok)(int32_t town_flag);
    int (*open_picker)();
    int (*poll_picker)(int* index);
};
StationPort& station_port(void);

extern const ActorProfile station_profile;
extern const StationTalkProc station_talk_process_table[kStationTalkProcesses];
// The check rows: message 2371 + M[a], process P[a].
extern const int8_t station_check_process[19];
extern const int8_t station_check_message[19];
// The three models of the station (game data, null until loaded); the profile's models stand in.
extern const StructureModels* station_models[3];
// Declares the station's models as game data.
void station_data_tables(void);

int32_t station_set_talk_process(StationTalk* talk, int32_t n);
// The station byte (0-14) of the town: model byte / 5, palette 42 + byte.
int32_t station_kind(void);
// The row of a check result (`station_find_train` asked for results 0 and 1).
int32_t station_check_row(int32_t result, StationTalk* talk, PlayState* play);
// 1 while the town picker is open; 0 when no picker is needed (no town, or one chosen at once).
int32_t station_choose_destination(void);
int32_t station_find_train(StationTalk* talk, PlayState* play);
void station_set_music(StationTalk* talk, int16_t song);
// The clock's joints: 2 turned about z by minus the hour hand's angle, 4 by minus the minute hand's.
int32_t station_clock_hands(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list,
                            uint8_t* flags, void* arg, RotAngles* rotation, Vec3f* translation);

void station_ct(Actor* actor, PlayState* play);
void station_dt(Actor* actor, PlayState* play);
void station_move_first(Actor* actor, PlayState* play);
void station_move(Actor* actor, PlayState* play);
void station_draw(Actor* actor, PlayState* play);
