// The event handler families: the start, finish, place, withdraw and after-withdraw procedures
// of every row of event_type_table, one set per family with its per-type constants.
#pragma once

#include <cstdint>

#include "actor/control/ac_event_manager.h"

// Place results of a character placement: -1 (not now) gives 2, a character 1, a failure 0.
inline int32_t event_place_result(int32_t placed) { return placed < 0 ? 2 : placed; }

// Shared rules: the keep-bit start (1 first, 2 resumed) and finish (1 cleared, 2 was clear);
// withdrawn exactly when flag 2 is set.
int32_t event_keep_start(int32_t type);
int32_t event_keep_finish(int32_t type);
int32_t event_withdraw_when_requested(EventManagerActor* m, event_type_record* r);

#define EVENT_FAMILY(name)                                                                                             \
    int32_t name##_start(EventManagerActor* m, event_type_record* r);                                                  \
    int32_t name##_finish(EventManagerActor* m, event_type_record* r);                                                 \
    int32_t name##_place(EventManagerActor* m, event_type_record* r)

EVENT_FAMILY(evh_pool_scene);
EVENT_FAMILY(evh_landmark_scene);
EVENT_FAMILY(evh_landmark_group);
EVENT_FAMILY(evh_visitor);
EVENT_FAMILY(evh_house_stall);
EVENT_FAMILY(evh_house_site);
EVENT_FAMILY(evh_visitor_scene);
EVENT_FAMILY(evh_column_visitor);
EVENT_FAMILY(evh_fixed_visitor);
EVENT_FAMILY(evh_dated_visitor);
EVENT_FAMILY(evh_hunt);
EVENT_FAMILY(evh_river_visitor);
EVENT_FAMILY(evh_marker_build);
EVENT_FAMILY(evh_guest);
EVENT_FAMILY(evh_landmark_visitor);
EVENT_FAMILY(evh_random_visitor);
EVENT_FAMILY(evh_wander_visitor);
#undef EVENT_FAMILY

int32_t evh_landmark_hold_start(EventManagerActor* m, event_type_record* r);
int32_t evh_landmark_hold_finish(EventManagerActor* m, event_type_record* r);
int32_t evh_first_meeting_start(EventManagerActor* m, event_type_record* r);
int32_t evh_first_meeting_finish(EventManagerActor* m, event_type_record* r);
int32_t evh_flag_only_start(EventManagerActor* m, event_type_record* r);
int32_t evh_flag_only_finish(EventManagerActor* m, event_type_record* r);
int32_t evh_snow_start(EventManagerActor* m, event_type_record* r);
int32_t evh_noop_start(EventManagerActor* m, event_type_record* r);
int32_t evh_always(EventManagerActor* m, event_type_record* r);

int32_t evh_relocate_random(EventManagerActor* m, event_type_record* r);
int32_t evh_relocate_wander(EventManagerActor* m, event_type_record* r);
int32_t evh_house_stall_after(EventManagerActor* m, event_type_record* r);
int32_t evh_house_stall_withdraw(EventManagerActor* m, event_type_record* r);

// The river visitor's path of blocks holding a marker (columns and rows, at most 29); its count.
int32_t event_river_path(int32_t* columns, int32_t* rows);
