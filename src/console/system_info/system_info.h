// A short description of the host written to the layer's log at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantor::system_info {

void log_all();
std::string cpu_model();
uint64_t total_memory();
std::string os_version();
void gpus();

// Names of the graphics adapters WebGPU finds (Vulkan, then any software adapter).
std::vector<std::string> adapter_names();
// The processor name of a cpuinfo text ("model name"; the last one wins); empty when none.
std::string cpu_model_from(const std::filesystem::path& cpuinfo);

} // namespace vantor::system_info
