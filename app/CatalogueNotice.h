// The start screen's line while the first start makes the demo catalogue: how many
// of its videos are made, gone once it is served. The window is up and usable
// meanwhile; requests to the service wait for the catalogue. A making that fails
// ends the client with exit code 1 (its reason is on standard error and in the
// log), as a service that cannot start does.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

#include <string>

struct CatalogueMakingState;

class CatalogueNotice : public Component {
public:
    const CatalogueMakingState* making = nullptr;
    Ref<Text> line;

    void OnUpdate() override;

    // "Preparing the demo courses: 2 of 6 videos", or the first words alone before
    // the count is known.
    static std::string TextFor(int done, int total);

private:
    bool quitAsked = false;
};
