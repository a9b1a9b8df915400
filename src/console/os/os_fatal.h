// Broken invariants of the OS services: a fatal line under "vantor::os", then the process ends.
#pragma once

namespace vantor::os {

[[noreturn]] void fatal(const char* message);

} // namespace vantor::os
