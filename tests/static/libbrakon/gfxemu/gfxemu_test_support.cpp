/*
 * Puts the globals, the GX recording and the interpreter into a known state before each test, then
 * runs command lists and hands back what they drew.
 */
#include "gfxemu_test_support.h"

#include <cstring>
#include <functional>

#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/tri_batch_cache.h"

namespace orv::test::gfxemu {

void GfxEmuTest::SetUp() {
    gxd::reset();
    hmts::frame_counters = {};
    pc_verbose = 0;
    hmts_widescreen_mode = 0;
    hmts_render_size[0] = 640;
    hmts_render_size[1] = 480;
    tri_batch_cache_reset();
    gfxemu_begin_frame();
    s = gfxemu_state();
    // Comes last so that any calls recorded during the setup are not counted by a test.
    clear_log();
}

void GfxEmuTest::TearDown() {
    pc_verbose = 0;
    hmts_widescreen_mode = 0;
}

int32_t GfxEmuTest::run(std::vector<GfxCommand> list) {
    list.push_back(end_dl());
    // Growth of lists_ moves the inner vectors but not their buffers, so command addresses from
    // earlier runs stay valid.
    lists_.push_back(std::move(list));
    return gfxemu_run_list(s, lists_.back().data());
}

const gxd::Shadow& GfxEmuTest::draw(std::vector<GfxCommand> list) {
    static GfxVertex v[3] = {vertex(0, 0, 0), vertex(10, 0, 0), vertex(0, 10, 0)};
    list.push_back(vertices(v, 3, 0));
    list.push_back(triangle(0, 1, 2));
    run(std::move(list));
    EXPECT_FALSE(primitives().empty());
    // The reference holds only until another primitive is recorded or the log is cleared.
    return primitives().back().state;
}

void GfxEmuTest::clear_log() {
    gxd::recording().calls.clear();
    gxd::recording().primitives.clear();
    gxd::recording().display_lists.clear();
}

std::string verbose_output(const std::function<void()>& f) {
    pc_verbose = 1;
    ::testing::internal::CaptureStdout();
    f();
    std::string out = ::testing::internal::GetCapturedStdout();
    pc_verbose = 0;
    return out;
}

} // namespace orv::test::gfxemu
