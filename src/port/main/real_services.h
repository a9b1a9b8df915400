// The service table of the program: every call of the stand-in table replaced by the
// console-interface layer's, the libraries' and the game's.
#pragma once

#include "port/core/services.h"

namespace hmts {

Services program_services();

} // namespace hmts
