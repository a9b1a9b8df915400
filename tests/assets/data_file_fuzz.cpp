// The game data file over the program's own declarations: arbitrary bytes, or the synthetic
// world's file (or a seed beside it) changed by structured mutations, are refused with a reason
// or applied; an applied file then runs
// as the program runs it: the synthetic town is set up from it (the scene table, the field's data,
// the player's animations), and two frames are played with their display lists through the
// interpreter onto the recording GX double and the player's skeleton posed by its animations.
// Never a fault, whatever the file holds.
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "fixtures/town_world.h"
#include "game/game_data_tables.h"
#include "game/svc_engine.h"
#include "data_file_mutations.h"
#include "support/game/game_harness.h"
#include "support/game/town_play.h"
#include "support/gx_double/gx_double.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <random>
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

// The synthetic town's file, and the seeds beside it.
const std::vector<std::string>& samples() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> s{orv::fixtures::game_data_text(orv::fixtures::town_world())};
        for (std::string& seed : orv::fuzz::data_file_seeds(s[0])) s.push_back(std::move(seed));
        return s;
    }();
    return all;
}

} // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// Half of the time one more structured change of a sample (a new input names a sample first);
// otherwise libFuzzer's own byte mutations, which also change the changes already named.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
    std::minstd_rand random(seed);
    if (max_size < 1 + orv::fuzz::kDataFileChangeBytes) return LLVMFuzzerMutate(data, size, max_size);
    if (size == 0 || data[0] >= samples().size()) {
        if (random() % 2 != 0) return LLVMFuzzerMutate(data, size, max_size);
        data[0] = static_cast<uint8_t>(random() % samples().size());
        size = 1;
    } else if (random() % 2 != 0) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    const size_t room = 1 + orv::fuzz::kDataFileChangeBytes * orv::fuzz::kDataFileChangesMost;
    size_t at = size;
    // Past the changes an input may name, one of them is replaced.
    if (size + orv::fuzz::kDataFileChangeBytes > std::min(max_size, room)) {
        const size_t named = (std::min(size, room) - 1) / orv::fuzz::kDataFileChangeBytes;
        at = 1 + orv::fuzz::kDataFileChangeBytes * (named == 0 ? 0 : random() % named);
    }
    for (size_t i = 0; i < orv::fuzz::kDataFileChangeBytes; ++i) data[at + i] = static_cast<uint8_t>(random());
    return std::max(size, at + orv::fuzz::kDataFileChangeBytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = orv::fuzz::data_file_input_text(samples(), data, size);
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
