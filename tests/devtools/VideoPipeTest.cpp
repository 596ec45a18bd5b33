// The video-tool pipe against the real tool (the wrapper the setup script puts in
// the assets folder, running Debian's ffmpeg): a small generated video copied with
// its metadata read back by ffprobe, a run that fails, and names holding quotes and
// blanks arriving whole. Also the test component's indicator both ways.
#include "devtools/FFmpegConfig.h"
#include "devtools/ProcVideoPipe.h"
#include "devtools/VideoProcessingLayer.h"

#include "platform/core/ChildProcess.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/store/Files.h"
#include "refservice/ClipEncoder.h"
#include "tests/Deadline.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sys/stat.h>
#include <thread>

using FFmpeg::FFmpegConfig;
using FFmpeg::ProcVideoPipe;

namespace {

// The format tags of a file as ffprobe reports them.
nlohmann::json ProbeTags(const std::string& path) {
    ChildProcess probe;
    std::string out;
    // Set before the start, so that no line is missed. Lines arrive without their ends, which are
    // put back here.
    probe.onOutputLine = [&](const std::string& line) { out += line + "\n"; };
    // The path is an argument of its own in a list, so quotes and blanks in it need no escaping.
    if (!probe.Start("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json", path}))
        return {};
    if (probe.Wait() != 0) return {};
    // With exceptions off, text that is not JSON gives a discarded value, tested on the next line.
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    if (parsed.is_discarded() || !parsed.contains("format")) return {};
    // A file without tags gives an empty object, whereas a probe that failed gives a null value.
    return parsed["format"].value("tags", nlohmann::json::object());
}

class VideoPipe : public ::testing::Test {
protected:
    // The folders are set for the whole process, so each test sets them anew here; that undoes
    // what a test with a missing assets folder left behind.
    VideoPipe() {
        Log::SetStandardOutput(false); // the tool's messages are checked in the capture
        PlatformFolders folders;
        folders.assets = Platform::FindAssetsFolder();
        folders.applicationData = work.Path();
        Platform::Configure(folders);
    }
    ~VideoPipe() override { FFmpegConfig::Current() = {}; }

    // Makes a clip of 160 by 90 with 10 frames, small enough to encode in each test that needs
    // one. A failed encode marks the test as failed but still returns the path.
    std::string Clip(const std::string& name) {
        ClipSpec spec;
        spec.width = 160;
        spec.height = 90;
        spec.fps = 10;
        spec.seconds = 1;
        int seconds = 0;
        std::string error, path = work / name;
        EXPECT_TRUE(ClipEncoder::Encode(spec, path, seconds, error)) << error;
        return path;
    }
    // Waits for the run's end with a deadline, then for its worker.
    static bool Finish(ProcVideoPipe& pipe) {
        // Progress is polled every 5 ms for up to 60 s. The join comes only after progress has
        // reached 1, so a tool that hangs gives a failed test instead of a blocked one.
        if (!WaitWithDeadline([&pipe] { return pipe.Progress() >= 1; }, "the run's end",
                              Nap(std::chrono::milliseconds(5)), std::chrono::seconds(60)))
            return false;
        pipe.Join();
        return true;
    }

    TempFolder work;
    // New for each test, so counts and line positions start from nothing.
    LogCapture log;
};

} // namespace

TEST_F(VideoPipe, ToolIsInstalledInTheAssetsFolder) {
    EXPECT_EQ(FFmpegConfig::BinaryPath(), Platform::AssetsPath() + "/Linux/OvrasteadVideoProc");
    ASSERT_TRUE(FFmpegConfig::CheckAvailable())
        << "no video tool at " << FFmpegConfig::BinaryPath() << " (scripts/setup places it)";
}

TEST_F(VideoPipe, ArgumentTextIsTheOneLineTheLogShows) {
    // The text puts quotes around names and tag values for the reader. The two blanks before the
    // first metadata option are part of the expected line.
    EXPECT_EQ(ProcVideoPipe::ArgumentText("ann@example.com", "in.mp4", "out.mp4", "\xC2\xA9 Maker"),
              "-i \"in.mp4\" -c:v copy -c:a copy -preset ultrafast -threads 0 -crf 24 -tune fastdecode"
              "  -metadata copyright=\"\xC2\xA9 Maker\" -metadata comment=\"Licensed to ann@example.com\" "
              "\"out.mp4\" -y");
    // Here each element reaches the tool as one argument, so values stand as they are: no quotes
    // are added and those within a name are not escaped. The last option lets the tool overwrite
    // an existing output without asking.
    std::vector<std::string> expected{
        "-i",        "in b\"c.mp4", "-c:v",      "copy",        "-c:a",      "copy",
        "-preset",   "ultrafast",   "-threads",  "0",           "-crf",      "24",
        "-tune",     "fastdecode",  "-metadata", "copyright=N", "-metadata", "comment=Licensed to a \"b\" c",
        "out x.mp4", "-y"};
    EXPECT_EQ(ProcVideoPipe::Arguments("a \"b\" c", "in b\"c.mp4", "out x.mp4", "N"), expected);
}

TEST_F(VideoPipe, StandardErrorLinesMentioningErrorAreErrors) {
    struct Case {
        const char* line;
        bool error;
    } cases[] = {{"Error opening input", true}, {"3 errors", true}, {"ERROR", true}, {"xerrorx", true}, {"", false},
                 {"frame=1 fps=0", false},      {"Err or", false}};
    // The word counts in any letter case and inside a longer word, as "xerrorx" shows, but not
    // when split, as in "Err or".
    for (const Case& c : cases) EXPECT_EQ(ProcVideoPipe::IsErrorLine(c.line), c.error) << c.line;
}

TEST_F(VideoPipe, CopiesAVideoStampingCopyrightAndLicenseeWhole) {
    ASSERT_TRUE(FFmpegConfig::CheckAvailable());
    // Set before the pipe is made, which is not handed the notice and takes it from the
    // configuration.
    FFmpegConfig::Current().copyrightNotice = "\xC2\xA9 Maker \"Quoted\" Ltd";
    std::string input = Clip("in put's \"clip\".mp4");
    // A shell would split this name at the semicolon and replace the part in $(). An output found
    // under exactly this name shows that the arguments went to the tool without one.
    std::string output = work / "out; rm -rf \"copy\" $(x).mp4";
    const std::string user = "O'Brien \"the tester\" <ob@example.com>";
    // Making the object starts the run; there is no separate start call. The last argument is not
    // among those given to the tool, as the logged line below shows.
    ProcVideoPipe pipe(user, input, output, "unused.ttf");
    EXPECT_EQ(pipe.Progress(), 0.0f);
    ASSERT_TRUE(Finish(pipe)) << "the tool did not end in time";
    EXPECT_FALSE(pipe.IsRunning());
    EXPECT_EQ(pipe.Progress(), 1.0f);
    EXPECT_EQ(log.Count(LogLevel::Info, "Success!"), 1) << log.Joined();
    EXPECT_EQ(log.Count("Failure. Search details above"), 0);
    // The logged line must equal the text built from the same four values, quotes in them
    // included.
    EXPECT_EQ(log.Count(LogLevel::Info,
                        "Executed video proc... " +
                            ProcVideoPipe::ArgumentText(user, input, output, "\xC2\xA9 Maker \"Quoted\" Ltd")),
              1);
    auto lines = log.Lines();
    // Stops the test here if there are fewer lines, since the next three are read by index.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, user);
    EXPECT_EQ(lines[1].text, input);
    EXPECT_EQ(lines[2].text, output);

    ASSERT_TRUE(Files::FileExists(output));
    // Reads the tags back from the written file, so this checks what the tool stored and not just
    // what it was told.
    nlohmann::json tags = ProbeTags(output);
    EXPECT_EQ(tags.value("copyright", ""), "\xC2\xA9 Maker \"Quoted\" Ltd") << tags.dump();
    EXPECT_EQ(tags.value("comment", ""), "Licensed to " + user) << tags.dump();
}

TEST_F(VideoPipe, ToolThatFailsLogsItsMessagesThenTheFailureLine) {
    ASSERT_TRUE(FFmpegConfig::CheckAvailable());
    // The tool itself starts and then finds no input, unlike the run without a tool further down.
    ProcVideoPipe pipe("someone", work / "missing.mp4", work / "never.mp4", "");
    ASSERT_TRUE(Finish(pipe));
    // Progress of 1 means that the run has ended, not that it succeeded; the outcome is told by
    // the last log line.
    EXPECT_EQ(pipe.Progress(), 1.0f);
    EXPECT_FALSE(Files::Exists(work / "never.mp4"));
    auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "Failure. Search details above");
    EXPECT_EQ(lines.back().level, LogLevel::Error);
    bool toolSpoke = false;
    // Both parts must stand in the same line: the file's name and the system's text for a missing
    // file.
    for (const LogLine& line : lines)
        if (line.text.find("missing.mp4") != std::string::npos && line.text.find("No such file") != std::string::npos)
            toolSpoke = true;
    EXPECT_TRUE(toolSpoke) << "the tool's own message comes before the failure line:\n" << log.Joined();
    EXPECT_EQ(log.Count("Success!"), 0);
}

TEST_F(VideoPipe, RunInProgressIsRunningAndEndsWithItsObject) {
    ASSERT_TRUE(FFmpegConfig::CheckAvailable());
    // The tool waits on a pipe with no writer until it is ended.
    std::string fifo = work / "never-written.mp4";
    // Opening a named pipe for reading blocks until someone opens it for writing, which holds the
    // tool in its run for as long as the test needs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held by pointer so that the test can destroy it in the middle of the run.
    auto pipe = std::make_unique<ProcVideoPipe>("someone", fifo, work / "out.mp4", "");
    // The process may not be up yet when the constructor returns, so the test waits for it before
    // ending it.
    ASSERT_TRUE(WaitWithDeadline([&] { return pipe->IsRunning(); }, "the tool to run",
                                 Nap(std::chrono::milliseconds(5)), std::chrono::seconds(20)));
    EXPECT_EQ(pipe->Progress(), 0.0f);
    pipe.reset(); // a tool left running would keep this waiting on its worker
    // Destroying the pipe waits for its worker, so the closing line is already in the log; a run
    // ended early counts as a failure.
    EXPECT_EQ(log.Lines().back().text, "Failure. Search details above");
}

TEST_F(VideoPipe, MissingToolFailsTheRunWithoutAProcess) {
    PlatformFolders folders;
    // This folder is not created, so there is no tool below it.
    folders.assets = work / "no-assets";
    Platform::Configure(folders);
    ProcVideoPipe pipe("someone", "a.mp4", "b.mp4", "");
    // Progress reaches 1 even though no process was started, so a caller waiting for the end is
    // not left hanging.
    ASSERT_TRUE(Finish(pipe));
    // The division binds before the plus, so the path is joined first and then added to the
    // message.
    EXPECT_EQ(log.Count(LogLevel::Error, "Video proc: cannot start " + work / "no-assets"), 1) << log.Joined();
    EXPECT_EQ(log.Lines().back().text, "Failure. Search details above");
}

TEST_F(VideoPipe, TestComponentShowsAvailabilityAndRunsOnceWhenInstalled) {
    struct Case {
        bool installed;
        Color indicator;
    } cases[] = {{true, Color::Green()}, {false, Color::Red()}};
    for (const Case& c : cases) {
        // Both cases share one capture, and the second expects exactly one line.
        log.Clear();
        PlatformFolders folders;
        folders.assets = c.installed ? Platform::FindAssetsFolder() : work / "no-assets";
        Platform::Configure(folders);
        Engine engine(std::make_unique<ManualClock>(1.0 / 60));
        auto& light = engine.GetScene().CreateObject("Indicator").AddComponent<MeshRenderer>();
        // White is neither expected colour, so a match shows that the component has set it.
        light.material = Material::Create(Color::White());
        auto& test = engine.GetScene().CreateObject("VideoTest").AddComponent<VideoProcessingLayer>();
        // The indicator and the name are set before the first frame, in which the component shows
        // its result and starts its run.
        test.indicator = &light;
        test.username = "dev \"x\"";
        engine.RunFrame();
        EXPECT_EQ(light.material->color, c.indicator);
        if (c.installed) {
            ASSERT_NE(test.Run(), nullptr);
            // Run gives a pointer to const, but Finish has to join the pipe and needs it writable.
            ProcVideoPipe& run = const_cast<ProcVideoPipe&>(*test.Run());
            // The run must have ended before the log's last line is read.
            ASSERT_TRUE(Finish(run));
            EXPECT_EQ(log.Lines().back().text, "Failure. Search details above")
                << "a run with no paths fails in the tool";
        } else {
            // Without a tool no pipe is made, so the log holds the "False" line but no failure
            // line.
            EXPECT_EQ(test.Run(), nullptr);
            ASSERT_EQ(log.Lines().size(), 1u) << log.Joined();
            EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
            EXPECT_EQ(log.Lines()[0].text, "False");
        }
        engine.Shutdown();
    }
}
