/*
 * Names the calling thread on Linux, cutting the name to 15 characters because longer ones are
 * refused; elsewhere does nothing.
 */
#include "console/gx/thread_setup.h"

#include <cstring>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace vantor::gx {

void set_current_thread(const char* name) {
#if defined(__linux__)
  char truncated[16];
  std::strncpy(truncated, name, sizeof truncated - 1);
  truncated[sizeof truncated - 1] = '\0';
  pthread_setname_np(pthread_self(), truncated);
#else
  (void)name;
#endif
}

}  // namespace vantor::gx
