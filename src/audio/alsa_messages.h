// ALSA's own error lines: with no sound card, opening the default device makes the library write
// a screenful of them to standard error. While SDL's ALSA driver is in use they go to the log at
// debug level instead; the missing device is told once, by the output's own warning.
#pragma once

// Sends ALSA's error lines to the log; nothing when the library cannot be loaded.
void alsa_messages_to_log(void);
// Gives ALSA its own handler back.
void alsa_messages_restore(void);
