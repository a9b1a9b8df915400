/*
 * Runs an opacity ramp one frame at a time and draws it as a filled box. The fade calls only arm a
 * ramp, and only from the matching resting state; frame_step advances it, writes the alpha and
 * draws. A delayed status waits in a countdown and replaces whatever state is current when that
 * runs out.
 */
#include "static/Qsystem/QDraw/QUTFader.h"

#include "static/Qsystem/QDraw/Q2DGraph.h"

QUTFader::QUTFader(float x, float y, float width, float height, GXColor color)
    : color_(color), x0_(x), y0_(y), x1_(x + width), y1_(y + height) {}

bool QUTFader::start_fade(int32_t from, int32_t fading, uint16_t frames) {
    if (status_ != from) return false;
    status_ = fading;
    frames_done_ = 0;
    fade_length_ = frames;
    return true;
}

bool QUTFader::fade_to_clear(uint16_t frames) { return start_fade(kCovered, kFadingIn, frames); }
bool QUTFader::fade_to_cover(uint16_t frames) { return start_fade(kClear, kFadingOut, frames); }

void QUTFader::draw() {
    if (color_.a == 0) return;
    q2d_fill_box({x0_, y0_, x1_, y1_}, color_);
}

void QUTFader::set_status_later(int32_t status, int32_t frames) {
    if (status != kCovered && status != kClear) return;
    delayed_status_ = status;
    if (frames == 0) {
        status_ = status;
        delay_ = 0;
    } else {
        delay_ = frames;
    }
}

void QUTFader::frame_step() {
    if (delay_ >= 0) {
        // The decrement passes zero and leaves -1, which means idle. With a delay of 2 the third
        // call applies the status.
        if (delay_-- == 0) status_ = delayed_status_;
    }
    switch (status_) {
    case kCovered:
        color_.a = 255;
        draw();
        break;
    case kClear: break;
    case kFadingIn:
        ++frames_done_;
        // Counting before the test lets lengths 0 and 1 finish at once, so the division below
        // cannot see zero. Length 4 gives alpha 192, 128, 64, 0.
        if (frames_done_ >= fade_length_) {
            color_.a = 0;
            status_ = kClear;
        } else {
            color_.a = uint8_t(255 - frames_done_ * 255 / fade_length_);
        }
        draw();
        break;
    case kFadingOut:
        ++frames_done_;
        if (frames_done_ >= fade_length_) {
            color_.a = 255;
            status_ = kCovered;
        } else {
            color_.a = uint8_t(frames_done_ * 255 / fade_length_);
        }
        draw();
        break;
    default: break;
    }
}
