// Display-list commands as the game writes them: word 0 (opcode in the top byte), word 1 and
// the host address the command refers to, 16 bytes each. Also the primitives that carve data
// out of a list and close sub-lists.
#pragma once

#include <cstdint>

#include "game/two_end_arena.h"
#include "static/libbrakon/gfxemu/gfx_command.h"

// Declares the display-list command and vertex as record types of the game data.
void gfx_data_tables(void);
// While the game data's checks run: whether a list of the file, or a list of the file it calls or
// branches to, calls or branches through `segment`.
bool gfx_list_calls_segment(const GfxCommand* list, uint32_t segment);

// A command whose address is a host pointer.
inline GfxCommand gfx_command(uint32_t w0, uint32_t w1, const void* ptr) {
    return {w0, w1, reinterpret_cast<uintptr_t>(ptr)};
}

inline constexpr uint32_t kGfxCallList = 0xDE000000u;
inline constexpr uint32_t kGfxBranchList = 0xDE010000u;
inline constexpr uint32_t kGfxEndList = 0xDF000000u;
inline constexpr uint32_t kGfxNoOp = 0xE0000000u;
inline constexpr uint32_t kGfxPipeSync = 0xE7000000u;
inline constexpr uint32_t kGfxFullSync = 0xE9000000u;
inline constexpr uint32_t kGfxTileSync = 0xE8000000u;
inline constexpr uint32_t kGfxTileSize = 0xF2000000u;
inline constexpr uint32_t kGfxPrimColour = 0xFA000000u;

// Writes a branch at the cursor over n bytes (rounded up to 8) and moves the cursor past them;
// returns where the n bytes may be filled.
void* gfx_alloc_in_list(GfxCommand** cursor, uint32_t n);
// A no-op when the target is the very next slot (returns the position), else a branch to the
// target (returns the target).
GfxCommand* gfx_list_branch_or_end(GfxCommand* position, GfxCommand* target);
GfxCommand* gfx_next_command(GfxCommand* position);

// Appends one command at a list buffer's head. The head always advances (overflow is detected
// afterwards as head past tail), but nothing is written outside the buffer's own region.
void gfx_list_append(TwoEndArena* list, uint32_t w0, uint32_t w1, const void* ptr);
void gfx_list_append(TwoEndArena* list, const GfxCommand& command);
// The low 32 bits of a host address, as word 1 of commands that point somewhere.
inline uint32_t gfx_addr32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
// Writes one command at the cursor and moves the cursor on.
inline void gfx_put(GfxCommand** cursor, uint32_t w0, uint32_t w1, const void* ptr = nullptr) {
    *(*cursor)++ = gfx_command(w0, w1, ptr);
}
inline void gfx_put(GfxCommand** cursor, const GfxCommand& command) { *(*cursor)++ = command; }
// A call of a display list; nothing without one.
inline void gfx_put_call(GfxCommand** cursor, const GfxCommand* list) {
    if (list != nullptr) gfx_put(cursor, kGfxCallList, gfx_addr32(list), list);
}
// The same, appended at a list buffer's head.
inline void gfx_list_call(TwoEndArena* list, const GfxCommand* sub) {
    if (sub != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(sub), sub);
}

// The list's write cursor as a command position.
inline GfxCommand* gfx_list_cursor(TwoEndArena* list) { return reinterpret_cast<GfxCommand*>(list->head); }
