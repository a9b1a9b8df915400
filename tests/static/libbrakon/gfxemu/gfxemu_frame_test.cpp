// A frame submit in the game core's order through the real GX front end: the interpreter's
// calls are encoded into the FIFO, decoded by the command processor and recorded as draws.
#include "console/gx/gx_test_support.h"

#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/tri_batch_cache.h"
#include "static/libbrakon/gfxemu/tri_run.h"
#include "gfxemu_scene.h"

namespace {

using namespace vantor::gx::test;

class GfxEmuFrame : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        gx_init(nullptr, 0);
        gx_flush();
        tri_batch_cache_reset();
        hmts::frame_counters = {};
    }
};

TEST_F(GfxEmuFrame, FrameSubmitReachesTheRecorder) {
    static const int first_ucode = 0, second_ucode = 0;
    static const GfxEmuUcode table[2] = {{1, &first_ucode}, {3, &second_ucode}};
    orv::test::gfxemu_scene::Scene scene(true);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        recorder = FakeRecorder{};
        gfxemu_begin_frame();
        gfxemu_set_ucode_table(2, table);
        gfxemu_select_ucode(&first_ucode);
        EXPECT_EQ(gfxemu_process_list(scene.master()), 0);
        gfxemu_reset_gx_state();
        gx_flush();

        // Fill rectangles, the mesh as one indexed draw, and the plain triangle.
        size_t indexed = 0;
        for (size_t d = 0; d < recorder.draws.size(); ++d) {
            if (recorder.draws[d].index_count == 0 || recorder.draws[d].index_range.size == 0) continue;
            const std::vector<uint16_t> got = recorder.draw_indices(d);
            if (got.size() == scene.mesh_corner_count()) ++indexed;
        }
        EXPECT_EQ(indexed, 1u) << "the mesh run drawn from one index list";
        EXPECT_GE(recorder.draws.size(), 3u);
        EXPECT_EQ(gfxemu_state()->error_count, 0);
    }
    const TriBatchStats st = tri_batch_cache_stats();
    EXPECT_EQ(st.misses, 1u);
    EXPECT_EQ(st.front_hits, 1u);
    EXPECT_EQ(hmts::frame_counters.display_lists, 6) << "three calls per frame";
}

} // namespace
