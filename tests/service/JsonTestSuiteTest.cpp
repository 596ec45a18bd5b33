// The community's JSON parsing test suite through the record mapping: y_ inputs are
// JSON, n_ inputs are not, i_ inputs may be either. No input crashes the mapping;
// every n_ input is refused; every input laid out as a course-data file is either
// taken or skipped with a line that names it.
#include "ServiceFixture.h"

#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "tests/TestFiles.h"

#include <algorithm>
#include <set>

using namespace OVRA;

namespace {

// Feeds the inputs of a JSON parsing suite to the record mapping by two routes: straight from
// memory into three record types, and as course-data files on disk that the service layer finds
// when it starts. Both tests draw on the same sorted list. A separate check, made with the parser
// alone, decides whether an input is a JSON object and so could be a record, which keeps the
// expected result independent of the mapping under test.
struct SuiteFile {
    std::string name;
    std::string text;
};

std::vector<SuiteFile> SuiteFiles() {
    std::vector<SuiteFile> files;
    for (const FolderEntry& entry : Files::List(OVRA_JSON_TEST_SUITE)) {
        // The size test comes first because name[1] is read next. "y_a.json" passes; "README.md"
        // fails on its second character.
        if (entry.name.size() < 2 || entry.name[1] != '_' || !Files::EndsWithIgnoringCase(entry.name, ".json"))
            continue;
        files.push_back({entry.name, ReadWholeFile(entry.path)});
    }
    std::sort(files.begin(), files.end(), [](const SuiteFile& a, const SuiteFile& b) { return a.name < b.name; });
    return files;
}

bool TopLevelIsObject(const std::string& text) {
    // With exceptions turned off, a text that is not JSON comes back as a discarded value instead
    // of throwing. "[1]" parses but is no object, so it gives false as well.
    JsonMapper::Parsed parsed = JsonMapper::Parsed::parse(text, nullptr, false);
    return !parsed.is_discarded() && parsed.is_object();
}

} // namespace

TEST(JsonTestSuite, EveryInputIsMappedOrRefusedAndNoRefusedInputIsTaken) {
    const std::vector<SuiteFile> files = SuiteFiles();
    ASSERT_EQ(files.size(), 318u) << "the vendored suite is whole";
    int objects = 0;
    for (const SuiteFile& file : files) {
        // The first record type sets the expectation for the other two: whether a text is taken
        // must not depend on which record is asked for.
        const bool mapped = JsonMapper::FromText<UserResponse>(file.text).has_value();
        EXPECT_EQ(JsonMapper::FromText<LessonResponse>(file.text).has_value(), mapped) << file.name;
        EXPECT_EQ(JsonMapper::FromText<LessonData>(file.text).has_value(), mapped) << file.name;
        if (file.name[0] == 'n') EXPECT_FALSE(mapped) << file.name << " is not JSON";
        if (file.name[0] == 'y') {
            // A valid array or bare number must be refused too, hence the comparison with the
            // top-level check and not with true.
            EXPECT_EQ(mapped, TopLevelIsObject(file.text)) << file.name << ": a JSON object is taken, nothing else";
            objects += mapped;
        }
    }
    EXPECT_GT(objects, 5) << "some y_ inputs are objects the mapping takes";
}

class JsonTestSuiteScan : public ServiceFixture {};

TEST_F(JsonTestSuiteScan, EveryInputAsACourseDataFileIsTakenOrSkippedWithALine) {
    const std::vector<SuiteFile> files = SuiteFiles();
    ASSERT_FALSE(files.empty());
    ASSERT_TRUE(Files::CreateFolders(Path("suite")));
    for (const SuiteFile& file : files) ASSERT_TRUE(Files::WriteText(Path("suite/" + file.name), file.text));
    OVRA_ServiceLayer& layer = AddService("http://127.0.0.1:9");
    Frames(1);
    ASSERT_TRUE(layer.IsPopulated());
    for (const SuiteFile& file : files) {
        const int lines = log.Count(LogLevel::Warning,
                                    "skipped the course-data file " + Path("suite/" + file.name) + ":");
        EXPECT_LE(lines, 1) << file.name;
        if (file.name[0] == 'n') EXPECT_EQ(lines, 1) << file.name << " is refused with a line";
        // For the i_ inputs either outcome passes, but one taken without a line must at least be
        // an object.
        if (lines == 0) EXPECT_TRUE(TopLevelIsObject(file.text)) << file.name << " was taken without being a record";
    }
    EXPECT_LE(layer.localLessons.size(), files.size());
}
