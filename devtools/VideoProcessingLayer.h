// A test of the external video tool at first activation: the indicator turns green
// when the tool is installed (and one run starts, with the user name and no paths),
// red when it is not (and the error line "False" is logged). The run belongs to the
// component: destroying it ends a run still in progress.
#pragma once

#include "devtools/ProcVideoPipe.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/MeshRenderer.h"

#include <memory>
#include <string>

class VideoProcessingLayer : public Component {
public:
    Ref<MeshRenderer> indicator;
    std::string username = "licensee@example.com";

    void OnStart() override;
    const FFmpeg::ProcVideoPipe* Run() const { return run.get(); }

private:
    void ShowAvailability(bool available);
    std::unique_ptr<FFmpeg::ProcVideoPipe> run;
};
