// Display lists drawn through the interpreter on the started layer (see gx_frame.h), and the
// EFB read back after the frame.
#pragma once

#include "gx_frame.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

namespace orv::test::gfxemu_image {

// One frame of `list`, its pipelines compiled at once.
gx_frame::Image draw_list(const GfxCommand* list);

} // namespace orv::test::gfxemu_image
