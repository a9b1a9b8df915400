/*
 * Keeps a process-wide table from URL scheme to callback and answers texture lookups from it.
 * Registration and removal first reduce their argument to the bare scheme, and a lookup uses the
 * part of the path before "://" as its key. One mutex guards every access to the table.
 */
#include "console/rmlui/texture_providers.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace vantor::rmlui {

namespace {
struct TextureProviderRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, TextureProvider> providers;
};
TextureProviderRegistry& registry() {
    static auto* r = new TextureProviderRegistry; // never destroyed: providers may be asked at exit
    return *r;
}
std::string_view key_scheme(std::string_view key) {
    if (key.size() > 2) {
        size_t at = key.find("://");
        if (at != std::string_view::npos) return key.substr(0, at);
    }
    return key;
}
} // namespace

void register_texture_provider(std::string scheme, TextureProvider provider) {
    if (scheme.empty() || !provider) return;
    std::string key(key_scheme(scheme));
    TextureProviderRegistry& r = registry();
    // Declared before the lock, so a replaced provider is destroyed only after the mutex has been
    // released.
    TextureProvider previous;
    std::lock_guard lock(r.mutex);
    previous = std::exchange(r.providers[key], std::move(provider));
}

void unregister_texture_provider(std::string_view scheme) {
    if (scheme.empty()) return;
    TextureProviderRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.providers.find(std::string(key_scheme(scheme)));
    if (it != r.providers.end()) r.providers.erase(it);
}

std::optional<RuntimeTexture> find_runtime_texture(std::string_view path) {
    if (path.size() <= 2) return std::nullopt;
    size_t at = path.find("://");
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    TextureProvider provider;
    {
        TextureProviderRegistry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.providers.find(std::string(path.substr(0, at)));
        if (it == r.providers.end()) return std::nullopt;
        // The copy outlives the lock, so a provider may itself register or unregister schemes
        // without deadlocking.
        provider = it->second;
    }
    return provider(path);
}

} // namespace vantor::rmlui
