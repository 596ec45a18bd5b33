/*
 * Static calls that forward to the PreferenceStore registered in the current service registry. The
 * store is looked up anew on each call and not kept, so a change of registry or store takes effect
 * at the next call.
 */
#include "platform/store/Preferences.h"

#include "platform/core/ServiceRegistry.h"

namespace {
PreferenceStore* Store() { return ServiceRegistry::Current().Find<PreferenceStore>(); }
} // namespace

PreferenceStore* Preferences::Installed() { return Store(); }

bool Preferences::HasKey(const std::string& key) {
    PreferenceStore* store = Store();
    return store && store->HasKey(key);
}
int Preferences::GetInt(const std::string& key, int fallback) {
    PreferenceStore* store = Store();
    return store ? store->GetInt(key, fallback) : fallback;
}
std::string Preferences::GetString(const std::string& key, const std::string& fallback) {
    PreferenceStore* store = Store();
    return store ? store->GetString(key, fallback) : fallback;
}
void Preferences::SetInt(const std::string& key, int value) {
    if (PreferenceStore* store = Store()) store->SetInt(key, value);
}
void Preferences::SetString(const std::string& key, const std::string& value) {
    if (PreferenceStore* store = Store()) store->SetString(key, value);
}
void Preferences::DeleteKey(const std::string& key) {
    if (PreferenceStore* store = Store()) store->DeleteKey(key);
}
// The setters change memory only; this writes them out. False means either that no store is
// installed or that its flush failed.
bool Preferences::Save() {
    PreferenceStore* store = Store();
    return store && store->Flush();
}
