/*
 * Turns a JSON list of grants into records and writes nothing back. Load reads the file whole,
 * Parse checks the outer object and passes each entry to ParseGrant, and the first fault ends the
 * work with its reason in a string handed down through the calls. Load makes one warning of that
 * reason and returns an empty list, so its caller cannot tell a refused file from one without
 * grants.
 */
#include "refservice/TokenFile.h"
#include "refservice/RegularFile.h"

#include "refservice/TokenDigest.h"

#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kFileFormat = 1;
constexpr const char* kAccessKind = "access";
constexpr const char* kRefreshKind = "refresh";

std::string ErrnoText() { return std::strerror(errno); }

enum class ReadOutcome { Missing, Read, Failed };

ReadOutcome ReadWholeFile(const std::string& path, std::string& text, std::string& problem) {
    // Never blocking on a FIFO, and only a regular file.
    const int fd = RegularFile::OpenForReading(path);
    if (fd < 0) {
        // Kept apart from a failure so that a file that does not exist yet gives no warning.
        if (errno == ENOENT) {
            return ReadOutcome::Missing;
        }
        if (errno == EINVAL) {
            problem = "it is not a regular file";
            return ReadOutcome::Failed;
        }
        problem = ErrnoText();
        return ReadOutcome::Failed;
    }
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        // A signal arrived before any byte was read; nothing is lost by trying again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Taken before the close, which may change errno.
            problem = ErrnoText();
            ::close(fd);
            return ReadOutcome::Failed;
        }
        if (got == 0) {
            break;
        }
        // A read may return less than a full chunk, so only the bytes received are added, and only
        // a read of 0 ends the loop.
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ReadOutcome::Read;
}

// The unsigned case must come first, because is_number_integer is true for it too:
// 18446744073709551615 fetched as signed would become -1 and pass as an account. That branch does
// not compare with low, so low must not be above 0; the callers pass INT_MIN and 0. Fractions such
// as 5.0 are refused, as are strings.
std::optional<long long> IntegerIn(const nlohmann::json& value, long long low, long long high) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<unsigned long long>();
        if (number > static_cast<unsigned long long>(high)) {
            return std::nullopt;
        }
        return static_cast<long long>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<long long>();
        if (number < low || number > high) {
            return std::nullopt;
        }
        return number;
    }
    return std::nullopt;
}

std::optional<StoredGrant> ParseGrant(const nlohmann::json& entry, std::string& problem) {
    if (!entry.is_object()) {
        problem = "a grant is not an object";
        return std::nullopt;
    }
    StoredGrant grant;
    const auto kind = entry.find("kind");
    // Comparing the JSON value itself, without converting it, makes a kind that is not a string
    // simply unequal instead of throwing.
    if (kind != entry.end() && *kind == kAccessKind) {
        grant.kind = StoredGrant::Kind::Access;
    } else if (kind != entry.end() && *kind == kRefreshKind) {
        grant.kind = StoredGrant::Kind::Refresh;
    } else {
        problem = "a grant has no known kind";
        return std::nullopt;
    }
    const auto digest = entry.find("sha256");
    // The order matters: get throws on a value that is not a string, so the type is tested first.
    if (digest == entry.end() || !digest->is_string() || !TokenDigest::IsDigest(digest->get<std::string>())) {
        problem = "a grant has no valid digest";
        return std::nullopt;
    }
    grant.digest = digest->get<std::string>();
    const auto account = entry.find("account");
    // The limits make the narrowing to int below exact: 2147483647 is accepted, 2147483648 refuses
    // the grant.
    const auto accountId = account == entry.end() ? std::nullopt : IntegerIn(*account, INT_MIN, INT_MAX);
    if (!accountId) {
        problem = "a grant has no valid account";
        return std::nullopt;
    }
    grant.accountId = static_cast<int>(*accountId);
    const auto expires = entry.find("expires");
    const auto seconds = expires == entry.end() ? std::nullopt : IntegerIn(*expires, 0, LLONG_MAX);
    if (!seconds) {
        problem = "a grant has no valid expiry";
        return std::nullopt;
    }
    grant.expires = std::chrono::sys_seconds(std::chrono::seconds(*seconds));
    return grant;
}

} // namespace

TokenFile::TokenFile(std::string path) : path(std::move(path)) {}

std::vector<StoredGrant> TokenFile::Load() const {
    std::string text;
    std::string problem;
    const ReadOutcome outcome = ReadWholeFile(path, text, problem);
    if (outcome == ReadOutcome::Missing) {
        return {};
    }
    std::optional<std::vector<StoredGrant>> grants;
    if (outcome == ReadOutcome::Read) {
        // Parse asks for no exceptions on bad syntax; this catches what can still be thrown, such
        // as a failed allocation, and treats it as an unusable file.
        try {
            grants = Parse(text, problem);
        } catch (const std::exception& error) {
            problem = error.what();
        }
    }
    if (!grants) {
        Log::Warning("RefService: the token file " + path + " cannot be used (" + problem +
                     "); starting with no sign-ins");
        return {};
    }
    return std::move(*grants);
}

// Any fault refuses the whole file: a file only this service writes that is wrong in
// one place cannot be trusted in the others.
std::optional<std::vector<StoredGrant>> TokenFile::Parse(const std::string& text, std::string& problem) {
    // With exceptions turned off, malformed text yields a discarded value, which must be tested
    // before the document is used.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        problem = "not a JSON object";
        return std::nullopt;
    }
    const auto format = document.find("format");
    if (format == document.end() || *format != kFileFormat) {
        problem = "unknown format";
        return std::nullopt;
    }
    const auto entries = document.find("grants");
    if (entries == document.end() || !entries->is_array()) {
        problem = "no list of grants";
        return std::nullopt;
    }
    std::vector<StoredGrant> grants;
    grants.reserve(entries->size());
    for (const auto& entry : *entries) {
        auto grant = ParseGrant(entry, problem);
        if (!grant) {
            return std::nullopt;
        }
        grants.push_back(std::move(*grant));
    }
    return grants;
}
