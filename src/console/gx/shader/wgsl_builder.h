// Shared state of one WGSL generation: the configuration, its shader information and the
// insertion texts of the module template.
#pragma once

#include <fmt/format.h>

#include <array>
#include <string>

#include "console/gx/log.h"
#include "console/gx/shader/shader_info.h"
#include "console/gx/shader/wgsl.h"

namespace vantor::gfx::gx {

using vantor::gx::ShaderInfo;
using vantor::gx::TevStageConfig;

inline constexpr uint32_t kAttrPnMtx = 0, kAttrPos = 9, kAttrNrm = 10, kAttrClr0 = 11, kAttrTex0 = 13;

template <typename... Args>
[[noreturn]] void fail(fmt::format_string<Args...> format, Args&&... args) {
    vantor::log_fatal(vantor::modules::gfx_gx, format, std::forward<Args>(args)...);
}

inline bool has_bit(uint32_t set, uint32_t bit) { return bit < 32 && ((set >> bit) & 1u) != 0; }
inline bool is_bump(uint32_t type) { return type >= 2 && type <= 9; }

// Whether a TEV stage samples its texture map (reads texture colour or alpha).
inline bool stage_samples(const TevStageConfig& st) {
    if (st.texMap == 255) return false;
    for (uint32_t a : st.colorIn) {
        if (a == 8 || a == 9) return true;
    }
    for (uint32_t a : st.alphaIn) {
        if (a == 4) return true;
    }
    return false;
}

struct Builder {
    const ShaderConfig& c;
    ShaderInfo info;
    uint8_t alpha_mode = 0;
    int32_t normal_target = -1;
    uint32_t line_mode = 0;
    uint32_t next_location = 0;
    bool normal_varying = false;
    // Generators whose `tc{n}` and `tc{n}_proj` values exist, in emission order.
    uint32_t emitted_gens = 0;

    std::string uniforms;       // {0}
    std::string texture_binds;  // {1}
    std::string varyings;       // {2}
    std::string vs_params;      // {3}
    std::string vs_part_two;    // {4}
    std::string fs_stages;      // {5}
    std::string fs_decls;       // {6}
    std::string vs_part_one;    // {7}
    std::string structs;        // {8}
    std::string fs_out_struct;  // {9}
    std::string fs_return_type; // {10}
    std::string fs_return;      // {11}

    template <typename... Args>
    static void line(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
        out += "\n    ";
        fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
    }
    uint32_t take_location() { return next_location++; }
};

void build_vertex_part_one(Builder& b);
void build_vertex_part_two(Builder& b);
void build_fragment(Builder& b);
// Indirect texturing, used by the fragment stage.
void build_indirect_sampling(Builder& b);
// Emits the stage's indirect lines; returns its sampling coordinate or an empty text.
std::string build_indirect_stage(Builder& b, uint32_t stage);
std::string bump_alpha(const Builder& b, uint32_t stage);

} // namespace vantor::gfx::gx
