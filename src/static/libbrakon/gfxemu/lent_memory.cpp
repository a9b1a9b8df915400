// What the program lends the game data file's display lists: memory of its own that a segment it
// sets may show them, each piece with its size and whether it holds display list commands. The
// pieces lent while a frame's lists are built serve that frame's walk; the first lend after a walk
// began starts the next frame's.
#include "assets/data_file.h"
#include "framework/log/log.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

#include <algorithm>
#include <iterator>

namespace {

struct LentPiece {
    uintptr_t start;
    uint64_t bytes;
    bool list;
};

constexpr int kLentPiecesMax = 1024;
LentPiece g_pieces[kLentPiecesMax]; // sorted by start, none overlapping
int g_count = 0;
uint64_t g_frames_begun = 0;
uint64_t g_pieces_frame = 0; // frames begun when the pieces were lent

bool pieces_current() { return g_count > 0 && g_pieces_frame + 1 >= g_frames_begun; }

// The piece that holds `address`, or null.
const LentPiece* piece_at(uintptr_t address) {
    if (!pieces_current()) return nullptr;
    const LentPiece* begin = g_pieces;
    const LentPiece* end = g_pieces + g_count;
    const LentPiece* after =
        std::upper_bound(begin, end, address, [](uintptr_t a, const LentPiece& p) { return a < p.start; });
    if (after == begin) return nullptr;
    const LentPiece* p = after - 1;
    return address - p->start < p->bytes ? p : nullptr;
}

// A use of the program's memory that it did not lend: not made, logged once for each segment base.
bool refuse(GfxEmuState* s, int segment, uintptr_t base, uint64_t offset, const char* why) {
    static const char kNotLent = 0;
    if (data_file_first_notice(reinterpret_cast<const void*>(base), &kNotLent))
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "A display list of the game data file {} segment {} at offset {} ({}), {}; it is not made",
                          (s->cmd.w0 >> 24) == 0xDE ? "calls through" : "reads through", segment, offset,
                          reinterpret_cast<const void*>(base), why);
    gfxemu_error(s);
    return false;
}

} // namespace

void gfxemu_lend(const void* base, uint64_t bytes, bool list) {
    if (base == nullptr || bytes == 0) return;
    if (g_pieces_frame != g_frames_begun) {
        g_pieces_frame = g_frames_begun;
        g_count = 0;
    }
    const auto start = reinterpret_cast<uintptr_t>(base);
    if (bytes > UINTPTR_MAX - start) return;
    // A piece lent again (or over another) replaces what was lent there.
    LentPiece* end = g_pieces + g_count;
    LentPiece* first =
        std::lower_bound(g_pieces, end, start, [](const LentPiece& p, uintptr_t a) { return p.start + p.bytes <= a; });
    LentPiece* last = first;
    while (last != end && last->start < start + bytes) ++last;
    const auto removed = static_cast<int>(last - first);
    if (removed == 0 && g_count == kLentPiecesMax) {
        // Past the pool: not lent, and the lists that read it are refused. Said once.
        static bool said = false;
        if (!said) {
            said = true;
            nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                              "The program lent more than {} pieces of its memory in one frame; {} ({} bytes) and "
                              "the pieces after it are not lent",
                              kLentPiecesMax, base, bytes);
        }
        return;
    }
    if (removed == 0)
        std::move_backward(first, end, end + 1);
    else
        std::move(last, end, first + 1);
    g_count = g_count - removed + 1;
    *first = {start, bytes, list};
}

void gfxemu_lent_frame_begun() { ++g_frames_begun; }

namespace {
constexpr uint32_t kGfxMoveWordSegment0 = 0xDB060000u;
constexpr uint32_t kConsoleAddressSpace = 0x80000000u;
} // namespace

GfxCommand gfx_segment(uint32_t segment, const void* at, uint64_t bytes, GfxShows shows) {
    const uint32_t w0 = kGfxMoveWordSegment0 | (segment & 0xFu) << 2;
    if ((segment & 0xFu) == 0) return {w0, kConsoleAddressSpace, 0};
    if (at != nullptr && data_file_readable(at) == kDataNotInFile) gfxemu_lend(at, bytes, shows == GfxShows::list);
    const auto address = reinterpret_cast<uintptr_t>(at);
    return {w0, static_cast<uint32_t>(address), address};
}

bool gfxemu_lent_fits(uintptr_t address, uint64_t offset, uint64_t bytes, uint64_t* room) {
    const LentPiece* p = piece_at(address);
    if (p == nullptr) return true;
    const uint64_t left = p->bytes - (address - p->start);
    if (room != nullptr) *room = left;
    return offset <= left && bytes <= left - offset;
}

void gfxemu_segment_set(GfxEmuState* s, int segment, uintptr_t base) {
    // Segment 0 is never translated; a file's list that sets one is refused when the file loads.
    if (segment == 0 || base == 0 || s->list_end != nullptr) return;
    if (data_file_readable(reinterpret_cast<const void*>(base)) != kDataNotInFile) return;
    const LentPiece* p = piece_at(base);
    if (p != nullptr && p->start == base) return;
    static bool logged[kGfxSegmentCount];
    if (segment < kGfxSegmentCount && !logged[segment]) {
        logged[segment] = true;
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "The program set segment {} over memory of its own that it did not lend ({}); the game "
                          "data file's lists cannot read through it",
                          segment, reinterpret_cast<const void*>(base));
    }
}

bool gfxemu_segment_use_allowed(GfxEmuState* s, uint64_t value, uintptr_t base) {
    if (s->list_end == nullptr || data_file_readable(reinterpret_cast<const void*>(base)) != kDataNotInFile)
        return true;
    const int segment = static_cast<int>((value >> 24) & 0xF);
    const uint64_t offset = value & 0xFFFFFF;
    const LentPiece* p = piece_at(base);
    if (p == nullptr || p->start != base) return refuse(s, segment, base, offset, "which the program did not lend");
    const uint32_t kind = (s->cmd.w0 >> 16) & 0xFF;
    if ((s->cmd.w0 >> 24) == 0xDE && kind <= 1) {
        if (!p->list) return refuse(s, segment, base, offset, "which holds no display list");
        if (offset != 0) return refuse(s, segment, base, offset, "inside the list the program lent");
        return true;
    }
    // The offset itself is bounded as any segment's: by the resolution's read of the piece.
    return true;
}
