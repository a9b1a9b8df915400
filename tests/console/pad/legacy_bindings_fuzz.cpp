// Feeds the older binary binding files to their one-time import: "keyboard_bindings.dat",
// "controller_ports.dat" and a ".controller" file, in a scratch folder. The first input byte
// picks which file the input patches (each starts as the fixture the tests build); the other
// two are written valid.
#include <cstdint>
#include <string>
#include <vector>

#include "console/pad/legacy_import.h"
#include "console/pad/pad_actions.h"
#include "console/pad/store.h"
#include "fixtures/legacy_pad_files.h"
#include "support/fuzz_input.h"

namespace {

namespace fx = orv::fixtures;

// Copies by iterator range, so zero bytes inside the binary data survive; building from a C string
// would stop at the first one.
std::string text_of(const fx::LegacyBytes& b) { return std::string(b.begin(), b.end()); }

// Builds the valid files once, on first use, and returns the same vector afterwards. Its order
// must match kNames, because both are indexed by the same number.
const std::vector<std::string>& samples() {
    static const std::vector<std::string> s = [] {
        std::array<fx::LegacyKeyboardPort, 4> keyboard{fx::legacy_keyboard_port(1), fx::legacy_keyboard_port(0),
                                                       fx::legacy_keyboard_port(1), fx::legacy_keyboard_port(0)};
        keyboard[0].buttons[0].code = 4;
        keyboard[0].buttons[1].code = -2;
        keyboard[0].axes[0].code = 26;
        std::array<fx::LegacyPortRecord, 4> ports{};
        ports[0] = {2, "03000000aaaa0000bbbb000000000000", "ab:cd"};
        return std::vector<std::string>{
            text_of(fx::legacy_keyboard_bindings(keyboard, 3)),
            text_of(fx::legacy_controller_ports(3, ports, 100, 200)),
            text_of(fx::legacy_controller_file(3, false, {fx::legacy_controller_record()})),
            text_of(fx::legacy_controller_file(4, true,
                                               {fx::legacy_controller_record(), fx::legacy_controller_record(),
                                                fx::legacy_controller_record(), fx::legacy_controller_record()})),
        };
    }();
    return s;
}

// File names by sample index. Adding a sample without a name here would make the loop in the fuzz
// target read past the end of this array.
const char* const kNames[] = {"keyboard_bindings.dat", "controller_ports.dat", "Pad_AAAA_BBBB.controller",
                              "GameCube Adapter_057E_0337.controller"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is nothing to choose a file with.
    if (size == 0) return 0;
    const orv::fuzz::Scratch scratch;
    const auto& dir = scratch.path();
    // The store keeps its state between calls in one process, so it is reset to make each input's
    // result independent of the inputs before it.
    vantor::pad::detail::reset_store_for_testing();
    vantor::pad::pad_action_ids();
    // With four samples, a first byte of 6 gives 6 % 4 = 2, the Pad_AAAA_BBBB.controller file.
    const size_t target = data[0] % samples().size();
    for (size_t i = 0; i < samples().size(); ++i) {
        const std::string text = i == target ? orv::fuzz::patched_sample(samples(), data, size) : samples()[i];
        orv::fuzz::write_file(dir / kNames[i], text);
    }
    std::vector<std::filesystem::path> imported;
    vantor::pad::LegacyPortState legacy;
    // File system errors are an accepted outcome of a damaged file. Another kind of exception is
    // not caught and ends the run, so the fuzzer reports it.
    try {
        vantor::pad::pad_import_legacy_bindings(dir, imported, legacy);
    } catch (const std::filesystem::filesystem_error&) {}
    return 0;
}
