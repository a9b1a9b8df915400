// Set-up of the GX front end's own thread until the layer's named-thread helper takes over:
// names the calling thread (platform limits truncate the name).
#pragma once

namespace vantor::gx {

void set_current_thread(const char* name);

}  // namespace vantor::gx
