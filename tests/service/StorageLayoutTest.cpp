// The plain-name rule for names that become paths, and hostile course names met by
// the scan, the sign-in reply and the delete operation: nothing outside the root is
// read, written or deleted.
#include "ServiceFixture.h"

#include "platform/net/Http.h"
#include "platform/net/ScriptedTransport.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "service/StorageLayout.h"

using namespace OVRA;

// Checks the name rule alone first: the path builders must refuse exactly the names that
// IsPlainName refuses. The later tests send one shared list of refused names through the course
// scan, a sign-in reply and a delete. They look for side effects, such as list entries, warnings,
// and files planted outside the root that must go unnoticed or survive.
TEST(StorageLayoutTest, PlainNames) {
    struct Case {
        std::string name;
        bool plain;
    };
    // Three dots are an ordinary name, since only "." and ".." have a meaning in a path. The
    // backslash is refused as a separator too. The name with a NUL needs its length given, or the
    // string would end at the NUL. Some literals are split because a "b" straight after "\xA6"
    // would be read as another hex digit.
    const std::vector<Case> cases = {
        {"course-1", true},
        {"Course_Two.v2", true},
        {"...", true},
        {" spaced ", true},
        {"\xC3\xBCml", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/abs", false},
        {"../x", false},
        {"a\\b", false},
        {"..\\x", false},
        {std::string("nul\0x", 5), false},
        {"tab\tx", false},
        {"line\nbreak", false},
        {"del\x7F", false},
        {"x/", false},
        // Marks that reorder or hide text where a name is shown, and the C1 controls.
        {"evil\xE2\x80\xAEgpj.exe", false}, // U+202E right-to-left override
        {"a\xE2\x81\xA6"
         "b",
         false}, // U+2066 left-to-right isolate
        {"a\xE2\x80\x8F"
         "b",
         false}, // U+200F right-to-left mark
        {"a\xD8\x9C"
         "b",
         false}, // U+061C Arabic letter mark
        {"a\xE2\x80\xA8"
         "b",
         false},               // U+2028 line separator
        {"c1\xC2\x9B", false}, // U+009B, a C1 control
        {"\xE2\x80\x94"
         "dash",
         true},                                     // U+2014 em dash is only a letter
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", true}, // Hebrew letters themselves are fine
        {"\xE2\x80", true},                         // a cut sequence holds no control
    };
    for (const Case& c : cases) {
        // Printable escapes control characters and direction marks, so a failing case can be read
        // in the test output.
        SCOPED_TRACE(StorageLayout::Printable(c.name));
        EXPECT_EQ(StorageLayout::IsPlainName(c.name), c.plain);
        EXPECT_EQ(StorageLayout::CourseFolder("/root", c.name).has_value(), c.plain);
        EXPECT_EQ(StorageLayout::CourseDataFile("/root", c.name).has_value(), c.plain);
        EXPECT_EQ(StorageLayout::CoverFile("/root", c.name).has_value(), c.plain);
        EXPECT_EQ(StorageLayout::VideoFile("/root", c.name, 1).has_value(), c.plain);
    }
}

TEST(StorageLayoutTest, PathsOfTheLayout) {
    EXPECT_EQ(StorageLayout::LoginFile("/r"), "/r/auth");
    EXPECT_EQ(StorageLayout::CourseFolder("/r", "c"), "/r/c");
    EXPECT_EQ(StorageLayout::CourseDataFile("/r", "c"), "/r/c/c.json");
    EXPECT_EQ(StorageLayout::CoverFile("/r", "c"), "/r/c/cover.png");
    EXPECT_EQ(StorageLayout::VideoFile("/r", "c", 12), "/r/c/c_12.ovra");
    // The number goes into the file name as it is, sign included, so a negative one still gives a
    // distinct, valid path.
    EXPECT_EQ(StorageLayout::VideoFile("/r", "c", -3), "/r/c/c_-3.ovra");
    // Without a root nothing is formed: "/" + name would be an absolute path.
    EXPECT_FALSE(StorageLayout::LoginFile(""));
    EXPECT_FALSE(StorageLayout::CourseFolder("", "c"));
    // The length of 4 keeps the trailing NUL in the string. The newline comes out as \x0A and the
    // NUL as \x00, inside quotes.
    EXPECT_EQ(StorageLayout::Printable(std::string("a\nb\0", 4)), "\"a\\x0Ab\\x00\"");
    // U+202E is replaced by its escape, while the two bytes of the letter after "b" stay as they
    // are: only what is unsafe to show is changed.
    EXPECT_EQ(StorageLayout::Printable("a\xE2\x80\xAE"
                                       "b\xC3\xBC"),
              "\"a\\u202Eb\xC3\xBC\"");
}

namespace {

// Shared by the three tests below. The entries cover climbing out of the root, absolute paths,
// separators, names that mean the root itself, and control or direction characters.
const std::vector<std::string> kHostileNames = {"../outside",
                                                "/abs",
                                                "a/b",
                                                "..",
                                                "",
                                                ".",
                                                "..\\outside",
                                                std::string("nul\0", 4),
                                                "line\nbreak",
                                                "rtl\xE2\x80\xAEvom.ovra"};

} // namespace

class HostileNames : public ServiceFixture {};

TEST_F(HostileNames, ScanSkipsCourseDataWhoseNameIsNotPlain) {
    for (std::size_t i = 0; i < kHostileNames.size(); ++i) {
        LessonData data;
        data.safetitle = kHostileNames[i];
        data.id = static_cast<int>(i) + 1;
        // The folder and file names are harmless, so only the name inside the data can be the
        // reason for skipping it.
        std::string folder = Path("folder" + std::to_string(i));
        Files::CreateFolders(folder);
        Files::WriteText(folder + "/course.json", JsonMapper::ToText(data));
    }
    WriteCourse("fine", 50, 1, 1);
    OVRA_ServiceLayer& layer = AddService("http://127.0.0.1:1");
    Frames(1);
    EXPECT_TRUE(layer.IsPopulated());
    ASSERT_EQ(layer.localLessons.size(), 1u);
    EXPECT_EQ(layer.localLessons[0]->safetitle, "fine");
    ASSERT_EQ(layer.availableLessons.size(), 1u);
    for (std::size_t i = 0; i < kHostileNames.size(); ++i) {
        SCOPED_TRACE(StorageLayout::Printable(kHostileNames[i]));
        // Each skipped file is named in exactly one warning, so a user can find it.
        EXPECT_EQ(log.Count(LogLevel::Warning, Path("folder" + std::to_string(i) + "/course.json")), 1);
    }
}

TEST_F(HostileNames, SignInReplyNeverLooksOutsideTheRoot) {
    auto scripted = std::make_shared<ScriptedTransport>();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(scripted);
    // Each name's would-be course-data file outside the root exists, so a lookup
    // that escaped the root would mark the course local.
    Files::WriteText(profile / "outside.json", "{}");
    Files::CreateFolders(profile / "outside");
    // With "../outside" in both places, <root>/<name>/<name>.json becomes
    // <root>/../outside/../outside.json, which is outside.json one level above the root. This
    // second file covers a lookup that climbs only once.
    Files::WriteText(profile / "outside/outside.json", "{}");
    UserResponse reply;
    reply.status = "success";
    // Both tokens are needed, because a success without them is treated as a failed sign-in and
    // the courses would not be taken.
    reply.data->tokens = {"access", "refresh"};
    int id = 1;
    for (const std::string& name : kHostileNames) {
        auto src = std::make_shared<LessonSource>();
        src->id = id++;
        src->safetitle = name;
        // The id has already moved on, so the first entry gets "url2". What matters is that the
        // values differ, so that entries are not dropped as duplicates and the size check can
        // expect all ten.
        src->safeurl = "url" + std::to_string(id);
        reply.data->course.push_back(src);
    }
    scripted->Reply("http://api.test/apiv2/authenticate", JsonMapper::ToText(reply));
    OVRA_ServiceLayer& layer = AddService("http://api.test");
    Frames(1);
    layer.SubmitCredentials("user@example.com", "pw");
    ASSERT_TRUE(PumpUntil([&] { return layer.IsSignedIn(); }, "the sign-in"));
    // A refused name does not remove the course from the list; it only keeps the course from being
    // looked up on disk.
    ASSERT_EQ(layer.availableLessons.size(), kHostileNames.size());
    for (const auto& src : layer.availableLessons) {
        SCOPED_TRACE(StorageLayout::Printable(src->safetitle));
        EXPECT_FALSE(src->existsLocally);
    }
    EXPECT_TRUE(Files::FileExists(Path("auth")));
    EXPECT_EQ(log.Count(LogLevel::Warning, "not a plain name"), static_cast<int>(kHostileNames.size()));
}

TEST_F(HostileNames, DeleteNeverRemovesAnythingOutsideTheRoot) {
    Files::CreateFolders(profile / "outside");
    Files::WriteText(profile / "outside/keep.txt", "keep");
    Files::WriteText(profile / "victim.txt", "keep");
    OVRA_ServiceLayer& layer = AddService("http://127.0.0.1:1");
    Frames(1);
    for (const std::string& name : kHostileNames) {
        SCOPED_TRACE(StorageLayout::Printable(name));
        auto data = std::make_shared<LessonData>("N");
        data->source = std::make_shared<LessonSource>();
        data->source->safetitle = name;
        // Marked as local, so that a delete that went through would have something to change. The
        // flag and the list entry both staying as they are shows that it was refused.
        data->source->existsLocally = true;
        layer.localLessons.push_back(data);
        layer.DeleteCurrentLessonFromStorage(data);
        EXPECT_TRUE(data->source->existsLocally);
        EXPECT_EQ(layer.localLessons.size(), 1u);
        layer.localLessons.clear();
    }
    EXPECT_TRUE(Files::FileExists(profile / "outside/keep.txt"));
    EXPECT_TRUE(Files::FileExists(profile / "victim.txt"));
    // An empty name or "." would resolve to the root itself and ".." to its parent, so the root
    // must be checked as well as the planted files.
    EXPECT_TRUE(Files::FolderExists(Root()));
    EXPECT_FALSE(log.Contains("Deleting: "));
}
