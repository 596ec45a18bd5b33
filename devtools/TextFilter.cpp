/*
 * Passes the label's text through StringFilter once and writes it back only on success; an object
 * without a label is skipped silently.
 */
#include "devtools/TextFilter.h"

#include "devtools/StringFilter.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"

void TextFilter::OnStart() {
    Text* label = GetComponent<Text>();
    if (!label) return;
    std::string why;
    if (auto filtered = StringFilter::FilterText(label->GetText(), &why))
        label->SetText(*filtered);
    else
        Log::Error("TextFilter on " + Object().name + ": " + why);
}
