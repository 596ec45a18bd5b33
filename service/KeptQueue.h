// The download queue kept across runs: the account it belongs to, whether the user
// paused it, and its courses by safetitle in the queue's order (the running one
// first). One small JSON file beside the login file, replaced whole on each change
// (a kill leaves the old queue or the new one), read once at start. Names read back
// are checked like any name from outside before they find a course.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace OVRA {

struct KeptQueueRecord {
    std::string account; // the e-mail address of the account that queued them
    bool paused = false;
    std::vector<std::string> courses;

    bool operator==(const KeptQueueRecord&) const = default;
};

class KeptQueue {
public:
    static constexpr const char* kFileName = "downloads.json";

    // root + "/downloads.json"; empty for an empty root.
    static std::string FileOf(const std::string& root);
    // The kept record; none when there is no file (said in the log when the file is
    // there but cannot be read or is not a queue, and then moved aside).
    static std::optional<KeptQueueRecord> Read(const std::string& root);
    // False (and a warning) when the file could not be replaced.
    static bool Write(const std::string& root, const KeptQueueRecord& record);

    static std::string ToText(const KeptQueueRecord& record);
    static std::optional<KeptQueueRecord> FromText(const std::string& text);
};

} // namespace OVRA
