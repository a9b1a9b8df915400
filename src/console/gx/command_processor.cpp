/*
 * Decodes a batch of GX command bytes into register writes and recorded draws. command_processor
 * reads an opcode, and the handler it picks must consume exactly that command's operands, since
 * the next opcode is read where the handler stopped. Draws go to decode_draw, which either extends
 * the runtime's last draw or passes on to submit_draw. The dirty bits in register_state() and the
 * DrawCache decide what submit_draw has to rebuild. Cached ranges point into the current frame's
 * staging, so end_frame_state has to run before the next frame draws.
 */
#include "console/gx/command_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "console/gx/command_stream.h"
#include "console/gx/draw_backend.h"
#include "console/gx/log.h"
#include "console/gx/reader.h"
#include "console/gx/register_handlers.h"
#include "console/gx/register_state.h"
#include "console/gx/vertex_size.h"

namespace vantor::gx::fifo {
namespace {

// Merged draws index their vertices with 16-bit indices counted from the first one.
constexpr uint32_t kMaxMergedVertices = 65536;

// Holds what the last submitted draw built, so that the next one rebuilds just the parts whose
// dirty bit or key has changed. The pipeline_ and layout_ fields are the key of build, and fog_key
// is the key of fog_range.
struct DrawCache {
    PipelineBuild build;
    uint64_t layout_hash = 0;
    uint8_t pipeline_vertex_format = 0;
    uint8_t pipeline_line_mode = 0;
    bool pipeline_valid = false;
    uint64_t bind_group_key = 0;
    // An empty optional compares unequal to every number, so resetting it makes the next draw bind
    // its textures again.
    std::optional<uint64_t> texture_generation;
    BufferRange uniform_range;
    FogRangeKey fog_key;
    BufferRange fog_range;
    bool fog_valid = false;
    // These two describe the last draw that got past the skip check in submit_draw. decode_draw
    // compares a new draw with them to decide whether it can be merged.
    uint8_t last_vertex_format = 0;
    uint8_t last_line_mode = 0;
    // Both vectors are empty between draws and keep their capacity, so converting indices seldom
    // allocates.
    std::vector<uint16_t> merge_scratch;
    std::vector<uint16_t> unmerged_scratch;
};

DrawCache& cache() {
    static DrawCache c;
    return c;
}

struct FogTableEntry {
    FogRangeKey key;
    std::vector<float> table;
};
// A deque fits because tables are added at the back and dropped at the front, and neither
// operation moves the entries that remain.
std::deque<FogTableEntry>& fog_tables() {
    static std::deque<FogTableEntry> tables;
    return tables;
}

// The counters are updated with relaxed atomics: each one is exact, but they give no order between
// threads and may be a moment apart when read together.
DecoderStats g_stats;

// Both ends of the range are included, and printing stops early at length. The marked byte stands
// in brackets: bytes 01 02 03 with mark 1 give " 01[02] 03".
std::string hex_dump(const uint8_t* bytes, uint32_t length, uint64_t first, uint64_t last, uint64_t mark) {
    std::string text;
    for (uint64_t p = first; p <= last && p < length; ++p) {
        text += p == mark ? fmt::format("[{:02x}]", bytes[p]) : fmt::format(" {:02x}", bytes[p]);
    }
    return text;
}

[[noreturn]] void fail_unknown_opcode(const uint8_t* bytes, uint32_t length, uint64_t p) {
    // Shows up to 16 bytes on either side of the opcode. For p = 20 in a batch of 100 bytes the
    // window is 4 to 36; near the start or end it is cut to the batch.
    uint64_t first = p >= 16 ? p - 16 : 0;
    uint64_t last = std::min<uint64_t>(p + 17, length) - 1;
    log_at(kModuleFifo, kError, "  hex dump (pos {}-{}):{}", first, last, hex_dump(bytes, length, first, last, p));
    log_fatal(kModuleFifo, "command_processor: unknown opcode 0x{:02X} at pos {}", bytes[p], p);
}

[[noreturn]] void fail_draw_overrun(const Reader& reader, uint64_t need) {
    // Stepping back 3 bytes, one for the opcode and two for the vertex count, puts the mark on the
    // opcode of a plain draw command. With the reader at 43 the mark is 40 and the window runs
    // from 24 to at most 71.
    uint64_t q = reader.offset() >= 3 ? reader.offset() - 3 : 0;
    uint64_t first = q >= 16 ? q - 16 : 0;
    uint64_t last = std::min<uint64_t>(q + 32, reader.size()) - 1;
    log_at(kModuleFifo, kError, "  hex dump around draw cmd (pos {}-{}):{}", first, last,
           hex_dump(reader.data(), static_cast<uint32_t>(reader.size()), first, last, q));
    log_fatal(kModuleFifo, "draw vertex data overrun: need {} bytes at pos {}, have {}", need, reader.offset(),
              reader.remaining());
}

void indexed_xf_load(uint8_t opcode, Reader& reader) {
    uint16_t index = reader.read_u16();
    uint16_t descriptor = reader.read_u16();
    // The top four bits hold the word count less one and the low twelve the XF address. A
    // descriptor of 0x3010 loads 4 words, 16 bytes, at address 0x010.
    uint32_t words = (descriptor >> 12) + 1;
    uint32_t address = descriptor & 0xFFF;
    // The caller has masked off the opcode's low three bits, so a step of 8 between opcodes
    // becomes a step of one array.
    uint32_t array_id = GX_POS_MTX_ARRAY + ((opcode - GX_CMD_XF_INDEXED_A) >> 3);
    const VertexArray& array = register_state().arrays[array_id];
    uint64_t offset = uint64_t{array.stride} * index;
    uint64_t bytes = 4ull * words;
    if (array.data == 0) log_fatal(kModuleFifo, "indexed XF load from unmapped array {}", array_id);
    // The first comparison keeps the subtraction in the second from wrapping. With 64 bytes, a
    // stride of 48 and 4 words, index 1 just fits (48 + 16), while index 2 starts at 96 and is
    // fatal.
    if (array.size < offset || array.size - offset < bytes) {
        log_fatal(kModuleFifo, "indexed XF load outside array {}: offset={}, size={}, array size={}", array_id, offset,
                  bytes, array.size);
    }
    write_xf_block(address, reinterpret_cast<const uint8_t*>(array.data) + offset, words, array.little_endian != 1);
}

// Indices are narrowed to 16 bits, which loses nothing while a draw stays within
// kMaxMergedVertices: the highest index is then 65535.
void append_indices(std::vector<uint16_t>& out, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) out.push_back(static_cast<uint16_t>(v));
}

// The scratch is emptied whether or not the push succeeded, so leftovers of a dropped draw cannot
// slip into the next one. The size is given in bytes, two for each index.
BufferRange push_index_buffer(std::vector<uint16_t>& scratch, uint32_t alignment) {
    BufferRange range = gfx().push_indices(scratch.data(), static_cast<uint32_t>(scratch.size() * 2), alignment);
    scratch.clear();
    return range;
}

// A draw whose data did not fit the frame's staging is dropped alone (the runtime warned once
// per frame). What it rebuilt is built again by the next draw, which is neither merged into an
// earlier draw (whose state may be older) nor placed after the bytes this one staged.
void drop_overflowing_draw(uint8_t dirty_before) {
    RegisterState& s = register_state();
    DrawCache& c = cache();
    // submit_draw clears dirty bits as it rebuilds, so the bits from before the draw are put back
    // here. The two added bits also keep the next draw from being merged.
    s.dirty |= static_cast<uint8_t>(dirty_before | kDirtyUniforms | kDirtyVertexData);
    c.uniform_range = {};
    c.fog_valid = false;
    c.merge_scratch.clear();
    c.unmerged_scratch.clear();
    g_stats.overflowed.fetch_add(1, std::memory_order_relaxed);
}

void load_texture(Reader& reader) {
    uint8_t map = reader.read_u8();
    TextureMap incoming;
    incoming.data = reader.read_u64();
    incoming.width = reader.read_u32();
    incoming.height = reader.read_u32();
    incoming.format = reader.read_u32();
    incoming.tlut = reader.read_u32();
    uint8_t mipmap = reader.read_u8();
    incoming.object_id = reader.read_u32();
    incoming.generation = reader.read_u32();
    // The range check comes after the whole payload has been read, so an ignored command still
    // leaves the reader at the next opcode.
    if (map >= 8) {
        log_at(kModuleFifo, kError, "GX_VANTOR_LOAD_TEXTURE: texture map {} out of range; ignored", map);
        return;
    }
    TextureMap& m = register_state().texture_maps[map];
    // Bit 0 takes the mipmap setting, bits 1 to 6 are kept and bit 7 is dropped. A slot with flags
    // 0x81 and mipmap 1 gives 0x01, which differs from the stored value, so a set bit 7 forces the
    // slot to count as changed.
    uint8_t flags = static_cast<uint8_t>((m.flags & 0x7E) | (mipmap & 1));
    if (m.data != incoming.data || m.width != incoming.width || m.height != incoming.height ||
        m.format != incoming.format || m.tlut != incoming.tlut || m.object_id != incoming.object_id ||
        m.generation != incoming.generation || m.flags != flags) {
        m.data = incoming.data;
        m.width = incoming.width;
        m.height = incoming.height;
        m.format = incoming.format;
        m.tlut = incoming.tlut;
        m.object_id = incoming.object_id;
        m.generation = incoming.generation;
        m.flags = flags;
        register_state().dirty |= kDirtyTextures;
    }
}

void load_tlut(Reader& reader) {
    uint8_t name = reader.read_u8();
    Palette incoming;
    incoming.data = reader.read_u64();
    incoming.format = reader.read_u32();
    incoming.entry_count = reader.read_u16();
    incoming.object_id = reader.read_u32();
    incoming.generation = reader.read_u32();
    RegisterState& s = register_state();
    // As with textures, the payload is consumed before a bad palette number is turned away.
    if (name >= s.tluts.size()) {
        log_at(kModuleFifo, kError, "GX_VANTOR_LOAD_TLUT: palette {} out of range; ignored", name);
        return;
    }
    Palette& p = s.tluts[name];
    // This has to run before the fields below are overwritten, because it compares the old object
    // and generation with the new ones. A change of format or entry count alone does not trigger
    // it.
    if (p.object_id != incoming.object_id || p.generation != incoming.generation) backend().note_texture_data_changed();
    // A set 0x80 flag makes the palette count as changed even when the fields match, and the flag
    // is cleared once the load is taken.
    if (p.data != incoming.data || p.format != incoming.format || p.entry_count != incoming.entry_count ||
        p.object_id != incoming.object_id || p.generation != incoming.generation || (p.flags & 0x80)) {
        p.data = incoming.data;
        p.format = incoming.format;
        p.entry_count = incoming.entry_count;
        p.object_id = incoming.object_id;
        p.generation = incoming.generation;
        p.flags &= 0x7F;
        s.dirty |= kDirtyTextures;
    }
}

void draw_sized(Reader& reader) {
    uint8_t opcode = reader.read_u8();
    uint32_t length = reader.read_u32();
    // An empty draw carries no vertices, so there is nothing left to step over.
    if (length == 0) return;
    uint32_t size = vertex_size(opcode & 7);
    // Testing for a zero size first keeps the remainder from dividing by zero. For 12-byte
    // vertices, 120 bytes make 10 vertices and 125 bytes are fatal.
    if (size == 0 || length % size != 0) {
        log_fatal(kModuleFifo, "GX_VANTOR_DRAW_SIZED: {} bytes is not a whole number of size-{} vertices", length,
                  size);
    }
    uint32_t count = length / size;
    // decode_draw takes a 16-bit count, so a larger one would be cut off silently by the cast
    // below.
    if (count > 0xFFFF) log_fatal(kModuleFifo, "GX_VANTOR_DRAW_SIZED: too many vertices ({})", count);
    decode_draw(opcode & 0xF8, opcode & 7, static_cast<uint16_t>(count), reader);
}

void draw_indexed(Reader& reader) {
    uint8_t opcode = reader.read_u8();
    uint16_t vertex_count = reader.read_u16();
    uint32_t index_count = reader.read_u32();
    if ((opcode & 0xF8) != GX_TRIANGLES) {
        log_fatal(kModuleFifo, "GX_VANTOR_DRAW_INDEXED: primitive must be GX_TRIANGLES, got {}", opcode & 0xF8);
    }
    // The product is formed in 64 bits because a large index count times 2 would wrap in 32 bits:
    // 0x80000000 indices would come out as 0 bytes.
    auto indices = reader.read_bytes(uint64_t{index_count} * 2);
    uint64_t vertex_bytes = uint64_t{vertex_count} * vertex_size(opcode & 7);
    if (vertex_bytes > reader.remaining()) fail_draw_overrun(reader, vertex_bytes);
    auto vertices = reader.read_bytes(vertex_bytes);
    g_stats.draws.fetch_add(1, std::memory_order_relaxed);
    // Indices and vertices have been consumed by now, so an empty or rejected draw leaves the
    // reader at the next command.
    if (index_count == 0) return;
    // Indices are checked against the draw's own vertices before anything is recorded.
    for (uint32_t i = 0; i < index_count; ++i) {
        uint16_t index;
        // The indices sit at an arbitrary byte position in the batch, so they are copied out
        // instead of being read through a 16-bit pointer.
        std::memcpy(&index, indices.data() + 2 * i, 2);
        if (index >= vertex_count) {
            log_at(kModuleFifo, kError,
                   "GX_VANTOR_DRAW_INDEXED: index {} at position {} is outside {} vertices; draw dropped", index, i,
                   vertex_count);
            g_stats.rejected.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    gfx().take_staging_failure(); // a failure of an earlier, unrelated push is not this draw's
    BufferRange index_range = gfx().push_indices(indices.data(), static_cast<uint32_t>(indices.size()), 4);
    BufferRange vertex_range = gfx().push_verts(vertices.data(), static_cast<uint32_t>(vertices.size()), 4);
    // One look at the flag covers both the index push and the vertex push.
    if (gfx().take_staging_failure()) {
        drop_overflowing_draw(register_state().dirty);
        return;
    }
    // Goes straight to submission and is never merged into an earlier draw, but a later
    // triangle-type draw may still be merged into this one.
    submit_draw(GX_TRIANGLES, opcode & 7, vertex_count, vertex_range, index_range, index_count);
}

void skip_unknown(uint16_t subcommand, Reader& reader) {
    // Extension commands this decoder does not know carry a u32 payload length after the
    // subcommand, so they can be stepped over without decoding their payload as commands.
    if (reader.remaining() < 4) {
        log_at(kModuleFifo, kError, "Unknown Vantor subcommand: {:04X} (no payload length; rest of batch dropped)",
               subcommand);
        // Without a length the next command cannot be found, so the rest of the batch is consumed
        // and the main loop ends.
        reader.skip(reader.remaining());
        return;
    }
    uint32_t length = reader.read_u32();
    if (length > reader.remaining()) {
        log_at(kModuleFifo, kError,
               "Unknown Vantor subcommand: {:04X} (payload of {} bytes exceeds the batch; dropped)", subcommand,
               length);
        reader.skip(reader.remaining());
        return;
    }
    log_at(kModuleFifo, kError, "Unknown Vantor subcommand: {:04X} (skipped {} bytes)", subcommand, length);
    reader.skip(length);
}

} // namespace

DecoderStats& decoder_stats() { return g_stats; }
void reset_decoder_stats() {
    g_stats.bytes = 0;
    g_stats.draws = 0;
    g_stats.submitted = 0;
    g_stats.merged = 0;
    g_stats.rejected = 0;
    g_stats.overflowed = 0;
}

// Runs until the batch is used up or a draw-done command is met. In the second case stop is set
// and consumed is the position just after that command, from which the caller can carry on.
ProcessResult command_processor(const uint8_t* bytes, uint32_t length) {
    Reader reader(bytes, length);
    ProcessResult result;
    while (reader.offset() < reader.size()) {
        uint64_t p = reader.offset();
        uint8_t opcode = reader.read_u8();
        // The low three bits of a draw opcode carry the vertex format, so opcodes are matched on
        // the upper five.
        switch (opcode & 0xF8) {
        case GX_CMD_NOP: break;
        case GX_CMD_CP_LOAD: {
            // The register number is read in a statement of its own because C++ does not fix the
            // order in which arguments are evaluated.
            uint8_t reg = reader.read_u8();
            write_cp(reg, reader.read_u32());
            break;
        }
        case GX_CMD_XF_LOAD: {
            uint32_t header = reader.read_u32();
            // The upper half of the header is the word count less one and the lower half the
            // address: 0x00031000 means 4 words, 16 bytes, at 0x1000.
            uint64_t words = (header >> 16) + 1;
            write_xf(static_cast<uint16_t>(header & 0xFFFF), reader.read_bytes(4 * words));
            break;
        }
        case GX_CMD_XF_INDEXED_A:
        case GX_CMD_XF_INDEXED_B:
        case GX_CMD_XF_INDEXED_C:
        case GX_CMD_XF_INDEXED_D: indexed_xf_load(opcode & 0xF8, reader); break;
        case GX_CMD_CALL_DL:
            log_at(kModuleFifo, kWarning, "Ignoring nested GX_CMD_CALL_DL");
            // The eight operand bytes, address and size, still have to be passed over, or they
            // would be decoded as opcodes.
            reader.skip(8);
            break;
        case GX_CMD_INVALIDATE_VERTICES:
            // Emptied ranges make the next indexed draw stage the arrays again, and the dirty bit
            // stops it from joining a draw that used the old bytes.
            for (VertexArray& array : register_state().arrays) array.storage = {};
            register_state().dirty |= kDirtyVertexData;
            break;
        case GX_CMD_VANTOR: process_vantor_command(reader); break;
        case GX_CMD_BP_LOAD: {
            uint32_t value = reader.read_u32();
            write_bp(value);
            // The top byte of a BP word is its register number. The write is carried out before
            // the loop stops.
            if ((value >> 24) == kBpDrawDone) {
                result.consumed = static_cast<uint32_t>(reader.offset());
                result.stop = true;
                g_stats.bytes.fetch_add(result.consumed, std::memory_order_relaxed);
                return result;
            }
            break;
        }
        default:
            if (opcode >= GX_CMD_DRAW) {
                decode_draw_command(opcode, reader);
            } else {
                // An unknown opcode has no known length, so decoding cannot resume after it.
                fail_unknown_opcode(bytes, length, p);
            }
            break;
        }
    }
    result.consumed = length;
    g_stats.bytes.fetch_add(length, std::memory_order_relaxed);
    return result;
}

void process_vantor_command(Reader& reader) {
    RegisterState& s = register_state();
    uint16_t sub = reader.read_u16();
    if (sub >= GX_VANTOR_LOAD_ARRAYBASE && sub <= GX_VANTOR_LOAD_ARRAYBASE_LAST) {
        VertexArray& array = s.arrays[sub - 7];
        uint64_t address = reader.read_u64();
        uint32_t size = reader.read_u32();
        // Any byte other than 1 counts as big-endian, so the stored flag is 0 or 1 and can be
        // compared directly.
        uint8_t little_endian = reader.read_u8() == 1 ? 1 : 0;
        // Setting the same array again keeps its staged range and leaves the dirty bits alone, so
        // draws around it can still be merged.
        if (array.data == address && array.size == size && array.little_endian == little_endian) return;
        // A change of byte order asks for a new pipeline as well, while a new address or size
        // affects just the data.
        if (array.little_endian != little_endian) s.dirty |= kDirtyPipeline;
        array.data = address;
        array.size = size;
        array.little_endian = little_endian;
        array.storage = {};
        s.dirty |= kDirtyVertexData;
        return;
    }
    switch (sub) {
    case GX_VANTOR_SET_VIEWPORT: {
        std::array<float, 6> v;
        for (float& f : v) f = reader.read_f32();
        backend().store_mapped_viewport(v);
        break;
    }
    case GX_VANTOR_SET_SCISSOR: {
        std::array<uint32_t, 4> r;
        for (uint32_t& x : r) x = reader.read_u32();
        backend().store_mapped_scissor(r);
        break;
    }
    case GX_VANTOR_LOAD_PROJECTION_MATRIX:
        for (float& f : s.projection) f = std::bit_cast<float>(reader.read_u32());
        // The matrix was written straight into the projection state, so the marks of the seven XF
        // registers 0x20 to 0x26 no longer describe it.
        for (int r = 0x20; r <= 0x26; ++r) s.xf_written.reset(r);
        s.dirty |= kDirtyUniforms;
        break;
    case GX_VANTOR_PUSH_DEBUG_GROUP: gfx().push_debug_group(reader.read_string()); break;
    case GX_VANTOR_POP_DEBUG_GROUP: gfx().pop_debug_group(); break;
    case GX_VANTOR_INSERT_DEBUG_MARKER: gfx().insert_debug_marker(reader.read_string()); break;
    case GX_VANTOR_LOAD_TEXTURE: load_texture(reader); break;
    case GX_VANTOR_LOAD_TLUT: load_tlut(reader); break;
    case GX_VANTOR_RELEASE_TEXTURE: backend().release_texture_object(reader.read_u32()); break;
    case GX_VANTOR_RELEASE_TLUT: backend().release_palette_object(reader.read_u32()); break;
    case GX_VANTOR_INVALIDATE_TEXTURE_DATA: backend().invalidate_textures_from(reader.read_u64()); break;
    case GX_VANTOR_TEX_COPY_SOURCE:
        for (uint32_t& x : s.copy_source) x = reader.read_u32();
        break;
    case GX_VANTOR_TEX_COPY_DESTINATION:
        s.copy_width = reader.read_u32();
        s.copy_height = reader.read_u32();
        s.copy_format = reader.read_u32();
        reader.skip(1);
        s.copy_destination_set = 1;
        break;
    case GX_VANTOR_COPY_TEXTURE: s.copy_destination = reader.read_u64(); break;
    case GX_VANTOR_BEGIN_OFFSCREEN: {
        // The width is read first on its own, since two reads within one argument list could
        // happen in either order.
        uint32_t width = reader.read_u32();
        gfx().begin_offscreen(width, reader.read_u32());
        break;
    }
    case GX_VANTOR_END_OFFSCREEN: gfx().end_offscreen(); break;
    case GX_VANTOR_DRAW_SIZED: draw_sized(reader); break;
    case GX_VANTOR_DRAW_INDEXED: draw_indexed(reader); break;
    case GX_VANTOR_SET_PIPELINE_PRIORITY: {
        // Reducing the byte to 0 or 1 keeps two different nonzero values from looking like a
        // change.
        uint8_t priority = reader.read_u8() != 0;
        if (priority != s.pipeline_priority) s.dirty |= kDirtyPipeline;
        s.pipeline_priority = priority;
        break;
    }
    case GX_VANTOR_EFB_CAPTURE: backend().capture_efb(reader); break;
    case GX_VANTOR_COPY_READBACK: backend().copy_readback(reader); break;
    case GX_VANTOR_SET_DEPTH_BIAS: {
        std::array<float, 5> bias;
        for (float& f : bias) f = reader.read_f32();
        if (bias != s.depth_bias) { // a NaN never compares equal
            s.depth_bias = bias;
            s.dirty |= kDirtyPipeline;
        }
        break;
    }
    default: skip_unknown(sub, reader); break;
    }
}

// Remembers the size for one format at a time. The entry is keyed by the format number alone, so
// code that changes a vertex layout has to invalidate it, or draws would be split at the wrong
// byte count.
uint32_t vertex_size(uint32_t vertex_format) {
    VertexSizeCache& c = register_state().vertex_size_cache;
    if (c.format == static_cast<int32_t>(vertex_format)) return c.size;
    uint32_t size = compute_vertex_size(vertex_format);
    c.format = static_cast<int32_t>(vertex_format);
    c.size = static_cast<uint16_t>(size);
    return size;
}

void decode_draw_command(uint8_t opcode, Reader& reader) {
    uint16_t count = reader.read_u16();
    decode_draw(opcode & 0xF8, opcode & 7, count, reader);
}

// Appends to out instead of replacing it, and returns how many indices were added. base is the
// number of the draw's first vertex within the merged draw.
uint32_t convert_primitive(std::vector<uint16_t>& out, uint8_t primitive, uint32_t base, uint16_t count) {
    size_t before = out.size();
    switch (primitive) {
    case GX_QUADS:
        out.reserve(before + (count / 4) * 6);
        // Only whole quads: a trailing group of fewer than four vertices draws nothing.
        for (uint32_t i = 0; i + 3 < count; i += 4) {
            uint32_t v = base + i;
            // Each quad is split along the diagonal from its first to its third corner: with base
            // 0 the indices are 0, 1, 2 and 2, 3, 0.
            append_indices(out, {v, v + 1, v + 2, v + 2, v + 3, v});
        }
        break;
    case GX_TRIANGLES:
        out.reserve(before + count);
        for (uint32_t i = 0; i < count; ++i) out.push_back(static_cast<uint16_t>(base + i));
        break;
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN:
        // The guard matters because count - 2u would wrap to a huge reservation for fewer than
        // three vertices.
        if (count >= 3) out.reserve(before + 3 * (count - 2u));
        for (uint32_t i = 0; i < count && i < 3; ++i) out.push_back(static_cast<uint16_t>(base + i));
        // From the fourth vertex on, each vertex adds a triangle. With base 0 a fan adds 0, 2, 3
        // and then 0, 3, 4. A strip adds 2, 1, 3 and then 2, 3, 4, swapping two corners on odd
        // steps so that its triangles keep facing the same way.
        for (uint32_t i = 3; i < count; ++i) {
            uint32_t v = base + i;
            if (primitive == GX_TRIANGLEFAN) {
                append_indices(out, {base, v - 1, v});
            } else if (i % 2 == 0) {
                append_indices(out, {v - 2, v - 1, v});
            } else {
                append_indices(out, {v - 1, v - 2, v});
            }
        }
        break;
    case GX_LINES:
    case GX_LINESTRIP:
    // Lines and points share one six-index quad, whatever the base and count. The number of lines
    // or points goes into the instance count in submit_draw.
    case GX_POINTS: append_indices(out, {0, 1, 3, 3, 2, 0}); break;
    default: log_fatal(kModuleFifo, "unsupported primitive type {}", primitive);
    }
    return static_cast<uint32_t>(out.size() - before);
}

// Consumes the vertices, then takes one of two paths. If nothing has changed since the last draw,
// the bytes are appended to it and its record is enlarged; otherwise the draw is submitted on its
// own.
void decode_draw(uint8_t primitive, uint8_t vertex_format, uint16_t vertex_count, Reader& reader) {
    if (primitive == 0x88 || primitive >= 0xC0) log_fatal(kModuleFifo, "unsupported primitive type {}", primitive);
    DrawCache& c = cache();
    RegisterState& s = register_state();
    uint64_t bytes = uint64_t{vertex_count} * vertex_size(vertex_format);
    if (bytes > reader.remaining()) fail_draw_overrun(reader, bytes);
    auto vertices = reader.read_bytes(bytes);
    g_stats.draws.fetch_add(1, std::memory_order_relaxed);

    GxDrawCommand* previous = nullptr;
    // Merging requires the low four dirty bits to be clear and the same vertex format, because the
    // added vertices will be drawn with the earlier pipeline, textures and uniforms. Line and
    // point draws stay out because they are drawn by instance.
    if ((s.dirty & 15) == 0 && vertex_format == c.last_vertex_format && c.last_line_mode == 0 &&
        line_mode(primitive) == 0) {
        previous = gfx().last_gx_draw();
        // The limit keeps the indices within 16 bits: 65530 earlier vertices plus 6 new ones are
        // accepted, plus 7 are not.
        if (previous != nullptr &&
            (previous->instance_count != 1 || uint64_t{previous->vertex_count} + vertex_count > kMaxMergedVertices)) {
            previous = nullptr;
        }
    }

    gfx().take_staging_failure(); // a failure of an earlier, unrelated push is not this draw's
    // A merged draw passes alignment 0 so that its vertices follow the earlier ones without a gap.
    // Padding would shift them, since the earlier range is simply made longer.
    BufferRange vertex_range = gfx().push_verts(vertices.data(), static_cast<uint32_t>(bytes), previous ? 0 : 4);
    if (gfx().take_staging_failure()) {
        drop_overflowing_draw(s.dirty);
        return;
    }
    if (previous == nullptr) {
        submit_unmerged(primitive, vertex_format, vertex_count, vertex_range);
        return;
    }

    // The earlier draw is changed only once everything this one staged is in place.
    GxDrawCommand& p = *previous;
    bool had_index_range = p.index_range.size != 0;
    uint32_t index_count = p.index_count;
    // An earlier triangle list may have no indices. Before another primitive type joins it, it
    // gets its own: 3 vertices followed by a 4-vertex quad give 0, 1, 2 and then 3, 4, 5, 5, 6, 3,
    // so 9 indices in all.
    if (index_count == 0 && primitive != GX_TRIANGLES) {
        index_count = convert_primitive(c.merge_scratch, GX_TRIANGLES, 0, static_cast<uint16_t>(p.vertex_count));
    }
    uint32_t new_indices = 0;
    BufferRange pushed;
    // Two unindexed triangle lists skip this block, since a longer vertex range is all they need.
    if (index_count != 0) {
        new_indices = convert_primitive(c.merge_scratch, primitive, p.vertex_count, vertex_count);
        pushed = push_index_buffer(c.merge_scratch, had_index_range ? 0 : 4);
        if (gfx().take_staging_failure()) {
            drop_overflowing_draw(s.dirty);
            return;
        }
        // If the earlier draw had no index range, the pushed range holds indices for both draws
        // and becomes its range. If it had one, the new indices were placed right behind it and
        // just the size grows.
        if (!had_index_range) {
            p.index_range = pushed;
        } else {
            p.index_range.size += pushed.size;
        }
    }
    p.vertex_range.size += static_cast<uint32_t>(bytes);
    p.vertex_count += vertex_count;
    p.index_count = index_count + new_indices;
    gfx().note_draw_call();
    g_stats.merged.fetch_add(1, std::memory_order_relaxed);
}

// Triangle lists are drawn in vertex order without indices; decode_draw adds them later if another
// primitive type is merged in. Other primitives get an index buffer of their own.
void submit_unmerged(uint8_t primitive, uint8_t vertex_format, uint16_t vertex_count, BufferRange vertex_range) {
    if (primitive == GX_TRIANGLES) {
        submit_draw(primitive, vertex_format, vertex_count, vertex_range, {}, 0);
        return;
    }
    DrawCache& c = cache();
    uint32_t count = convert_primitive(c.unmerged_scratch, primitive, 0, vertex_count);
    BufferRange index_range = push_index_buffer(c.unmerged_scratch, 4);
    if (gfx().take_staging_failure()) {
        drop_overflowing_draw(register_state().dirty);
        return;
    }
    submit_draw(primitive, vertex_format, vertex_count, vertex_range, index_range, count);
}

// Works in stages: arrays, pipeline, textures, uniforms, fog table, then the record. The order
// matters because a new pipeline or a new bind group marks the uniforms dirty, so they must be
// built after both. Staging failures are gathered in one flag and examined at the end.
void submit_draw(uint8_t primitive, uint8_t vertex_format, uint16_t vertex_count, BufferRange vertex_range,
                 BufferRange index_range, uint32_t index_count) {
    RegisterState& s = register_state();
    DrawCache& c = cache();
    GxDrawCommand draw;
    // Kept because the stages below clear bits in s.dirty, and a dropped draw has to give them
    // back.
    uint8_t dirty_before = s.dirty;

    for (uint32_t attr = GX_VA_POS; attr <= GX_VA_TEX7; ++attr) {
        uint32_t desc = s.vertex_descriptor[attr];
        // Attributes sent directly lie in the vertex bytes themselves, so just the 8-bit and
        // 16-bit indexed ones need their array staged.
        if (desc != GX_INDEX8 && desc != GX_INDEX16) continue;
        VertexArray& array = s.arrays[attr];
        // A nonzero storage size means the array is already staged, and draws that share it reuse
        // the same offset.
        if (array.storage.size == 0 && array.data != 0 && array.size != 0) {
            BufferRange r = gfx().push_storage(reinterpret_cast<const void*>(array.data), array.size);
            array.storage = {r.offset, r.size};
        }
        draw.array_start[attr - GX_VA_POS] = array.storage.offset;
    }

    uint8_t mode = line_mode(primitive);
    uint64_t layout_hash = gfx().current_render_target_layout_hash();
    // The layout hash is compared as well because the render target can change without a dirty bit
    // being set by a register write.
    if (!c.pipeline_valid || (s.dirty & kDirtyPipeline) || c.pipeline_vertex_format != vertex_format ||
        c.pipeline_line_mode != mode || c.layout_hash != layout_hash) {
        PipelineBuild previous = c.build;
        bool was_valid = c.pipeline_valid;
        c.build = backend().build_pipeline(primitive, vertex_format);
        c.layout_hash = layout_hash;
        c.pipeline_vertex_format = vertex_format;
        c.pipeline_line_mode = mode;
        c.pipeline_valid = true;
        s.dirty = static_cast<uint8_t>((s.dirty & ~kDirtyPipeline) | kDirtyUniforms);
        // A pipeline that samples a different set of textures needs a new bind group even when no
        // texture has changed, so the stored generation is discarded.
        if (!was_valid || previous.sampled_textures != c.build.sampled_textures ||
            previous.indirect_textures != c.build.indirect_textures) {
            c.texture_generation.reset();
        }
    }
    if (c.build.skip) {
        // Keep the pipeline dirty so the next draw is neither merged into an earlier one nor
        // drawn with this configuration.
        s.dirty |= kDirtyPipeline;
        return;
    }

    uint64_t generation = backend().texture_generation();
    if ((s.dirty & kDirtyTextures) || c.texture_generation != generation) {
        uint64_t key = backend().bind_textures(c.build);
        // The generation is read again after binding, because binding may itself advance it;
        // keeping the earlier value would make the next draw bind again.
        c.texture_generation = backend().texture_generation();
        s.dirty &= static_cast<uint8_t>(~kDirtyTextures);
        if (key != c.bind_group_key) s.dirty |= kDirtyUniforms;
        c.bind_group_key = key;
    }

    // An empty range means that the cached uniforms were dropped, by end_frame_state or by an
    // overflowing draw, and must be staged again even with the dirty bit clear.
    if ((s.dirty & kDirtyUniforms) || c.uniform_range.size == 0) {
        c.uniform_range = backend().build_uniform(c.build);
        s.dirty &= static_cast<uint8_t>(~kDirtyUniforms);
    }

    if (c.build.range_fog) {
        FogRangeKey key = fog_range_params();
        // The staged table is reused while the key stays the same, so a run of fogged draws pushes
        // it once.
        if (!c.fog_valid || !(key == c.fog_key)) {
            c.fog_range = push_fog_range_table(key);
            c.fog_key = key;
            c.fog_valid = true;
        }
        // Turns the byte offset into an index of four-byte floats: offset 256 becomes 64.
        draw.fog_range_base = c.fog_range.offset / 4;
    }

    // Cleared this late because the arrays were staged above; from here on a following draw may be
    // merged.
    s.dirty &= static_cast<uint8_t>(~kDirtyVertexData);

    // Six line vertices make 3 instances, a strip of four makes 3 and four points make 4. The zero
    // test keeps an empty strip from wrapping to a huge count. Other primitives use 1, which
    // decode_draw requires for merging.
    switch (primitive) {
    case GX_LINES: draw.instance_count = vertex_count / 2u; break;
    case GX_LINESTRIP: draw.instance_count = vertex_count == 0 ? 0 : vertex_count - 1u; break;
    case GX_POINTS: draw.instance_count = vertex_count; break;
    default: draw.instance_count = 1; break;
    }
    c.last_vertex_format = vertex_format;
    c.last_line_mode = mode;

    draw.pipeline = c.build.pipeline;
    draw.bind_group_key = c.bind_group_key;
    draw.vertex_range = vertex_range;
    draw.index_range = index_range;
    draw.uniform_range = c.uniform_range;
    // Merging extends vertex_range at its end, so this start offset stays right for the enlarged
    // draw.
    draw.vtx_start = vertex_range.offset;
    draw.current_pnmtx = s.pos_matrix_index;
    draw.vertex_count = vertex_count;
    draw.index_count = index_count;
    draw.dst_alpha = s.dst_alpha;
    // Array, uniform or fog-table data that did not fit, or a per-draw record the runtime could
    // not stage: the draw is not recorded.
    if (gfx().take_staging_failure() || !gfx().push_gx_draw(draw)) {
        drop_overflowing_draw(dirty_before);
        return;
    }
    g_stats.submitted.fetch_add(1, std::memory_order_relaxed);
}

// Forgets what points into the finished frame's staging and makes the next draw bind its textures
// again. The pipeline is kept. The arrays' staged ranges are not touched here;
// forget_staged_arrays in the runtime hooks empties those.
void end_frame_state() {
    DrawCache& c = cache();
    c.texture_generation.reset();
    c.uniform_range = {};
    c.fog_range = {};
    c.fog_key = {};
    c.fog_valid = false;
}

// Goes further than end_frame_state: the pipeline, the merge state and the computed fog tables are
// discarded too, so the next draw builds everything anew.
void reset_draw_cache() {
    DrawCache& c = cache();
    c = DrawCache();
    fog_tables().clear();
}

FogRangeKey fog_range_params() {
    const RegisterState& s = register_state();
    FogRangeKey key;
    key.values = s.fog_range_values;
    // Widths below 1 are raised to 1, so the divisions below cannot divide by zero.
    float gx_width = std::max(1.f, s.gx_viewport[2]);
    float target_width = std::max(1.f, s.target_viewport[2]);
    // Maps the fog centre from the GX viewport to a range of -1 to 1, then adds the target
    // viewport's left edge. Centre 320 in a 640-wide viewport at 0 gives 0; a target viewport
    // starting at 64 of width 640 adds 0.2.
    key.center =
        ((float(s.fog_range_center) - s.gx_viewport[0]) / gx_width) * 2 - 1 + (s.target_viewport[0] / target_width) * 2;
    key.width = target_width;
    uint32_t width = 0, height = 0;
    gfx().current_pass_size(width, height);
    // The table gets one entry for each pixel column of the pass, so a pass of another width needs
    // a table of its own.
    key.count = width;
    return key;
}

std::vector<float> compute_fog_range_table(const FogRangeKey& key) {
    float k[10];
    for (int n = 0; n < 5; ++n) {
        // The values come in pairs with the second one first, scaled so that 64 means 1.0: values
        // 128 and 64 give k[0] = 1.0 and k[1] = 2.0.
        k[2 * n] = float(key.values[2 * n + 1]) / 64.f;
        k[2 * n + 1] = float(key.values[2 * n]) / 64.f;
    }
    std::vector<float> table(key.count);
    for (uint32_t i = 0; i < key.count; ++i) {
        // x is the distance of the pixel's middle from the fog centre, in half widths of the
        // viewport. With width 640 and centre 0, column 0 gives about -0.998 and column 320 about
        // 0.002.
        float x = ((float(i) + 0.5f) / key.width) * 2 - 1 - key.center;
        // Turns the distance into a position among the ten factors: k[0] applies at a distance of
        // 1 or more and k[9] at the centre.
        float s = std::clamp(9 - std::fabs(x) * 9, 0.f, 9.f);
        int j = static_cast<int>(s);
        float t = s - float(j);
        // Blends the two neighbouring factors. At s = 9 there is no tenth step, so the upper index
        // is held at 9, where its weight t is 0.
        float kk = (1 - t) * k[j] + t * k[std::min(j + 1, 9)];
        // The factor is a divisor in the next line, so it is kept above zero.
        kk = std::max(kk, 0.000001f);
        // The result is 1 at the centre and grows with distance: a factor of 0.75 at x = 1 gives
        // 1.25 / 0.75, about 1.67.
        table[i] = std::sqrt(kk * kk + x * x) / kk;
    }
    return table;
}

// Searches the kept tables before computing a new one. Beyond 32 the oldest table goes, by age and
// not by last use. The reference holds until its entry is dropped, so it should be used at once.
const std::vector<float>& fog_range_table(const FogRangeKey& key) {
    auto& tables = fog_tables();
    for (const FogTableEntry& entry : tables) {
        if (entry.key == key) return entry.table;
    }
    if (tables.size() >= 32) tables.pop_front();
    tables.push_back({key, compute_fog_range_table(key)});
    return tables.back().table;
}

BufferRange push_fog_range_table(const FogRangeKey& key) {
    const std::vector<float>& table = fog_range_table(key);
    // The range belongs to the current frame's staging, while the table itself stays cached and
    // can be pushed again in a later frame.
    return gfx().push_storage(table.data(), static_cast<uint32_t>(table.size() * 4));
}

} // namespace vantor::gx::fifo
