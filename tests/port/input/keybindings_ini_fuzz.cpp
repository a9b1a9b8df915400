// Feeds earlier releases' "keybindings.ini" files to their one-time import (key and
// controller-input names included), then hands the imported bindings on, in a scratch folder.
#include <cstdint>
#include <string>
#include <vector>

#include "console/pad/pad_actions.h"
#include "port/input/legacy_keybindings.h"
#include "support/fuzz_input.h"

namespace {

// Two samples, as adjacent literals join into one string. The first has key names, a byte-order
// mark, mixed line endings and A set twice; the second has controller inputs.
const std::vector<std::string> kSamples = {
    "\xEF\xBB\xBF# keys\r\n[Keys]\r\nA = k\r\nB=space\nX=LeftShift\nY=none\nStart=Return\nZ=F1\nL=q\nR=e\n"
    "DPad_Up=Up\nStick_Left=a\nCStick_Down=Keypad 2\nA=j\n",
    "Pad_A=a\nPad_B=button 1\nPad_X=x\nPad_Start=start\nPad_L=lefttrigger\nPad_R=righttrigger\n"
    "Pad_DPad_Up=dpup\nPad_Z=rightshoulder\nPad_Y=none\nPad_DPad_Left=axis 9\n",
};

} // namespace

// Each value goes to both name parsers whatever its key, so key names also meet the controller
// parser and the reverse. The later steps run only for the kinds of binding that the import
// reports, and the scratch folder lasts until the return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantor::pad::pad_action_ids();
    const orv::fuzz::Scratch scratch;
    const auto& dir = scratch.path();
    const std::string text = orv::fuzz::patched_sample(kSamples, data, size);
    orv::fuzz::write_file(dir / "keybindings.ini", text);
    for (const auto& [key, value] : hmts::input::parse_legacy_keybindings(dir / "keybindings.ini")) {
        hmts::input::parse_legacy_key(value);
        hmts::input::parse_legacy_controller_input(value);
    }
    const auto result = hmts::input::import_legacy_keybindings(dir, {dir / "keybindings.ini"});
    if (result.keyboard) hmts::input::migrate_legacy_keyboard();
    if (result.controller) hmts::input::apply_legacy_controller_bindings(1);
    return 0;
}
