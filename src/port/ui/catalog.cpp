/*
 * Turns text keys into interface text through two maps, the current language first and English
 * behind it. load_catalogs() empties everything and fills only the English map; the current one is
 * filled from outside through current_catalog(), so that has to happen after the load. Both maps,
 * the keys already warned about and the locale source live in one static object without a lock.
 */
#include "port/ui/catalog.h"

#include "console/rmlui/engine/core.h"
#include "framework/files/json_bounds.h"
#include "framework/log/log.h"
#include "framework/ui/document_stack.h"

#include <SDL3/SDL_locale.h>
#include <SDL3/SDL_stdinc.h>

#include <nlohmann/json.hpp>

#include <set>

namespace hmts::ui {

namespace {

constexpr std::string_view kLocalizationCategory = "hmts::ui::localization";

struct Catalogs {
    Catalog current;
    Catalog english;
    std::set<std::string, std::less<>> missing;
    std::set<std::string, std::less<>> unformattable;
    SDL_Locale** (*locales)(int*) = &SDL_GetPreferredLocales;
};

Catalogs& catalogs() {
    static Catalogs c;
    return c;
}

std::filesystem::path english_path() { return std::filesystem::path(nimbrel::ui::resource_path("lang")) / "en.json"; }

} // namespace

Catalog& current_catalog() { return catalogs().current; }

// An entry with an empty text counts as found and is returned empty. The last fallback is the
// caller's own `key`, so its storage must outlive the returned view.
std::string_view translate_view(std::string_view key) {
    Catalogs& c = catalogs();
    if (auto it = c.current.find(key); it != c.current.end()) return it->second;
    if (auto it = c.english.find(key); it != c.english.end()) return it->second;
    if (c.missing.find(key) == c.missing.end()) {
        c.missing.emplace(key);
        nimbrel::log::log(kLocalizationCategory, nimbrel::log::Level::warning, "Missing UI translation '{}'", key);
    }
    return key;
}

std::string translate(std::string_view key) { return std::string(translate_view(key)); }

std::string translate_vformat(std::string_view key, fmt::format_args args) {
    std::string pattern = translate(key);
    try {
        return fmt::vformat(pattern, args);
    } catch (const fmt::format_error& e) {
        // emplace() reports an insertion only for a key not seen before, which limits the warning
        // to one. A pattern such as "Slot {" throws and comes back as it is, while "Slot {}" with
        // 3 gives "Slot 3".
        if (catalogs().unformattable.emplace(key).second)
            nimbrel::log::log(kLocalizationCategory, nimbrel::log::Level::warning,
                              "Could not format UI translation '{}': {}", key, e.what());
        return pattern;
    }
}

// Merges into `catalog`: entries of the file replace equal keys and the others stay. An unreadable
// file or bad JSON gives false with the map untouched; a skipped non-string entry still gives
// true.
bool parse_catalog(const std::filesystem::path& path, Catalog& catalog) {
    const std::string name = path.generic_string();
    Rml::FileInterface* files = Rml::GetFileInterface();
    std::string text;
    if (!files || !files->LoadFile(name, text)) return false;
    nlohmann::json root;
    try {
        root = nimbrel::fs::parse_json_bounded(text, /*ignore_comments=*/false);
        if (!root.is_object()) throw std::runtime_error("catalog root must be an object");
    } catch (const std::exception& e) {
        nimbrel::log::log(kLocalizationCategory, nimbrel::log::Level::warning,
                          "Could not parse translation catalog '{}': {}", name, e.what());
        return false;
    }
    for (const auto& [key, value] : root.items()) {
        if (!value.is_string()) {
            nimbrel::log::log(kLocalizationCategory, nimbrel::log::Level::warning,
                              "Ignoring non-string translation '{}' in '{}'", key, name);
            continue;
        }
        catalog.insert_or_assign(key, value.get<std::string>());
    }
    return true;
}

void load_catalogs() {
    clear_catalogs();
    const std::filesystem::path path = english_path();
    if (!parse_catalog(path, catalogs().english))
        nimbrel::log::log(kLocalizationCategory, nimbrel::log::Level::warning,
                          "English UI catalog '{}' is unavailable; translation keys will be shown",
                          path.generic_string());
}

void clear_catalogs() {
    Catalogs& c = catalogs();
    c.current.clear();
    c.english.clear();
    c.missing.clear();
    c.unformattable.clear();
}

// A locale with a country gives its regional name before the bare language, so en_GB followed by
// fr yields en_GB, en, fr. Duplicates are kept.
std::vector<std::string> preferred_languages() {
    std::vector<std::string> out;
    int count = 0;
    SDL_Locale** list = catalogs().locales(&count);
    if (!list) return out;
    for (int i = 0; i < count; ++i) {
        const SDL_Locale* locale = list[i];
        if (!locale || !locale->language || !*locale->language) continue;
        if (locale->country && *locale->country) out.push_back(std::string(locale->language) + "_" + locale->country);
        out.emplace_back(locale->language);
    }
    // SDL hands the list over as one allocation, so this frees the locales too; a replacement
    // source must return memory that SDL_free accepts.
    SDL_free(list);
    return out;
}

void set_locale_source(SDL_Locale** (*source)(int* count)) {
    catalogs().locales = source ? source : &SDL_GetPreferredLocales;
}

} // namespace hmts::ui
