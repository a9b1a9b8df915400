#include "console/os/os_fatal.h"

#include <cstdio>
#include <cstdlib>

namespace vantor::os {

void fatal(const char* message) {
  std::fprintf(stderr, "[fatal] [vantor::os] %s\n", message);
  std::abort();
}

}  // namespace vantor::os
