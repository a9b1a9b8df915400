// Feeds "input.json" files to the pad layer's load (and saves what it installed), in a
// scratch folder. Samples: the full file of the tests and a broken one.
#include <cstdint>
#include <string>
#include <vector>

#include "console/pad/input_file.h"
#include "console/pad/pad_actions.h"
#include "console/pad/store.h"
#include "input_file_samples.h"
#include "support/fuzz_input.h"

namespace {

const std::vector<std::string> kSamples = {
    vantor::pad::kFullFile,
    R"({"$version": 1, "keyboard": [{"settings": {"leftStickDeadZone": 1.0}}], "ports": [{"state": "maybe"}]})",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orv::fuzz::Scratch scratch;
    const auto& dir = scratch.path();
    vantor::pad::detail::reset_store_for_testing();
    vantor::pad::pad_action_ids();
    orv::fuzz::write_file(dir / "input.json", orv::fuzz::patched_sample(kSamples, data, size));
    if (vantor::pad::pad_load_profiles(dir)) vantor::pad::pad_save_profiles();
    return 0;
}
