// Named shader configurations covering the generator's paths, shared by the WGSL and pipeline tests.
#pragma once

#include <string>
#include <vector>

#include "console/gx/shader/config.h"

namespace vantor::gx::testing {

struct NamedConfig {
    std::string name;
    ShaderConfig config;
    uint8_t alpha_mode = 0;
    int32_t normal_target = -1;
};

// Position (f32 xyz) and colour 0 (rgba8) direct, one stage passing the rasterised colour.
ShaderConfig simple_config();
std::vector<NamedConfig> golden_configs();

} // namespace vantor::gx::testing
