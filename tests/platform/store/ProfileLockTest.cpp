// The profile lock: one holder at a time, dropped with its holder, and the file
// names the holder for a second start to report.
#include "platform/store/ProfileLock.h"
#include "platform/store/Files.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pid that named a process which has ended (its own child, reaped).
long DeadPid() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // Reaping matters: until it is waited for, an ended child stays in the process table and its
    // pid still counts as existing.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

TEST(ProfileLock, ASecondHolderIsRefusedAndToldWhoHoldsIt) {
    TempFolder profile;
    ProfileLock first;
    ASSERT_EQ(first.Acquire(profile.Path(), {{"window", "yes"}}).outcome, ProfileLock::Outcome::Held);
    ProfileLock second;
    // Both objects live in one process, so the lock has to tell holders apart and not just
    // processes. A classic fcntl record lock belongs to the process and would let this second
    // attempt through.
    ProfileLock::Result refused = second.Acquire(profile.Path());
    EXPECT_EQ(refused.outcome, ProfileLock::Outcome::Busy);
    EXPECT_FALSE(second.IsHeld());
    ASSERT_TRUE(refused.owner.pid.has_value());
    EXPECT_EQ(*refused.owner.pid, ::getpid());
    EXPECT_EQ(refused.owner.fields["window"], "yes") << "the holder's own lines are there for a hand-over";
    EXPECT_EQ(ProfileLock::BusyMessage("/p", refused.owner), "the profile /p is in use by another client (process " +
                                                                 std::to_string(::getpid()) +
                                                                 "); close it first, or start with another --profile");

    // A refused object stays usable: the same second lock gets the profile on its next try.
    first.Release();
    EXPECT_EQ(second.Acquire(profile.Path()).outcome, ProfileLock::Outcome::Held) << "free once the first let go";
}

TEST(ProfileLock, TheLockOfADeadProcessIsTakenOver) {
    TempFolder profile;
    const long dead = DeadPid();
    // The file being there is not the lock. A leftover pid blocks nobody, and the new holder's pid
    // replaces it.
    Files::WriteText(profile / ProfileLock::kFileName, "pid=" + std::to_string(dead) + "\n");
    ProfileLock lock;
    ASSERT_EQ(lock.Acquire(profile.Path()).outcome, ProfileLock::Outcome::Held);
    EXPECT_EQ(ProfileLock::ParseOwner(*Files::ReadText(profile / ProfileLock::kFileName)).pid, ::getpid());

    // A holder killed outright (no destructor ran) leaves its pid but not its lock.
    TempFolder other;
    pid_t child = ::fork();
    // The child reports through its exit status whether it got the lock, since a failed
    // expectation inside it would not reach the parent.
    if (child == 0) {
        ProfileLock held;
        ::_exit(held.Acquire(other.Path()).outcome == ProfileLock::Outcome::Held ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ProfileLock::ParseOwner(*Files::ReadText(other / ProfileLock::kFileName)).pid, child);
    ProfileLock after;
    EXPECT_EQ(after.Acquire(other.Path()).outcome, ProfileLock::Outcome::Held);
}

TEST(ProfileLock, ProfilesAreIndependent) {
    TempFolder a, b;
    // One process holds both at once, so nothing shared across the process may refuse the second.
    ProfileLock first, second;
    EXPECT_EQ(first.Acquire(a.Path()).outcome, ProfileLock::Outcome::Held);
    EXPECT_EQ(second.Acquire(b.Path()).outcome, ProfileLock::Outcome::Held);
}

// What is not a regular file in the lock's place is refused at once, never waited on.
TEST(ProfileLock, ALockFileThatIsNotARegularFileFailsWithoutBlocking) {
    TempFolder profile;
    const std::string path = profile / ProfileLock::kFileName;
    // A plain open of a FIFO waits until the other end is opened too, so a lock that simply opened
    // its file would hang here.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ProfileLock lock;
    ProfileLock::Result result = lock.Acquire(profile.Path());
    EXPECT_EQ(result.outcome, ProfileLock::Outcome::Failed);
    EXPECT_NE(result.reason.find("not a regular file"), std::string::npos) << result.reason;

    TempFolder linked;
    // Reading /dev/zero never comes to an end, so following this link to read an owner would not
    // finish.
    ASSERT_EQ(::symlink("/dev/zero", (linked / ProfileLock::kFileName).c_str()), 0);
    EXPECT_EQ(lock.Acquire(linked.Path()).outcome, ProfileLock::Outcome::Failed);
}

TEST(ProfileLock, OwnerLinesAreParsedLeniently) {
    // Four lines leave two fields: a bad line is dropped without spoiling the others. A pid has to
    // be a whole positive number, so "12x" is not read as 12, and -3 below gives none either.
    ProfileLock::Owner owner = ProfileLock::ParseOwner("pid=12x\n=nothing\nsocket=/run/a\nnoequals\n");
    EXPECT_FALSE(owner.pid.has_value());
    EXPECT_EQ(owner.fields.size(), 2u);
    EXPECT_EQ(owner.fields["socket"], "/run/a");
    EXPECT_EQ(ProfileLock::ParseOwner("pid=42\n").pid, 42);
    EXPECT_FALSE(ProfileLock::ParseOwner("pid=-3").pid.has_value());
}
