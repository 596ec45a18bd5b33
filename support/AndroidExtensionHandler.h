// Checks at start that the read-only assets are reachable, by the "publisher" marker
// in the assets folder; when it is not, shows the error menu, and on request waits
// for the store's expansion file (asking the store to fetch it when missing), then
// for the marker, with a wait line each second until it can be read. On desktop systems the
// assets folder is a plain folder and the marker's existence is the test.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/net/HttpOperation.h"

#include <memory>
#include <string>

class AndroidExtensionHandler : public Component {
public:
    Ref<SceneObject> errorMenu;
    std::string key;
    bool isReady = false;
    bool isMissing = false;
    std::string expPath;
    std::string mainPath;
    std::shared_ptr<HttpOperation> req;

    // Whether the assets folder is a plain folder (the desktop and development
    // case); otherwise the marker is read through the HTTP client.
    bool plainAssetsFolder = true;

    bool CheckForAccess();
    void StartRequest();

    void OnStart() override;

private:
    void BecomeReady();
    std::string MarkerPath() const;
    Task<> OBBRoutine();
    Task<> StartupCheckRoutine();
    Task<> AwaitMarkerRead();
    Task<> WaitForMainFile();
    Task<> WaitForMarker();
};
