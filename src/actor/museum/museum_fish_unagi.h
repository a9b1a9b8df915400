// Group 16, the eel of tank 0: it glides along fixed routes of waypoints around the rocks, forward
// or backward, with two loops between them, its body a travelling wave through five joints that
// drifts sideways in turns.
#pragma once

#include "actor/museum/museum_fish.h"

struct UnagiPath {
    const Vec3f* points;
    int16_t count;
};
// Routes 0-2, then loop A and loop B.
inline constexpr int kUnagiRoutes = 3;
extern const UnagiPath unagi_routes[kUnagiRoutes];
extern const UnagiPath unagi_loop_a_path;
extern const UnagiPath unagi_loop_b_path;

// The route in use, the waypoint approached, the waypoints passed, the wave's phase gain and its
// target, the speed between pushes, the bend delayed once and twice.
inline int16_t& unagi_route(MuseumFish* f) { return f->group_word[0]; }
inline int16_t& unagi_waypoint(MuseumFish* f) { return f->group_word[1]; }
inline int16_t& unagi_passed(MuseumFish* f) { return f->group_word[2]; }
inline int16_t& unagi_wave_speed(MuseumFish* f) { return f->group_word[3]; }
inline int16_t& unagi_wave_speed_target(MuseumFish* f) { return f->counter; }
inline float& unagi_slow_speed(MuseumFish* f) { return f->draw_offset.y; }
inline int16_t& unagi_bend2(MuseumFish* f) { return f->group_angle[0]; }
inline int16_t& unagi_bend3(MuseumFish* f) { return f->group_angle[1]; }

void unagi_init(MuseumFish* fish, PlayState* play);
void unagi_move(MuseumFish* fish, PlayState* play);
void unagi_draw(MuseumFish* fish, PlayState* play);
// The draw's matrix: the body's sideways drift added to the position.
void unagi_matrix(const MuseumFish* fish);
int32_t unagi_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list, uint8_t* flags,
                    void* arg, RotAngles* rotation, Vec3f* translation);
void unagi_wave_control(MuseumFish* fish);
// Another route than the one in use, at random.
int16_t unagi_pick_route(MuseumFish* fish);
// The path the eel follows now (by its behaviour).
const UnagiPath& unagi_path(MuseumFish* fish);

void unagi_route_forward_start(MuseumFish* fish);
void unagi_route_backward_start(MuseumFish* fish);
void unagi_loop_a_start(MuseumFish* fish);
void unagi_loop_b_start(MuseumFish* fish);
void unagi_route_forward(MuseumFish* fish, PlayState* play);
void unagi_route_backward(MuseumFish* fish, PlayState* play);
void unagi_loop_a(MuseumFish* fish, PlayState* play);
void unagi_loop_b(MuseumFish* fish, PlayState* play);
