// The release feed's settings as configuration variables: the API host and the value of the
// API version header. The settings catalogue owns one of these and applies it to the
// update check's options.
#pragma once

#include "framework/config/var.h"
#include "framework/update/update.h"

namespace nimbrel::update {

inline constexpr const char* api_host_key = "backend.updateApiHost";
inline constexpr const char* api_version_key = "backend.updateApiVersion";

struct FeedSettings {
    explicit FeedSettings(config::Store& store)
        : api_host(store, api_host_key, std::string(default_api_host)),
          api_version(store, api_version_key, std::string(default_api_version)) {}

    // Copies the effective values into the options; an invalid host is refused by the check.
    void apply(Options& options) const {
        options.api_host = api_host.get();
        options.api_version = api_version.get();
    }

    config::Var<std::string> api_host;
    config::Var<std::string> api_version;
};

} // namespace nimbrel::update
