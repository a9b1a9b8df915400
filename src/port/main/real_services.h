// The service table of the program: the console-interface layer and the libraries that exist,
// stand-ins for the rest.
#pragma once

#include "port/core/services.h"

namespace hmts {

Services program_services();

} // namespace hmts
