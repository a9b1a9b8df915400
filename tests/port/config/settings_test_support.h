// Shared set-up of the settings tests: the layer's renderer fallbacks, a silent sound volume
// and a log capture.
#pragma once

#include "port/core/services.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace orv::test {

inline void install_layer_fallbacks() {
    hmts::Services s = hmts::standin_services();
    s.backend_fallbacks = [] {
        return std::vector<VantorBackend>{VANTOR_BACKEND_D3D12, VANTOR_BACKEND_VULKAN, VANTOR_BACKEND_D3D11,
                                          VANTOR_BACKEND_NULL};
    };
    // Applying the settings sets the sound volume; the sound output is not part of these tests.
    s.audio_set_master_volume = [](int) {};
    hmts::install_services(std::move(s));
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline nlohmann::json read_json(const std::filesystem::path& path) { return nlohmann::json::parse(read_text(path)); }

} // namespace orv::test
