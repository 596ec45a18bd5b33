// The download indicator: which course downloads ("Downloading: " + its number), the
// progress as a percentage with one decimal in the current locale, and a graphic
// whose horizontal scale is the progress. Polls the service layer every frame and
// runs its close button's actions every frame while nothing downloads.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "service/OVRA_ServiceLayer.h"

#include <memory>
#include <string>

class Menu_Downloader : public Component {
public:
    Ref<UiImage> indicatorGraphic;
    Ref<Text> targetLabel;
    Ref<Text> progressLabel;
    // The course's title under the number line (the number alone names nothing a
    // user knows).
    Ref<Text> courseTitleLabel;
    float progress = 0;
    Ref<Button> closeButton;
    Ref<OVRA::OVRA_ServiceLayer> layer;
    std::shared_ptr<OVRA::LessonSource> current;

    void OnStart() override;
    void OnUpdate() override;

    // "50.0%" (or "50,0%" where the locale writes a decimal comma), clamped to 0..100.
    static std::string PercentText(float value);
};
