// The desktop folder dialog run as a program: a zenity on PATH is started from an
// argument vector, its answer is taken whole, a cancel gives no folder, and no
// dialog program at all is a clear error.
#include "Deadline.h"
#include "TempFolder.h"
#include "platform/dialog/ProcessFolderChooser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {
class PathOverride {
public:
    explicit PathOverride(const std::string& value) {
        if (const char* old = std::getenv("PATH")) saved = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~PathOverride() { setenv("PATH", saved.c_str(), 1); }

private:
    std::string saved;
};

void WriteProgram(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// Waits on the wall clock (the dialog is a real process), failing instead of hanging.
bool WaitDone(const FolderChoice& choice) {
    return WaitWithDeadline([&] { return choice.IsDone(); }, "the dialog's choice", Nap(std::chrono::milliseconds(10)),
                            std::chrono::seconds(5), AtDeadline::End);
}
} // namespace

TEST(FolderChooserTest, AZenityAnswerIsTakenAndItsArgumentsArriveWhole) {
    TempFolder folder;
    // The fake dialog writes each argument on a line of its own, then its answer.
    WriteProgram(folder / "zenity", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + (folder / "args") +
                                        "\"; done\nprintf '/home/me/My Lessons; rm -rf x\\n'\n");
    PathOverride path(folder.Path() + ":/usr/bin:/bin");
    ProcessFolderChooser chooser;
    auto choice = chooser.Choose("Select Loacation: ", "");
    ASSERT_TRUE(WaitDone(*choice));
    EXPECT_EQ(choice->Path(), "/home/me/My Lessons; rm -rf x");
    EXPECT_EQ(choice->Error(), "");
    std::ifstream args(folder / "args");
    std::string all((std::istreambuf_iterator<char>(args)), {});
    EXPECT_EQ(all, "--file-selection\n--directory\n--title=Select Loacation: \n");
}

TEST(FolderChooserTest, ACancelledDialogGivesNoFolder) {
    TempFolder folder;
    WriteProgram(folder / "zenity", "exit 1\n");
    PathOverride path(folder.Path());
    ProcessFolderChooser chooser;
    auto choice = chooser.Choose("Select Loacation: ", "");
    ASSERT_TRUE(WaitDone(*choice));
    EXPECT_EQ(choice->Path(), "");
}

TEST(FolderChooserTest, KdialogIsTheSecondChoiceAndNoneIsAnError) {
    TempFolder folder;
    PathOverride path(folder.Path());
    EXPECT_TRUE(ProcessFolderChooser::DialogCommand("T", "").empty());
    ProcessFolderChooser chooser;
    auto none = chooser.Choose("T", "");
    ASSERT_TRUE(none->IsDone());
    EXPECT_EQ(none->Path(), "");
    EXPECT_NE(none->Error(), "");

    WriteProgram(folder / "kdialog", "echo /srv/media\n");
    auto command = ProcessFolderChooser::DialogCommand("T", "/home");
    ASSERT_EQ(command.size(), 5u);
    EXPECT_EQ(command[0], folder / "kdialog");
    EXPECT_EQ(command[3], "--getexistingdirectory");
    EXPECT_EQ(command[4], "/home");
    auto choice = chooser.Choose("T", "/home");
    ASSERT_TRUE(WaitDone(*choice));
    EXPECT_EQ(choice->Path(), "/srv/media");
}
