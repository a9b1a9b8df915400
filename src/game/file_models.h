// Models that the game data file gives a module that keeps its models behind an install call: the
// file fills `file`; the table's hook installs it when the file gave anything and, once the file is
// gone, puts the module's defaults back only while the file's models are still the ones in place.
#pragma once

#include <cstring>

template <typename T>
struct FileModels {
    T file{};      // the data file's table
    T installed{}; // what the hook last installed from it
    bool in_place = false;
};

// The hook's work: `current` is what the module holds now; `install(nullptr)` restores its defaults.
template <typename T>
void file_models_loaded(FileModels<T>& m, const T& current, void (*install)(const T*)) {
    static const T kEmpty{};
    if (std::memcmp(&m.file, &kEmpty, sizeof(T)) != 0) {
        install(&m.file);
        m.installed = m.file;
        m.in_place = true;
    } else if (m.in_place) {
        if (std::memcmp(&current, &m.installed, sizeof(T)) == 0) install(nullptr);
        m.in_place = false;
    }
}
