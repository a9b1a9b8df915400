// A short description of the host written to the layer's log at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::system_info {

// The host's lines: processor, memory, architecture and system. Queries no graphics adapter.
void log_all();
std::string cpu_model();
uint64_t total_memory();
std::string os_version();
// The adapter line, from the facts of the adapter the program's own device runs on (written once
// the device exists, so that start-up asks WebGPU for adapters once).
void log_adapter(std::string_view device);
// The processor name of a cpuinfo text ("model name"; the last one wins); empty when none.
std::string cpu_model_from(const std::filesystem::path& cpuinfo);

} // namespace vantor::system_info
