// The client state store on real files in a temporary folder: what is written reads
// back, answers come through the engine's completion queue, a file that cannot serve
// as a store is moved aside and a new one starts, and a kill during writes keeps every
// committed write.
#include "platform/store/StateStore.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "tests/TempFolder.h"
#include "tests/TestProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

// IF NOT EXISTS lets a reopened store define the table again. The primary key over account and
// name is what the conflict clause of kPut relies on.
const char* kSchema = "CREATE TABLE IF NOT EXISTS notes (account TEXT NOT NULL, name TEXT NOT NULL, "
                      "amount INTEGER, share REAL, PRIMARY KEY (account, name));";
// A second write for the same account and name updates the row in place; "excluded" is SQLite's
// name for the row that could not be inserted.
const char* kPut = "INSERT INTO notes (account, name, amount, share) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT (account, name) DO UPDATE SET amount = excluded.amount, share = excluded.share";

// Replaces the whole file if there is one, byte for byte.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, so a check that some bytes are absent
// also passes when there is no file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LogText(const LogCapture& log) { return log.Joined(); }

} // namespace

TEST(StateStore, RowsWrittenPerAccountReadBackAfterReopening) {
    TempFolder folder;
    const std::string path = folder / StateStore::kFileName;
    {
        // The inner scope closes the store before it is opened again. Nothing calls Flush, so
        // closing alone has to bring all three writes to disk.
        StateStore store(path);
        ASSERT_TRUE(store.IsOpen());
        EXPECT_TRUE(store.DamagedCopy().empty());
        ASSERT_TRUE(store.Define(kSchema));
        store.Write(kPut, {std::string("a@example.com"), std::string("x"), std::int64_t{12}, 0.25});
        store.Write(kPut, {std::string("b@example.com"), std::string("x"), std::int64_t{99}, nullptr});
        // Same key as the first write: 12 and 0.25 become 13 and 0.5, which holds only if writes
        // are carried out in the order given.
        store.Write(kPut, {std::string("a@example.com"), std::string("x"), std::int64_t{13}, 0.5});
    }
    StateStore store(path);
    ASSERT_TRUE(store.Define(kSchema)); // defining again keeps the rows
    auto rows = store.ReadNow("SELECT name, amount, share FROM notes WHERE account = ?",
                              {std::string("a@example.com")});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(StateStore::Text(rows[0][0]), "x");
    EXPECT_EQ(StateStore::Integer(rows[0][1]), 13);
    EXPECT_DOUBLE_EQ(StateStore::Real(rows[0][2]), 0.5);
    rows = store.ReadNow("SELECT amount, share FROM notes WHERE account = ?", {std::string("b@example.com")});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(StateStore::Integer(rows[0][0]), 99);
    // A NULL stays a null of its own type and does not turn into 0.0.
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(rows[0][1]));
}

TEST(StateStore, TheFileIsInWalMode) {
    TempFolder folder;
    StateStore store(folder / StateStore::kFileName);
    auto rows = store.ReadNow("PRAGMA journal_mode");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(StateStore::Text(rows[0][0]), "wal");
}

TEST(StateStore, AnswersComeOnTheMainThreadThroughTheCompletionQueue) {
    TempFolder folder;
    Engine engine(std::make_unique<ManualClock>());
    StateStore store(folder / StateStore::kFileName);
    ASSERT_TRUE(store.Define(kSchema));
    const auto mainThread = std::this_thread::get_id();
    // The callbacks fill this by reference and without a lock, which is sound only because they
    // run on the main thread.
    std::vector<std::string> answers;
    store.Write(kPut, {std::string("a"), std::string("n"), std::int64_t{1}, 1.0}, [&](bool ok) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        answers.push_back(ok ? "written" : "refused");
    });
    // A failing statement is answered with false and does not hold up the read queued behind it.
    store.Write("INSERT INTO no_such_table VALUES (1)", {},
                [&](bool ok) { answers.push_back(ok ? "written" : "refused"); });
    store.Read("SELECT amount FROM notes", {}, [&](StateStore::Rows rows) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        answers.push_back("read " + std::to_string(rows.size()));
    });
    // Flush gets the queued work done but runs no callback. The single RunFrame after it then has
    // all three answers to deliver, in the order they were asked for.
    store.Flush();
    EXPECT_TRUE(answers.empty()) << "answers wait for the next frame";
    engine.RunFrame();
    EXPECT_EQ(answers, (std::vector<std::string>{"written", "refused", "read 1"}));
}

// Each case leaves something unusable where the store should be.
struct UnusableFile {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and no name twice.
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything and get all they need
    // from the path.
    void (*make)(const std::string& path);
};

class StateStoreUnusable : public ::testing::TestWithParam<UnusableFile> {};

TEST_P(StateStoreUnusable, IsMovedAsideWithAWarningAndANewStoreStarts) {
    TempFolder folder;
    const std::string path = folder / StateStore::kFileName;
    // Runs before the log capture starts, so whatever a store used in the preparation logs is not
    // taken for the warning under test.
    GetParam().make(path);
    LogCapture log;
    StateStore store(path);
    ASSERT_TRUE(store.IsOpen());
    ASSERT_FALSE(store.DamagedCopy().empty());
    EXPECT_EQ(store.DamagedCopy().rfind(path + ".corrupt-", 0), 0u) << store.DamagedCopy();
    // symlink_status looks at the entry itself. For the link case a plain exists would follow it
    // and tell about /dev/null instead of the copy.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(store.DamagedCopy())));
    EXPECT_NE(LogText(log).find("it is kept as " + store.DamagedCopy()), std::string::npos) << LogText(log);
    ASSERT_TRUE(store.Define(kSchema));
    store.Write(kPut, {std::string("a"), std::string("n"), std::int64_t{5}, 0.0});
    // One row and no more: those written while preparing the damaged file must not show up in the
    // new store. ReadNow also has to see the write before it, with no Flush between.
    auto rows = store.ReadNow("SELECT amount FROM notes");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(StateStore::Integer(rows[0][0]), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateStoreUnusable,
    ::testing::Values(
        UnusableFile{"NotADatabase", [](const std::string& path) { WriteFile(path, std::string(9000, 'x')); }},
        UnusableFile{"HeaderOverwritten",
                     [](const std::string& path) {
                         {
                             // The store must be closed before its file is overwritten, or it
                             // could still write to it afterwards.
                             StateStore store(path);
                             store.Define(kSchema);
                             for (int i = 0; i < 200; ++i)
                                 store.Write(kPut, {std::string("a"), std::to_string(i), std::int64_t{i}, 0.0});
                         }
                         std::string bytes = ReadFile(path);
                         // An SQLite file begins with a 100-byte header that marks it as a
                         // database; the rows behind it stay as they were.
                         for (std::size_t i = 0; i < 100 && i < bytes.size(); ++i) bytes[i] = '\x5a';
                         WriteFile(path, bytes);
                     }},
        UnusableFile{"PagesOverwritten",
                     [](const std::string& path) {
                         {
                             StateStore store(path);
                             store.Define(kSchema);
                             for (int i = 0; i < 400; ++i)
                                 store.Write(kPut, {std::string("a"), std::to_string(i), std::int64_t{i}, 0.0});
                             // Moves the pages from the journal into the main file and empties the
                             // journal. Otherwise the intact pages there could stand in for the
                             // ones damaged below.
                             store.ReadNow("PRAGMA wal_checkpoint(TRUNCATE)");
                         }
                         std::string bytes = ReadFile(path);
                         // Makes sure there are pages behind the first to damage. A failure here
                         // only leaves this lambda, and the test goes on.
                         ASSERT_GT(bytes.size(), 3 * 4096u);
                         // The first 4096 bytes stay whole, so the file still looks like a
                         // database and the damage shows only further in. The pattern keeps the
                         // low byte of i * 7: byte 4097 gives 28679, stored as 7.
                         for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
                         WriteFile(path, bytes);
                     }},
        UnusableFile{"AFolder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        UnusableFile{"AFifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }},
        UnusableFile{"ALink", [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StateStore, AJournalOfTheDamagedFileDoesNotMeetTheNewOne) {
    TempFolder folder;
    const std::string path = folder / StateStore::kFileName;
    WriteFile(path, std::string(5000, 'x'));
    // SQLite finds a journal by the database's name plus "-wal", so one left behind would be taken
    // for the new file's. It has to move along and keep matching the copy's name.
    WriteFile(path + "-wal", std::string(5000, 'y'));
    StateStore store(path);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(ReadFile(store.DamagedCopy() + "-wal"), std::string(5000, 'y'));
    EXPECT_TRUE(store.Define(kSchema));
    // Looks for a run of 64, since a single y may well occur in a proper journal.
    EXPECT_EQ(ReadFile(path + "-wal").find(std::string(64, 'y')), std::string::npos);
}

TEST(StateStore, AStoreThatCannotBeMadeRefusesWritesAndReadsNothing) {
    TempFolder folder;
    // The parent folder does not exist, so there is nothing to move aside and no place for a new
    // file.
    const std::string path = folder / (std::string("missing-folder/") + StateStore::kFileName);
    LogCapture log;
    Engine engine(std::make_unique<ManualClock>());
    StateStore store(path);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.Define(kSchema));
    // Both start at the opposite of what is expected, so a callback that never runs fails the
    // test.
    bool answered = false, written = true;
    store.Write(kPut, {std::string("a"), std::string("n"), std::int64_t{1}, 0.0}, [&](bool ok) {
        answered = true;
        written = ok;
    });
    EXPECT_TRUE(store.ReadNow("SELECT 1").empty());
    engine.RunFrame();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(written);
    EXPECT_NE(LogText(log).find("cannot be made"), std::string::npos) << LogText(log);
}

#ifdef OVRA_STATE_STORE_PROBE
// The probe writes rows 1, 2, 3, ... each in its own write and prints a number once
// its write was answered. Killed at a random moment, the store opens, passes SQLite's
// check and holds every number the probe saw committed.
TEST(StateStore, AKillDuringWritesKeepsEveryCommittedWriteAndAWholeFile) {
    TempFolder folder;
    const std::string path = folder / StateStore::kFileName;
    // The fixed seed repeats the same series of delays on each run with the same standard library.
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> moment(30, 400);
    // All rounds share one file, so each probe after the first starts from what the last kill left
    // behind and counts on from there.
    for (int round = 0; round < 20; ++round) {
        TestProgram probe(OVRA_STATE_STORE_PROBE, {path}, folder.Path(), "probe-" + std::to_string(round));
        ASSERT_TRUE(probe.Started());
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        // SIGKILL cannot be caught, so the probe gets no chance to flush or close its store.
        probe.Signal(SIGKILL);
        ASSERT_TRUE(probe.Wait(std::chrono::seconds(10)));
        // Tells the kill from a probe that ended by itself, such as one whose Define failed.
        ASSERT_EQ(probe.TermSignal(), SIGKILL) << probe.Outcome() << probe.Errors();
        std::int64_t committed = 0;
        std::istringstream lines(probe.Output());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) committed = std::max<std::int64_t>(committed, std::stoll(line));

        StateStore store(path);
        ASSERT_TRUE(store.IsOpen());
        ASSERT_TRUE(store.DamagedCopy().empty()) << "round " << round;
        auto check = store.ReadNow("PRAGMA integrity_check");
        ASSERT_EQ(check.size(), 1u);
        EXPECT_EQ(StateStore::Text(check[0][0]), "ok");
        // The probe fills two rows, "odd" and "even": after write 57 they hold 57 and 56, so the
        // maximum is the last number stored.
        auto rows = store.ReadNow("SELECT MAX(amount) FROM notes WHERE account = 'probe'");
        ASSERT_EQ(rows.size(), 1u);
        // At least, not equal: a write may be committed while the kill comes before its number is
        // printed.
        EXPECT_GE(StateStore::Integer(rows[0][0]), committed) << "round " << round;
    }
}
#endif
