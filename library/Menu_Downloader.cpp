/*
 * Reads the service layer's current request each frame and copies it to the labels and the bar. A
 * missing layer counts as no download; the labels then keep their last texts while the close
 * actions run.
 */
#include "library/Menu_Downloader.h"

#include "library/LocaleText.h"
#include "platform/core/Scene.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

void Menu_Downloader::OnStart() {
    if (!layer) layer = GetScene().FindFirst<OVRA::OVRA_ServiceLayer>(true);
}

void Menu_Downloader::OnUpdate() {
    current = layer ? layer->CurrentRequestSource() : nullptr;
    if (!current) {
        if (closeButton) closeButton->onClick.Run();
        return;
    }
    if (targetLabel) targetLabel->SetText("Downloading: " + current->number);
    if (courseTitleLabel && courseTitleLabel->GetText() != current->title) courseTitleLabel->SetText(current->title);
    progress = layer->GetRequestProgress();
    if (progressLabel) progressLabel->SetText(PercentText(progress));
    if (indicatorGraphic)
        if (RectTransform* rect = indicatorGraphic->GetRectTransform()) rect->SetLocalScale({progress, 1, 1});
}

std::string Menu_Downloader::PercentText(float value) {
    // Clamping comes before scaling: 0.123 gives "12.3%" and 1.2 gives "100.0%" with a decimal
    // point locale.
    return LocaleText::FormatFixed(static_cast<double>(std::clamp(value, 0.0f, 1.0f)) * 100.0, 1) + "%";
}
