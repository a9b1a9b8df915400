// Vertex sizes from the decoded vertex descriptor and attribute formats, and the names of the
// vertex-format enumerations used in messages.
#pragma once

#include <cstdint>
#include <string>

namespace vantor::gx {

uint32_t comp_cnt_count(uint32_t attribute, uint32_t count);
uint32_t comp_type_size(uint32_t attribute, uint32_t type);
// Bytes per vertex of a vertex format under the current descriptor (no cache).
uint32_t compute_vertex_size(uint32_t vertex_format);
// 1 for the channels of colour pair 1, 0 for pair 0; fatal above 5.
uint32_t channel_pair(uint32_t channel);

std::string gx_attr_name(uint32_t value);
std::string gx_channel_id_name(uint32_t value);
std::string gx_comp_cnt_name(uint32_t value);
std::string gx_comp_type_name(uint32_t value);

} // namespace vantor::gx
