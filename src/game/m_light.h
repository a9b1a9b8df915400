// Point lights: the play state's light list over a pool of 32 nodes, the lighting record of at
// most seven lights plus ambient that an actor draws with, and its display-list commands.
#pragma once

#include <cstdint>

#include "game/graph.h"
#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct PlayState;

enum LightKind : uint8_t { kLightPoint = 0, kLightDirectional = 1, kLightGlow = 2 };

struct PointLight {
    uint8_t kind;
    union {
        struct {
            int16_t x, y, z;
            uint8_t colour[3];
            uint8_t halo;
            int16_t radius;
        } point;
        struct {
            int8_t x, y, z;
            uint8_t colour[3];
        } dir;
    };
};

struct LightNode {
    PointLight* light; // null when free
    LightNode* prev;
    LightNode* next;
};

inline constexpr int kLightNodeCount = 32;
inline constexpr int kLightRecordLights = 7;

struct LightNodePool {
    int32_t used;
    int32_t next_search;
    LightNode nodes[kLightNodeCount];
};
extern LightNodePool light_node_pool;

struct LightContext {
    int32_t count;
    uint8_t ambient[3];
    uint8_t fog_colour[3];
    int16_t fog_near;
    int16_t fog_far;
    LightNode* list;
};

// The lighting record written for the graphics.
struct LightEntry {
    uint8_t bytes[16];
};
struct LightsRecord {
    uint8_t count;
    uint8_t ambient[8];
    LightEntry lights[kLightRecordLights + 1];
};

void light_context_init(LightContext* context);
LightNode* light_list_add(PlayState* play, LightNode** list, PointLight* light);
void light_list_remove(LightNode** list, LightNode* node);
void light_init_point(PointLight* light, int16_t x, int16_t y, int16_t z, uint8_t r, uint8_t g, uint8_t b,
                      int16_t radius);
void light_set_colour_radius(PointLight* light, uint8_t r, uint8_t g, uint8_t b, int16_t radius);
void light_init_directional(PointLight* light, int8_t dx, int8_t dy, int8_t dz, uint8_t r, uint8_t g, uint8_t b);
void light_collect(LightsRecord* record, LightNode* list, const Vec3f* position);
void light_emit(LightsRecord* record, GraphContext* graph);
void light_emit_overlay(LightsRecord* record, GraphContext* graph);
// Loads a lighting record's lights and ambient in one display list.
void light_emit_list(LightsRecord* record, TwoEndArena* list);
LightsRecord* light_emit_ambient(const uint8_t* colour, GraphContext* graph);
void light_draw_halos(PlayState* play);
// The halo's set-up and sprite lists (game data; null draws no halos).
extern const GfxCommand* light_halo_setup_list;
extern const GfxCommand* light_halo_list;
// Declares the halo's lists as game data.
void light_data_tables(void);
