/*
 * Reads the client's JSON configuration and checks it before anyone sees it. Load fetches the text
 * and passes it to Parse, which fills a local Configuration key by key, checks the values and
 * hands it over only when everything passed. A result therefore carries either a configuration or
 * an error that begins with the file's path. PasswordResetPage later derives the help page from
 * the loaded values.
 */
#include "app/Configuration.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/store/Files.h"

#include <nlohmann/json.hpp>

namespace {

// Line and column (both from 1) of a byte offset, for error messages.
std::string PlaceOf(const std::string& text, std::size_t offset) {
    int line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string ParseProblem(const nlohmann::json::parse_error& error) {
    std::string what = error.what();
    // nlohmann's text: "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    auto colon = what.find(": ");
    // Drops the tag and the library's own place, since Parse puts the place from PlaceOf in front.
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

} // namespace

Configuration::LoadResult Configuration::Load(const std::string& path) {
    LoadResult result;
    // The user's own file: it may be a link (into a dotfiles folder, say).
    auto text = Files::ReadText(path, ReadOptions{StoredFileCaps::kConfiguration, true});
    // Without a text to read the defaults apply, and the start goes on.
    if (!text) {
        result.configuration = Configuration{};
        return result;
    }
    return Parse(*text, path);
}

Configuration::LoadResult Configuration::Parse(const std::string& text, const std::string& path) {
    LoadResult result;
    nlohmann::json document;
    // parse_error derives from exception and alone carries a byte position, so its handler has to
    // come first.
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
        result.error = path + ": " + PlaceOf(text, offset) + ": " + ParseProblem(error);
        return result;
    } catch (const nlohmann::json::exception& error) {
        // A number too large for any type ("1e999999") is refused this way; its text is
        // "[json.exception.out_of_range.406] number overflow parsing '1e999999'".
        std::string what = error.what();
        std::size_t tag = what.find("] ");
        result.error = path + ": " + (tag == std::string::npos ? what : what.substr(tag + 2));
        return result;
    }
    if (!document.is_object()) {
        result.error = path + ": line 1, column 1: the configuration must be a JSON object";
        return result;
    }
    Configuration configuration;
    struct Key {
        const char* name;
        std::string* field;
    };
    // The pointers lead into the local configuration above, which must stay in place while the
    // table is used. A new text setting needs a row here, or its key is ignored with a warning.
    const Key keys[] = {{"apiBase", &configuration.apiBase},
                        {"passwordResetUrl", &configuration.passwordResetUrl},
                        {"copyrightNotice", &configuration.copyrightNotice},
                        {"expansionKey", &configuration.expansionKey},
                        {"logLevel", &configuration.logLevel}};
    for (auto& [name, value] : document.items()) {
        const Key* known = nullptr;
        for (const Key& key : keys)
            if (name == key.name) known = &key;
        // An unknown key is passed over before its value is looked at, so a value of another type
        // does no harm there.
        if (!known) {
            Log::Warning("Configuration " + path + ": unknown key \"" + name + "\" ignored");
            continue;
        }
        // A null is refused too; leaving the key out is the way to keep a default.
        if (!value.is_string()) {
            result.error = path + ": key \"" + name + "\": must be a text, not " + value.type_name();
            return result;
        }
        *known->field = value.get<std::string>();
    }
    // Checked after the loop, so the order of the keys in the file does not matter and defaults
    // pass the same test.
    if (configuration.apiBase != "embedded" && !Platform::IsWebAddress(configuration.apiBase)) {
        result.error = path + ": key \"apiBase\": must be \"embedded\" or an http(s) address, not \"" +
                       configuration.apiBase + "\"";
        return result;
    }
    if (configuration.logLevel != "info" && configuration.logLevel != "debug") {
        result.error = path + ": key \"logLevel\": must be \"info\" or \"debug\", not \"" + configuration.logLevel +
                       "\"";
        return result;
    }
    result.configuration = configuration;
    return result;
}

// Expects the address actually in use, not the word "embedded", which would end up in the page's
// address. A configured page is returned unchanged; otherwise a base ending in "/api//" gives
// "/api/forgot-password".
std::string Configuration::PasswordResetPage(const std::string& resolvedApiBase) const {
    if (!passwordResetUrl.empty()) return passwordResetUrl;
    std::string base = resolvedApiBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/forgot-password";
}
