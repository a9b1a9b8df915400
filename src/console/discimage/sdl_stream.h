// Stream callbacks over an SDL IO stream, for nod_disc_open_stream.
#pragma once

#include "console/discimage/nod.h"

#include <SDL3/SDL_iostream.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Callbacks reading `io` with seek-and-read; the close callback closes it. */
NodDiscStream nod_sdl_stream(SDL_IOStream* io);

#ifdef __cplusplus
}
#endif
