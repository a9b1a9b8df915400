// The 8-bit game state. Without an emulator every frame takes the emulator's failure path:
// one report and back to play.
#include "audio/vx.h"
#include "console/os/system_calls.h"
#include "game/least_forms.h"
#include "port/core/globals.h"
#include "static/Tovarin/tovarin.h"
#include "static/Tovarin/tovarin_game_core.h"

namespace {

constexpr int kIdleWaitSteps = 120;

const TovarinGameCore* g_core = nullptr;

bool sound_idle() { return Vx_AllPlayersIdle() != 0 && Vx_AllSlotsIdle() != 0; }

} // namespace

// One emulator frame; false when the emulator cannot run. Its least form: there is no emulator in
// this build.
bool tovarin_emulator_frame(void) {
    LEAST_FORM_REACHED();
    return false;
}
LEAST_FORM_CALL(28, tovarin_emulator_frame);

void tovarin_set_game_core(const TovarinGameCore* core) { g_core = core; }

extern "C" {

int32_t tovarin_game_active = 0;

void tovarin_state_init(GameState* state) {
    tovarin_game_active = 1;
    pc_fixed_60 = 1;
    for (int step = 0; step < kIdleWaitSteps && !sound_idle(); ++step) Vx_FrameUpdate();
    if (g_core != nullptr) g_core->set_main(state, tovarin_state_main);
}

void tovarin_state_main(GameState* state) {
    if (g_core == nullptr) return;
    g_core->begin_frame();
    const bool ran = tovarin_emulator_frame();
    g_core->end_frame();
    g_core->set_skip_draw(state);
    if (!ran) {
        OSReport("[TOVARIN] the 8-bit emulator is not part of this build; back to the game\n");
        g_core->state_return(state);
    }
}

void tovarin_state_cleanup(GameState*) {
    tovarin_game_active = 0;
    pc_fixed_60 = 0;
}
}
