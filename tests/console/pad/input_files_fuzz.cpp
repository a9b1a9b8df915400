// Feeds "input.json" files to the pad layer's load (and saves what it installed), in a
// scratch folder. Samples: the full file and the broken ones of the tests.
#include <cstdint>
#include <string>
#include <vector>

#include "console/pad/input_file.h"
#include "console/pad/pad_actions.h"
#include "console/pad/store.h"
#include "support/fuzz_input.h"

namespace {

const std::vector<std::string> kSamples = {
    R"({
  "$version": 1,
  "controllers": [
    {
      "bindings": {"vantor.pad.a": {"button": "east", "type": "gamepad_button"}, "vantor.pad.b": null},
      "identity": {"guid": "03000000aaaa0000bbbb000000000000", "name": "Pad", "pid": "BBBB", "serial": "ab:cd", "vid": "AAAA"},
      "settings": {"rumbleIntensityLow": 0.25, "wpadExtension": "classic"}
    },
    {"identity": {"guid": "03000000cccc0000dddd000000000000", "name": "Other", "pid": "DDDD", "vid": "CCCC", "port": 2}}
  ],
  "device": {"rumbleIntensityHigh": 0.25, "rumbleIntensityLow": 1.0},
  "keyboard": [
    {"bindings": {"vantor.pad.a": [{"key": "a", "type": "key"}, {"button": "left", "type": "mouse_button"}]}},
    {}, {}, {}
  ],
  "ports": [{"state": "controller", "guid": "03000000aaaa0000bbbb000000000000", "name": "Pad"}, {"state": "none"}]
})",
    R"({"$version": 1, "keyboard": [{"settings": {"leftStickDeadZone": 1.0}}], "ports": [{"state": "maybe"}]})",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& dir = orv::fuzz::fresh_scratch();
    vantor::pad::detail::reset_store_for_testing();
    vantor::pad::pad_action_ids();
    orv::fuzz::write_file(dir / "input.json", orv::fuzz::patched_sample(kSamples, data, size));
    if (vantor::pad::pad_load_profiles(dir)) vantor::pad::pad_save_profiles();
    return 0;
}
