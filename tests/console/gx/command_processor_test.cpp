// Decoder tables: opcode masking, draw-done stop, primitive conversion and merges, extension
// commands and the checks on stream data.
#include <cmath>
#include <cstring>

#include "console/gx/command_stream.h"
#include "gx_test_support.h"

namespace vantor::gx::test {
namespace {

using fifo::command_processor;

// Position-only vertices: GX_VA_POS direct, XYZ f32 (12 bytes) in every format used here.
Stream position_format() {
    Stream s;
    s.cp(0x50, 0x200).cp(0x60, 0);
    // Formats 0 to 7 all get the same layout, so a test may put any format in the low three bits
    // of a draw opcode and a vertex still takes 12 bytes.
    for (int f = 0; f < 8; ++f) s.cp(static_cast<uint8_t>(0x70 + f), 0x9);
    return s;
}

// Appends vertex bytes alone. The caller writes the opcode and count first, and that count must
// match `count`, or the decoder would take the following commands for vertex data. X is `base +
// i`, so vertices of different draws can be told apart.
void add_vertices(Stream& s, int count, float base = 0) {
    for (int i = 0; i < count; ++i) s.f32(base + float(i)).f32(1).f32(2);
}

class CommandProcessorTest : public GxTest {
protected:
    // Tests with a table of cases call this again for each case, so that state left by one case
    // does not reach the next; the position format has to be decoded again each time.
    void SetUp() override {
        GxTest::SetUp();
        decode(position_format().bytes);
    }
    // Makes a single call of the decoder, which may stop before the end of the stream: a test that
    // cares compares `consumed` with the stream size.
    fifo::ProcessResult run(const Stream& s) {
        return command_processor(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
    }
};

TEST_F(CommandProcessorTest, OpcodeLowBitsAreMasked) {
    // 0x00-0x07 are no-ops, 0x08-0x0F CP loads, 0x60 and 0x61 BP loads.
    Stream s;
    for (int op = 0; op < 8; ++op) s.u8(op);
    // 0x0F decodes as 0x08, a CP load. Register 0xB5 is the stride of array 5 counted from the
    // position array, which sits at index 9, hence `arrays[9 + 5]` below.
    s.u8(0x0F).u8(0xB5).u32(0x12);
    // A BP word holds the register in its top byte and the value in the low 24 bits: 0x51000123
    // writes 0x123 to register 0x51.
    s.u8(0x60).u32(0x51000123);
    s.u8(0x61).u32(0x4F0000AA);
    auto result = run(s);
    EXPECT_EQ(result.consumed, s.bytes.size());
    EXPECT_FALSE(result.stop);
    const RegisterState& rs = register_state();
    EXPECT_EQ(rs.arrays[9 + 5].stride, 0x12);
    EXPECT_EQ(rs.clear_z, 0x123u);
    EXPECT_FLOAT_EQ(rs.clear_color.x, 0xAA / 255.f);
}

TEST_F(CommandProcessorTest, DrawOpcodeCarriesPrimitiveAndFormat) {
    Stream s;
    // 0x93 is 0x90, triangles, with vertex format 3 in the low bits. Three vertices of 12 bytes
    // give the 36 bytes expected below.
    s.u8(0x93).u16(3);
    add_vertices(s, 3);
    run(s);
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].vertex_count, 3u);
    EXPECT_EQ(recorder.draws[0].index_count, 0u); // triangles are drawn as they are
    EXPECT_EQ(recorder.verts.size(), 36u);
}

TEST_F(CommandProcessorTest, DrawDoneEndsTheBatchRightAfterIt) {
    Stream s;
    // Each BP load takes 5 bytes, one opcode and a 32-bit word. The first call therefore stops at
    // 5, and the second, started there, reads the clear colour and the next draw-done, 10 bytes,
    // leaving the final no-op unread.
    s.bp(0x45, 2).bp(0x4F, 0x11).bp(0x45, 2).u8(0);
    auto first = run(s);
    EXPECT_EQ(first.consumed, 5u);
    EXPECT_TRUE(first.stop);
    auto second = command_processor(s.bytes.data() + 5, static_cast<uint32_t>(s.bytes.size() - 5));
    EXPECT_EQ(second.consumed, 10u);
    EXPECT_TRUE(second.stop);
    EXPECT_EQ(command_processor(s.bytes.data(), 0).consumed, 0u);
}

struct ConversionCase {
    const char* name;
    uint8_t primitive;
    uint32_t base;
    uint16_t count;
    std::vector<uint16_t> expected;
};

TEST(ConvertPrimitive, Table) {
    // Strips swap the first two indices of every second triangle to keep the winding: base 10
    // gives 10 11 12, then 12 11 13, then 12 13 14. Lines and points ignore base and count,
    // because their six indices describe one quad that is drawn once per instance.
    const ConversionCase cases[] = {
        {"strip of 5 at base 10", GX_TRIANGLESTRIP, 10, 5, {10, 11, 12, 12, 11, 13, 12, 13, 14}},
        {"fan of 5", GX_TRIANGLEFAN, 0, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"fan at base 4", GX_TRIANGLEFAN, 4, 4, {4, 5, 6, 4, 6, 7}},
        {"strip of 1", GX_TRIANGLESTRIP, 0, 1, {0}},
        {"fan of 2", GX_TRIANGLEFAN, 3, 2, {3, 4}},
        {"quads", GX_QUADS, 2, 8, {2, 3, 4, 4, 5, 2, 6, 7, 8, 8, 9, 6}},
        {"quads with a partial group draw whole quads only", GX_QUADS, 0, 6, {0, 1, 2, 2, 3, 0}},
        {"three quad vertices draw nothing", GX_QUADS, 0, 3, {}},
        {"triangles", GX_TRIANGLES, 5, 3, {5, 6, 7}},
        {"lines", GX_LINES, 9, 7, {0, 1, 3, 3, 2, 0}},
        {"line strip", GX_LINESTRIP, 0, 1, {0, 1, 3, 3, 2, 0}},
        {"points", GX_POINTS, 0, 5, {0, 1, 3, 3, 2, 0}},
    };
    for (const ConversionCase& c : cases) {
        // The placeholder shows that the conversion appends to the vector. If it replaced the
        // contents, the erase below would remove a real index and the comparison would fail. The
        // returned count covers the appended indices without the placeholder.
        std::vector<uint16_t> out = {0xEEEE};
        uint32_t n = fifo::convert_primitive(out, c.primitive, c.base, c.count);
        out.erase(out.begin());
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(n, c.expected.size()) << c.name;
    }
}

TEST_F(CommandProcessorTest, TrianglesThenQuadsMergeIntoOneIndexedDraw) {
    Stream s;
    s.u8(0x90).u16(3);
    add_vertices(s, 3);
    s.u8(0x80).u16(4);
    add_vertices(s, 4, 10);
    run(s);
    ASSERT_EQ(recorder.draws.size(), 1u);
    const GxDrawCommand& d = recorder.draws[0];
    EXPECT_EQ(d.vertex_count, 7u);
    EXPECT_EQ(d.vertex_range.size, 84u);
    // The triangle was recorded without indices, so the merge has to write 0 1 2 for it before
    // adding the quad's. The quad starts at vertex 3 and becomes 3 4 5 and 5 6 3.
    EXPECT_EQ(recorder.draw_indices(0), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 5, 6, 3}));
    EXPECT_EQ(d.index_count, 9u);
    EXPECT_EQ(recorder.merged_calls, 1u);
    EXPECT_EQ(fifo::decoder_stats().merged.load(), 1u);
}

TEST_F(CommandProcessorTest, MergeRules) {
    struct Case {
        const char* name;
        // Writes the commands that stand between two otherwise identical triangle draws; whether
        // they merge depends on this alone.
        std::function<void(Stream&)> between;
        bool merges;
    };
    const Case cases[] = {
        {"nothing between", [](Stream&) {}, true},
        {"redundant state", [](Stream& s) { s.bp(0x41, register_state().bp[0x41]); }, true},
        {"blend change", [](Stream& s) { s.bp(0x41, 0x0001); }, false},
        {"TEV colour register change", [](Stream& s) { s.bp(0xE0, 0x0000FF); }, false},
        {"invalidated vertices", [](Stream& s) { s.u8(0x48); }, false},
        {"debug marker", [](Stream& s) { s.vantor(34).u16(1).u8('m'); }, false},
    };
    for (const Case& c : cases) {
        SetUp();
        // Gives blend register 0x41 a known value of 0, so that writing 0x0001 is a real change
        // and writing the current value back is not.
        Stream warm;
        warm.bp(0x41, 0x0000);
        run(warm);
        Stream s;
        s.u8(0x90).u16(3);
        add_vertices(s, 3);
        c.between(s);
        s.u8(0x90).u16(3);
        add_vertices(s, 3);
        // Starts from an empty recorder after the warm-up, so the draw count below belongs to this
        // case, and the first draw has no earlier one to merge into.
        recorder = FakeRecorder{};
        run(s);
        EXPECT_EQ(recorder.draws.size(), c.merges ? 1u : 2u) << c.name;
    }
}

TEST_F(CommandProcessorTest, TextureLoadBlocksMergeOnlyWhenItChangesTheMap) {
    // Loads texture map 0; the calls differ in the address alone. The second load changes it and
    // starts a new draw, while the third repeats 0x2000, so the last triangle joins the second
    // draw and makes 6 vertices.
    auto load = [](Stream& s, uint64_t address) {
        s.vantor(48).u8(0).u64(address).u32(8).u32(8).u32(6).u32(0).u8(0).u32(1).u32(1);
    };
    Stream s;
    load(s, 0x1000);
    s.u8(0x90).u16(3);
    add_vertices(s, 3);
    load(s, 0x2000);
    s.u8(0x90).u16(3);
    add_vertices(s, 3);
    load(s, 0x2000);
    s.u8(0x90).u16(3);
    add_vertices(s, 3);
    run(s);
    ASSERT_EQ(recorder.draws.size(), 2u);
    EXPECT_EQ(recorder.draws[1].vertex_count, 6u);
    EXPECT_EQ(register_state().texture_maps[0].data, 0x2000u);
}

TEST_F(CommandProcessorTest, MergedDrawsNeverPassSixteenBitIndices) {
    // Two strips of 40000 vertices: merging would index past 65535.
    Stream s;
    for (int d = 0; d < 2; ++d) {
        s.u8(0x98).u16(40000);
        // Zero bytes serve as the 40,000 vertices, since the test looks at indices alone. Merged,
        // the second strip would start at index 40000 and end at 79999; kept apart, each strip
        // runs from 0 to 39999.
        s.bytes.resize(s.bytes.size() + 40000 * 12);
    }
    run(s);
    ASSERT_EQ(recorder.draws.size(), 2u);
    for (size_t d = 0; d < 2; ++d) {
        auto idx = recorder.draw_indices(d);
        EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), 39999) << d;
    }
}

TEST_F(CommandProcessorTest, LinesAndPointsAreInstancedQuadsAndNeverMerge) {
    struct Case {
        uint8_t primitive;
        uint16_t count;
        uint32_t instances;
    };
    // Lines take two vertices each, so 7 give 3 lines and the odd one is ignored. A line strip
    // gives one line less than its vertices: 4 give 3, and 1 gives none, yet that draw is still
    // recorded with 0 instances.
    const Case cases[] = {{GX_LINES, 7, 3}, {GX_LINESTRIP, 1, 0}, {GX_LINESTRIP, 4, 3}, {GX_POINTS, 5, 5}};
    Stream s;
    for (const Case& c : cases) {
        s.u8(c.primitive).u16(c.count);
        add_vertices(s, c.count);
    }
    run(s);
    ASSERT_EQ(recorder.draws.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.draws[i].instance_count, cases[i].instances) << i;
        EXPECT_EQ(recorder.draw_indices(i), (std::vector<uint16_t>{0, 1, 3, 3, 2, 0})) << i;
    }
}

TEST_F(CommandProcessorTest, SizedDraws) {
    Stream s;
    s.vantor(64).u8(0x90).u32(0); // nothing to draw, 8 bytes
    // The 32-bit field is the size of the vertex data in bytes, not a vertex count: 48 bytes at 12
    // per vertex make 4 vertices.
    s.vantor(64).u8(0x98).u32(48);
    add_vertices(s, 4);
    auto result = run(s);
    EXPECT_EQ(result.consumed, s.bytes.size());
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draws[0].vertex_count, 4u);
    EXPECT_EQ(recorder.draw_indices(0), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
}

TEST_F(CommandProcessorTest, IndexedDraws) {
    uint16_t good[6] = {0, 1, 2, 2, 1, 3};
    Stream s;
    // The header gives 4 vertices and then 6 indices; the indices come before the vertex data and
    // are copied in the host's byte order. The triangle merged afterwards has its indices moved up
    // by those 4 vertices, to 4 5 6.
    s.vantor(65).u8(0x90).u16(4).u32(6).raw(good, sizeof good);
    add_vertices(s, 4);
    s.u8(0x90).u16(3); // may merge into the indexed draw
    add_vertices(s, 3, 100);
    run(s);
    ASSERT_EQ(recorder.draws.size(), 1u);
    EXPECT_EQ(recorder.draw_indices(0), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}));
    EXPECT_EQ(recorder.draws[0].vertex_count, 7u);
}

TEST_F(CommandProcessorTest, IndexedDrawWithIndexOutsideItsVerticesIsDropped) {
    LogCapture log;
    // With 4 vertices the valid indices are 0 to 3, so 4 is the first one outside. The draw is
    // refused before anything is staged, but its bytes are still consumed so that the next command
    // is read from the right place.
    uint16_t bad[3] = {0, 1, 4};
    Stream s;
    s.vantor(65).u8(0x90).u16(4).u32(3).raw(bad, sizeof bad);
    add_vertices(s, 4);
    s.vantor(65).u8(0x90).u16(4).u32(0); // no indices: consumes its vertices, draws nothing
    add_vertices(s, 4);
    auto result = run(s);
    EXPECT_EQ(result.consumed, s.bytes.size());
    EXPECT_TRUE(recorder.draws.empty());
    EXPECT_TRUE(recorder.verts.empty());
    EXPECT_TRUE(recorder.indices.empty());
    EXPECT_TRUE(log.contains("index 4 at position 2 is outside 4 vertices"));
    EXPECT_EQ(fifo::decoder_stats().rejected.load(), 1u);
}

TEST_F(CommandProcessorTest, UnknownSubcommandIsSkippedByItsLength) {
    LogCapture log;
    Stream s;
    s.vantor(5).u32(3).u8(0xAA).u8(0xBB).u8(0xCC); // would be a draw if decoded
    s.bp(0x4F, 0x22);
    auto result = run(s);
    EXPECT_EQ(result.consumed, s.bytes.size());
    EXPECT_TRUE(recorder.draws.empty());
    EXPECT_FLOAT_EQ(register_state().clear_color.x, 0x22 / 255.f);
    EXPECT_TRUE(log.contains("Unknown Vantor subcommand: 0005"));

    // A length past the batch drops the rest of the batch instead of decoding it.
    Stream t;
    // The length claims 100 bytes where 5 remain. The whole batch counts as consumed and the clear
    // colour keeps the 0x22 written before.
    t.vantor(7).u32(100).bp(0x4F, 0x33);
    EXPECT_EQ(run(t).consumed, t.bytes.size());
    EXPECT_FLOAT_EQ(register_state().clear_color.x, 0x22 / 255.f);
}

TEST_F(CommandProcessorTest, ExtensionCommandsChangeStateOnlyWhenValuesChange) {
    RegisterState& rs = register_state();
    // The flags are cleared before each step so that the comparison sees just the bits set by the
    // command under test.
    rs.dirty = 0;
    Stream arrays;
    arrays.vantor(16).u64(0x5000).u32(64).u8(1);
    run(arrays);
    EXPECT_EQ(rs.dirty, kDirtyVertexData);
    rs.dirty = 0;
    run(arrays);
    EXPECT_EQ(rs.dirty, 0);
    Stream order;
    // Address and size stay the same and the last byte alone changes, which marks the pipeline
    // dirty as well as the vertex data.
    order.vantor(16).u64(0x5000).u32(64).u8(0);
    run(order);
    EXPECT_EQ(rs.dirty, kDirtyVertexData | kDirtyPipeline);

    rs.dirty = 0;
    Stream bias;
    bias.vantor(4096).f32(1).f32(2).f32(3).f32(4).f32(5);
    run(bias);
    EXPECT_EQ(rs.dirty, kDirtyPipeline);
    rs.dirty = 0;
    run(bias);
    EXPECT_EQ(rs.dirty, 0);
    Stream nan_bias;
    nan_bias.vantor(4096).f32(NAN).f32(2).f32(3).f32(4).f32(5);
    run(nan_bias);
    rs.dirty = 0;
    run(nan_bias);
    EXPECT_EQ(rs.dirty, kDirtyPipeline); // a NaN never equals

    rs.dirty = 0;
    Stream priority;
    // The value is stored as a flag: 7 reads back as 1.
    priority.vantor(66).u8(7);
    run(priority);
    EXPECT_EQ(rs.pipeline_priority, 1);
    EXPECT_EQ(rs.dirty, kDirtyPipeline);

    Stream projection;
    projection.vantor(3);
    for (int i = 0; i < 16; ++i) projection.f32(float(i));
    run(projection);
    EXPECT_EQ(rs.projection[15], 15.f);
}

TEST_F(CommandProcessorTest, PaletteLoadReportsChangedData) {
    Stream s;
    // The last field is the generation. Sending the same load twice reports one change, and the
    // load with generation 2 reports another, which makes the 2 expected below.
    s.vantor(49).u8(3).u64(0x9000).u32(1).u16(16).u32(7).u32(1);
    run(s);
    run(s);
    Stream next_generation;
    next_generation.vantor(49).u8(3).u64(0x9000).u32(1).u16(16).u32(7).u32(2);
    run(next_generation);
    EXPECT_EQ(backend_fake.data_changed, 2);
    EXPECT_EQ(register_state().tluts[3].generation, 2u);
    Stream out_of_range;
    // Slot 200 does not exist, but the command's bytes must still be consumed to keep the decoder
    // in step with the stream.
    out_of_range.vantor(49).u8(200).u64(0x9000).u32(1).u16(16).u32(7).u32(2);
    EXPECT_EQ(run(out_of_range).consumed, out_of_range.bytes.size());
}

TEST_F(CommandProcessorTest, DebugGroupsOffscreenAndReleases) {
    Stream s;
    // The marker has length 0 and still gives an event, with an empty name. The texture and
    // palette releases further down go to the draw backend instead of the recorder's event list.
    s.vantor(32).u16(4).raw("pass", 4).vantor(34).u16(0).vantor(33);
    s.vantor(57).u32(320).u32(240).vantor(58);
    s.vantor(50).u32(9).vantor(51).u32(10);
    run(s);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"push pass", "marker ", "pop", "offscreen 320x240", "end offscreen"}));
    EXPECT_EQ(backend_fake.released_textures, std::vector<uint32_t>{9});
    EXPECT_EQ(backend_fake.released_palettes, std::vector<uint32_t>{10});
}

TEST_F(CommandProcessorTest, EfbCopyRunsAtCopyExecute) {
    struct Case {
        uint32_t pixel_format_code;
        uint32_t frame_mode;
        bool alpha_cleared;
        uint32_t width, height;
    };
    // Pass 1280x960 over a 640x480 target: copies scale by two unless frame mode 2.
    const Case cases[] = {{1, 0, true, 1280, 960}, {0, 0, false, 1280, 960}, {0, 2, false, 640, 480}};
    for (const Case& c : cases) {
        SetUp();
        recorder.pass_width = 1280;
        recorder.pass_height = 960;
        register_state().frame_mode = c.frame_mode;
        Stream s;
        s.bp(0x43, c.pixel_format_code);
        // Subcommands 53, 54 and 55 set the source rectangle, the destination size and format, and
        // the destination address. They only store state; the write to register 0x52 runs the
        // copy, so it must come last. Bit 11 asks for the clear.
        s.vantor(53).u32(0).u32(0).u32(640).u32(480);
        s.vantor(54).u32(640).u32(480).u32(6).u8(0);
        s.vantor(55).u64(0xABC0);
        s.bp(0x52, 1 << 11);
        run(s);
        ASSERT_EQ(recorder.copies.size(), 1u);
        const EfbCopyRecord& copy = recorder.copies[0];
        EXPECT_TRUE(copy.clear_color);
        EXPECT_TRUE(copy.clear_depth);
        EXPECT_EQ(copy.clear_alpha, c.alpha_cleared);
        EXPECT_FLOAT_EQ(copy.clear_depth_value, 0.f);
        const CopyTexture& entry = register_state().copy_textures.at(0xABC0);
        EXPECT_EQ(entry.width, 640u);
        EXPECT_EQ(entry.pixel_format, c.pixel_format_code);
    }
    // The copy-execute register is always called, even with an unchanged value.
    Stream again;
    again.bp(0x52, 1 << 11);
    run(again);
    EXPECT_EQ(recorder.copies.size(), 2u);
}

TEST_F(CommandProcessorTest, IndexedArraysUploadOncePerFrameUntilInvalidated) {
    std::vector<float> positions(12, 1.f);
    Stream s;
    s.cp(0x50, 0x400); // position as GX_INDEX8
    // The stream carries the host address of `positions`, so the vector has to outlive each run
    // that reads it. Its 12 floats are 48 bytes, four positions with a stride of 12.
    s.vantor(16).u64(reinterpret_cast<uintptr_t>(positions.data())).u32(48).u8(1);
    s.cp(0xB0, 12);
    for (int d = 0; d < 2; ++d) s.u8(0x90).u16(3).u8(0).u8(1).u8(2);
    run(s);
    EXPECT_EQ(recorder.storage.size(), 48u);
    Stream again;
    // 0x48 invalidates the uploaded arrays, so the same 48 bytes are uploaded a second time and
    // the new draw starts at offset 48 instead of 0.
    again.u8(0x48).u8(0x90).u16(3).u8(0).u8(1).u8(2);
    run(again);
    EXPECT_EQ(recorder.storage.size(), 96u);
    EXPECT_EQ(recorder.draws.back().array_start[0], 48u);
}

TEST_F(CommandProcessorTest, PipelineTexturesAndUniformsFollowTheirDirtyBits) {
    Stream draw;
    draw.u8(0x90).u16(3);
    add_vertices(draw, 3);
    run(draw);
    EXPECT_EQ(backend_fake.pipelines, 1);
    EXPECT_EQ(backend_fake.uniforms, 1);
    Stream uniform_change;
    // The register write and the draw go in one stream, so the changed colour is pending when the
    // draw is decoded: the uniform block is built again and the pipeline is kept.
    uniform_change.bp(0xE2, 0x10);
    uniform_change.raw(draw.bytes.data(), draw.bytes.size());
    run(uniform_change); // a uniform-only change
    EXPECT_EQ(backend_fake.pipelines, 1);
    EXPECT_EQ(backend_fake.uniforms, 2);
    recorder.layout_hash = 2; // new render-target layout (a new pass): pipeline again
    // Tells the decoder that the last recorded command is not a draw. Otherwise the next triangle
    // could merge into the previous draw and skip the checks this test counts.
    recorder.last_is_draw = false;
    run(draw);
    EXPECT_EQ(backend_fake.pipelines, 2);
    backend_fake.generation = 5; // texture cache changed: rebind
    int bindings = backend_fake.bindings;
    recorder.last_is_draw = false;
    run(draw);
    EXPECT_EQ(backend_fake.bindings, bindings + 1);
    fifo::end_frame_state(); // new frame: uniforms pushed again
    int uniforms = backend_fake.uniforms;
    recorder.last_is_draw = false;
    run(draw);
    EXPECT_EQ(backend_fake.uniforms, uniforms + 1);
}

TEST(FogRange, TableIsCachedAndShapedAroundTheCentre) {
    fifo::reset_draw_cache();
    fifo::FogRangeKey key;
    key.values.fill(64); // k = 1 everywhere
    key.center = 0;
    key.width = 4;
    key.count = 4;
    auto table = fifo::compute_fog_range_table(key);
    // The four entries sample x evenly between -1 and 1, so the table is symmetric: entries 0 and
    // 3 are both sqrt(1.5625) = 1.25.
    ASSERT_EQ(table.size(), 4u);
    // x = -0.75, -0.25, 0.25, 0.75 -> sqrt(1 + x^2)
    EXPECT_NEAR(table[0], std::sqrt(1 + 0.5625f), 1e-5);
    EXPECT_NEAR(table[1], std::sqrt(1 + 0.0625f), 1e-5);
    EXPECT_FLOAT_EQ(table[0], table[3]);
    // Equal addresses show that the second lookup returns the stored table. The pointer is not
    // used after the loop below, which adds 40 other keys with counts 5 to 44.
    const auto* first = &fifo::fog_range_table(key);
    EXPECT_EQ(first, &fifo::fog_range_table(key));
    for (uint32_t i = 0; i < 40; ++i) {
        fifo::FogRangeKey other = key;
        other.count = 5 + i;
        fifo::fog_range_table(other);
    }
    fifo::FogRangeKey nan_key = key;
    // NaN differs from itself, so a key that holds one is not equal even to its own copy, and a
    // lookup by equality cannot find it.
    nan_key.center = NAN;
    EXPECT_FALSE(nan_key == nan_key);
}

} // namespace
} // namespace vantor::gx::test
