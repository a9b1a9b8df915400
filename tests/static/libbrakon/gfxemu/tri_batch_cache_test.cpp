// The triangle-batch cache: keys, limits, eviction, and the indexed draws it gives the
// triangle commands.
#include "gfxemu_test_support.h"

#include "static/libbrakon/gfxemu/tri_batch_cache.h"

using namespace orv::test::gfxemu;
namespace gxd = orv::test::gxd;

namespace {

// Checks that runs of triangle commands are cached by their command words, decoded into distinct
// vertex slots plus 16-bit indices, and drawn indexed only where the cache accepts them. The
// fixture gives each mesh vertex its slot number as x, so a test can load the slots, draw, and
// read back from the recorded primitives which slots were used. Draw tests need the slots loaded
// first; tests of limits, sharing and eviction call the lookup directly and judge by the returned
// entry and the counters. Those counters accumulate over a test, so the expected values depend on
// SetUp() starting from an empty cache and on the exact order of lookups.
class TriBatchCache : public GfxEmuTest {
protected:
    void SetUp() override {
        GfxEmuTest::SetUp();
        // y and z vary too, but only x is read back. It must stay equal to the index, or
        // drawn_corners() no longer yields slot numbers.
        for (int i = 0; i < 128; ++i) mesh_[i] = vertex(int16_t(i), int16_t(i % 7), int16_t(-i));
    }
    // Slots 0-126 loaded with vertices whose x is the slot number.
    std::vector<GfxCommand> load() { return {vertices(mesh_, 64, 0), vertices(mesh_ + 64, 63, 64)}; }
    // Flattens every recorded primitive into its triangle corners in draw order. Indexed and plain
    // draws give the same list for the same triangles, so one expected list serves both forms.
    static std::vector<int> drawn_corners() {
        std::vector<int> out;
        for (const gxd::Primitive& p : primitives())
            for (const auto& tri : gxd::triangles(p))
                for (const gxd::Vertex& v : tri) out.push_back(int(v.position[0]));
        return out;
    }
    // The commands from load() point into this array, so it has to live as long as the lists that
    // use it.
    GfxVertex mesh_[128];
};

// A strip-like grid: many triangles over few vertices, so the indexed form is cheaper.
std::vector<int> grid_corners(int triangles, int top) {
    std::vector<int> c;
    for (int t = 0; t < triangles; ++t) {
        // Keeps a at most top - 2, so a + 1 stays below top, and only the third corner needs to
        // wrap. With top = 10, triangle 8 is 8, 9, 0 and triangle 9 starts over at 0, 1, 2. top
        // must be at least 2.
        const int a = t % (top - 1);
        c.insert(c.end(), {a, a + 1, (a + 2) % top});
    }
    return c;
}

TEST_F(TriBatchCache, SingleTrianglesAndTheCostTest) {
    // A non-degenerate single triangle never uses the cache: 3 x 16 + 6 + 10 is not below 3 x 16 + 3.
    const GfxCommand single[1] = {triangle(0, 1, 2)};
    run(load());
    EXPECT_FALSE(gfxemu_draw_tri_batch(s, single, 1, 3));
    // Two equal indices: 2 x 16 + 6 + 10 = 48 is below 51.
    const GfxCommand degenerate[1] = {triangle(4, 4, 5)};
    EXPECT_TRUE(gfxemu_draw_tri_batch(s, degenerate, 1, 3));
    // One primitive in total: the declined call above drew nothing, which leaves the caller free
    // to draw those triangles itself.
    ASSERT_EQ(primitives().size(), 1u);
    EXPECT_TRUE(primitives()[0].indexed);
    EXPECT_EQ(primitives()[0].vertices.size(), 2u);
    // Indices are positions in the entry's vertex list, not slot numbers: slot 4 became 0 and slot
    // 5 became 1.
    EXPECT_EQ(primitives()[0].indices, (std::vector<uint16_t>{0, 0, 1}));

    // Through the command: plain draw for the first, indexed for the second.
    clear_log();
    // No load() here: the slots filled by the earlier run are still in place, since clear_log()
    // drops only the recorded draws.
    run({triangle(0, 1, 2), triangle(7, 8, 8)});
    ASSERT_EQ(primitives().size(), 2u);
    EXPECT_FALSE(primitives()[0].indexed);
    EXPECT_TRUE(primitives()[1].indexed);
    EXPECT_EQ(drawn_corners(), (std::vector<int>{0, 1, 2, 7, 8, 8}));
}

TEST_F(TriBatchCache, DeclinesWithTextureGenerationDecalOrMixedSharing) {
    run(load());
    std::vector<GfxCommand> cmds = triangle_run(grid_corners(30, 10), true);
    // Accepted once in the plain state, so the refusals below come from the state changed before
    // them and not from the run. 30 triangles give the 90 indices passed.
    EXPECT_TRUE(gfxemu_draw_tri_batch(s, cmds.data(), uint32_t(cmds.size()), 90));
    s->geometry_mode |= G_TEXTURE_GEN;
    EXPECT_FALSE(gfxemu_draw_tri_batch(s, cmds.data(), uint32_t(cmds.size()), 90));
    // A plain assignment, so the texture generation bit is gone and the decal depth mode is tested
    // by itself.
    s->geometry_mode = G_ZBUFFER;
    s->othermode_l = ZMODE_DEC;
    EXPECT_FALSE(gfxemu_draw_tri_batch(s, cmds.data(), uint32_t(cmds.size()), 90));
    s->othermode_l = 0;
    // Slot 5 is one of the ten slots the grid uses, so the run now mixes a shared vertex with
    // unshared ones.
    s->vertices[5].flags |= kGfxVertexShared;
    EXPECT_FALSE(gfxemu_draw_tri_batch(s, cmds.data(), uint32_t(cmds.size()), 90));
    EXPECT_FALSE(gfxemu_draw_tri_batch(s, cmds.data(), 0, 90));
    EXPECT_FALSE(gfxemu_draw_tri_batch(s, cmds.data(), uint32_t(cmds.size()), 0));
}

TEST_F(TriBatchCache, EveryCachedRunExpandsToThePlainTriangles) {
    struct Case {
        const char* what;
        std::vector<GfxCommand> cmds;
        std::vector<int> corners;
    };
    std::vector<Case> cases;
    {
        std::vector<int> c = grid_corners(40, 12);
        std::vector<GfxCommand> cmds;
        for (size_t i = 0; i + 5 < c.size(); i += 6)
            cmds.push_back(two_triangles(c[i], c[i + 1], c[i + 2], c[i + 3], c[i + 4], c[i + 5]));
        cases.push_back({"two-triangle commands", cmds, c});
    }
    {
        std::vector<int> c = grid_corners(41, 12);
        std::vector<GfxCommand> cmds;
        for (size_t i = 0; i + 5 < c.size(); i += 6)
            cmds.push_back(two_triangles(c[i], c[i + 1], c[i + 2], c[i + 3], c[i + 4], c[i + 5]));
        // 41 triangles are 123 corners. The loop takes six at a time and stops after corner 119,
        // leaving 120 to 122 for this single triangle.
        cmds.push_back(triangle(c[120], c[121], c[122]));
        cases.push_back({"two-triangle commands ending with one triangle", cmds, c});
    }
    // This grid reaches slot 51, which needs the 7-bit form. The 5-bit run below wraps at 30, so
    // its slots fit under 32.
    cases.push_back({"7-bit run", triangle_run(grid_corners(50, 120), true), grid_corners(50, 120)});
    cases.push_back({"5-bit run", triangle_run(grid_corners(64, 30), false), grid_corners(64, 30)});
    for (Case& c : cases) {
        SetUp();
        // The first frame decodes the run and stores it, the second has to find it again; both
        // must draw the same corners.
        for (int frame = 0; frame < 2; ++frame) {
            clear_log();
            std::vector<GfxCommand> list = load();
            list.insert(list.end(), c.cmds.begin(), c.cmds.end());
            run(list);
            ASSERT_EQ(primitives().size(), 1u) << c.what;
            EXPECT_TRUE(primitives()[0].indexed) << c.what;
            EXPECT_EQ(drawn_corners(), c.corners) << c.what << ", frame " << frame;
        }
        const TriBatchStats st = tri_batch_cache_stats();
        EXPECT_EQ(st.misses, 1u) << c.what;
        // The sum is checked because each frame builds a new list: whether the commands land at
        // the same address, and so hit the front slot, is up to the allocator.
        EXPECT_EQ(st.front_hits + st.hash_hits, 1u) << c.what;
        EXPECT_EQ(st.entries, 1u) << c.what;
    }
}

TEST_F(TriBatchCache, CountLimits) {
    std::vector<GfxCommand> many(4097, triangle(1, 1, 2));
    EXPECT_EQ(tri_batch_cache_lookup(many.data(), 4097, 4097 * 3), nullptr);
    const TriBatchEntry* e = tri_batch_cache_lookup(many.data(), 4096, 4096 * 3);
    ASSERT_NE(e, nullptr);
    // Repeated slots are stored once, however many commands name them, while the indices keep all
    // 12288 corners.
    EXPECT_EQ(e->vertices, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(e->indices.size(), 4096u * 3);

    // 65536 indices: a run of 0x06 commands only reaches it with more commands than allowed,
    // so ask for it directly.
    std::vector<GfxCommand> sixes(4096, two_triangles(1, 1, 2, 2, 2, 1));
    EXPECT_EQ(tri_batch_cache_lookup(sixes.data(), 4096, 65536), nullptr);
    EXPECT_EQ(tri_batch_cache_lookup(sixes.data(), 0, 6), nullptr);
    EXPECT_EQ(tri_batch_cache_lookup(nullptr, 1, 3), nullptr);
    // An index count that the run does not decode to.
    EXPECT_EQ(tri_batch_cache_lookup(sixes.data(), 2, 9), nullptr);
    // Runs that do not decode: an other opcode inside, a triangle run with commands left over.
    const GfxCommand bad[2] = {triangle(1, 2, 3), cmd(0xFB, 0)};
    EXPECT_EQ(tri_batch_cache_lookup(bad, 2, 6), nullptr);
    std::vector<GfxCommand> run2 = triangle_run({1, 2, 3, 4, 5, 6}, true);
    run2.push_back(run2[0]);
    // The first command already holds all six corners, so the second is left over. The same words
    // with a count of 1 are accepted below.
    EXPECT_EQ(tri_batch_cache_lookup(run2.data(), 2, 6), nullptr);
    EXPECT_NE(tri_batch_cache_lookup(run2.data(), 1, 6), nullptr);
}

TEST_F(TriBatchCache, SameWordsInTwoListsShareOneEntry) {
    const GfxCommand a[2] = {two_triangles(1, 2, 3, 3, 2, 4), triangle(4, 2, 5)};
    const GfxCommand b[2] = {a[0], a[1]};
    const TriBatchEntry* from_a = tri_batch_cache_lookup(a, 2, 9);
    // Equal words at another address: the front slot of b knows nothing yet, so the hash finds the
    // entry made for a. The repeated lookup of a then hits its front slot.
    const TriBatchEntry* from_b = tri_batch_cache_lookup(b, 2, 9);
    ASSERT_NE(from_a, nullptr);
    EXPECT_EQ(from_a, from_b);
    EXPECT_EQ(tri_batch_cache_lookup(a, 2, 9), from_a);
    const TriBatchStats st = tri_batch_cache_stats();
    EXPECT_EQ(st.misses, 1u);
    EXPECT_EQ(st.hash_hits, 1u);
    EXPECT_EQ(st.front_hits, 1u);
    EXPECT_EQ(st.entries, 1u);
    EXPECT_EQ(st.bytes, tri_batch_entry_size(*from_a));
    EXPECT_EQ(from_a->vertices, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Vertices are numbered in order of first use. The corners 1 2 3, 3 2 4, 4 2 5 become 0 1 2, 2
    // 1 3, 3 1 4.
    EXPECT_EQ(from_a->indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 3, 1, 4}));
}

TEST_F(TriBatchCache, AListRewrittenInPlaceMisses) {
    GfxCommand list[1] = {triangle(1, 1, 2)};
    const TriBatchEntry* first = tri_batch_cache_lookup(list, 1, 3);
    ASSERT_NE(first, nullptr);
    list[0] = triangle(3, 3, 4);
    // The address is unchanged, so a front slot trusted by address alone would return the old
    // triangle. The words must be compared too.
    const TriBatchEntry* second = tri_batch_cache_lookup(list, 1, 3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->vertices, (std::vector<uint8_t>{3, 4}));
    // Rewritten back: found again through the hash.
    list[0] = triangle(1, 1, 2);
    // The front slot now belongs to the second run, so this is a hash hit. The same pointer comes
    // back, which shows that adding an entry does not move older ones.
    EXPECT_EQ(tri_batch_cache_lookup(list, 1, 3), first);
    const TriBatchStats st = tri_batch_cache_stats();
    EXPECT_EQ(st.misses, 2u);
    EXPECT_EQ(st.hash_hits, 1u);
    EXPECT_EQ(st.front_hits, 0u);
}

TEST_F(TriBatchCache, EvictionAtTheEntryLimitClearsTheFrontSlot) {
    // The oldest run sits alone on its front slot; the others avoid that slot.
    static GfxCommand oldest[1] = {triangle(100, 100, 101)};
    // Front slot of an address: 4096 slots, one for each 8 bytes, so addresses 32 KiB apart
    // collide. The test needs this to match the cache's own mapping.
    const auto slot_of = [](const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 3) & 0xFFF; };
    ASSERT_NE(tri_batch_cache_lookup(oldest, 1, 3), nullptr);
    // The 64 spare commands make up for the elements skipped because they would fall on the oldest
    // run's front slot.
    std::vector<GfxCommand> others(kTriBatchMaxEntries + 64);
    size_t inserted = 1, at = 0;
    // inserted starts at 1 for the oldest run, so the loop adds kTriBatchMaxEntries more and goes
    // exactly one over the limit. Writing a in base 128 makes each triangle different, and so each
    // lookup a miss: a = 130 gives 2, 1, 0.
    for (int a = 0; inserted < kTriBatchMaxEntries + 1; ++a) {
        GfxCommand* c = &others[at++];
        if (slot_of(c) == slot_of(oldest)) c = &others[at++];
        *c = triangle(a % 128, (a / 128) % 128, a / (128 * 128));
        ASSERT_NE(tri_batch_cache_lookup(c, 1, 3), nullptr);
        ++inserted;
    }
    TriBatchStats st = tri_batch_cache_stats();
    EXPECT_EQ(st.entries, kTriBatchMaxEntries);
    EXPECT_EQ(st.evictions, 1u);
    // The oldest is gone: its front slot no longer answers.
    const uint64_t misses = st.misses;
    // A front slot still pointing at the evicted entry would answer here with freed data. The miss
    // stores the run again, which pushes out a second entry.
    ASSERT_NE(tri_batch_cache_lookup(oldest, 1, 3), nullptr);
    st = tri_batch_cache_stats();
    EXPECT_EQ(st.misses, misses + 1);
    EXPECT_EQ(st.front_hits, 0u);
    EXPECT_EQ(st.evictions, 2u);
}

TEST_F(TriBatchCache, EvictionAtTheByteLimit) {
    // Runs of 4096 two-triangle commands over the same 100 slots: ~80 KiB each.
    std::vector<GfxCommand> run(4096);
    for (int i = 0; i < 4096; ++i)
        run[i] = two_triangles(i % 100, (i + 1) % 100, (i + 2) % 100, (i + 3) % 100, (i + 4) % 100, (i + 5) % 100);
    const TriBatchEntry* e = tri_batch_cache_lookup(run.data(), 4096, 4096 * 6);
    ASSERT_NE(e, nullptr);
    const size_t size = tri_batch_entry_size(*e);
    // Whole entries that fit the byte limit. The expected counts need this to be no more than
    // kTriBatchMaxEntries, or the entry limit would evict first.
    const size_t fit = kTriBatchMaxBytes / size;
    const size_t total = fit + 20;
    for (size_t k = 1; k < total; ++k) {
        // Rotate one command's first triangle: new words, same slots and counts.
        GfxCommand& c = run[k - 1];
        // For k = 1 the triangle 0, 1, 2 becomes 1, 2, 0. Earlier changes stay in place, so each
        // pass gives words not seen before while the entry size stays equal, as the division above
        // needs.
        c = two_triangles((k - 1 + 1) % 100, (k - 1 + 2) % 100, (k - 1) % 100, (k + 2) % 100, (k + 3) % 100,
                          (k + 4) % 100);
        const TriBatchEntry* next = tri_batch_cache_lookup(run.data(), 4096, 4096 * 6);
        ASSERT_NE(next, nullptr);
        ASSERT_EQ(tri_batch_entry_size(*next), size);
    }
    const TriBatchStats st = tri_batch_cache_stats();
    EXPECT_EQ(st.entries, fit);
    // One lookup before the loop and total - 1 inside it store total different runs, so 20 have to
    // go.
    EXPECT_EQ(st.evictions, total - fit);
    EXPECT_EQ(st.bytes, fit * size);
    EXPECT_LE(st.bytes, kTriBatchMaxBytes);
}

TEST_F(TriBatchCache, MixedIndexWidthsAreDrawnDirectly) {
    // First command 7-bit, second 5-bit: the cache declines, the walk draws each by its own width.
    std::vector<int> corners = grid_corners(5, 20);
    std::vector<GfxCommand> wide = triangle_run(corners, true);
    ASSERT_EQ(wide.size(), 2u);
    std::vector<GfxCommand> narrow = triangle_run({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false);
    // The 5-bit second command: its own indices for the remaining three triangles.
    std::vector<int> rest(corners.begin() + 6, corners.end());
    std::vector<int> padded{0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Nine zeros fill the first 5-bit command, which puts the three remaining triangles alone in
    // the second. Only that second command is used.
    padded.insert(padded.end(), rest.begin(), rest.end());
    std::vector<GfxCommand> narrow_run = triangle_run(padded, false);
    std::vector<GfxCommand> mixed{wide[0], narrow_run[1]};
    EXPECT_EQ(tri_batch_cache_lookup(mixed.data(), 2, 15), nullptr);
    std::vector<GfxCommand> list = load();
    list.insert(list.end(), mixed.begin(), mixed.end());
    run(list);
    // Both commands still end up in one plain draw: two triangles from the 7-bit command, then
    // three from the 5-bit one.
    ASSERT_EQ(primitives().size(), 1u);
    EXPECT_FALSE(primitives()[0].indexed);
    EXPECT_EQ(drawn_corners(), corners);
    (void)narrow;
}

} // namespace
