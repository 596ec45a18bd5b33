#include "service/KeptQueue.h"

#include "platform/core/Log.h"
#include "platform/store/AtomicWriter.h"
#include "platform/store/Files.h"
#include "service/StorageLayout.h"

#include <nlohmann/json.hpp>

namespace OVRA {

namespace {
constexpr int kFormat = 1;
} // namespace

std::string KeptQueue::FileOf(const std::string& root) { return root.empty() ? std::string() : root + "/" + kFileName; }

std::string KeptQueue::ToText(const KeptQueueRecord& record) {
    nlohmann::ordered_json document = {
        {"format", kFormat}, {"account", record.account}, {"paused", record.paused}, {"courses", record.courses}};
    return document.dump();
}

// Only a whole record of the known format is taken; a course name that is not a
// plain name is left out (it could name no course folder anyway).
std::optional<KeptQueueRecord> KeptQueue::FromText(const std::string& text) {
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || document.value("format", 0) != kFormat) return std::nullopt;
    const auto account = document.find("account");
    const auto paused = document.find("paused");
    const auto courses = document.find("courses");
    if (account == document.end() || !account->is_string() || paused == document.end() || !paused->is_boolean() ||
        courses == document.end() || !courses->is_array())
        return std::nullopt;
    KeptQueueRecord record;
    record.account = account->get<std::string>();
    record.paused = paused->get<bool>();
    record.courses.reserve(courses->size());
    for (const auto& course : *courses) {
        if (!course.is_string()) return std::nullopt;
        std::string name = course.get<std::string>();
        if (StorageLayout::IsPlainName(name))
            record.courses.push_back(std::move(name));
        else
            Log::Warning("OVRA: the kept download queue names " + StorageLayout::LogName(name) +
                         ", which is not a plain name; left out");
    }
    return record;
}

std::optional<KeptQueueRecord> KeptQueue::Read(const std::string& root) {
    const std::string path = FileOf(root);
    if (path.empty() || !Files::Exists(path)) return std::nullopt;
    ReadProblem problem;
    std::optional<std::string> text = Files::ReadText(path, ReadOptions{Files::kSmallFileCap, false}, problem);
    std::optional<KeptQueueRecord> record = text ? FromText(*text) : std::nullopt;
    if (!record) {
        Log::Warning("OVRA: the kept download queue " + path +
                     (text ? std::string(" is not a queue") : " cannot be read: " + problem.text) +
                     "; it is set aside and the queue starts empty");
        Files::Move(path, path + ".unreadable");
    }
    return record;
}

bool KeptQueue::Write(const std::string& root, const KeptQueueRecord& record) {
    const std::string path = FileOf(root);
    if (path.empty()) return false;
    std::string failure = AtomicWriter::Write(path, ToText(record), 0600, WriteSync::NotSynced);
    if (failure.empty()) return true;
    Log::Warning("OVRA: the download queue could not be kept: " + failure);
    return false;
}

} // namespace OVRA
