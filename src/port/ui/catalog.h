// Translation catalogues: every text of the port's interface is looked up by key, in the
// current language's catalogue, then in English; a missing key is shown as itself and reported
// once. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

struct SDL_Locale;

namespace hmts::ui {

using Catalog = std::map<std::string, std::string, std::less<>>;

std::string translate(std::string_view key);
// The same without a copy: the catalogue's text (valid until the catalogues change) or `key` itself.
std::string_view translate_view(std::string_view key);
void load_catalogs();
bool parse_catalog(const std::filesystem::path& path, Catalog& catalog);
void clear_catalogs();
// The catalogue of the interface language (empty: English throughout).
Catalog& current_catalog();
std::vector<std::string> preferred_languages();
// Where the preferred locales come from (SDL by default); null restores SDL.
void set_locale_source(SDL_Locale** (*source)(int* count));

// The translation of `key` formatted with the arguments ("{}" in order). A text that is not a
// valid pattern for them is shown unformatted, with one warning per key.
std::string translate_vformat(std::string_view key, fmt::format_args args);
template <typename... Args>
std::string translate_format(std::string_view key, const Args&... args) {
    return translate_vformat(key, fmt::make_format_args(args...));
}

} // namespace hmts::ui
