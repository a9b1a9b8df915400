// One call of the sound interface as the audio side receives it: the operation and its
// arguments in call order.
#pragma once

#include <cstdint>

enum class AudioOp : uint16_t {
    Stop,
    Suspend,
    Restart,
    SetOutputMode,
    SetSceneMode,
    ClearScene,
    SetMasterVolume,
    SetMusicAttenuation,
    MusicRequestKind1,
    MusicRequestKind2,
    MusicRequestKind3,
    SubMusicStart,
    SubMusicStop,
    SetMusicVariation,
    SetSong43Layer,
    SetWeatherAmbience,
    MusicFromPosition,
    TrainSoundMode,
    TrainSoundLevel,
    SourceSeStart,
    OngenTrgStartSpeed,
    SourceLevelStart,
    SourceTrackedStart,
    TableSeStart,
    SeStartSoft,
    SeStartByKind,
    SeStartWithGainMode,
    SeStartFromTable,
    ObjectSlotStart,
    ObjectSlotMove,
    ObjectSoundMove,
    ObjectSoundStart,
    ObjectSoundStop,
    ObjectSoundsStopAll,
    SystemSeStart,
    MessageVoice,
    MessageVoiceChar,
    StreamStart,
    SetEnvironmentSound,
    SetDistanceModel,
    SetSeGainMode,
    SetValueA,
    SetValueB,
    SetValueC,
    SetFloatF,
    SetSlotsByte,
    SetSlotsByteE,
};

// Nothing here records which member was stored; a reader must know it from the operation and the
// argument's position.
union AudioArg {
    int64_t i;
    float f;
    const void* p;
};

inline constexpr int kAudioMaxArgs = 7;

// Only the first `count` entries of `args` belong to the command; audio_queue_post leaves the
// others as an earlier batch wrote them.
struct AudioCommand {
    AudioOp op;
    uint8_t count;
    AudioArg args[kAudioMaxArgs];
};

inline AudioArg audio_int(int64_t v) {
    AudioArg a{};
    a.i = v;
    return a;
}
inline AudioArg audio_float(float v) {
    AudioArg a{};
    a.f = v;
    return a;
}
// Just the address travels, so a visitor that follows it sees the object as it is when the batch
// is taken, and the object must still exist then.
inline AudioArg audio_ptr(const void* v) {
    AudioArg a{};
    a.p = v;
    return a;
}
