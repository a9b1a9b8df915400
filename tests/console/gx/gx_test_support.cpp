/*
 * Implements the test doubles and helpers behind the GX tests. The fixture installs a recording
 * runtime and a counting back end into the front end's global hooks, so a test can issue GX calls
 * or raw stream bytes and then inspect the stored buffers, draws, events and counters. Stream
 * assembles command bytes, record_list takes them from the display-list recorder, and decode feeds
 * them to the command processor. Log lines land in one mutex-guarded global list, which whichever
 * LogCapture is current reads back.
 */
#include "gx_test_support.h"

#include <cstring>

namespace vantor::gx::test {
namespace {

std::mutex g_log_mutex;
std::vector<std::string> g_log_lines;

void capture_sink(int32_t level, const char* module, const char* message, uint32_t length) {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_log_lines.push_back(fmt::format("{} {} {}", level, module, std::string_view(message, length)));
}

BufferRange append(std::vector<uint8_t>& buffer, const void* bytes, uint32_t size, uint32_t alignment) {
    // Rounds the write position up to a multiple of 4 with zero bytes: after 5 stored bytes the
    // next range starts at offset 8. Other alignment values append directly at the end.
    if (alignment == 4) buffer.resize((buffer.size() + 3) & ~size_t{3});
    BufferRange range{static_cast<uint32_t>(buffer.size()), size};
    if (size != 0)
        buffer.insert(buffer.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    return range;
}

} // namespace

BufferRange FakeRecorder::push_verts(const void* bytes, uint32_t size, uint32_t alignment) {
    return append(verts, bytes, size, alignment);
}
BufferRange FakeRecorder::push_indices(const void* bytes, uint32_t size, uint32_t alignment) {
    return append(indices, bytes, size, alignment);
}
BufferRange FakeRecorder::push_storage(const void* bytes, uint32_t size) { return append(storage, bytes, size, 4); }
bool FakeRecorder::push_gx_draw(const GxDrawCommand& draw) {
    draws.push_back(draw);
    last_is_draw = true;
    return true;
}
// The pointer refers into draws, so a later push_gx_draw may reallocate and invalidate it.
GxDrawCommand* FakeRecorder::last_gx_draw() { return draws.empty() || !last_is_draw ? nullptr : &draws.back(); }
void FakeRecorder::push_debug_group(std::string_view text) {
    events.push_back("push " + std::string(text));
    last_is_draw = false;
}
void FakeRecorder::insert_debug_marker(std::string_view text) {
    events.push_back("marker " + std::string(text));
    last_is_draw = false;
}
// Unlike a push or a marker, a pop leaves last_is_draw alone, so an earlier draw can still be
// returned by last_gx_draw.
void FakeRecorder::pop_debug_group() { events.push_back("pop"); }
void FakeRecorder::begin_offscreen(uint32_t width, uint32_t height) {
    events.push_back(fmt::format("offscreen {}x{}", width, height));
    last_is_draw = false;
}
void FakeRecorder::end_offscreen() {
    events.push_back("end offscreen");
    last_is_draw = false;
}
void FakeRecorder::current_pass_size(uint32_t& width, uint32_t& height) {
    width = pass_width;
    height = pass_height;
}
void FakeRecorder::record_efb_copy(const EfbCopyRecord& copy) {
    copies.push_back(copy);
    last_is_draw = false;
}

std::vector<uint16_t> FakeRecorder::draw_indices(size_t d) const {
    const GxDrawCommand& draw = draws.at(d);
    // Range sizes are in bytes and indices are 16 bits wide, so a 12-byte range gives 6 values.
    std::vector<uint16_t> out(draw.index_range.size / 2);
    std::memcpy(out.data(), indices.data() + draw.index_range.offset, draw.index_range.size);
    return out;
}

PipelineBuild CountingBackend::build_pipeline(uint8_t, uint8_t) {
    ++pipelines;
    PipelineBuild build;
    build.pipeline = 1000 + static_cast<uint64_t>(pipelines);
    build.sampled_textures = sampled;
    build.range_fog = register_state().fog_range_enabled != 0;
    return build;
}
uint64_t CountingBackend::bind_textures(const PipelineBuild&) {
    ++bindings;
    // Depends on generation alone, so repeated binds return the same value until a test changes
    // it.
    return 500 + generation;
}
BufferRange CountingBackend::build_uniform(const PipelineBuild&) {
    ++uniforms;
    return {static_cast<uint32_t>(256 * uniforms), 256};
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    // The list is shared by all captures, so creating one discards the lines an earlier one
    // collected.
    g_log_lines.clear();
    previous_ = set_log_sink(capture_sink);
}
LogCapture::~LogCapture() { set_log_sink(previous_); }
std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    return g_log_lines;
}
bool LogCapture::contains(const std::string& text) const {
    for (const std::string& line : lines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

Stream& Stream::u8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
}
// Wider fields are built from narrower ones, high part first, and u8 keeps the low 8 bits:
// u16(0x1234) appends 12, then 34.
Stream& Stream::u16(uint32_t v) { return u8(v >> 8).u8(v); }
Stream& Stream::u32(uint32_t v) { return u16(v >> 16).u16(v); }
Stream& Stream::u64(uint64_t v) { return u32(static_cast<uint32_t>(v >> 32)).u32(static_cast<uint32_t>(v)); }
Stream& Stream::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
Stream& Stream::raw(const void* data, size_t n) {
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    return *this;
}
Stream& Stream::xf(uint16_t address, std::initializer_list<uint32_t> words) {
    // The header holds the word count minus one above the 16-bit address, so three words at 0x1000
    // give 0x00021000. The list needs at least one word, or the count wraps.
    u8(0x10).u32(static_cast<uint32_t>(words.size() - 1) << 16 | address);
    for (uint32_t w : words) u32(w);
    return *this;
}

std::string hex(const uint8_t* bytes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += fmt::format("{:02X}", bytes[i]);
    }
    return out;
}
std::string hex(const std::vector<uint8_t>& bytes) { return hex(bytes.data(), bytes.size()); }

std::vector<uint8_t> record_list(const std::function<void()>& calls, uint32_t capacity) {
    std::vector<uint8_t> buffer(capacity, 0xCD);
    gx_begin_display_list(buffer.data(), capacity);
    calls();
    uint32_t size = gx_end_display_list();
    buffer.resize(size);
    return buffer;
}

void decode(const std::vector<uint8_t>& bytes) {
    uint32_t offset = 0;
    while (offset < bytes.size()) {
        // One call may consume only part of the input, so the next starts at the first unread
        // byte. The loop relies on each call making progress.
        auto result = fifo::command_processor(bytes.data() + offset, static_cast<uint32_t>(bytes.size() - offset));
        offset += result.consumed;
    }
}

void GxTest::SetUp() { start(fifo::kModeFlush); }

void GxTest::start(fifo::Mode mode) {
    fifo::init(mode);
    fifo::set_stop_callback(nullptr);
    reset_register_state();
    fifo::reset_draw_cache();
    fifo::reset_decoder_stats();
    reset_object_ids();
    api_state() = ApiState{};
    recorder = FakeRecorder{};
    backend_fake = CountingBackend{};
    set_gfx_recorder(&recorder);
    set_draw_backend(&backend_fake);
    set_minimum_log_level(kDebug);
}

void GxTest::TearDown() {
    fifo::shutdown();
    // The hooks point at fixture members, so they are cleared before those members are destroyed.
    set_gfx_recorder(nullptr);
    set_draw_backend(nullptr);
    set_minimum_log_level(kInfo);
}

} // namespace vantor::gx::test
