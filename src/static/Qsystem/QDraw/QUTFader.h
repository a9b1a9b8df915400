// The screen fader: a coloured box whose opacity rises or falls over a number of frames.
#pragma once

#include <cstdint>

#include "console/gx/api_state.h"

class QUTFader {
public:
    enum Status : int32_t { kCovered = 0, kClear = 1, kFadingIn = 2, kFadingOut = 3 };

    QUTFader(float x, float y, float width, float height, GXColor color);
    virtual ~QUTFader() = default;

    virtual bool fade_to_clear(uint16_t frames);
    virtual bool fade_to_cover(uint16_t frames);
    virtual void draw();

    // Runs once per frame: the delayed status, the fade step, then the draw.
    void frame_step();
    // Forces covered or clear after `frames` frames (0: at once); other statuses are ignored.
    void set_status_later(int32_t status, int32_t frames);

    int32_t status() const { return status_; }
    uint8_t opacity() const { return color_.a; }
    GXColor color() const { return color_; }
    void set_color(GXColor color) { color_ = color; }

private:
    bool start_fade(int32_t from, int32_t fading, uint16_t frames);

    int32_t status_ = kCovered;
    uint16_t fade_length_ = 0;
    uint16_t frames_done_ = 0;
    GXColor color_;
    float x0_, y0_, x1_, y1_;
    int32_t delay_ = -1;
    int32_t delayed_status_ = kCovered;
};
