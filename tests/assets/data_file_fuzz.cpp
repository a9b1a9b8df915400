// The game data file over the program's own declarations: arbitrary bytes, or the synthetic
// world's file patched by them, are refused with a reason or applied; an applied file then runs
// as the program runs it: the synthetic town is set up from it (the scene table, the field's data,
// the player's animations), and two frames are played with their display lists through the
// interpreter onto the recording GX double and the player's skeleton posed by its animations.
// Never a fault, whatever the file holds.
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "fixtures/town_world.h"
#include "game/game_data_tables.h"
#include "game/svc_engine.h"
#include "support/fuzz_input.h"
#include "support/game/game_harness.h"
#include "support/game/town_play.h"
#include "support/gx_double/gx_double.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The engine's frame with the program's interpreter in place of the harness's walker.
void install_interpreter() {
    EngineServices engine = engine_services();
    use_program_interpreter(engine);
    install_engine_services(engine);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> samples{orv::fixtures::game_data_text(orv::fixtures::town_world())};
    const std::string text = orv::fuzz::patched_sample(samples, data, size);
    // Each input over the declarations alone, as the program makes them at start-up.
    data_tables_clear();
    game_data_declare_all();
    DataFileError error;
    const bool applied = data_file_apply(text.data(), text.size(), &error, nullptr);
    data_file_unload();
    if (!applied) {
        if (error.reason.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    orv::test::gxd::reset();
    FakeNeighbours fakes;
    install_interpreter();
    FixedClock clock;
    {
        TownPlay town(fakes);
        install_world_profiles();
        if (!town.start_from_game_data(text, {})) std::abort(); // taken once, taken again
        town.frames(clock, 2);
    }
    data_file_unload();
    return 0;
}
