#include "support/AndroidExtensionHandler.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/Waits.h"
#include "platform/expansion/ExpansionFiles.h"
#include "platform/net/Http.h"
#include "platform/net/HttpWait.h"
#include "platform/store/Files.h"

std::string AndroidExtensionHandler::MarkerPath() const { return Platform::AssetsPath() + "/publisher"; }

bool AndroidExtensionHandler::CheckForAccess() {
    if (plainAssetsFolder) return Files::FileExists(MarkerPath());
    if (!req) req = Http::GetLocalFile("file://" + MarkerPath());
    // A read still under way counts as no access, the same as an empty marker.
    return req && req->IsDone() && !req->Text().empty();
}

void AndroidExtensionHandler::OnStart() { StartTask(StartupCheckRoutine(), "StartupCheckRoutine"); }

// Our reads of the assets finish a frame or more later: a check waits for the read it
// started before it tests it. With a plain folder it all happens at once.
Task<> AndroidExtensionHandler::AwaitMarkerRead() {
    if (plainAssetsFolder) co_return;
    if (!req) req = Http::GetLocalFile("file://" + MarkerPath());
    co_await req;
}

Task<> AndroidExtensionHandler::StartupCheckRoutine() {
    co_await AwaitMarkerRead();
    if (CheckForAccess()) {
        Log::Info("[OBBLoader] Found OBB!");
        isReady = true;
        co_return;
    }
    isMissing = true;
    if (errorMenu) errorMenu->SetActive(true);
}

// Files that came back before the press are found by it: the gate is ready and its
// menu goes, as after a wait that found them.
void AndroidExtensionHandler::StartRequest() {
    if (!CheckForAccess()) {
        StartTask(OBBRoutine(), "OBBRoutine");
        return;
    }
    Log::Info("[OBBLoader] Ready with request returning: " + (req ? req->Text() : std::string()));
    BecomeReady();
}

void AndroidExtensionHandler::BecomeReady() {
    isReady = true;
    isMissing = false;
    if (errorMenu) errorMenu->SetActive(false);
}

Task<> AndroidExtensionHandler::WaitForMainFile() {
    ExpansionFiles& store = ExpansionFiles::Installed();
    mainPath = store.MainExpansionFile(expPath);
    if (mainPath.empty()) store.Fetch();
    if (mainPath.empty()) {
        co_await WaitUntil([this, &store] { return !store.MainExpansionFile(expPath).empty(); },
                           "the main expansion file");
        mainPath = store.MainExpansionFile(expPath);
    }
    Log::Info("[OBBLoader] Main OBB: " + mainPath);
    req.reset();
}

// A wait line a second until the marker reads. A plain folder's marker is seen the
// frame it appears; a read through the HTTP client is made again each second.
Task<> AndroidExtensionHandler::WaitForMarker() {
    co_await AwaitMarkerRead();
    while (!CheckForAccess()) {
        Log::Info("[OBBLoader] Couldn't find external assets! Waiting...");
        req.reset();
        co_await WithTimeout(WaitUntil([this] { return plainAssetsFolder && CheckForAccess(); }, "the assets' marker"),
                             1.0);
        co_await AwaitMarkerRead();
    }
}

Task<> AndroidExtensionHandler::OBBRoutine() {
    if (!plainAssetsFolder) {
        ExpansionFiles& store = ExpansionFiles::Installed();
        store.Initialise(key);
        if (std::optional<std::string> folder = store.ExpansionFolder()) {
            expPath = *folder;
            co_await WaitForMainFile();
        }
    }
    co_await WaitForMarker();
    Log::Info("[OBBLoader] Ready with request returning: " + (req ? req->Text() : std::string()));
    BecomeReady();
}
