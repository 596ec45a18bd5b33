/*
 * Asks the registry anew on each call, so nothing is cached here.
 */
#include "platform/media/AudioOutput.h"

#include "platform/core/ServiceRegistry.h"

AudioOutput* AudioOutput::Current() { return ServiceRegistry::Current().Find<AudioOutput>(); }
