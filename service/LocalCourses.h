// The known courses and their data as the service layer keeps them: the lists it
// owns (`availableLessons`, `localLessons`, held here by reference), the start-up scan
// of the storage root, the account's courses merged in, sorting, and deleting what
// is stored. Every path is formed from the root given at construction through
// StorageLayout, so nothing outside the root is read or deleted.
#pragma once

#include "service/LessonData.h"
#include "service/LessonSource.h"

#include <memory>
#include <string>
#include <vector>

namespace OVRA {

class LocalCourses {
public:
    using Sources = std::vector<std::shared_ptr<LessonSource>>;
    using DataList = std::vector<std::shared_ptr<LessonData>>;

    LocalCourses(Sources& availableLessons, DataList& localLessons, const std::string& root)
        : availableLessons(availableLessons), localLessons(localLessons), root(root) {}
    LocalCourses(const LocalCourses&) = delete;
    LocalCourses& operator=(const LocalCourses&) = delete;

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
    void RelinkData();
    static std::shared_ptr<LessonSource> KeptEntry(const Sources& previous,
                                                   const std::shared_ptr<LessonSource>& listed);

    Sources& availableLessons;
    DataList& localLessons;
    const std::string& root;
};

} // namespace OVRA
