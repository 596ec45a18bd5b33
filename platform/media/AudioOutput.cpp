#include "platform/media/AudioOutput.h"

#include <atomic>

namespace {
std::atomic<AudioOutput*> installed{nullptr};
}

AudioOutput* AudioOutput::Current() { return installed.load(); }

void AudioOutput::Install(AudioOutput* output) { installed.store(output); }
