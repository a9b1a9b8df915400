/*
 * Runs one display list through the interpreter inside a layer frame, then waits for the render
 * worker before reading the EFB, so the pixels belong to the finished frame.
 */
#include "gfxemu_image.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gx/gx.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

#include <gtest/gtest.h>

namespace orv::test::gfxemu_image {

gx_frame::Image draw_list(const GfxCommand* list) {
    vantor_poll_events();
    EXPECT_TRUE(vantor_begin_frame());
    gx_set_pipeline_priority(1);
    gfxemu_begin_frame();
    EXPECT_EQ(gfxemu_process_list(list), 0);
    gfxemu_reset_gx_state();
    vantor_end_frame();
    vantor::gfx::render_worker::sync();
    return gx_frame::read_efb();
}

} // namespace orv::test::gfxemu_image
