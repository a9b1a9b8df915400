// The game side of the in-game 8-bit console: its archive, the cartridge reader, the game
// state that runs a cartridge, and the answers the 8-bit console furniture asks for. This
// build has no emulator and no cartridges: the state goes straight back to play and the
// furniture finds nothing.
#pragma once

#include <cstdint>

class QKRArchive;
struct GameState;

extern "C" {

// 1 from the start of the 8-bit game state's initialisation until its cleanup.
extern int32_t tovarin_game_active;

// Reads the card status for cartridge images: (out value, out two-word status) -> 1 or 0.
typedef int32_t (*TovarinCardReader)(int32_t* value, int32_t* status);

void tovarin_mount_archive(void);
void tovarin_set_card_reader(TovarinCardReader reader);
TovarinCardReader tovarin_card_reader(void);

// The 8-bit game state (init, its main procedure, cleanup).
void tovarin_state_init(GameState* state);
void tovarin_state_main(GameState* state);
void tovarin_state_cleanup(GameState* state);
// One emulator frame of the running cartridge; false when none can run.
bool tovarin_emulator_frame(void);

// Furniture answers.
bool tovarin_list_cartridges(int32_t* count, char* list, int32_t size);
int32_t tovarin_cart_save_import_all(void);
int32_t tovarin_cart_save_flush(void);
int32_t tovarin_cart_save_write_block(void);
int32_t tovarin_card_ready(void);
int32_t tovarin_save_check_visitor(void);
void* tovarin_link_image_load(int32_t index, uint32_t* size, int32_t zero, int32_t mode);
void tovarin_link_image_free(void* image);
}

// The mounted "tovarin.arc", or null.
QKRArchive* tovarin_archive(void);
// Releases the mount so that the next tovarin_mount_archive mounts again.
void tovarin_unmount_archive(void);
