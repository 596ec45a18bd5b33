// The program's preference store, as the logic calls it: the PreferenceStore of the
// service registry, installed by its owner with a handle
// (ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store)); with none
// installed, reads give their fallbacks and writes are kept nowhere.
#pragma once

#include "platform/store/PreferenceStore.h"

#include <string>

class Preferences {
public:
    static PreferenceStore* Installed();

    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int fallback = 0);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static void SetInt(const std::string& key, int value);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static bool Save();
};
