/*
 * Polls the making state each frame and mirrors it into the label, which is touched only when its
 * visibility or text differs.
 */
#include "app/CatalogueNotice.h"

#include "app/EmbeddedService.h"
#include "platform/core/Engine.h"

void CatalogueNotice::OnUpdate() {
    if (!making) return;
    // Tested before the label, so a failure ends the client even with no label attached; the flag
    // limits this to one request.
    if (making->failed && !quitAsked) {
        quitAsked = true;
        if (Engine* engine = Engine::Current()) engine->Quit(1);
    }
    Text* label = line.Get();
    if (!label) return;
    const bool shown = making->running;
    if (label->Object().ActiveSelf() != shown) label->Object().SetActive(shown);
    if (!shown) return;
    std::string text = TextFor(making->done, making->total);
    if (label->GetText() != text) label->SetText(text);
}

std::string CatalogueNotice::TextFor(int done, int total) {
    std::string text = "Preparing the demo courses";
    if (total <= 0) return text + "...";
    return text + ": " + std::to_string(done) + " of " + std::to_string(total) + " videos";
}
