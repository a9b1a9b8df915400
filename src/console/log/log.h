// The layer's log: every module logs under its own name through one sink, or to standard
// error when no sink is installed. Lines below the minimum level are never formatted.
#pragma once

#include "console/log/log_level.h"

#include <fmt/format.h>

#include <cstddef>
#include <string_view>
#include <utility>

namespace vantor {

struct Module {
    const char* name;
};

namespace modules {
inline constexpr Module core{"vantor"};
inline constexpr Module window{"vantor::window"};
inline constexpr Module gpu{"vantor::gpu"};
inline constexpr Module gpu_cache{"vantor::gpu::cache"};
inline constexpr Module system_info{"vantor::system_info"};
inline constexpr Module gamepad{"vantor::gamepad"};
inline constexpr Module pad{"vantor::pad"};
inline constexpr Module card{"vantor::card"};
inline constexpr Module dvd{"vantor::dvd"};
inline constexpr Module reader{"vantor::reader"};
inline constexpr Module os{"vantor::os"};
inline constexpr Module os_alloc{"vantor::os::alloc"};
inline constexpr Module ar{"vantor::ar"};
inline constexpr Module gfx{"vantor::gfx"};
inline constexpr Module gfx_present{"vantor::gfx::present"};
inline constexpr Module gfx_pipeline_cache{"vantor::gfx::pipeline_cache"};
inline constexpr Module gfx_tex_palette_conv{"vantor::gfx::tex_palette_conv"};
inline constexpr Module gfx_tex_copy_conv{"vantor::gfx::tex_copy_conv"};
inline constexpr Module gfx_readback{"vantor::gfx::readback"};
inline constexpr Module gfx_gx{"vantor::gfx::gx"};
inline constexpr Module gx{"vantor::gx"};
inline constexpr Module gx_fifo{"vantor::gx::fifo"};
inline constexpr Module gx_readback{"vantor::gx::readback"};
inline constexpr Module texture{"vantor::texture"};
inline constexpr Module rmlui{"vantor::rmlui"};
inline constexpr Module rmlui_file{"vantor::rmlui::FileInterface"};
inline constexpr Module rmlui_render{"vantor::rmlui::RenderInterface"};
} // namespace modules

// Name of a level: "debug" ... "fatal", "unknown" for any other value.
std::string_view level_name(int32_t level);

// Hands one line to the sink, or prints "[level] [module] text" on standard error.
void log(int32_t level, const char* module, const char* message, size_t length);

// The sink and minimum level; start-up copies them from its record. Both are atomics, so any
// thread may log while the main thread changes them.
void set_log_sink(VantorLogSink sink);
VantorLogSink log_sink();
void set_minimum_log_level(int32_t level);
int32_t minimum_log_level();
inline bool log_enabled(int32_t level) { return level >= minimum_log_level(); }

template <typename... Args>
void log_at(const Module& module, int32_t level, fmt::format_string<Args...> format, Args&&... args) {
    if (!log_enabled(level)) return;
    fmt::memory_buffer text;
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    log(level, module.name, text.data(), text.size());
}

[[noreturn]] void abort_after_fatal();

// Logs at the fatal level and ends the process (a sink may already have ended it).
template <typename... Args>
[[noreturn]] void log_fatal(const Module& module, fmt::format_string<Args...> format, Args&&... args) {
    log_at(module, VANTOR_LOG_FATAL, format, std::forward<Args>(args)...);
    abort_after_fatal();
}

} // namespace vantor

template <>
struct fmt::formatter<VantorLogLevel> : fmt::formatter<fmt::string_view> {
    template <typename Context>
    auto format(VantorLogLevel level, Context& ctx) const {
        auto name = vantor::level_name(level);
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(name.data(), name.size()), ctx);
    }
};
