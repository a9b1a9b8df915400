// The settings fuzz targets' one-time set-up: the stand-in services the settings consult.
#pragma once

#include "port/core/services.h"

#include <utility>

namespace orv::fuzz {

inline void install_settings_services_once() {
    static const bool installed = [] {
        hmts::Services s = hmts::standin_services();
        s.audio_set_master_volume = [](int) {}; // the settings observers apply the volume
        hmts::install_services(std::move(s));
        return true;
    }();
    (void)installed;
}

} // namespace orv::fuzz
