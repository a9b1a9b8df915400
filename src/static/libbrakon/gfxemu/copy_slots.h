// Copy-texture slots: the held item rendered once into an offscreen square per animation step,
// copied into a texture and drawn flat at the pointer every frame.
#pragma once

#include <cstdint>

constexpr int kCopySlotCount = 60;

// What the slots ask of the pointer and the menus, installed at start-up; until then they show
// nothing at offset 0.
struct CopySlotServices {
    // The pointer position in game units when both of its flags are set, else false.
    bool (*pointer_shown)(float* x, float* y);
    // The held-item overlay's image offset for the current hand pose.
    void (*image_offset)(float* x, float* y);
};
extern CopySlotServices copy_slot_services;

int32_t copy_slot_needs_update(int32_t slot);
uint16_t copy_slot_side();
// The side for a render height: a multiple of 4 in 128..1020.
uint16_t copy_slot_side_for_height(int32_t height);
void copy_slots_invalidate();
void copy_slot_begin();
void copy_slot_capture(int32_t slot);
void copy_slot_draw(int32_t slot);
void copy_slot_tex_coord_gen(uint32_t generator, uint32_t type, uint32_t source, uint32_t matrix);

struct CopySlotView {
    bool valid, complete;
    const uint8_t* pixels;
    uint32_t bytes;
};
CopySlotView copy_slot_view(int32_t slot);
