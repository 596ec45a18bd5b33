/*
 * Asks for the tool once and lets that answer decide both the indicator's colour and whether a run
 * starts.
 */
#include "devtools/VideoProcessingLayer.h"

#include "devtools/FFmpegConfig.h"
#include "platform/core/Log.h"

void VideoProcessingLayer::OnStart() {
    bool available = FFmpeg::FFmpegConfig::CheckAvailable();
    ShowAvailability(available);
    if (available)
        run = std::make_unique<FFmpeg::ProcVideoPipe>(username, "", "", "");
    else
        Log::Error(available ? "True" : "False");
}

void VideoProcessingLayer::ShowAvailability(bool available) {
    // The indicator is optional; its absence does not affect the run.
    if (!indicator || !indicator->material) return;
    indicator->material->SetColor(available ? Color::Green() : Color::Red());
}
