/*
 * Builds the path where a card of the other emulator would lie and returns it only if something
 * exists there. The user folder comes from the installed provider, or from the platform when none
 * is set. The provider is shared between threads behind a mutex.
 */
#include "console/card/outside_cards.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "console/fs/file_access.h"
#include "console/log/log.h"

namespace vantor::card {

namespace {

std::mutex g_provider_mutex;
UserFolderProvider g_provider;

std::optional<std::string> user_folder() {
    UserFolderProvider provider;
    {
        // Only the copy is made under the lock; a provider that itself called the setter would
        // otherwise block on this non-recursive mutex.
        std::lock_guard lock(g_provider_mutex);
        provider = g_provider;
    }
    return provider ? provider() : platform_outside_user_folder();
}

} // namespace

void set_outside_user_folder_provider(UserFolderProvider provider) {
    std::lock_guard lock(g_provider_mutex);
    g_provider = std::move(provider);
}

std::string detect_outside_emulator_cards(uint16_t slot, std::string_view region, bool folder_mode) {
    auto folder = user_folder();
    if (!folder || folder->empty()) {
        log_at(modules::card, VANTOR_LOG_ERROR, "Unable to find Outside Emulator user directory!");
        return {};
    }
    // Without a region there is no card name to look for.
    if (region.empty()) return {};
    char letter = slot == 0 ? 'A' : 'B';
    // For slot 1 and region USA, folder mode gives "TS/USA/Card B" and image mode
    // "TS/MemoryCardB.USA.raw" below the user folder.
    std::string path = folder_mode ? fmt::format("{}/TS/{}/Card {}", *folder, region, letter)
                                   : fmt::format("{}/TS/MemoryCard{}.{}.raw", *folder, letter, region);
    std::error_code ec;
    // A symbolic link counts as present even if its target is gone.
    auto status = std::filesystem::symlink_status(fs::utf8_to_path(path), ec);
    if (!ec && std::filesystem::exists(status)) return path;
    log_at(modules::card, VANTOR_LOG_ERROR, "Unable to find Outside Card file! Search Path: {}", path);
    return {};
}

} // namespace vantor::card
