// What the save layer needs of the port's start-up: the data-folder paths, the settings it
// reads, the wall clock and a way to tell the player. The port's main installs its own; the
// defaults resolve paths against the current folder, use the settings' defaults, read the system
// clock and tell nobody.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hmts::save {

class SaveHost {
public:
    virtual ~SaveHost() = default;
    // Joins the data folder with a relative path; false when the result does not fit.
    virtual bool resolve_data_path(const char* relative, char* buffer, std::size_t capacity);
    // Joins the executable's folder with a relative path; false when unknown or too long.
    virtual bool resolve_executable_path(const char* relative, char* buffer, std::size_t capacity);
    // "gameplay.travelMoveOutChance" as a percentage (10, 50 or 100).
    virtual int32_t travel_move_out_percent();
    // "gameplay.disableGorbel".
    virtual bool disable_gorbel();
    // The command line's verbose option.
    virtual bool verbose();
    // Seconds since 1970-01-01 UTC.
    virtual int64_t now_unix_seconds();
    // Tells the player that a save was refused because the home town in `path` could not be
    // used: the file is kept as it is and no save is written over it. The default tells nobody.
    virtual void tell_home_town_kept(const char* path);
};

SaveHost& save_host();
// Installs the host (not owned); null returns to the defaults.
void set_save_host(SaveHost* host);

// Joins a folder and a relative path into the buffer; false when it does not fit.
bool join_path(const char* folder, const char* relative, char* buffer, std::size_t capacity);

} // namespace hmts::save
