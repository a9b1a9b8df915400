/*
 * Keeps one process-wide start-up record and forwards its log settings; the copy is shallow, so
 * its pointers must outlive their use by readers.
 */
#include "console/config/layer_config.h"

#include "console/log/log.h"

namespace vantor {

VantorConfig& layer_config() {
    static VantorConfig config{};
    return config;
}

void install_config(const VantorConfig& config) {
    layer_config() = config;
    set_log_sink(config.logSink);
    set_minimum_log_level(config.minimumLogLevel);
}

void set_config_log_level(int32_t level) {
    layer_config().minimumLogLevel = static_cast<VantorLogLevel>(level);
    set_minimum_log_level(level);
}

} // namespace vantor
