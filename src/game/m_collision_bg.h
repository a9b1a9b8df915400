// Background collision: the unit surfaces of the field and the ground queries, the rewriting of
// unit heights, the actor check with its walls and obstacles, the moving collision objects and
// temporary obstacles, and the line and path checks. All lists are static and fixed in size; the
// checks run on the main thread one at a time.
#pragma once

#include <cmath>
#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct Actor;
struct BgCheckResult;

// The unit-attribute word: split flag (bit 0), centre and corner heights A (-x -z), B (-x +z),
// C (+x +z), D (+x -z) in five bits each from bit 1, the ground attribute in bits 26-31.
inline constexpr int kBgHeightShift[5] = {1, 6, 11, 16, 21};
inline uint32_t bg_word_height(uint32_t word, int i) { return (word >> kBgHeightShift[i]) & 31u; }
inline uint32_t bg_word_attr(uint32_t word) { return word >> 26; }
// The unit a world coordinate falls in.
inline int32_t bg_unit_of(float v) { return static_cast<int32_t>(std::floor(v / 40.0f)); }
inline bool bg_in_range(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

enum : uint32_t {
    kBgOnGround = 1u << 0,
    kBgWallKind1 = 1u << 1,
    kBgWallKind0 = 1u << 6,
    kBgContactShift = 11,
    kBgLeftGround = 1u << 14,
    kBgAttrShift = 15,
    kBgOnMoving = 1u << 21,
    kBgInWater = 1u << 22,
    kBgStill = 1u << 23,
    kBgHeld = 1u << 24,
    kBgFrontWall = 1u << 26,
};
inline constexpr int16_t kBgNoContact = 182;

struct BgUnitInfo {
    uint32_t* attr;
    float a, b, c, d; // corner world heights
    float base;
    float dx, dz;
    int32_t ux, uz;
    uint8_t split;
    uint8_t attribute;
    uint16_t item;
};

struct BgMovingObject;

struct BgWall {
    float sx, sz, ex, ez;
    float start_top, start_bottom, end_top, end_bottom;
    float nx, nz;
    int16_t angle;
    uint8_t kind;
    BgMovingObject* owner;
    uint8_t attr_wall;
};
inline constexpr int kBgWallLimit = 128;
struct BgWallList {
    BgWall walls[kBgWallLimit];
    int32_t count;
};

struct BgObstacle {
    float x, bottom, z, top, radius;
    int16_t kind; // 0 standing, 1 flat
    int32_t ux, uz;
};
inline constexpr int kBgObstacleLimit = 16;

struct BgContact {
    int16_t angle, kind;
};

struct BgCheckContext {
    int16_t profile;
    uint8_t option;
    uint8_t was_on_ground;
    uint8_t was_in_water;
    uint32_t* flags;
    float move_x, move_z;
    float jump_move_x, jump_move_z;
    Vec3f pos, last_pos;
    Vec3f push;
    float radius, ground_offset, last_foot, foot;
    float contact_top, contact_bottom;
    BgContact contacts[2];
    int16_t square_size;
    int32_t still;
    int32_t excluded_ux, excluded_uz;
};

// A filter of the obstacle builder: non-zero refuses the unit's item.
using BgObstacleFilter = int32_t (*)(uint16_t item, const BgUnitInfo* unit, int32_t flat_on);

// ---- Unit snapshots, attribute properties and sets --------------------------------------------
void m_collision_bg_unit_info(BgUnitInfo* out, const Vec3f* position);
void m_collision_bg_unit_info_at_unit(BgUnitInfo* out, int32_t ux, int32_t uz);
int32_t m_collision_bg_quadrant(float dx, float dz);
// The surface height of a snapshot's point and its tilt (may be null).
float m_collision_bg_unit_surface(const BgUnitInfo* unit, RotAngles* tilt);

uint32_t m_collision_bg_attr_at(const Vec3f* position);
uint32_t m_collision_bg_attr_at_unit(int32_t ux, int32_t uz);
// The low property bits (the ground class, 7 none) of an attribute.
int32_t m_collision_bg_attr_property(uint32_t attribute);
int32_t m_collision_bg_attr_flag_at(const Vec3f* position);
int32_t m_collision_bg_attr_flag_at_unit(int32_t ux, int32_t uz);
int32_t m_collision_bg_attr_bit4(uint32_t attribute);
int32_t m_collision_bg_attr_bit4_at(const Vec3f* position);
int32_t m_collision_bg_attr_bit4_at_unit(int32_t ux, int32_t uz);
int32_t m_collision_bg_attr_low_bits_at(const Vec3f* position);
// The ground class of a word; attribute 63 is looked up at the unit's position in block (0, 0).
int32_t m_collision_bg_ground_class(uint32_t word, int32_t unit);
int32_t m_collision_bg_attr_class_is_0_or_none(uint32_t attribute);
int32_t m_collision_bg_attr_wear(uint32_t* word);
int32_t m_collision_bg_unit_shape(const uint32_t* word);
int32_t m_collision_bg_unit_shape_at(const Vec3f* position);
int32_t m_collision_bg_unit_shape_at_block(int32_t column, int32_t row, int32_t ux, int32_t uz);
int32_t m_collision_bg_attr_group_b_at_block(int32_t column, int32_t row, int32_t ux, int32_t uz);
int32_t m_collision_bg_unit_is_flat_at(const Vec3f* position);
int32_t m_collision_bg_unit_is_split_at(const Vec3f* position, int32_t with_edges);
int32_t m_collision_bg_drop_allowed_at(const Vec3f* position);
int32_t m_collision_bg_item_placeable_at(const Vec3f* position);
int32_t m_collision_bg_shore_wall_angles(int16_t out[2], const Vec3f* position);
int32_t m_collision_bg_terrain_level(float height);
int32_t m_collision_bg_terrain_level_at(const Vec3f* position);
int32_t m_collision_bg_set_inner_area(int32_t flag);
int32_t m_collision_bg_inner_area(void);
void m_collision_bg_clear_inner_area(void);
void m_collision_bg_set_wave_level(float level);
float m_collision_bg_wave_level(void);
// The per-scene work records: the static lists emptied.
void m_collision_bg_scene_clear(void);

int32_t m_collision_bg_attr_item_placeable(uint32_t attribute);
int32_t m_collision_bg_attr_group_b(uint32_t word);
int32_t m_collision_bg_attr_group_c_at(const Vec3f* position);
int32_t m_collision_bg_attr_group_d(uint32_t attribute);
int32_t m_collision_bg_attr_group_e_at(const Vec3f* position);
int32_t m_collision_bg_attr_group_f(uint32_t word);
int32_t m_collision_bg_attr_group_g(uint32_t word);
int32_t m_collision_bg_attr_group_h(uint32_t attribute);
int32_t m_collision_bg_attr_group_i_at(const Vec3f* position);
int32_t m_collision_bg_attr_group_j_at(const Vec3f* position);
int32_t m_collision_bg_attr_is_water(uint32_t attribute);
int32_t m_collision_bg_attr_is_water_body(uint32_t attribute);
// The directions (bit i: direction i) in which a shore attribute's water lies; the water
// attribute a unit counts as when water next to it is sought; the eight neighbour offsets.
uint8_t m_collision_bg_shore_mask(uint32_t attribute);
uint32_t m_collision_bg_water_map(uint32_t attribute);
void m_collision_bg_direction_offset(float out[2], int32_t direction);

// ---- Heights, normals and water ------------------------------------------------------------
float m_collision_bg_ground_height(RotAngles* tilt, const Vec3f* position, float offset);
float m_collision_bg_ground_height_static(RotAngles* tilt, const Vec3f* position, float offset);
float m_collision_bg_ground_height_flat(const Vec3f* position, float offset);
float m_collision_bg_ground_height_corner(const Vec3f* position, float offset);
float m_collision_bg_ground_height_at(const Vec3f* position);
float m_collision_bg_raise_amount(const Vec3f* position);
int32_t m_collision_bg_has_raised_ground(const Vec3f* position);
float m_collision_bg_height_at_unit(int32_t ux, int32_t uz);
float m_collision_bg_flat_height_at_unit(int32_t ux, int32_t uz);
float m_collision_bg_shadow_ground_height(RotAngles* tilt, const Vec3f* position, float offset);
float m_collision_bg_rest_height(const Vec3f* position);
float m_collision_bg_depth_below_ground(const Vec3f* position, float offset);
int32_t m_collision_bg_raised_below_corners_at(const Vec3f* position);
float m_collision_bg_direction_ratio(int16_t angle, const Vec3f* position);
void m_collision_bg_ground_normal(Vec3f* out, const Vec3f* position);
void m_collision_bg_slide_vector(Vec3f* out, const Vec3f* position);
float m_collision_bg_water_height_src(const Vec3f* position, const char* file, int32_t line);
#define m_collision_bg_water_height(position) m_collision_bg_water_height_src((position), __FILE__, __LINE__)
int32_t m_collision_bg_water_flow(Vec3f* out, uint32_t attribute);
uint32_t m_collision_bg_ground_kind_at(Vec3f* position, uint8_t* edge_out);
uint32_t m_collision_bg_not_lower_mask(const Vec3f* position);

// ---- Rewriting units -------------------------------------------------------------------------
uint32_t* m_collision_bg_set_attr_at(const Vec3f* position, uint32_t attribute);
void m_collision_bg_set_unit_heights(const Vec3f* position, const uint8_t record[7], const char* file, int32_t line);
void m_collision_bg_set_unit_heights_at_unit(int32_t ux, int32_t uz, const uint8_t record[7], const char* file,
                                             int32_t line);
void m_collision_bg_flatten_unit_at_unit(int32_t ux, int32_t uz);
void m_collision_bg_raise_unit(const Vec3f* position, int32_t n, uint32_t attribute);
void m_collision_bg_raise_unit_at_unit(int32_t ux, int32_t uz, int32_t n, uint32_t attribute);

// ---- The actor check ------------------------------------------------------------------------
int32_t m_collision_bg_check_actor(Vec3f* out_push, Actor* actor, float wall_radius, float ground_offset, int16_t mode,
                                   int16_t no_apply, int16_t option);
int32_t m_collision_bg_check_actor_full(Vec3f* out_push, Actor* actor, float wall_radius, float ground_offset,
                                        int16_t mode, int16_t no_apply, int16_t option, int32_t excluded_ux,
                                        int32_t excluded_uz);
void m_collision_bg_check_point(Vec3f* out_push, Actor* actor, float ignored, float ground_offset, int16_t no_apply);
void m_collision_bg_check_walls_only(Vec3f* out_push, Actor* actor, float wall_radius, float ground_offset,
                                     int16_t no_apply, int16_t option);
void m_collision_bg_check_probe(Vec3f* out_push, BgCheckResult* out_result, const Vec3f* position,
                                const Vec3f* last_position, int16_t facing, int32_t in_water, int32_t on_ground,
                                float wall_radius, float ground_offset, int16_t mode, int16_t no_apply, int16_t option);
void m_collision_bg_keep_in_block(Vec3f* out, Actor* actor, float radius, float ground_offset);
void m_collision_bg_keep_in_rect(Vec3f* out, Actor* actor, const Vec3f* origin, float size_x, float size_z,
                                 float radius, float ground_offset);
int32_t m_collision_bg_keep_in_room(Actor* actor, float radius, float ground_offset);

// ---- Walls, obstacles and push-out ----------------------------------------------------------
void m_collision_bg_check_walls(Actor* actor, BgCheckContext* ctx, int16_t mode);
int32_t m_collision_bg_unit_obstacle(BgObstacle* out, const BgUnitInfo* unit, int32_t flat_on, BgObstacleFilter filter,
                                     int32_t excluded_ux, int32_t excluded_uz);
void m_collision_bg_build_obstacles(BgObstacle* list, int32_t* count, const BgUnitInfo* square, int32_t size,
                                    int32_t flat_on, BgObstacleFilter filter, int32_t excluded_ux, int32_t excluded_uz);
void m_collision_bg_build_unit_square(BgUnitInfo* out, int32_t ux, int32_t uz, int32_t size);
void m_collision_bg_build_walls(BgWallList* list, const BgUnitInfo* square, int32_t size, int32_t option, int32_t mode,
                                int32_t was_on_ground, int32_t shore_rule);
void m_collision_bg_build_pair_walls(BgWallList* list, const BgObstacle* obstacles, int32_t count);
void m_collision_bg_push_obstacles(Vec3f* out, BgCheckContext* ctx, const Vec3f* position, const BgObstacle* list,
                                   int32_t count, int16_t mode);
void m_collision_bg_push_walls(BgCheckContext* ctx, Vec3f* position, BgWallList* list, Actor* actor);
void m_collision_bg_record_contact(BgCheckContext* ctx, const float heights[2], int16_t angle, int16_t kind);
int32_t m_collision_bg_wall_height_at(float out[2], float foot, const BgWall* wall, float px, float pz);
// A wall's class: 2 owned by a moving object, 1 attribute or pair wall, 0 a ground step.
int32_t m_collision_bg_wall_class(const BgWall* wall);
// Adds a wall while the list holds fewer than 128; null when full.
BgWall* m_collision_bg_wall_add(BgWallList* list);
// The item obstacle of a code: radius, height above the ground and kind; 0 when none.
int32_t m_collision_bg_item_obstacle(uint16_t code, int32_t flat_on, float* radius, float* height, int16_t* kind);

// Plane helpers in (x, z).
int32_t bg_plane_in_front(const BgWall* wall, float px, float pz);
float bg_plane_distance(const BgWall* wall, float px, float pz);
int32_t bg_plane_in_span(float px, float pz, float sx, float sz, float ex, float ez);
int32_t bg_plane_segments_cross(float px, float pz, float qx, float qz, float sx, float sz, float ex, float ez);

// ---- Moving collision objects and temporary obstacles ----------------------------------------
struct BgMovingHits {
    struct {
        int16_t profile, angle;
    } hits[5];
    int32_t hit_count;
    int16_t riders[5];
    int32_t rider_count;
};

struct BgMovingObject {
    Vec3f* position;
    Vec3f* previous;
    int16_t* facing;
    BgMovingHits* hits;
    const float* shape; // extents +x, -x, -z, +z
    Vec3f* offset;
    float height;
    int32_t attribute;
    float range;
    float* scale;
};

inline constexpr int kBgMovingSlots = 64;
int32_t m_collision_bg_move_add(BgMovingObject* record, Vec3f* position, Vec3f* previous, int16_t* facing, float height,
                                const float* shape, float* scale, BgMovingHits* hits, Vec3f* offset,
                                int32_t shape_index, int32_t attribute, float range);
void m_collision_bg_move_remove(int32_t slot);
BgMovingObject* m_collision_bg_move_record(int32_t slot);
int32_t m_collision_bg_boat_add(void* owner, Vec3f* position, int16_t* facing);
int32_t m_collision_bg_boat_remove(void* owner);
void m_collision_bg_move_clear_all(void);
void m_collision_bg_move_reset(void);
int32_t m_collision_bg_move_ground(float* top_out, const Vec3f* point);
void m_collision_bg_move_walls(BgWallList* list, const Vec3f* actor_position, int32_t option);
void m_collision_bg_side_direction(float out[2], int32_t side);
// The corners P0 (-x -z), P1 (-x +z), P2 (+x +z), P3 (+x -z) of an object's rectangle (x, z).
void m_collision_bg_move_corners(const BgMovingObject* object, float out[4][2]);
void m_collision_bg_move_add_rider(BgMovingObject* object, int16_t profile);
void m_collision_bg_move_add_hit(BgMovingObject* object, int16_t profile, int16_t angle);

struct BgTempObstacle {
    Vec3f position;
    int32_t active;
    float start_radius, end_radius, radius;
    int16_t duration;
    int16_t frames_left;
    BgObstacle obstacle;
};
inline constexpr int kBgTempObstacles = 3;
int32_t m_collision_bg_add_temp_obstacle(const Vec3f* position, float start_radius, float end_radius, int16_t frames);
void m_collision_bg_update_temp_obstacles(void);
void m_collision_bg_clear_temp_obstacles(void);
void m_collision_bg_remove_temp_obstacle(int32_t slot);
const BgTempObstacle* m_collision_bg_temp_obstacle(int32_t slot);
// The obstacles of the active temporary slots, in slot order; returns their number.
int32_t m_collision_bg_temp_obstacle_list(BgObstacle out[kBgTempObstacles]);

// ---- Line check and path queries ------------------------------------------------------------
int32_t m_collision_bg_line_check(Vec3f* out_correction, const Vec3f* start, Vec3f* end, BgObstacleFilter filter,
                                  int32_t flags);
int32_t m_collision_bg_path_free(const Vec3f* from, const Vec3f* to, float radius);
int32_t m_collision_bg_find_water_along(Vec3f* out, const Vec3f* start, int16_t angle, float length, int32_t count);
int32_t m_collision_bg_segment_triangle(Vec3f* hit, const Vec3f* p0, const Vec3f* p1, const Vec3f* p2,
                                        const Vec3f* start, const Vec3f* end);
int32_t m_collision_bg_line_unit(Vec3f* correction, const BgUnitInfo* unit, const Vec3f* start, const Vec3f* end);
