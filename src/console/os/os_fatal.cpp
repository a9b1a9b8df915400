/*
 * Logs a fatal message, passed as an argument so its braces stay literal.
 */
#include "console/os/os_fatal.h"

#include "console/log/log.h"

namespace vantor::os {

void fatal(const char* message) { log_fatal(modules::os, "{}", message); }

} // namespace vantor::os
