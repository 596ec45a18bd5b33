// The known courses and their data: the two lists (`availableLessons`, `localLessons`)
// and the storage root they are read from, the start-up scan of that root, the
// account's courses merged in, sorting, and deleting what is stored. It owns all
// three; the service layer shows them as its own fields. Every path is formed from
// `root` through StorageLayout, so nothing outside the root is read or deleted.
#pragma once

#include "service/LessonData.h"
#include "service/LessonSource.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace OVRA {

class LocalCourses {
public:
    using Sources = std::vector<std::shared_ptr<LessonSource>>;
    using DataList = std::vector<std::shared_ptr<LessonData>>;

    explicit LocalCourses(std::string root = {}) : root(std::move(root)) {}
    LocalCourses(const LocalCourses&) = delete;
    LocalCourses& operator=(const LocalCourses&) = delete;

    // The storage root (empty: none, and nothing is read or deleted).
    std::string root;
    // Every course known: the account's and those found in storage.
    Sources availableLessons;
    // The course data known: read from storage or received from the service.
    DataList localLessons;

    // Reads every course-data file of the root's course folders into `localLessons`,
    // linked to (or listed as) a course. True when at least one course read is complete.
    bool Scan();
    void Sort();
    void ClearStorage();
    void Delete(const std::shared_ptr<LessonData>& data);

    // The account's courses appended, skipping those already listed.
    void AppendCourses(const Sources& courses);
    // The list replaced by the account's courses, each marked as stored when its
    // course-data file is there; an entry already listed is kept in its place in
    // `courses` too.
    void ReplaceWithAccountCourses(Sources& courses);
    // The same merge in two halves, for an account whose list is long: the plan is
    // made on any thread from the names of the known entries (taken on the main
    // thread), the main thread then only applies it. The account's courses are the
    // plan's own until then: a planned entry already known takes that entry's
    // folder name, as its stored record will.
    struct KnownNames {
        std::vector<std::string> safeurls;
        std::vector<std::string> safetitles;
    };
    struct AccountPlan {
        std::vector<int> kept;    // per course: the index of its known entry, or -1
        std::vector<char> listed; // per course: the first of its safeurl
        std::vector<char> stored; // per course: its course-data file is there
        std::vector<std::string> warnings;
        // The names the reply gave the courses that took a known entry's name.
        std::vector<std::pair<std::size_t, std::string>> replyNames;
    };
    KnownNames Names() const;
    static AccountPlan PlanAccountCourses(const std::string& root, Sources& courses, const KnownNames& known);
    // False, and ReplaceWithAccountCourses done instead, when the known entries are
    // no longer `known` (the list changed while the plan was made).
    bool ApplyAccountCourses(Sources& courses, const AccountPlan& plan, const Sources& known);

    // Course data received from the service: linked to its course and kept in
    // `localLessons` in place of what was there for that course.
    void Keep(const std::shared_ptr<LessonData>& data);

    std::shared_ptr<LessonSource> FindBySafetitle(const std::string& safetitle) const;
    std::shared_ptr<LessonData> FindData(const std::string& safetitle) const;
    bool ContainsEqual(const std::shared_ptr<LessonSource>& src) const;

private:
    void ScanCourseFolder(const std::string& folder, bool& anyComplete);
    std::shared_ptr<LessonData> ReadCourseDataFile(const std::string& path) const;
    void LinkScannedData(const std::shared_ptr<LessonData>& data);
    static std::shared_ptr<LessonSource> KeptEntry(
        const std::unordered_map<std::string, std::shared_ptr<LessonSource>>& previous,
        const std::shared_ptr<LessonSource>& listed);
    static void TakeListedFields(LessonSource& known, const LessonSource& listed);
    std::unordered_set<std::string> ListedSafeurls() const;
    void RelinkData();
};

} // namespace OVRA
