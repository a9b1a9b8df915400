/*
 * Holds the one shared register state, built on first use.
 */
#include "console/gx/register_state.h"

namespace vantor::gx {

RegisterState::RegisterState() {
    bp[0xFE] = 0xFFFFFF;
    for (TexGen& gen : tex_gens) gen = TexGen{};
}

RegisterState& register_state() {
    static RegisterState state;
    return state;
}

// Assigns in place, so references obtained earlier stay valid.
void reset_register_state() { register_state() = RegisterState(); }

} // namespace vantor::gx
