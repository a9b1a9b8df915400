// Quiet tables for the game tests: every call answers as its subsystem would with nothing to
// do (no frames, no disc, no sound), so a test runs the game's code without the engine, the
// audio side or the 8-bit console; a test installs recording fakes over them.
#include "support/game/quiet_tables.h"

#include "game/game.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/Qsystem/QKernel/QKRAram.h"
#include "static/Qsystem/qw_archives.h"
#include "static/compat/compat.h"
#include "static/debugmode/debugmode.h"
#include "console/os/system_calls.h"

#include <cstring>

namespace orv::game_test {

// Returns a table by value for the caller to install and adjust. Most entries do nothing or give a
// fixed answer, but a few forward to the real functions: archive shutdown, the later init steps,
// the disc version check, zazivuve, the ucode addresses and the data resources. Those need
// whatever state the real code needs.
EngineServices quiet_engine() {
    EngineServices s{};
    s.QW_InitSystem = [] {};
    // Not empty like its neighbours: the archives are real here, so they have to be shut down for
    // real.
    s.QW_Shutdown = [] { QW_ShutdownArchives(); };
    s.QW_BeginFrame = [] {};
    s.QW_EndFrame = [] {};
    s.QW_SetLowResScreen = [](int32_t) {};
    s.QW_SetFieldScreen = [](int32_t) {};
    // The leading :: names the global function, as the table entry has the same name.
    s.QW_Init2 = [] { ::QW_Init2(); };
    s.QW_Init3 = [] { ::QW_Init3(); };
    // Every load comes back as null, so code under test takes its path for a file that was not
    // loaded. A test that needs file contents has to replace this entry.
    s.QC_QKRDvdRipper_loadToMain = [](const char*, void*, int32_t) -> void* { return nullptr; };
    s.QC_QKRHeap_freeSystem = [](void*) {};
    s.QC_QKRHeap_setSystemGroup = [](int32_t) {};
    // The typed zero matters: a lambda converts only to a function pointer with the same return
    // type, and a plain 0 would make it return int.
    s.QC_QKRHeap_dumpRoot = [] { return uint32_t{0}; };
    s.QC_QKRAramHeap_dump = [] {};
    s.QC_QUTException_setMapFile = [](const char*) {};
    s.QC_QUTException_clearPad = [] {};
    s.QC_QUTException_padConfigured = [] { return int32_t{0}; };
    s.debug_callbacks_init = [] {};
    s.debug_callback_add = [](FaultClient*, FaultClientProc, const char*, uint32_t, int32_t, uint32_t) {};
    // Reports -1 and also zeroes both button words, so a caller that ignores the result still
    // reads no buttons. Either pointer may be null.
    s.debug_read_exception_pad = [](uint32_t* pressed, uint32_t* held) {
        if (pressed) *pressed = 0;
        if (held) *held = 0;
        return int32_t{-1};
    };
    s.debug_console_write = [](const char*) {};
    s.debug_wait_ms = [](uint32_t) {};
    s.QC_QUTConsole_scroll = [](int32_t) {};
    s.QC_QUTConsole_scrollUpPage = [] {};
    s.QC_QUTConsole_scrollDownPage = [] {};
    s.QC_QUTConsole_lineOffset = [] { return int32_t{0}; };
    // Stays 0 even after setVisible(1), because these entries keep no state between calls.
    s.QC_QUTConsole_isVisible = [] { return int32_t{0}; };
    s.QC_QUTConsole_setVisible = [](int32_t) {};
    s.QC_QUTConsole_clear = [] {};
    s.QC_QUTConsole_outputLines = [](int32_t) {};
    s.QC_QUTConsole_setOutput = [](uint32_t) {};
    s.QC_drawConsoles = [](int32_t) {};
    s.QC_processBars_showTime = [](int32_t) {};
    s.QC_processBars_showHeap = [](int32_t) {};
    s.QC_overlayPrinter_setVisible = [](int32_t) {};
    s.QC_QFWDisplay_setFrameRate = [](int32_t) {};
    s.thread_hang_report = [](const char*, int32_t) {};
    s.initial_menu_init = [] {};
    s.dvderr_init = [] {};
    s.bootscreen_end = [] {};
    s.bootscreen_frame = [] { return int32_t{0}; };
    s.bootflags_check_disc_version = [] { ::bootflags_check_disc_version(); };
    s.reset_watch_init = [] {};
    s.reset_watch_start = [](void*, void*, void*) {};
    s.reset_watch_set_mode = [](int32_t) {};
    s.pad_compat_init = [] {};
    s.pad_compat_set_port_count = [](uint8_t) {};
    // Answers 0 on every call, so the game loop never sees a reset request from here.
    s.reset_watch_request = []() -> int32_t { return 0; };
    s.QW_SetFullFrame = [](int32_t flag) {};
    s.bootscreen_logo_draw = [](TwoEndArena* list, int32_t level) {};
    s.QW_ReadPadsThrottled = [] {};
    // The size is written out as 4 pads * 16 bytes = 64. The array parameter is really a pointer,
    // so sizeof would give the size of a pointer instead.
    s.QC_QUTGamePad_copyAllStatus = [](uint8_t out[4][16]) { std::memset(out, 0, 64); };
    s.pad_repeat_mask = [](int32_t) -> uint16_t { return 0; };
    // Init and cleanup both reach the real code. Replace them as a pair, or one side would run
    // without the other.
    s.zazivuve_init = [] { ::zazivuve_init(); };
    s.zazivuve_cleanup = [] { ::zazivuve_cleanup(); };
    s.gfxemu_texture_cache_reset = [] {};
    s.gfxemu_begin_frame = [] {};
    s.gfxemu_set_ucode_table = [](int32_t, const UcodeEntry*) {};
    s.gfxemu_select_ucode = [](const void*) {};
    // Display lists are accepted but not read, so errors inside a list do not show up through this
    // table.
    s.gfxemu_process_list = [](const GfxCommand*) {};
    s.gfxemu_reset_gx_state = [] {};
    // The four ucode addresses are the real ones even though selecting a ucode does nothing, so
    // code that stores or compares them works with genuine values.
    s.ucode_3d_text = [] { return ucode_main_text(); };
    s.ucode_2d_text = [] { return ucode_2d_text(); };
    s.ucode_3d_data = [] { return ucode_main_data(); };
    s.ucode_2d_data = [] { return ucode_2d_data(); };
    s.QC_QFWDisplay_setClearColor = [](uint8_t, uint8_t, uint8_t) -> int32_t { return 0; };
    s.debug_print_at = [](int32_t, int32_t, const char*) {};
    // The message is never posted. Code that blocks on the queue would wait until the test posts
    // one itself.
    s.timer_post_message = [](void*, int64_t, int64_t, void*, void*) {};
    // Address and size come from the real lookup, so they agree with each other and with the real
    // copy below.
    s.data_resource_aram = [](int32_t n) { return ::QW_DataResourceAram(n); };
    s.data_resource_size = [](int32_t n) { return ::QW_DataResourceSize(n); };
    // A real copy out of the emulated ARAM. The destination needs room for `length` bytes, and
    // nothing here checks it.
    s.QC_QKRAram_copyToMain = [](uint32_t address, void* destination, uint32_t length) {
        QKRAram::aram_to_main(address, static_cast<uint8_t*>(destination), length, 0, 0, nullptr, nullptr);
    };
    return s;
}

// Plays nothing and remembers nothing. Questions about readiness and idleness are answered with 1,
// so code that waits for the audio side goes on at once, while requests to start a sound simply
// vanish. To see which sounds were asked for, a test puts its own recorder over the entry.
AudioServices quiet_audio() {
    AudioServices s{};
    // The callback passed as the first argument is never called, so nothing that depends on it
    // will happen.
    s.Vx_Init = [](void (*)(), const void*, int32_t, void*, uint32_t, int32_t) {};
    s.Vx_IsReady = [] { return int32_t{1}; };
    s.Vx_StartStep = [] {};
    s.Vx_StartupDone = [] { return int32_t{1}; };
    s.Vx_FrameUpdate = [] {};
    // The count stands still at 0, so code waiting for it to advance would not get further.
    s.Vx_FrameCount = [] { return uint32_t{0}; };
    s.Vx_Stop = [] {};
    s.Vx_Suspend = [] {};
    s.Vx_Restart = [] {};
    s.Vx_SetOutputMode = [](int32_t) {};
    s.Vx_SetSceneMode = [](int32_t) {};
    s.Vx_ClearScene = [] {};
    s.Vx_SetMasterVolume = [](float, int32_t) {};
    s.Vx_MusicRequestKind1 = [](int32_t) {};
    s.Vx_MusicRequestKind2 = [](int32_t) {};
    s.Vx_MusicRequestKind3 = [](int32_t) {};
    // Music counts as finished even right after a request, so a wait for the end of a song ends on
    // its first check.
    s.Vx_MusicPlayersIdle = [] { return int32_t{1}; };
    s.Vx_AllPlayersIdle = [] { return int32_t{1}; };
    s.Vx_SystemSeStart = [](uint16_t) {};
    s.Vx_SourceSeStart = [](uint16_t, uint16_t, float) {};
    s.Vx_OngenTrgStartSpeed = [](uint16_t, uint16_t, float, float) {};
    s.Vx_SourceLevelStart = [](const void*, uint16_t, uint16_t, float) {};
    // Always 0, whichever source or sound is given, so the results of two starts cannot be told
    // apart.
    s.Vx_SourceTrackedStart = [](const void*, uint16_t, uint16_t, float) -> int32_t { return 0; };
    s.Vx_TableSeStart = [](int32_t, uint16_t, float) {};
    s.Vx_SeStartSoft = [](uint16_t, uint16_t, float) {};
    s.Vx_SeStartByKind = [](int32_t, uint16_t, float) {};
    s.Vx_SeStartWithGainMode = [](uint16_t, uint16_t, float) {};
    s.Vx_SeStartFromTable = [](int32_t, uint16_t, float) {};
    s.Vx_MusicFromPosition = [](uint16_t, float, int32_t, int32_t, const void*) {};
    s.Vx_ObjectSlotStart = [](const void*, int32_t, int32_t, uint16_t, float) {};
    s.Vx_ObjectSlotMove = [](const void*, uint16_t, float) {};
    s.Vx_ObjectSoundMove = [](const void*, int32_t, uint16_t, float) {};
    // The 0.0f literal makes the lambda return float, as the table entry requires; a plain 0 would
    // not convert.
    s.Vx_TrainSoundLevel = [](float, const void*, uint16_t, float, const void*, uint16_t, float) { return 0.0f; };
    s.Vx_ObjectSoundLevel = [](const void*) -> float { return -1.0f; };
    s.Vx_ObjectSoundState = [](const void*) -> uint8_t { return uint8_t{0}; };
    // The buffer is left untouched, so the caller sees whatever it held before the call.
    s.Vx_MusicBeat = [](uint8_t*) {};
    s.Vx_StreamStart = [](uint16_t, const uint8_t*) -> int32_t { return int32_t{0}; };
    s.Vx_StreamState = []() -> int32_t { return int32_t{0}; };
    s.Vx_SetSlotsByte = [](uint8_t) {};
    s.Vx_SetSlotsByteE = [](uint8_t) {};
    s.Vx_SetValueA = [](int32_t) {};
    // Does not give back what Vx_SetValueA was passed; a test of that round trip needs a fake with
    // storage.
    s.Vx_GetValueA = []() -> int32_t { return int32_t{0}; };
    s.Vx_SetValueB = [](int32_t) {};
    s.Vx_SetValueC = [](int32_t) {};
    s.Vx_SetFloatF = [](float) {};
    s.Vx_SetMusicVariation = [](int32_t) {};
    s.Vx_SetMusicAttenuation = [](int32_t) {};
    s.Vx_SetSeGainMode = [](int32_t, float) {};
    s.Vx_ObjectSoundsStopAll = []() {};
    s.Vx_ObjectSoundStart = [](const void*, uint8_t, uint8_t) {};
    s.Vx_ObjectSoundStop = [](const void*) {};
    s.Vx_SetDistanceModel = [](int32_t) {};
    s.Vx_AllSlotsIdle = []() -> int32_t { return int32_t{1}; };
    s.Vx_MessageVoiceChar = [](int32_t) {};
    s.Vx_SetEnvironmentSound = [](int32_t) {};
    s.Vx_SubMusicStart = [](uint16_t) {};
    s.Vx_SubMusicStop = [](uint16_t) {};
    s.Vx_SetWeatherAmbience = [](int32_t) {};
    s.Vx_MessageVoice = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {};
    // Both position queries return a value-initialised struct, so each call gives the same result.
    s.Vx_MusicPosition = []() -> GameMusicPosition { return GameMusicPosition{}; };
    s.Vx_MusicPositionB = []() -> GameMusicPosition { return GameMusicPosition{}; };
    // Unlike the position queries, this writes nothing to its argument, so the caller has to
    // initialise the struct itself.
    s.Vx_MusicStatus = [](GameMusicStatus*) {};
    s.Vx_TrainSoundMode = [](int32_t) {};
    s.Vx_SetSong43Layer = [](int32_t) {};
    return s;
}

// Mounting and cleanup do nothing, and the card reader that is handed over is dropped.
TovarinServices quiet_tovarin() {
    TovarinServices s{};
    s.tovarin_mount_archive = [] {};
    s.tovarin_set_card_reader = [](CardReader) {};
    // Hands over to the play state at once, so a test that enters this state continues straight
    // into the game.
    s.tovarin_state_init = [](GameState* state) { game_goto_play(state); };
    s.tovarin_state_cleanup = [](GameState*) {};
    return s;
}

// Describes a disc that is always ready and a card that gives the same answer on each read.
DiscServices quiet_disc() {
    DiscServices s{};
    s.pc_save_buffers_alloc = [] {};
    // No travel: start condition 0.
    s.pc_card_status_read = [](int32_t* value, int32_t* status) {
        // Both pointers may be null, but a non-null `status` has to have room for two values. The
        // return value is 0 even though status[1] is negative, so callers must look at both.
        if (value) *value = 0;
        if (status) {
            status[0] = 0;
            status[1] = -3;
        }
        return int32_t{0};
    };
    s.pc_save_transfer_reset = [] {};
    s.dvd_disc_ready = [] { return int32_t{1}; };
    return s;
}

// Answers with the real arena size and the real delay, so only the third memory value is made up.
OsServices quiet_os() {
    OsServices s{};
    s.os_get_memory_size = [](uint32_t* size, uint32_t* second, uint32_t* third) {
        uint32_t bytes = 0;
        // The size comes back through the pointer, and `bytes` starts at 0 so that it is defined
        // in any case. The first two outputs get the same number and the third gets 0; each output
        // may be null.
        qw_malloc_arena(&bytes);
        if (size) *size = bytes;
        if (second) *second = bytes;
        if (third) *third = 0;
    };
    // Passes the delay on unchanged, so long waits in the game code go to the real delay function
    // in a test too.
    s.delay_ms = [](uint32_t milliseconds) { os_delay_ms(milliseconds); };
    return s;
}

// Gives out an empty set of fixup tables and leaves the record tables as they are, with no byte
// swapping.
AssetServices quiet_assets() {
    AssetServices s{};
    s.boot_fixup_tables = [] { return BootFixupTables{}; };
    s.asset_swap_record_tables = [] {};
    return s;
}

} // namespace orv::game_test
