// How a display list is read, command by command: which commands the interpreter knows, how many
// records each takes, and whether a call or branch is followed. The interpreter steps by these
// rules, and the game data's check of a file's lists walks them by the same ones.
#pragma once

#include <cstdint>

#include "static/libbrakon/gfxemu/gfx_command.h"

// The most records a walk may look at when nothing bounds it.
inline constexpr uint32_t kGfxListUnbounded = 0xFFFFFFFEu;

// Whether the interpreter knows the command (opcodes 0xCE-0xFF and 0x00-0x0D); an unknown one
// ends the list.
bool gfxemu_command_known(const GfxCommand& c);

// Whether a call or branch (0xDE, kinds 0 and 1) to `target` jumps there: a target (not null)
// whose first command is known. Otherwise reading goes on after the command.
bool gfxemu_list_jump_taken(const GfxCommand* target);

// Whether a tile load (0xF4) names a rectangle: its lower-right corner (word 1) lies neither left of
// nor above its upper-left (word 0). A load of any other rectangle would make its width or height
// wrap around; it loads nothing, and a file's list that holds one is refused.
bool gfxemu_tile_load_ordered(const GfxCommand& c);

// The records the command at `c` takes as the interpreter reads it: 3 for the texture rectangle,
// 4 and 2 for the move words that skip the next three and the next one, 2 for the move memory
// that skips the next one, the whole run for a run of triangles or quads, else 1. It looks at
// no more than `left` records from `c`: a command that needs more gives left + 1.
uint32_t gfxemu_command_records(const GfxCommand* c, uint32_t left);
