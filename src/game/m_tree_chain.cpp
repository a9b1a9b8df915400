#include "game/m_tree_chain.h"

#include "game/svc_messages.h"

namespace {

// One entry per code of a growing chain: how far one step moves it (0: it does not move) and the
// least ground class the code needs.
struct TreeChainEntry {
    uint16_t code;
    uint8_t advance;
    uint8_t level;
};
constexpr int32_t kTreeChainEntries = 84;

// Stages 0-3 advance one code each; the grown codes after them do not move.
constexpr void plain_chain(TreeChainEntry* t, int32_t& n, uint16_t first, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        t[n++] = {static_cast<uint16_t>(first + i), static_cast<uint8_t>(i < 4 ? 1 : 0),
                  static_cast<uint8_t>(i < 4 ? i : 4)};
}

// Stage 3 jumps four codes to the tree bearing fruit (the chain's last code, which stays); the three
// codes between (the tree after its fruit was taken) grow back one code a day.
constexpr void fruit_chain(TreeChainEntry* t, int32_t& n, uint16_t first) {
    for (int32_t i = 0; i < 8; i++)
        t[n++] = {static_cast<uint16_t>(first + i), static_cast<uint8_t>(i == 3 ? 4 : (i == 7 ? 0 : 1)),
                  static_cast<uint8_t>(i < 4 ? i : 4)};
}

struct ChainTable {
    TreeChainEntry e[kTreeChainEntries];
};

constexpr ChainTable make_chain_table() {
    ChainTable t{};
    int32_t n = 0;
    plain_chain(t.e, n, 2048, 5);
    for (uint16_t first = 2053; first <= 2085; first += 8) fruit_chain(t.e, n, first);
    plain_chain(t.e, n, 2093, 5);
    plain_chain(t.e, n, 2098, 5);
    plain_chain(t.e, n, 2103, 5);
    plain_chain(t.e, n, 2127, 5);
    fruit_chain(t.e, n, 2132);
    plain_chain(t.e, n, 2141, 5);
    plain_chain(t.e, n, 2147, 4);
    t.e[n++] = {2151, 0, 4};
    t.e[n++] = {2152, 0, 4};
    return t;
}

constexpr ChainTable kChains = make_chain_table();
static_assert(kChains.e[kTreeChainEntries - 1].code == 2152);

// The entry of a chain code, or -1 for a code outside the chains.
int32_t chain_index(uint16_t code) {
    static constexpr uint16_t kChainRanges[4][2] = {{2048, 2107}, {2127, 2139}, {2141, 2145}, {2147, 2152}};
    int32_t base = 0;
    for (const auto& range : kChainRanges) {
        if (code >= range[0] && code <= range[1]) return base + (code - range[0]);
        base += range[1] - range[0] + 1;
    }
    return -1;
}

} // namespace

int32_t tree_kind_of_item_real(uint16_t c) {
    if (c <= 111) return 0;
    if ((c >= 112 && c <= 115) || (c >= 2132 && c <= 2140)) return 1;
    if ((c >= 116 && c <= 122) || c == 130 || (c >= 2141 && c <= 2146)) return 2;
    if ((c >= 123 && c <= 129) || (c >= 2147 && c <= 2153)) return 3;
    return c < 127 ? 3 : 0;
}

uint16_t tree_growth_advance_real(uint16_t code, int32_t n, int32_t ground_class) {
    int32_t at = chain_index(code);
    if (at < 0) return code;
    for (int32_t step = 0; step <= n; step++) {
        const int32_t next = at + kChains.e[at].advance;
        if (next == at || ground_class < kChains.e[next].level) break;
        at = next;
    }
    return kChains.e[at].code;
}

void tree_chain_services(MessageServices& s) {
    s.tree_kind_of_item = tree_kind_of_item_real;
    s.tree_growth_advance = tree_growth_advance_real;
}
