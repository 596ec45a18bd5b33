/*
 * Holds the shared settings, built on the first call to Current.
 */
#include "platform/render/RenderSettings.h"

RenderSettings& RenderSettings::Current() {
    static RenderSettings current;
    return current;
}
