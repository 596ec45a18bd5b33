// A headless engine (not yet running, so fields set after adding a component are in
// place when its creation step runs) on the manual clock with a preference store in a temporary
// folder, and helpers that build the settings component and its dropdowns the way
// the settings screen does.
#pragma once

#include "TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "settings/AppSettings.h"
#include "settings/SettingsDropdown.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() { OpenStore(); }
    ~SettingsTest() override { preferencesHandle.Reset(); }

    // A fresh engine and store over the same file, as a restart of the program gives.
    void Restart() {
        backend.reset(); // it refers to its engine
        engine.reset();
        OpenStore();
    }

    void OpenStore() {
        store = std::make_unique<PreferenceStore>(folder / "prefs.json");
        store->Load();
        preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(store.get());
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(1.0 / 60.0));
        backend = std::make_unique<HeadlessBackend>(*engine, 1280, 720);
    }

    AppSettings& MakeSettings() {
        SceneObject& object = engine->GetScene().CreateObject("Settings");
        location = &engine->GetScene().CreateObject("Location", &object).AddComponent<Text>();
        location->SetText("as laid out");
        AppSettings& settings = object.AddComponent<AppSettings>();
        settings.storageLocation = location; // before the first frame creates it
        return settings;
    }

    SettingsDropdown& MakeDropdown(AppSettings& settings, eSettingsType type) {
        SceneObject& object = engine->GetScene().CreateObject(SettingsTypeName(type));
        object.AddComponent<RectTransform>();
        object.AddComponent<Dropdown>();
        SettingsDropdown& binding = object.AddComponent<SettingsDropdown>();
        binding.settings = &settings;
        binding.type = type;
        return binding;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine->RunFrame();
    }

    HeadlessDisplay& display() { return backend->Display(); }

    TempFolder folder;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessBackend> backend;
    Text* location = nullptr;
    ServiceHandle preferencesHandle;
};
