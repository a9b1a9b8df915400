// Quiet tables of the engine, audio, 8-bit console, save layer, OS and asset calls for the game
// tests (see quiet_tables.cpp).
#pragma once

#include "game/svc_assets.h"
#include "game/svc_audio.h"
#include "game/svc_audio_table.h"
#include "game/svc_disc.h"
#include "game/svc_engine.h"
#include "game/svc_os.h"
#include "game/svc_tovarin.h"
#include "game/svc_tovarin_table.h"

namespace orv::game_test {

EngineServices quiet_engine();
AudioServices quiet_audio();
TovarinServices quiet_tovarin();
DiscServices quiet_disc();
OsServices quiet_os();
AssetServices quiet_assets();

} // namespace orv::game_test
