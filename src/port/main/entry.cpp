// Process entry: SDL's application runner calls the program's main.
#define SDL_MAIN_HANDLED
#include "port/main/real_services.h"
#include "port/main/startup.h"

#include <SDL3/SDL_main.h>

namespace {

int run(int argc, char** argv) {
    hmts::install_services(hmts::program_services());
    return vantor_main(argc, argv);
}

} // namespace

int main(int argc, char** argv) { return SDL_RunApp(argc, argv, &run, nullptr); }
