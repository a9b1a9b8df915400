// The settings fuzz targets' one-time set-up: the stand-in services the settings consult.
#pragma once

#include "port/core/services.h"

namespace orv::fuzz {

inline void install_settings_services_once() {
    static const bool installed = [] {
        hmts::install_services(hmts::standin_services());
        return true;
    }();
    (void)installed;
}

} // namespace orv::fuzz
