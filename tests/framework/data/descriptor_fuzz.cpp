// Feeds data-location descriptor texts ("data_location.json") to their reader; a descriptor
// that reads back is written and read again and keeps its mode.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/data/data_location.h"
#include "support/fuzz_input.h"

namespace {

const std::vector<std::string> kSamples = {
    R"({"version":1,"mode":"custom","customPath":"/home/u/Games/Hollowmere","previousPath":"/old"})",
    R"({"version":1,"mode":"portable"})",
    R"({"version":1,"mode":"default","previousPath":"C:\\Users\\u\\AppData"})",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using nimbrel::data::DescriptorText;
    const DescriptorText first = nimbrel::data::parse_descriptor_text(orv::fuzz::patched_sample(kSamples, data, size));
    if (first.problem != DescriptorText::Problem::none) return 0;
    const DescriptorText again = nimbrel::data::parse_descriptor_text(nimbrel::data::descriptor_json(first.descriptor));
    if (again.problem != DescriptorText::Problem::none || again.descriptor.mode != first.descriptor.mode) std::abort();
    return 0;
}
