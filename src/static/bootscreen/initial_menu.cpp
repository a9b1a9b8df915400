#include "assets/asset_pass.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/bootscreen/bootscreen.h"

namespace {

constexpr uint32_t kMenuEndList = 0xDF000000;

GfxCommand cmd_at(uint32_t w0, uint32_t w1, const void* address) {
    const auto host = reinterpret_cast<uintptr_t>(address);
    return GfxCommand{w0, address != nullptr ? static_cast<uint32_t>(host) : w1, uint64_t{host}};
}

// The logo's constant lists and matrix: their drawing is the boot module's data (the logo's
// textures are filled by the boot logo loader), so each list here only ends.
struct LogoData {
    GfxCommand lists[3][1];
    Q64Mtx matrix;
};
const LogoData& logo() {
    static const LogoData data = [] {
        LogoData d{};
        for (auto& list : d.lists) list[0] = GfxCommand{kMenuEndList, 0, 0};
        fmtx_identity(&d.matrix);
        return d;
    }();
    return data;
}

} // namespace

void bootscreen_register_assets(void) { assets_run_step_loaders("bootscreen_register_assets"); }

void initial_menu_init(void) { QC_QFWDisplay_fadeToClear(QC_QFWDisplay_instance(), 32); }

void initial_menu_cleanup(void) {
    QW_SetFullFrame(0);
    QC_QFWDisplay_fadeToClear(QC_QFWDisplay_instance(), 32);
}

const GfxCommand* trademark_logo_list(int32_t which) { return logo().lists[which]; }
const Q64Mtx* trademark_logo_matrix(void) { return &logo().matrix; }

GfxCommand* trademark_logo_push(GfxCommand* c, uint8_t alpha) {
    const LogoData& d = logo();
    *c++ = cmd_at(0xDB060020u, 0, d.lists[0]);
    *c++ = cmd_at(0xDB060024u, 0, d.lists[1]);
    *c++ = cmd_at(0xDE000000u, 0x08000000u, nullptr);
    *c++ = cmd_at(0xDE000000u, 0x09000000u, nullptr);
    *c++ = cmd_at(0xDA380002u, 0, &d.matrix);
    *c++ = cmd_at(0xFCFF97FFu, 0xFF2DFEFFu, nullptr);
    *c++ = cmd_at(0xFA0000FFu, 220u << 24 | 0u << 16 | 0u << 8 | alpha, nullptr);
    *c++ = cmd_at(0xDE000000u, 0, d.lists[2]);
    *c++ = cmd_at(0xD8380002u, 0x40u, nullptr);
    return c;
}
