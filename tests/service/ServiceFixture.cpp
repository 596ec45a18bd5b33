/*
 * Builds the surroundings of a service test and takes them down again: platform folders inside a
 * temporary profile, a preference store, the HTTP client and an engine whose frames run when the
 * test asks for them. Nothing advances between frames, so waiting for a reply means pumping frames
 * until a condition holds. The helpers prepare two separate sides, the client's local files under
 * Root() and a catalogue folder that the reference service serves. Titles in courseTitles must be
 * set before StartService, which copies them into the catalogue, and helpers that talk to the
 * service need it started first.
 */
#include "ServiceFixture.h"
#include "tests/Deadline.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "platform/net/Md5.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "service/JsonMapper.h"

#include <csignal>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace OVRA;

namespace {

// Bytes that differ from course to course and video to video, so a file put
// together from the wrong pieces never matches.
std::string MediaBytes(const std::string& seed, std::size_t size) {
    std::string bytes(size, '\0');
    // The seed is hashed into a 32-bit state, which a shift-and-xor generator then advances once
    // per byte. The same seed and size give the same bytes on each run, so a failure can be
    // repeated.
    std::uint32_t state = 2166136261u;
    // The cast stops characters above 127 from being sign-extended, which would flip the upper
    // bits of the state on platforms where char is signed.
    for (char c : seed) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

void WritePng(const std::string& path, const std::string& seed) {
    const int width = 24, height = 12;
    std::string pixels = MediaBytes(seed, static_cast<std::size_t>(width * height * 4));
    // Bytes 3, 7, 11 and so on are the alpha channel. They are set to full so that the picture is
    // opaque and just its colours depend on the seed.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = static_cast<char>(0xFF);
    stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
}

// The name is relative to the catalogue folder. StartService uses it both to write the file and as
// the catalogue's "file" entry, and ServedVideo uses it to read the file back, so the three must
// agree.
std::string VideoFileName(const std::string& safetitle, int number) {
    return "media/" + safetitle + "-" + std::to_string(number) + ".mp4";
}

std::string CoverFileName(const std::string& safetitle) { return "media/" + safetitle + "-cover.png"; }

} // namespace

namespace {
// Appends to the string behind context, so the picture is complete however many pieces the PNG
// writer hands over.
void AppendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
} // namespace

std::vector<std::string> QueuedNames(const std::vector<std::shared_ptr<OVRA::LessonSource>>& queued) {
    std::vector<std::string> names;
    // Entries are dereferenced unchecked, so the queue must hold no null; Listed, in contrast,
    // skips nulls.
    for (const auto& source : queued) names.push_back(source->safetitle);
    return names;
}

std::shared_ptr<OVRA::LessonSource> Listed(const OVRA::OVRA_ServiceLayer& layer, const std::string& safetitle) {
    for (const auto& src : layer.availableLessons)
        if (src && src->safetitle == safetitle) return src;
    return nullptr;
}

std::string PngOfOneShade(int width, int height, unsigned char shade) {
    // The shade fills the alpha channel too, so a shade below 255 gives a partly transparent
    // picture.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4), shade);
    std::string png;
    stbi_write_png_to_func(&AppendTo, &png, width, height, 4, pixels.data(), width * 4);
    return png;
}

ServiceFixture::ServiceFixture() : store(profile / "prefs.json") {
    // The service in this process writes replies to connections the client closes
    // (a cancelled download, a killed program): that is the write's error, as in the
    // client itself, not the end of the test.
    std::signal(SIGPIPE, SIG_IGN);
    Log::SetStandardOutput(false);
    PlatformFolders folders;
    folders.persistentData = Root();
    folders.config = profile.Path();
    folders.cache = profile / "cache";
    Platform::Configure(folders);
    Files::CreateFolders(Root());
    // The registry gets a plain pointer to a member of this fixture, so the handle has to be reset
    // before the store is destroyed; the destructor does that.
    preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(std::make_shared<CurlTransport>());
    auto manual = std::make_unique<ManualClock>(1.0 / 60.0);
    // The raw pointer is taken before ownership moves into the engine. It is valid for as long as
    // the engine lives.
    clock = manual.get();
    engine = std::make_unique<Engine>(std::move(manual));
}

ServiceFixture::~ServiceFixture() {
    // Printed before the teardown, so the messages of the shutdown do not mix with those of the
    // failed test.
    if (HasFailure()) std::cerr << "---- log of the failed test ----\n" << log.Joined() << "\n";
    // The engine goes first, while the transport, the service and the preferences still exist for
    // components that use them as they shut down. The preferences are withdrawn last.
    engine->Shutdown();
    engine.reset();
    transportHandle.Reset();
    service.Stop();
    preferencesHandle.Reset();
}

OVRA_ServiceLayer& ServiceFixture::AddService(const std::string& apiBase) {
    SceneObject& object = engine->GetScene().CreateObject("Service");
    return object.AddComponent<OVRA_ServiceLayer>([&](OVRA_ServiceLayer& layer) { layer.apiBase = apiBase; });
}

Component& ServiceFixture::AddTaskOwner() {
    return engine->GetScene().CreateObject("Task owner").AddComponent<TaskOwner>();
}

void ServiceFixture::Frames(int count) {
    for (int i = 0; i < count; ++i) engine->RunFrame();
}

void ServiceFixture::ClearScene() {
    // The loop takes the front root afresh each time, because destroying an object changes the
    // list and would invalidate an iterator over it.
    Scene& scene = engine->GetScene();
    while (!scene.Roots().empty()) scene.DestroyImmediate(*scene.Roots().front());
}

bool ServiceFixture::PumpUntil(const std::function<bool()>& condition, const std::string& what,
                               std::chrono::milliseconds deadline) {
    // Each round of the wait runs one engine frame; without it, the work that the condition waits
    // for would not move on.
    return WaitWithDeadline(
        condition, what, [this] { engine->RunFrame(); }, deadline);
}

std::shared_ptr<LessonData> ServiceFixture::WriteCourse(const std::string& safetitle, int id, int videos, int present,
                                                        const std::string& fileName) {
    auto data = std::make_shared<LessonData>("N-" + safetitle);
    data->id = id;
    data->safetitle = safetitle;
    data->title = "Title of " + safetitle;
    data->cover = "http://127.0.0.1:1/cover.png";
    data->app.name = "App";
    Sections section;
    for (int number = 1; number <= videos; ++number) {
        Videos video;
        // Ids start at 101 and numbers at 1, so video 2 has id 102 and code that confuses the two
        // fails visibly. The files below are named by number.
        video.id = 100 + number;
        video.number = number;
        video.title = "Video " + std::to_string(number);
        section.videos.push_back(video);
    }
    data->chapters.push_back(Chapters{"Chapter", {section}});
    std::string folder = Path(safetitle);
    Files::CreateFolders(folder);
    // The file holds the same record that is returned, so a test can compare what the layer loads
    // with it. Without a fileName, a course "abc" is written to abc/abc.json.
    Files::WriteText(folder + "/" + (fileName.empty() ? safetitle + ".json" : fileName), JsonMapper::ToText(*data));
    // The files exist for numbers 1 to present: with three videos and present at 2, the third is
    // missing and the course is incomplete.
    for (int number = 1; number <= present; ++number)
        Files::WriteText(folder + "/" + safetitle + "_" + std::to_string(number) + ".ovra", "video");
    return data;
}

void ServiceFixture::WriteLoginFile(std::chrono::seconds age, const std::vector<CatalogueCourseSpec>& courses,
                                    const std::string& access, const std::string& refresh) {
    UserResponse record;
    record.status = "success";
    record.msg = "Welcome back";
    record.data->tokens = {access, refresh};
    // The id 7 matches the account that StartService writes, so the login file and the service
    // describe the same user.
    record.data->user = {7, kCatalogueUser.email};
    for (const CatalogueCourseSpec& spec : courses) {
        auto src = std::make_shared<LessonSource>();
        src->id = spec.id;
        src->safetitle = spec.safetitle;
        // An empty safeurl falls back to the safetitle. StartService applies the same rule, so a
        // spec gives the same address in both places.
        src->safeurl = spec.safeurl.empty() ? spec.safetitle : spec.safeurl;
        record.data->course.push_back(src);
    }
    // A larger age moves the stamp further into the past. The point in time is converted to ticks
    // since 1601 on assignment.
    record.timestamp = Platform::UtcNow() - age;
    // As the client writes it: owner-only.
    Files::WriteAtomic(Path("auth"), JsonMapper::ToText(record), 0600);
}

void ServiceFixture::SetLastLogState(int value) {
    store.SetInt("LastLogState", value);
    store.Flush();
}

void ServiceFixture::StartService(const std::vector<CatalogueCourseSpec>& courses, bool faults, int port,
                                  const std::string& tokenFile) {
    nlohmann::ordered_json document;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    nlohmann::ordered_json owned = nlohmann::ordered_json::array();
    for (const CatalogueCourseSpec& spec : courses) {
        std::filesystem::create_directories(catalogue / "media");
        nlohmann::ordered_json videos = nlohmann::ordered_json::array();
        for (int number = 1; number <= spec.videos; ++number) {
            nlohmann::ordered_json video = {
                {"id", 1000 + number}, {"title", "Video " + std::to_string(number)}, {"duration", "0:01"}};
            // Without bytes no file is written and no "file" entry is added, so the video is
            // listed without any media behind it.
            if (spec.videoBytes > 0) {
                std::string file = VideoFileName(spec.safetitle, number);
                // The stream is a temporary that closes at the end of the statement, so the bytes
                // are on disk before the service starts. The seed joins course and number, as in
                // "abc/2".
                std::ofstream(catalogue / file, std::ios::binary)
                    << MediaBytes(spec.safetitle + "/" + std::to_string(number), spec.videoBytes);
                video["file"] = file;
            }
            videos.push_back(video);
        }
        // The JSON library reads a brace list as an object when each element is a pair starting
        // with a string, and as an array otherwise. The extra braces around the chapter and the
        // section make each a list of one object; removing a pair would change the structure.
        nlohmann::ordered_json course = {
            {"id", spec.id},
            {"safetitle", spec.safetitle},
            {"safeurl", spec.safeurl.empty() ? spec.safetitle : spec.safeurl},
            {"number", "N-" + spec.safetitle},
            {"title",
             courseTitles.count(spec.safetitle) ? courseTitles.at(spec.safetitle) : "Title of " + spec.safetitle},
            {"app", {{"name", "App"}, {"safename", "app"}, {"genre", "g"}, {"grouping", "x"}}},
            {"chapters", {{{"name", "Chapter"}, {"sections", {{{"name", "Section"}, {"videos", videos}}}}}}}};
        if (spec.cover) {
            WritePng(catalogue / CoverFileName(spec.safetitle), spec.safetitle);
            course["cover"] = CoverFileName(spec.safetitle);
        }
        list.push_back(course);
        owned.push_back(spec.safetitle);
    }
    document["courses"] = list;
    // The account stores the digest of the password, which is also what IssueTokens sends. The
    // owned list keeps the order of the specs.
    document["accounts"] = {{{"id", 7},
                             {"email", kCatalogueUser.email},
                             {"password", Md5::PasswordDigest(kCatalogueUser.password)},
                             {"courses", owned}}};
    std::ofstream(catalogue / "catalogue.json") << document.dump();
    RefServiceOptions options;
    options.catalogueDir = catalogue.Path();
    options.enableFaults = faults;
    options.port = port;
    options.tokenFile = tokenFile;
    // A failed assertion returns from this function alone; the calling test is marked as failed
    // but carries on.
    ASSERT_TRUE(service.Start(options));
}

void ServiceFixture::SignInToService(OVRA_ServiceLayer& layer, const TestAccount& account) {
    // PumpUntil has already failed the test when it returns false, so this just avoids submitting
    // credentials to a layer that is not connected.
    if (!PumpUntil([&] { return layer.IsConnected(); }, "the connection test")) return;
    layer.SubmitCredentials(account.email, account.password);
    PumpUntil([&] { return layer.IsSignedIn(); }, "the sign-in");
}

Tokens ServiceFixture::IssueTokens(const TestAccount& account) {
    HttpForm form;
    form.Add("email", account.email).Add("password", Md5::PasswordDigest(account.password));
    // The request goes straight to the service, without a service layer. It finishes while frames
    // run, so the wait below has to pump the engine.
    Http::OperationPtr operation = Http::PostForm(service.BaseUrl() + "/apiv2/authenticate", form);
    PumpUntil([&] { return operation->IsDone(); }, "a token pair");
    std::optional<UserResponse> reply = JsonMapper::FromText<UserResponse>(operation->Text());
    EXPECT_TRUE(reply && reply->IsSuccess());
    // A failed or unreadable reply gives empty tokens after the failure is recorded, so the caller
    // does not dereference a missing record.
    return reply && reply->data ? reply->data->tokens : Tokens{};
}

std::string ServiceFixture::ServedVideo(const std::string& safetitle, int number) const {
    return ReadFile(catalogue / VideoFileName(safetitle, number));
}

std::string ServiceFixture::ServedCover(const std::string& safetitle) const {
    return ReadFile(catalogue / CoverFileName(safetitle));
}

std::string ServiceFixture::VideoPath(const std::string& safetitle, int number) {
    // This is the request path, not the file's name: video 2 of "abc" is requested as
    // /media/abc/2.mp4 but stored as media/abc-2.mp4.
    return "/media/" + safetitle + "/" + std::to_string(number) + ".mp4";
}

std::string ServiceFixture::CoverPath(const std::string& safetitle) { return "/media/" + safetitle + "/cover.png"; }

std::string ServiceFixture::ReadFile(const std::string& path) { return ReadWholeFile(path); }

unsigned ServiceFixture::ModeOf(const std::string& path) {
    struct stat info {};
    // A missing file gives 0, the same as a file with no permissions at all.
    if (::stat(path.c_str(), &info) != 0) return 0;
    // The mask drops the file type and keeps the permission bits, so the login file written above
    // reads as 0600.
    return info.st_mode & 0777;
}
