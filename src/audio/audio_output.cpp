/*
 * Keeps one SDL playback stream open and uses its callback as the clock that empties the command
 * queue. Opening starts the audio subsystem if needed, routes ALSA's messages, then creates the
 * stream and sets it running; shutdown undoes these steps in reverse. The volume is stored apart
 * from the stream, so it can be set before opening and survives a reopen.
 */
#include "audio/audio_output.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_init.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "audio/alsa_messages.h"
#include "framework/log/log.h"

namespace {

SDL_AudioStream* g_stream = nullptr;
// Shutdown and a failed open quit the subsystem only when this is set, so audio that other code
// started stays up.
bool g_started_audio = false; // the audio subsystem was started here
bool g_stopped = false;
int g_master_percent = 100;
std::atomic<AudioBatchVisitor> g_visit{nullptr};
std::atomic<void*> g_visit_context{nullptr};

// `additional` counts bytes: a request for 10000 is met with pieces of 4096, 4096 and 1808. The
// queue is taken first, so each callback frees the batch slots even though only silence follows.
void SDLCALL fill(void*, SDL_AudioStream* stream, int additional, int) {
    audio_queue_take(g_visit.load(), g_visit_context.load());
    static const uint8_t silence[4096] = {};
    while (additional > 0) {
        const int n = std::min(additional, static_cast<int>(sizeof silence));
        // Leaving on a failed put keeps the callback from looping forever, as `additional` would
        // no longer shrink.
        if (!SDL_PutAudioStreamData(stream, silence, n)) break;
        additional -= n;
    }
}

void no_device(const char* why) {
    nimbrel::log::log("hmts::audio", nimbrel::log::Level::warning, "No audio output ({}); the game runs silent", why);
}

} // namespace

bool audio_output_open(void) {
    g_stopped = false;
    if (g_stream != nullptr) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
            no_device(SDL_GetError());
            return false;
        }
        g_started_audio = true;
    }
    // The handler has to be in place before the device is opened, because that is when ALSA writes
    // its errors.
    if (const char* driver = SDL_GetCurrentAudioDriver(); driver != nullptr && std::strcmp(driver, "alsa") == 0)
        alsa_messages_to_log();
    const SDL_AudioSpec spec{SDL_AUDIO_S16, kAudioOutputChannels, kAudioOutputRate};
    g_stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, fill, nullptr);
    if (g_stream == nullptr) {
        no_device(SDL_GetError());
        if (g_started_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_started_audio = false;
        alsa_messages_restore();
        return false;
    }
    SDL_SetAudioStreamGain(g_stream, static_cast<float>(g_master_percent) / 100.0f);
    // SDL opens the device of such a stream paused; without this the callback would not run and
    // the queue would fill up.
    SDL_ResumeAudioStreamDevice(g_stream);
    return true;
}

SDL_AudioStream* audio_output_stream(void) { return g_stream; }

void audio_output_set_batch_visitor(AudioBatchVisitor visit, void* context) {
    g_visit_context.store(context);
    g_visit.store(visit);
}

bool audio_output_stopped(void) { return g_stopped; }

void audio_output_shutdown(void) {
    g_stopped = true;
    if (g_stream != nullptr) {
        // Destroying the stream closes its device; the callback does not run afterwards.
        SDL_DestroyAudioStream(g_stream);
        g_stream = nullptr;
    }
    if (g_started_audio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_started_audio = false;
    }
    alsa_messages_restore();
}

void audio_set_master_volume(int percent) {
    g_master_percent = std::clamp(percent, 0, 100);
    if (g_stream != nullptr) SDL_SetAudioStreamGain(g_stream, static_cast<float>(g_master_percent) / 100.0f);
}

int audio_master_volume(void) { return g_master_percent; }

uint32_t pc_audio_buffered_samples(void) {
    if (g_stream == nullptr) return 0;
    // SDL reports failure as a negative number, which is answered as 0.
    const int available = SDL_GetAudioStreamAvailable(g_stream);
    return available > 0 ? static_cast<uint32_t>(available) / 2 : 0;
}

int pc_audio_active(void) { return g_stream != nullptr ? 1 : 0; }
