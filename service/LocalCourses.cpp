/*
 * Reads the stored course records from the folders under the root, merges the account's courses
 * into the entries already known, and sorts, looks up and deletes courses. Records in
 * `localLessons` point at shared entries and find them by `safetitle`, while the account's list is
 * matched by `safeurl`. The merge runs either in one go (ReplaceWithAccountCourses) or as Names,
 * PlanAccountCourses and ApplyAccountCourses, where only the last step changes the two lists. Both
 * ways end in RelinkData, which moves records from dropped entries to the new entry of the same
 * name, if there is one.
 */
#include "service/LocalCourses.h"

#include "platform/core/Log.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "service/LessonDataSortComparer.h"
#include "service/LessonSourceComparer.h"
#include "service/LessonSourceSortComparer.h"
#include "service/StorageLayout.h"
#include "service/VideoFileNames.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace OVRA {

namespace {

// Case-sensitive. The length test must come first: with a text shorter than the ending, the
// unsigned subtraction would wrap to a huge position and compare would throw.
bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

// ---- The start-up scan ------------------------------------------------------------

bool LocalCourses::Scan() {
    bool anyComplete = false;
    if (root.empty()) return false;
    // One level only: files lying directly in the root are passed over.
    for (const FolderEntry& entry : Files::List(root))
        if (entry.isFolder) ScanCourseFolder(entry.path, anyComplete);
    return anyComplete;
}

// `anyComplete` is only raised here, never lowered, so one complete course in any folder decides
// the result of Scan. A folder with several course-data files gives one record for each readable
// file.
void LocalCourses::ScanCourseFolder(const std::string& folder, bool& anyComplete) {
    for (const FolderEntry& entry : Files::List(folder)) {
        if (entry.isFolder || !Files::EndsWithIgnoringCase(entry.name, StorageLayout::kCourseDataEnding)) continue;
        std::shared_ptr<LessonData> data = ReadCourseDataFile(entry.path);
        if (!data) continue;
        LinkScannedData(data);
        localLessons.push_back(data);
        // A video the player was preparing when the program stopped gets its name back.
        VideoFileNames::RecoverFolder(folder, data->safetitle);
        // Comes after RecoverFolder, so the check sees the folder with the recovered names in
        // place.
        if (data->CheckComplete(root)) anyComplete = true;
    }
}

// Null for a file that cannot be read, is not a course record or carries a name unfit for a path.
// Each case logs a line and the scan goes on with the next file.
std::shared_ptr<LessonData> LocalCourses::ReadCourseDataFile(const std::string& path) const {
    ReadProblem problem;
    std::optional<std::string> text = Files::ReadText(path, ReadOptions{StoredFileCaps::kCourseDataFile, false},
                                                      problem);
    if (!text) {
        Log::Warning("OVRA: skipped the course-data file " + path + ": " +
                     (problem.text.empty() ? "it cannot be read" : problem.text));
        return nullptr;
    }
    std::optional<LessonData> data = JsonMapper::FromText<LessonData>(*text);
    if (!data) {
        Log::Warning("OVRA: skipped the course-data file " + path + ": it is not a course record");
        return nullptr;
    }
    // The name comes from the file's content, not from the folder it lies in, and later forms
    // paths for recovery and deletion. It is checked here, before the record reaches a list.
    if (!StorageLayout::IsPlainName(data->safetitle)) {
        Log::Warning("OVRA: skipped the course-data file " + path + ": its safetitle " +
                     StorageLayout::Printable(data->safetitle) + " is not a plain name");
        return nullptr;
    }
    return std::make_shared<LessonData>(std::move(*data));
}

// The link goes by `safetitle`. A record without a listed course gets an entry of its own, with
// `id` 0 and an empty `safeurl`. A second record of the same name then finds that entry instead of
// adding another.
void LocalCourses::LinkScannedData(const std::shared_ptr<LessonData>& data) {
    data->source = FindBySafetitle(data->safetitle);
    if (data->source) {
        data->source->existsLocally = true;
        return;
    }
    auto local = std::make_shared<LessonSource>();
    local->title = data->title;
    local->safetitle = data->safetitle;
    local->number = data->number;
    local->app = data->app;
    local->cover = data->cover;
    local->existsLocally = true;
    data->source = local;
    availableLessons.push_back(std::move(local));
}

// ---- The account's courses --------------------------------------------------------

// Equal entries are those with the same safeurl (LessonSourceComparer); a set of
// the listed ones keeps the merge linear, as an account may own 100,000 courses.
void LocalCourses::AppendCourses(const Sources& courses) {
    // The set grows with each course appended, so repeats within `courses` are skipped as well:
    // with a listed, the input a, b, b adds b once.
    std::unordered_set<std::string> listed = ListedSafeurls();
    for (const std::shared_ptr<LessonSource>& course : courses)
        if (course && listed.insert(course->safeurl).second) availableLessons.push_back(course);
}

// A course already listed (same safeurl) keeps its entry, taking the new listed
// fields: tiles, the running download and the queue hold that entry, so a refresh
// while they run leaves them valid and a course cannot be queued twice.
void LocalCourses::ReplaceWithAccountCourses(Sources& courses) {
    std::unordered_map<std::string, std::shared_ptr<LessonSource>> previous;
    for (std::shared_ptr<LessonSource>& known : availableLessons)
        if (known) previous.emplace(known->safeurl, std::move(known)); // the first of equal ones
    // Entries the account's list does not name leave here, those made by the scan among them. A
    // record that points at one still keeps it alive through its shared pointer until RelinkData
    // finds a successor.
    availableLessons.clear();
    std::unordered_set<std::string> listed;
    // One listing of the root in place of a look at every course's folder.
    std::unordered_set<std::string> folders;
    for (const FolderEntry& entry : Files::List(root))
        if (entry.isFolder) folders.insert(entry.name);
    for (std::shared_ptr<LessonSource>& course : courses) {
        if (!course) continue;
        course = KeptEntry(previous, course);
        // Looks at the name after KeptEntry, so for a known course this is the folder name already
        // in use. A course without a usable name is still listed, only never marked as stored
        // here.
        if (std::optional<std::string> file = StorageLayout::CourseDataFile(root, course->safetitle)) {
            // The set lookup comes first, so the disk is asked only about courses that have a
            // folder. The mark is only set, so an entry already marked keeps it.
            if (folders.count(course->safetitle) && Files::FileExists(*file)) course->existsLocally = true;
        } else {
            Log::Warning("OVRA: the course " + StorageLayout::Printable(course->safetitle) +
                         " has a name that is not a plain name; it gets no local files");
        }
        if (listed.insert(course->safeurl).second) availableLessons.push_back(course);
    }
    RelinkData();
}

// One slot for each entry, with empty texts for a null one, so that index i here is index i in
// `availableLessons`. The plan's `kept` indices depend on that. The texts are copies, so the plan
// needs no access to the shared entries.
LocalCourses::KnownNames LocalCourses::Names() const {
    KnownNames names;
    names.safeurls.reserve(availableLessons.size());
    names.safetitles.reserve(availableLessons.size());
    for (const std::shared_ptr<LessonSource>& known : availableLessons) {
        names.safeurls.push_back(known ? known->safeurl : std::string());
        names.safetitles.push_back(known ? known->safetitle : std::string());
    }
    return names;
}

// What ReplaceWithAccountCourses works out, without touching the known entries.
LocalCourses::AccountPlan LocalCourses::PlanAccountCourses(const std::string& root, Sources& courses,
                                                           const KnownNames& known) {
    // The keys are views into `known.safeurls`, which must stay unchanged while the map is in use.
    std::unordered_map<std::string_view, int> previous;
    previous.reserve(known.safeurls.size());
    for (std::size_t i = 0; i < known.safeurls.size(); ++i)
        previous.emplace(known.safeurls[i], static_cast<int>(i)); // the first of equal ones
    std::unordered_set<std::string> folders;
    for (const FolderEntry& entry : Files::List(root))
        if (entry.isFolder) folders.insert(entry.name);
    AccountPlan plan;
    // Example: known safeurls a, b and courses b, c, b give `kept` 1, -1, 1 and `listed` 1, 1, 0.
    // The second b still maps to the known entry but is not listed twice.
    plan.kept.assign(courses.size(), -1);
    plan.listed.assign(courses.size(), 0);
    plan.stored.assign(courses.size(), 0);
    // Views into the courses' own `safeurl` texts. The loop below may change a `safetitle` but no
    // `safeurl`, so they stay valid.
    std::unordered_set<std::string_view> listed;
    for (std::size_t i = 0; i < courses.size(); ++i) {
        std::shared_ptr<LessonSource>& course = courses[i];
        if (!course) continue;
        if (auto found = previous.find(course->safeurl); found != previous.end()) {
            plan.kept[i] = found->second;
            const std::string& name = known.safetitles[static_cast<std::size_t>(found->second)];
            // The known name replaces the reply's before the disk is checked, so `stored` tells
            // about the folder the entry will keep. The reply's name is put aside with its index
            // so that ApplyAccountCourses can put it back.
            if (course->safetitle != name) plan.replyNames.emplace_back(i, std::exchange(course->safetitle, name));
        }
        if (std::optional<std::string> file = StorageLayout::CourseDataFile(root, course->safetitle)) {
            plan.stored[i] = folders.count(course->safetitle) && Files::FileExists(*file);
        } else {
            // Collected, not logged: ApplyAccountCourses logs them when it uses the plan. Its
            // fallback drops them, as ReplaceWithAccountCourses logs its own.
            plan.warnings.push_back("OVRA: the course " + StorageLayout::Printable(course->safetitle) +
                                    " has a name that is not a plain name; it gets no local files");
        }
        plan.listed[i] = listed.insert(course->safeurl).second;
    }
    return plan;
}

bool LocalCourses::ApplyAccountCourses(Sources& courses, const AccountPlan& plan, const Sources& known) {
    // Compares pointers position by position, so an entry added, removed or moved since Names was
    // taken makes the `kept` indices useless and the plan is dropped.
    if (availableLessons != known || plan.kept.size() != courses.size()) {
        // The reply's names go back first, because the full merge must decide afresh, against the
        // current list, which names to keep.
        for (const auto& [index, name] : plan.replyNames)
            if (index < courses.size() && courses[index]) courses[index]->safetitle = name;
        ReplaceWithAccountCourses(courses);
        return false;
    }
    for (const std::string& warning : plan.warnings) Log::Warning(warning);
    Sources next;
    next.reserve(courses.size());
    for (std::size_t i = 0; i < courses.size(); ++i) {
        std::shared_ptr<LessonSource>& course = courses[i];
        if (!course) continue;
        if (plan.kept[i] >= 0) {
            const std::shared_ptr<LessonSource>& entry = known[static_cast<std::size_t>(plan.kept[i])];
            TakeListedFields(*entry, *course);
            // The caller's vector gets the known entry too, so later use of `courses` reaches the
            // object that tiles and the queue hold.
            course = entry;
        }
        if (plan.stored[i]) course->existsLocally = true;
        if (plan.listed[i]) next.push_back(course);
    }
    availableLessons = std::move(next);
    // Must follow the swap, as it reads the new list.
    RelinkData();
    return true;
}

// A record read at start-up before any sign-in names the entry made for it then; the
// account's list brings its own entry for the course, which the tiles, the queue and
// the details use from now on: the record follows it.
void LocalCourses::RelinkData() {
    if (localLessons.empty()) return;
    // Plain pointers used for identity only; `availableLessons` keeps the objects alive meanwhile.
    std::unordered_set<const LessonSource*> entries;
    std::unordered_map<std::string, std::shared_ptr<LessonSource>> bySafetitle;
    for (const std::shared_ptr<LessonSource>& src : availableLessons)
        if (src) {
            entries.insert(src.get());
            bySafetitle.emplace(src->safetitle, src); // the first, as FindBySafetitle
        }
    for (const std::shared_ptr<LessonData>& data : localLessons) {
        // A record whose entry is still listed is left alone, even if another entry has the same
        // name. One with no entry at all is linked here too.
        if (!data || (data->source && entries.count(data->source.get()))) continue;
        auto entry = bySafetitle.find(data->safetitle);
        if (entry != bySafetitle.end()) data->source = entry->second;
    }
}

// Gives back the known entry, updated in place so that all its holders see the new fields, or
// `listed` itself when the `safeurl` is new.
std::shared_ptr<LessonSource> LocalCourses::KeptEntry(
    const std::unordered_map<std::string, std::shared_ptr<LessonSource>>& previous,
    const std::shared_ptr<LessonSource>& listed) {
    auto found = previous.find(listed->safeurl);
    if (found == previous.end()) return listed;
    const std::shared_ptr<LessonSource>& known = found->second;
    TakeListedFields(*known, *listed);
    return known;
}

// The name stays: it is the folder a running download writes to.
void LocalCourses::TakeListedFields(LessonSource& known, const LessonSource& listed) {
    // `safeurl` needs no copy, being what the two were matched by. The client-side state, such as
    // `isDownloading` and `request`, is left as it is.
    known.id = listed.id;
    known.number = listed.number;
    known.title = listed.title;
    known.cover = listed.cover;
    known.app = listed.app;
}

std::unordered_set<std::string> LocalCourses::ListedSafeurls() const {
    std::unordered_set<std::string> listed;
    listed.reserve(availableLessons.size());
    for (const std::shared_ptr<LessonSource>& known : availableLessons)
        if (known) listed.insert(known->safeurl);
    return listed;
}

// `data` must not be null. Its source becomes null when no listed course has the name. A replaced
// record keeps its position in the list, and holders of the old object go on seeing the old one.
void LocalCourses::Keep(const std::shared_ptr<LessonData>& data) {
    data->source = FindBySafetitle(data->safetitle);
    auto known = std::find_if(localLessons.begin(), localLessons.end(),
                              [&](const auto& entry) { return entry && entry->safetitle == data->safetitle; });
    if (known != localLessons.end())
        *known = data;
    else
        localLessons.push_back(data);
}

// ---- Sorting and deleting ---------------------------------------------------------

void LocalCourses::Sort() {
    // Stable, so entries the comparer ranks equal, such as two stored courses with the same `id`,
    // keep their order from one sort to the next.
    std::stable_sort(availableLessons.begin(), availableLessons.end(), LessonSourceSortComparer{});
    std::stable_sort(localLessons.begin(), localLessons.end(), LessonDataSortComparer{});
}

void LocalCourses::ClearStorage() {
    if (!root.empty()) {
        // Folders whose path ends in exactly "OSX" or "Windows" stay, and so do files directly in
        // the root.
        for (const FolderEntry& entry : Files::List(root))
            if (entry.isFolder && !EndsWith(entry.path, "OSX") && !EndsWith(entry.path, "Windows"))
                Files::Delete(entry.path);
    }
    // Done even with an empty root: the records go, while the courses stay listed as not stored.
    localLessons.clear();
    for (const std::shared_ptr<LessonSource>& src : availableLessons)
        if (src) src->existsLocally = false;
}

void LocalCourses::Delete(const std::shared_ptr<LessonData>& data) {
    if (!data) return;
    // The folder name is taken from the source, so a record without one is linked first. If no
    // entry matches, nothing is deleted.
    if (!data->source) data->source = FindBySafetitle(data->safetitle);
    if (!data->source) return;
    std::optional<std::string> folder = StorageLayout::CourseFolder(root, data->source->safetitle);
    if (!folder) {
        Log::Warning("OVRA: not deleting the course " + StorageLayout::Printable(data->source->safetitle) +
                     ": its name is not a plain name");
        return;
    }
    // With no folder on disk it ends here, leaving the lists and marks as they were.
    if (!Files::Exists(*folder)) return;
    Log::Info("Deleting: " + data->source->number);

    // A sign-in refills the list with new objects, so data->source may not be in it.
    std::shared_ptr<LessonSource> entry;
    if (std::find(availableLessons.begin(), availableLessons.end(), data->source) != availableLessons.end()) {
        entry = data->source;
    } else {
        // The list may hold another object for this course, so the first entry with the record's
        // `number` stands in for it.
        auto found = std::find_if(availableLessons.begin(), availableLessons.end(),
                                  [&](const auto& src) { return src && src->number == data->number; });
        if (found != availableLessons.end()) entry = *found;
    }
    // Both objects are unmarked, since they can differ and either may still be held elsewhere.
    if (entry) entry->existsLocally = false;
    data->source->existsLocally = false;

    Files::Delete(*folder);
    // A download fetches the course data again and keeps the new record in place of
    // the one the caller may hold: every record of the course goes with its folder.
    const std::string safetitle = data->safetitle;
    // Compares with a copy of the name because `data` may refer to an element of this very list,
    // which the erase moves or destroys.
    localLessons.erase(std::remove_if(localLessons.begin(), localLessons.end(),
                                      [&](const std::shared_ptr<LessonData>& known) {
                                          return known == data || (known && known->safetitle == safetitle);
                                      }),
                       localLessons.end());
}

// ---- Lookups ----------------------------------------------------------------------

std::shared_ptr<LessonSource> LocalCourses::FindBySafetitle(const std::string& safetitle) const {
    // The first match in list order wins, which RelinkData's map copies by keeping the first of
    // equal names.
    for (const std::shared_ptr<LessonSource>& src : availableLessons)
        if (src && src->safetitle == safetitle) return src;
    return nullptr;
}

std::shared_ptr<LessonData> LocalCourses::FindData(const std::string& safetitle) const {
    for (const std::shared_ptr<LessonData>& data : localLessons)
        if (data && data->safetitle == safetitle) return data;
    return nullptr;
}

bool LocalCourses::ContainsEqual(const std::shared_ptr<LessonSource>& src) const {
    // A null `src` counts as contained when the list holds a null entry, as the comparer takes two
    // absent entries as equal.
    return std::any_of(availableLessons.begin(), availableLessons.end(),
                       [&](const auto& known) { return LessonSourceComparer::Equals(known, src); });
}

} // namespace OVRA
