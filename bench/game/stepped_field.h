// A 2 by 2 block field for the game benchmarks: steps of 10 every few units, water units and
// trees, installed as the current field while it lives.
#pragma once

#include "game/m_field_info.h"

#include <cstdint>
#include <vector>

namespace orv::bench {

inline uint32_t word(uint32_t attr, int h) { return (attr << 26) | (static_cast<uint32_t>(h) * 0x0210842u); }

struct Field {
    field_info info{};
    std::vector<field_block> blocks = std::vector<field_block>(4);
    std::vector<uint16_t> items = std::vector<uint16_t>(4 * 256, 0);
    Field() {
        info.columns = 2;
        info.rows = 2;
        info.blocks = blocks.data();
        for (int b = 0; b < 4; b++) {
            blocks[b].items = &items[b * 256];
            for (int u = 0; u < 256; u++) {
                const int ux = u & 15, uz = u >> 4;
                const int h = ((ux / 3 + uz / 4) % 3); // steps of 10 every few units
                const uint32_t attr = (ux + uz) % 11 == 0 ? 14 : 0;
                blocks[b].attrs[u] = word(attr, h);
                blocks[b].flat[u] = static_cast<uint8_t>(h);
                if ((ux * 7 + uz * 3) % 13 == 0) blocks[b].items[u] = 0x804;
            }
        }
        field_current = &info;
    }
    ~Field() { field_current = nullptr; }
};

} // namespace orv::bench
