#include "platform/store/Preferences.h"

namespace {
PreferenceStore* installed = nullptr;
}

void Preferences::Install(PreferenceStore* store) { installed = store; }
PreferenceStore* Preferences::Installed() { return installed; }

bool Preferences::HasKey(const std::string& key) { return installed && installed->HasKey(key); }
int Preferences::GetInt(const std::string& key, int fallback) { return installed ? installed->GetInt(key, fallback) : fallback; }
std::string Preferences::GetString(const std::string& key, const std::string& fallback) {
    return installed ? installed->GetString(key, fallback) : fallback;
}
void Preferences::SetInt(const std::string& key, int value) {
    if (installed) installed->SetInt(key, value);
}
void Preferences::SetString(const std::string& key, const std::string& value) {
    if (installed) installed->SetString(key, value);
}
void Preferences::DeleteKey(const std::string& key) {
    if (installed) installed->DeleteKey(key);
}
bool Preferences::Save() { return installed && installed->Flush(); }
