// The sound interface's game side. It keeps what its own answers need (start-up state, frame
// count, scene type, the train, the stored values) and posts everything else; the audio side
// plays nothing, so every query answers as if nothing plays: those queries are least forms.
#include <cstring>

#include "game/least_forms.h"
#include "audio/audio_output.h"
#include "audio/audio_queue.h"
#include "audio/vx.h"

namespace {

// What the calls below need to answer or to fill in later commands. The start-up state moves from
// 1 or 2 to 3 in Vx_FrameUpdate; the train's engine position is kept so that Vx_TrainSoundMode,
// which receives none, can send it along.
struct VxState {
    bool initialised; // Vx_Init ran
    int32_t startup;  // 0 not started, 1 initialised, 2 started by a step, 3 ready
    uint32_t frames;  // Vx_FrameUpdate calls
    int32_t scene_type;
    bool train_on;
    const void* train_engine;
    uint16_t train_engine_angle;
    float train_engine_distance;
    uint16_t train_car_angle;
    float train_car_distance;
    int32_t value_a;
    int32_t se_gain_mode;
    float se_gain_value;
};

VxState g_vx{};

// While this scene type is set, Vx_TrainSoundMode drops its events, so train_on also keeps its
// earlier value.
constexpr int32_t kTrainIgnoredSceneType = 6;

void post(AudioOp op, std::initializer_list<AudioArg> args = {}) { audio_queue_post(op, args); }

float se_gain_of_mode(int32_t mode) { return mode == 1 ? 0.6f : (mode == 2 ? 0.8f : 1.0f); }

} // namespace

// Clears the game side's state only; the command queue, the output stream and its volume are left
// alone.
void vx_reset(void) { g_vx = VxState{}; }

extern "C" {

// None of the arguments is used. The queue is created before the stream because the stream's
// callback takes from it. Neither result is checked: without a device the game goes on, and
// Vx_FrameUpdate discards the commands. Calling it again restarts the state at 1 but keeps an open
// stream and an existing queue.
void Vx_Init(VxFatalCallback, const void*, int32_t, void*, uint32_t, int32_t) {
    g_vx = VxState{};
    g_vx.initialised = true;
    g_vx.startup = 1;
    audio_queue_init();
    audio_output_open();
}

int32_t Vx_IsReady(void) { return g_vx.startup == kVxStartupReady ? 1 : 0; }

// Acts only from state 0, that is when Vx_Init has not run. State 2 lasts just until the frame
// update called here raises it to 3, and that call also counts as a frame.
void Vx_StartStep(void) {
    if (g_vx.startup != 0) return;
    g_vx.startup = 2;
    Vx_FrameUpdate();
}

// The audio side answers once ready, until it is shut down.
int32_t Vx_StartupDone(void) {
    // Asking for `initialised` as well as the ready state matters because Vx_StartStep can reach
    // state 3 without Vx_Init; Vx_IsReady then answers 1 while this answers 0.
    return g_vx.initialised && g_vx.startup == kVxStartupReady && !audio_output_stopped() ? 1 : 0;
}

// To be called once per frame, after the frame's commands are posted. The first call after Vx_Init
// makes the interface ready. With no stream open the batch is dropped here, since no callback
// would ever take it and the ring would fill after four frames.
void Vx_FrameUpdate(void) {
    if (g_vx.startup == 1 || g_vx.startup == 2) g_vx.startup = kVxStartupReady;
    ++g_vx.frames;
    audio_queue_end_frame(pc_audio_active() != 0);
}

uint32_t Vx_FrameCount(void) { return g_vx.frames; }

void Vx_Stop(void) { post(AudioOp::Stop); }
void Vx_Suspend(void) { post(AudioOp::Suspend); }
void Vx_Restart(void) { post(AudioOp::Restart); }

void Vx_SetOutputMode(int32_t mode) {
    // The game's modes 0, 1 and 2 are sent as 0, 3 and 1. A mode outside that range posts nothing,
    // which also keeps the table index valid.
    static const int32_t kModes[] = {0, 3, 1};
    if (mode < 0 || mode > 2) return;
    post(AudioOp::SetOutputMode, {audio_int(kModes[mode])});
}

void Vx_SetSceneMode(int32_t type) {
    // Kept here as well as posted, because the train check needs the type at once on the game
    // side.
    g_vx.scene_type = type;
    post(AudioOp::SetSceneMode, {audio_int(type)});
}

void Vx_ClearScene(void) {
    g_vx.scene_type = 0;
    post(AudioOp::ClearScene);
}

// This volume goes to the audio side as a command and does not touch the stream's gain, which
// audio_set_master_volume sets.
void Vx_SetMasterVolume(float volume, uint16_t fade_frames) {
    post(AudioOp::SetMasterVolume, {audio_float(volume), audio_int(fade_frames)});
}
void Vx_SetMusicAttenuation(int32_t step) { post(AudioOp::SetMusicAttenuation, {audio_int(step)}); }
void Vx_MusicRequestKind1(uint16_t song) { post(AudioOp::MusicRequestKind1, {audio_int(song)}); }
void Vx_MusicRequestKind2(uint16_t song) { post(AudioOp::MusicRequestKind2, {audio_int(song)}); }
void Vx_MusicRequestKind3(uint16_t fade) { post(AudioOp::MusicRequestKind3, {audio_int(fade)}); }
// The three idle queries answer 1, so code that waits for the sound to finish goes on at once.
int32_t Vx_MusicPlayersIdle(void) {
    LEAST_FORM_REACHED();
    return 1;
}
int32_t Vx_AllPlayersIdle(void) {
    LEAST_FORM_REACHED();
    return 1;
}
int32_t Vx_AllSlotsIdle(void) {
    LEAST_FORM_REACHED();
    return 1;
}
void Vx_SubMusicStart(uint16_t piece) { post(AudioOp::SubMusicStart, {audio_int(piece)}); }
void Vx_SubMusicStop(uint16_t piece) { post(AudioOp::SubMusicStop, {audio_int(piece)}); }
void Vx_SetMusicVariation(int32_t value) { post(AudioOp::SetMusicVariation, {audio_int(value)}); }
void Vx_SetSong43Layer(int32_t flag) { post(AudioOp::SetSong43Layer, {audio_int(flag)}); }
void Vx_SetWeatherAmbience(int32_t kind) { post(AudioOp::SetWeatherAmbience, {audio_int(kind)}); }

void Vx_MusicFromPosition(uint16_t angle, float distance, int32_t, int32_t kind, const void* object) {
    // Requests between Vx_Init and the first frame update are dropped; in the other start-up
    // states, 0 included, they are posted.
    if (g_vx.startup == 1) return;
    post(AudioOp::MusicFromPosition, {audio_int(angle), audio_float(distance), audio_int(kind), audio_ptr(object)});
}

VxMusicPosition Vx_MusicPosition(void) {
    LEAST_FORM_REACHED();
    return VxMusicPosition{0, 0};
}
VxMusicPosition Vx_MusicPositionB(void) {
    LEAST_FORM_REACHED();
    return VxMusicPosition{0, 0};
}

void Vx_MusicBeat(uint8_t out[2]) {
    LEAST_FORM_REACHED();
    // A null `out` is accepted and simply left unwritten; the same holds for Vx_MusicStatus.
    if (out == nullptr) return;
    out[0] = 0;
    out[1] = 0;
}

void Vx_MusicStatus(VxMusicStatus* out) {
    LEAST_FORM_REACHED();
    if (out == nullptr) return;
    out->state = kVxMusicStatusNone;
    out->beats = 0;
}

// Event 0 switches the level call on and event 4 switches it off. Every event, these two included,
// is also posted, unless the scene type blocks it.
void Vx_TrainSoundMode(int32_t event) {
    if (g_vx.scene_type == kTrainIgnoredSceneType) return;
    if (event == 0) g_vx.train_on = true;
    if (event == 4) g_vx.train_on = false;
    // The signals sound at the engine's position last given to the level call.
    post(AudioOp::TrainSoundMode,
         {audio_int(event), audio_int(g_vx.train_engine_angle), audio_float(g_vx.train_engine_distance)});
}

float Vx_TrainSoundLevel(float speed, const void* engine, uint16_t engine_angle, float engine_distance, const void*,
                         uint16_t car_angle, float car_distance) {
    // The positions are stored before the on/off test, so that the event which starts the train
    // already carries the engine's latest angle and distance.
    g_vx.train_engine = engine;
    g_vx.train_engine_angle = engine_angle;
    g_vx.train_engine_distance = engine_distance;
    g_vx.train_car_angle = car_angle;
    g_vx.train_car_distance = car_distance;
    if (!g_vx.train_on) return speed;
    post(AudioOp::TrainSoundLevel, {audio_float(speed), audio_ptr(engine), audio_int(engine_angle),
                                    audio_float(engine_distance), audio_int(car_angle), audio_float(car_distance)});
    // The answer falls as the speed rises: speed 2 gives 90 - 23 = 67. While the train is off the
    // caller gets its own speed back instead, and nothing is posted.
    return 90.0f - speed * 11.5f;
}

void Vx_SourceSeStart(uint16_t number, uint16_t angle, float distance) {
    post(AudioOp::SourceSeStart, {audio_int(number), audio_int(angle), audio_float(distance)});
}
void Vx_OngenTrgStartSpeed(uint16_t number, uint16_t angle, float distance, float speed) {
    post(AudioOp::OngenTrgStartSpeed, {audio_int(number), audio_int(angle), audio_float(distance), audio_float(speed)});
}
void Vx_SourceLevelStart(const void* object, uint16_t number, uint16_t angle, float distance) {
    post(AudioOp::SourceLevelStart, {audio_ptr(object), audio_int(number), audio_int(angle), audio_float(distance)});
}
// The command is posted like the others, but the answer is a fixed 0 because nothing comes back
// from the audio side.
int32_t Vx_SourceTrackedStart(const void* object, uint16_t number, uint16_t angle, float distance) {
    post(AudioOp::SourceTrackedStart, {audio_ptr(object), audio_int(number), audio_int(angle), audio_float(distance)});
    return 0;
}
void Vx_TableSeStart(int32_t index, uint16_t angle, float distance) {
    post(AudioOp::TableSeStart, {audio_int(index), audio_int(angle), audio_float(distance)});
}
void Vx_SeStartSoft(uint16_t number, uint16_t angle, float distance) {
    post(AudioOp::SeStartSoft, {audio_int(number), audio_int(angle), audio_float(distance)});
}
void Vx_SeStartByKind(int32_t index, uint16_t angle, float distance) {
    post(AudioOp::SeStartByKind, {audio_int(index), audio_int(angle), audio_float(distance)});
}
void Vx_SeStartWithGainMode(uint16_t number, uint16_t angle, float distance) {
    // The gain is looked up when the effect is posted, so a later Vx_SetSeGainMode does not change
    // effects already waiting in the batch. Mode 2 sends 0.8, for example.
    post(AudioOp::SeStartWithGainMode,
         {audio_int(number), audio_int(angle), audio_float(distance), audio_float(se_gain_of_mode(g_vx.se_gain_mode))});
}
void Vx_SeStartFromTable(int32_t index, uint16_t angle, float distance) {
    post(AudioOp::SeStartFromTable, {audio_int(index), audio_int(angle), audio_float(distance)});
}
void Vx_ObjectSlotStart(const void* object, int32_t sequence, int32_t data, uint16_t angle, float distance) {
    post(AudioOp::ObjectSlotStart,
         {audio_ptr(object), audio_int(sequence), audio_int(data), audio_int(angle), audio_float(distance)});
}
void Vx_ObjectSlotMove(const void* object, uint16_t angle, float distance) {
    post(AudioOp::ObjectSlotMove, {audio_ptr(object), audio_int(angle), audio_float(distance)});
}
void Vx_ObjectSoundMove(const void* object, int32_t value, uint16_t angle, float distance) {
    post(AudioOp::ObjectSoundMove, {audio_ptr(object), audio_int(value), audio_int(angle), audio_float(distance)});
}
void Vx_ObjectSoundStart(const void* object, uint8_t value, uint8_t parameter) {
    post(AudioOp::ObjectSoundStart, {audio_ptr(object), audio_int(value), audio_int(parameter)});
}
void Vx_ObjectSoundStop(const void* object) { post(AudioOp::ObjectSoundStop, {audio_ptr(object)}); }
void Vx_ObjectSoundsStopAll(void) { post(AudioOp::ObjectSoundsStopAll); }
float Vx_ObjectSoundLevel(const void*) {
    LEAST_FORM_REACHED();
    return -2.0f;
}
uint8_t Vx_ObjectSoundState(const void*) {
    LEAST_FORM_REACHED();
    return 255;
}
void Vx_SystemSeStart(uint16_t number) { post(AudioOp::SystemSeStart, {audio_int(number)}); }

void Vx_MessageVoice(int32_t code, int32_t extension, int32_t look_ahead, int32_t talker, int32_t size, int32_t mode) {
    post(AudioOp::MessageVoice, {audio_int(code), audio_int(extension), audio_int(look_ahead), audio_int(talker),
                                 audio_int(size), audio_int(mode)});
}
void Vx_MessageVoiceChar(int32_t code) { post(AudioOp::MessageVoiceChar, {audio_int(code)}); }

int32_t Vx_StreamStart(uint16_t number, const uint8_t* position) {
    // The two special numbers answer at once while no stream is set up (never, here).
    if (number == 254 || number == 255) return number - 254;
    // The 16 position bytes are not copied into the command, so the caller's buffer has to last
    // until the batch has been taken.
    post(AudioOp::StreamStart, {audio_int(number), audio_ptr(position)});
    return 0;
}
int32_t Vx_StreamState(void) {
    LEAST_FORM_REACHED();
    return -1;
}

void Vx_SetEnvironmentSound(int32_t kind) { post(AudioOp::SetEnvironmentSound, {audio_int(kind)}); }
void Vx_SetDistanceModel(int32_t type) { post(AudioOp::SetDistanceModel, {audio_int(type)}); }
void Vx_SetSeGainMode(int32_t mode, float value) {
    // Only the mode is read again on this side, by Vx_SeStartWithGainMode; the value matters
    // through the posted command.
    g_vx.se_gain_mode = mode;
    g_vx.se_gain_value = value;
    post(AudioOp::SetSeGainMode, {audio_int(mode), audio_float(value)});
}
void Vx_SetValueA(int32_t value) {
    // Stored as well, so Vx_GetValueA returns the new value immediately, whether or not the
    // command is ever taken.
    g_vx.value_a = value;
    post(AudioOp::SetValueA, {audio_int(value)});
}
int32_t Vx_GetValueA(void) { return g_vx.value_a; }
void Vx_SetValueB(int32_t value) { post(AudioOp::SetValueB, {audio_int(value)}); }
void Vx_SetValueC(int32_t value) { post(AudioOp::SetValueC, {audio_int(value)}); }
void Vx_SetFloatF(float value) { post(AudioOp::SetFloatF, {audio_float(value)}); }
void Vx_SetSlotsByte(uint8_t value) { post(AudioOp::SetSlotsByte, {audio_int(value)}); }
void Vx_SetSlotsByteE(uint8_t value) { post(AudioOp::SetSlotsByteE, {audio_int(value)}); }
}

// These entries name the functions above that contain LEAST_FORM_REACHED; keep the two in step
// when a query gains a real answer.
LEAST_FORM_CALL(27, Vx_MusicPlayersIdle);
LEAST_FORM_CALL(27, Vx_AllPlayersIdle);
LEAST_FORM_CALL(27, Vx_AllSlotsIdle);
LEAST_FORM_CALL(27, Vx_MusicPosition);
LEAST_FORM_CALL(27, Vx_MusicPositionB);
LEAST_FORM_CALL(27, Vx_MusicBeat);
LEAST_FORM_CALL(27, Vx_MusicStatus);
LEAST_FORM_CALL(27, Vx_ObjectSoundLevel);
LEAST_FORM_CALL(27, Vx_ObjectSoundState);
LEAST_FORM_CALL(27, Vx_StreamState);
