// The program's tables of game data: every module's declarations (assets/data_tables.h) in one
// call, made at start-up before the asset pass reads the game data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

void game_data_declare_all(void);

// Whether a record that the data file fills holds nothing (every byte zero): what a module's
// loaded hook tests before it installs the record or takes it back.
inline bool game_data_empty(const void* record, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    for (size_t i = 0; i < size; i++)
        if (bytes[i] != 0) return false;
    return true;
}
template <typename T>
bool game_data_empty(const T& record) {
    return game_data_empty(&record, sizeof record);
}

// A loaded hook's work for one record: installs it while the file gives anything, and takes it back
// out (installs nothing) once the file is emptied if it is still the one installed. `install` gets
// the record's address, or the first element of a table.
template <typename T, typename Install>
void game_data_loaded(const T& record, bool in_place, Install install) {
    if (!game_data_empty(record)) {
        if constexpr (std::is_array_v<T>)
            install(record);
        else
            install(&record);
    } else if (in_place) {
        install(nullptr);
    }
}
