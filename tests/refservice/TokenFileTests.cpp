/*
 * Runs the reference service again and again on one token file in a temporary folder and checks
 * which sign-ins a later run still honours. Tokens come from HTTP replies parsed into a Pair,
 * while the file is read back through SQLite as rows keyed by digest, so a token is matched to its
 * row by hashing it first. A restart is a new RefService in a later scope, after the earlier one
 * has been destroyed and has released the file. Other tests put an older JSON document, broken
 * contents, leftover temporary files or a folder in place before the start.
 */
#include "ServiceFixture.h"
#include "tests/TestFiles.h"

#include "refservice/DemoAccounts.h"

#include "platform/core/LogCapture.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The default lifetime of a refresh grant, 720 hours or 2592000 seconds; an access grant gets one
// hour.
constexpr std::chrono::seconds kThirtyDays = std::chrono::hours(24 * 30);

// A token pair as a client keeps it, with a course its account owns.
struct Pair {
    // Zero until a reply is copied in, so a Pair that was never filled cannot pass for a 200.
    long status = 0;
    std::string access;
    std::string refresh;
    // The safetitle of the first course in the reply. CourseStatus needs it for its path, so a
    // pair without a course cannot be tested that way.
    std::string course;
};

// Tokens are taken only from a reply whose data is an object. For other replies they stay empty
// and the status alone tells the outcome.
Pair PairOf(const HttpResult& result) {
    Pair pair;
    pair.status = result.status;
    const auto reply = ParseJson(result.body);
    if (reply.is_object() && reply.contains("data") && reply["data"].is_object()) {
        pair.access = reply["data"]["tokens"].value("access", "");
        pair.refresh = reply["data"]["tokens"].value("refresh", "");
        // The reply is const, so indexing it cannot add a missing key: a reply with data must also
        // hold tokens and course. An empty course list is fine and leaves the safetitle empty.
        if (!reply["data"]["course"].empty()) {
            pair.course = reply["data"]["course"][0].value("safetitle", "");
        }
    }
    return pair;
}

// One grant without its digest, which is the key of the map that holds the rows. The expiry is in
// seconds since the epoch of the system clock, not a remaining lifetime.
struct StoredRow {
    std::string kind;
    int account = 0;
    long long expires = 0;
};

// The grants of the store by digest, read with SQLite itself; nothing when the file
// is not a database of grants.
std::map<std::string, StoredRow> RowsInFile(const std::string& path) {
    std::map<std::string, StoredRow> rows;
    sqlite3* db = nullptr;
    // Without the create flag a missing path fails to open instead of leaving a new, empty
    // database behind for later checks to find.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sha256, kind, account, expires FROM grants", -1, &select, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW) {
                // SQLite returns a null pointer for a NULL column, from which no std::string may
                // be built, so the sha256 and kind columns must hold values.
                const auto text = [select](int column) {
                    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, column)));
                };
                rows[text(0)] = StoredRow{text(1), sqlite3_column_int(select, 2), sqlite3_column_int64(select, 3)};
            }
        }
        // When the prepare failed, select is still null, and finalizing null does nothing.
        sqlite3_finalize(select);
    }
    // SQLite usually hands out a handle even when opening fails, so the close stands outside the
    // branch.
    sqlite3_close(db);
    return rows;
}

// Digest to kind.
std::map<std::string, std::string> GrantsInFile(const std::string& path) {
    // Account and expiry are dropped so that tests can compare the whole file with an expected map
    // in one step. As the digest is the key, the order in which grants were issued plays no part.
    std::map<std::string, std::string> grants;
    for (const auto& [digest, row] : RowsInFile(path)) {
        grants[digest] = row.kind;
    }
    return grants;
}

// The grants of the store written in the file format of earlier versions.
std::string OlderFormatOf(const std::string& path) {
    // The ordered variant keeps the keys in the order they are written here. The grants themselves
    // follow the map, sorted by digest, so index 1 may be either the access or the refresh grant
    // of a pair.
    nlohmann::ordered_json document;
    document["format"] = 1;
    document["grants"] = nlohmann::ordered_json::array();
    for (const auto& [digest, row] : RowsInFile(path)) {
        // A list of pairs that each start with a string becomes a JSON object, so this appends one
        // object per grant.
        document["grants"].push_back(
            {{"kind", row.kind}, {"sha256", digest}, {"account", row.account}, {"expires", row.expires}});
    }
    return document.dump() + "\n";
}

bool IsDatabase(const std::string& path) {
    // The header of an SQLite file is 16 bytes: 15 characters and a zero byte, which has to be
    // added by hand because the literal converts without its terminator. Searching backwards from
    // position 0 matches only at the very start, and an empty file gives false.
    return ReadWholeFile(path).rfind(std::string("SQLite format 3") + '\0', 0) == 0;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted before tests compare them
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Services started one after another on one token file, as the client's restarts do.
class TokenFileTest : public ::testing::Test {
protected:
    // An empty file name starts a service that keeps its grants in memory only. The result is that
    // of the service's own Start, which the broken-file tests expect to be true even when the file
    // is of no use.
    bool StartOn(RefService& service, const std::string& file) const {
        RefServiceOptions options;
        options.catalogueDir = DemoCatalogueDir();
        options.tokenFile = file;
        return service.Start(options);
    }
    bool Start(RefService& service) const { return StartOn(service, tokenFile); }

    // The form carries the MD5 hex of the password, not the password itself. The method uses
    // nothing of the fixture, so the concurrent test can call it from many threads at once.
    static Pair SignIn(const RefService& service, const char* email = DemoAccounts::kDemoEmail,
                       const char* password = DemoAccounts::kDemoPassword) {
        return PairOf(PostForm(service.BaseUrl() + "/apiv2/authenticate",
                               "email=" + FormEscape(email) + "&password=" + Md5Hex(password)));
    }
    // Tells whether the access token is honoured: 200 when it is, 401 when the service does not
    // know it or it has expired.
    static long CourseStatus(const RefService& service, const Pair& pair) {
        return Get(service.BaseUrl() + "/apiv2/course/" + pair.course, {"X-Authorization: Bearer " + pair.access})
            .status;
    }
    // Trades the refresh token for a new pair, which spends the old one: a second call with the
    // same pair gets 401. The course is carried over from the old pair so that CourseStatus works
    // on the result.
    static Pair Refresh(const RefService& service, const Pair& pair) {
        Pair renewed = PairOf(
            Get(service.BaseUrl() + "/apiv2/reauthenticate", {"X-Authorization: Bearer " + pair.refresh}));
        renewed.course = pair.course;
        return renewed;
    }

    // A pair signed in on a service that has stopped since.
    Pair SignedInBefore() const {
        // The issuer is destroyed on return, after the pair has been built, so the file is free
        // for the next service. The check is an EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        RefService issuer;
        EXPECT_TRUE(Start(issuer));
        return SignIn(issuer);
    }

    // Must stay above tokenFile, whose initializer asks it for the path; members are initialized
    // in the order of their declaration.
    TempFolder folder;
    const std::string tokenFile = folder.Path() + "/tokens.json";
};

TEST_F(TokenFileTest, APairOutlivesItsServiceAndRotationIsKept) {
    const Pair first = SignedInBefore();
    ASSERT_EQ(first.status, 200);
    ASSERT_FALSE(first.course.empty());
    Pair renewed;
    {
        RefService second;
        ASSERT_TRUE(Start(second));
        EXPECT_EQ(CourseStatus(second, first), 200);
        renewed = Refresh(second, first);
        ASSERT_EQ(renewed.status, 200);
        EXPECT_NE(renewed.refresh, first.refresh);
    }
    {
        RefService third;
        ASSERT_TRUE(Start(third));
        // The refusal shows that the second run wrote the spending of the old refresh token to the
        // file and did not merely remember it.
        EXPECT_EQ(Refresh(third, first).status, 401);
        EXPECT_EQ(CourseStatus(third, renewed), 200);
        // The access token of a rotated pair keeps its own lifetime.
        EXPECT_EQ(CourseStatus(third, first), 200);
        EXPECT_EQ(Refresh(third, renewed).status, 200);
    }
    // Without the file a new service knows none of them, as before.
    RefService inMemory;
    // The third run has just accepted this access token, so a 401 here can only come from the
    // missing file, not from an expiry.
    ASSERT_TRUE(StartOn(inMemory, ""));
    EXPECT_EQ(CourseStatus(inMemory, renewed), 401);
}

TEST_F(TokenFileTest, TheFileHoldsDigestsWithWallClockExpiriesOwnerOnly) {
    // A file left readable by others is replaced by an owner-only one.
    WriteWholeFile(tokenFile, "{\"format\":1,\"grants\":[]}\n");
    ::chmod(tokenFile.c_str(), 0644);

    LogCapture log;
    // Taken before the first sign-in, with its counterpart after the last one, so that each expiry
    // must lie between the two times plus the lifetime.
    const auto before = std::chrono::system_clock::now();
    Pair demo;
    Pair few;
    std::string stored;
    {
        RefService service;
        ASSERT_TRUE(Start(service));
        demo = SignIn(service);
        few = SignIn(service, DemoAccounts::kFewEmail, DemoAccounts::kFewPassword);
        ASSERT_EQ(demo.status, 200);
        ASSERT_EQ(few.status, 200);
        // The database and its write-ahead log, as they stand while the service runs.
        stored = ReadWholeFile(tokenFile) + ReadWholeFile(tokenFile + "-wal");
        // Read while the service still has the database open: a second connection also sees
        // committed rows that are so far only in the write-ahead log. Two accounts with two tokens
        // each make four grants.
        EXPECT_EQ(GrantsInFile(tokenFile), (std::map<std::string, std::string>{{Sha256Hex(demo.access), "access"},
                                                                               {Sha256Hex(demo.refresh), "refresh"},
                                                                               {Sha256Hex(few.access), "access"},
                                                                               {Sha256Hex(few.refresh), "refresh"}}));
    }
    const auto after = std::chrono::system_clock::now();
    EXPECT_TRUE(IsDatabase(tokenFile));
    // The log and shared-memory files may be gone once the service has stopped, so a name that
    // cannot be examined is skipped. The mask strips the file type and leaves the permission bits.
    for (const std::string& name : {tokenFile, tokenFile + "-wal", tokenFile + "-shm"}) {
        struct stat info {};
        if (::stat(name.c_str(), &info) == 0) {
            EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        }
    }
    // The stored bytes were copied while the service ran, so this covers the write-ahead log as
    // well as the database.
    for (const std::string& token : {demo.access, demo.refresh, few.access, few.refresh}) {
        EXPECT_EQ(stored.find(token), std::string::npos);
        EXPECT_EQ(log.Joined().find(token), std::string::npos);
    }

    const auto seconds = [](std::chrono::system_clock::time_point at) {
        return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
    };
    const auto rows = RowsInFile(tokenFile);
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& [digest, row] : rows) {
        const std::chrono::seconds lifetime = row.kind == "access" ? std::chrono::seconds(1h) : kThirtyDays;
        // One second of slack on each side absorbs the cut to whole seconds. If before is 1000.9
        // and after is 1002.2, an access expiry may lie from 4599 to 4603.
        EXPECT_GE(row.expires, seconds(before + lifetime) - 1);
        EXPECT_LE(row.expires, seconds(after + lifetime) + 1);
    }

    // Once the service has stopped only the file itself remains.
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"tokens.json"});
}

TEST_F(TokenFileTest, AFileOfTheOlderFormatIsMigratedOnce) {
    const Pair kept = SignedInBefore();
    ASSERT_EQ(kept.status, 200);
    // Built from the grants of a real sign-in, so the tokens in kept match the digests in the
    // older document and can be tried after the migration.
    const std::string older = OlderFormatOf(tokenFile);
    ASSERT_NE(older.find(Sha256Hex(kept.refresh)), std::string::npos);
    fs::remove(tokenFile);
    WriteWholeFile(tokenFile, older);
    for (const int run : {1, 2}) {
        SCOPED_TRACE(run);
        LogCapture log;
        RefService service;
        ASSERT_TRUE(Start(service));
        // The two grants are the access and refresh halves of one pair. The first run converts the
        // file and says so; the second finds a database and must stay silent.
        EXPECT_EQ(log.Count(LogLevel::Info, "now keeps its 2 grants in a database"), run == 1 ? 1 : 0) << log.Joined();
        EXPECT_TRUE(IsDatabase(tokenFile));
        EXPECT_EQ(CourseStatus(service, kept), 200);
    }
    RefService last;
    ASSERT_TRUE(Start(last));
    // Left for the end because it spends the refresh token, whereas the loop can use the access
    // token in both runs.
    EXPECT_EQ(Refresh(last, kept).status, 200);
}

// Files named like the store's temporary files are what a killed writer leaves;
// only those go.
TEST_F(TokenFileTest, StaleTemporaryFilesAreRemovedAtStart) {
    // Two plain temporary files and the journal of a third, since an interrupted SQLite write can
    // leave either kind.
    const std::string stale[] = {"tokens.json.tmp-Ab12Cd", "tokens.json.tmp-x9Y8z7", "tokens.json.tmp-Qw3rTy-journal"};
    for (const std::string& name : stale) {
        WriteWholeFile(folder.Path() + "/" + name, std::string(640 * 1024, 'g'));
    }
    // Near misses that must survive: one has the temporary suffix on another base name, the other
    // the right base name without that suffix.
    WriteWholeFile(folder.Path() + "/other.json.tmp-Ab12Cd", "not ours");
    WriteWholeFile(folder.Path() + "/tokens.json.bak", "not ours either");
    LogCapture log;
    RefService service;
    ASSERT_TRUE(Start(service));
    EXPECT_EQ(log.Count(LogLevel::Info, "left by an interrupted write"), 3) << log.Joined();
    EXPECT_EQ(SignIn(service).status, 200);
    // Stopping first closes the database, so its side files do not appear in the listing.
    service.Stop();
    EXPECT_EQ(NamesIn(folder.Path()),
              (std::vector<std::string>{"other.json.tmp-Ab12Cd", "tokens.json", "tokens.json.bak"}));
}

TEST_F(TokenFileTest, ABrokenFileStartsTheServiceWithNoSignIns) {
    const Pair kept = SignedInBefore();
    ASSERT_EQ(kept.status, 200);
    // The cases below edit the grant at index 1 and leave the one at index 0 intact, so there have
    // to be exactly two.
    ASSERT_EQ(GrantsInFile(tokenFile).size(), 2u);
    const std::string good = OlderFormatOf(tokenFile);
    // The raw bytes are kept now because the loop removes the file before each case.
    const std::string database = ReadWholeFile(tokenFile);
    // Parses a fresh copy for each case, so one edit never carries over into the next.
    const auto edited = [&good](const std::function<void(nlohmann::ordered_json&)>& edit) {
        auto document = ParseJson(good);
        edit(document);
        return document.dump();
    };
    // Each text is a whole file the service has to refuse. The account 1LL << 40 is 1099511627776,
    // far past a 32-bit int. The damaged database keeps the 100 bytes of an SQLite header, so it
    // is recognised as a database and fails only on the pages behind it.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"trailing garbage", good + "}{"},
        {"empty", ""},
        {"not an object", "[" + good + "]"},
        {"unknown format", edited([](auto& d) { d["format"] = 2; })},
        {"no grant list", edited([](auto& d) { d.erase("grants"); })},
        {"unknown kind", edited([](auto& d) { d["grants"][1]["kind"] = "session"; })},
        {"digest too short", edited([](auto& d) { d["grants"][1]["sha256"] = "abc123"; })},
        {"digest in capitals", edited([](auto& d) {
             std::string digest = d["grants"][1]["sha256"];
             // Digits stay and a to f become A to F, so the digest has the same value and length
             // but another spelling. The cast is needed because toupper is undefined for a
             // negative char.
             for (char& c : digest) {
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             }
             d["grants"][1]["sha256"] = digest;
         })},
        {"expiry as text", edited([](auto& d) { d["grants"][1]["expires"] = "tomorrow"; })},
        {"negative expiry", edited([](auto& d) { d["grants"][1]["expires"] = -5; })},
        {"account out of range", edited([](auto& d) { d["grants"][1]["account"] = 1LL << 40; })},
        {"grant without account", edited([](auto& d) { d["grants"][1].erase("account"); })},
        {"damaged database", database.substr(0, 100) + std::string(4000, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(tokenFile);
        WriteWholeFile(tokenFile, c.text);
        LogCapture log;
        RefService service;
        ASSERT_TRUE(Start(service));
        // The start succeeds in spite of the file, so this one warning is what tells an operator
        // that the sign-ins were lost.
        EXPECT_EQ(log.Count(LogLevel::Warning, "token file " + tokenFile + " cannot be used"), 1) << log.Joined();
        // A fault in one grant refuses the good one beside it as well.
        EXPECT_EQ(CourseStatus(service, kept), 401);
        EXPECT_EQ(Refresh(service, kept).status, 401);
        // The next sign-in replaces the broken file with a sound one.
        const Pair fresh = SignIn(service);
        EXPECT_EQ(fresh.status, 200);
        // Equality with just the fresh pair also shows that nothing of the refused file was
        // salvaged into the new one.
        EXPECT_EQ(GrantsInFile(tokenFile), (std::map<std::string, std::string>{{Sha256Hex(fresh.access), "access"},
                                                                               {Sha256Hex(fresh.refresh), "refresh"}}));
    }
}

TEST_F(TokenFileTest, AnUnusablePlaceStillServesFromMemory) {
    // A folder at the path of the file can be neither read as a token file nor replaced by one, so
    // both loading and writing fail.
    const std::string folderInTheWay = folder.Path() + "/a-folder";
    fs::create_directories(folderInTheWay);
    LogCapture log;
    RefService service;
    ASSERT_TRUE(StartOn(service, folderInTheWay));
    EXPECT_EQ(log.Count(LogLevel::Warning, "token file " + folderInTheWay + " cannot be used"), 1) << log.Joined();
    const Pair pair = SignIn(service);
    ASSERT_EQ(pair.status, 200);
    EXPECT_EQ(CourseStatus(service, pair), 200);
    // At least one, because the sign-in has to be written; how often the service tries is left
    // open.
    EXPECT_GE(log.Count(LogLevel::Error, "cannot write the token file " + folderInTheWay), 1) << log.Joined();
    EXPECT_TRUE(fs::is_directory(folderInTheWay));
}

// Expiries are kept, not lifetimes: the service that reads the file runs with the
// default lifetimes whatever those of the service that issued the pairs.
TEST_F(TokenFileTest, ExpiryHoldsAcrossRestarts) {
    const struct {
        const char* name;
        std::chrono::seconds access;
        std::chrono::seconds refresh;
        bool setByHook;
    } cases[] = {
        {"default lifetimes", 1h, kThirtyDays, false},
        {"lifetimes set by the test hook", 100s, 200s, true},
    };
    // Margins well above the real time a restart takes.
    constexpr std::chrono::seconds kMargin = 10s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(tokenFile);
        Pair spent;
        Pair left;
        {
            RefService issuer;
            ASSERT_TRUE(Start(issuer));
            // Has to come before the sign-ins, as the lifetime is turned into an expiry when a
            // grant is issued.
            if (c.setByHook) {
                issuer.SetTokenLifetimes(c.access, c.refresh);
            }
            // Two pairs with nearly the same expiries: the third run refreshes spent just before
            // the refresh expiry and tries left just after it. One pair would not do, since a
            // refresh token works only once.
            spent = SignIn(issuer);
            left = SignIn(issuer);
            ASSERT_EQ(spent.status, 200);
            ASSERT_EQ(left.status, 200);
        }
        {
            RefService second;
            ASSERT_TRUE(Start(second));
            // With an access lifetime of 100 s the clock moves on by 90 s, where the token still
            // works, and then by 20 s to 110 s, where it does not.
            second.AdvanceClock(c.access - kMargin);
            EXPECT_EQ(CourseStatus(second, spent), 200);
            second.AdvanceClock(2 * kMargin);
            EXPECT_EQ(CourseStatus(second, spent), 401);
        }
        {
            // The clock offset belonged to the run that set it.
            RefService third;
            ASSERT_TRUE(Start(third));
            // With a refresh lifetime of 200 s the refresh of spent happens at 190 s and that of
            // left at 210 s. The renewed pair is issued at 190 s with the default lifetimes, so it
            // is still valid when the file is read.
            third.AdvanceClock(c.refresh - kMargin);
            const Pair renewed = Refresh(third, spent);
            EXPECT_EQ(renewed.status, 200);
            third.AdvanceClock(2 * kMargin);
            EXPECT_EQ(Refresh(third, left).status, 401);
            // The issue swept the expired access grants and the refused spend the
            // expired refresh grant: only the renewed pair is left in the file.
            EXPECT_EQ(GrantsInFile(tokenFile),
                      (std::map<std::string, std::string>{{Sha256Hex(renewed.access), "access"},
                                                          {Sha256Hex(renewed.refresh), "refresh"}}));
        }
    }
}

TEST_F(TokenFileTest, ConcurrentSignInsAllReachTheFile) {
    constexpr int kCount = 24;
    // Sized before the threads start, so the vector never reallocates and each thread writes to an
    // element of its own without a lock.
    std::vector<Pair> pairs(kCount);
    {
        RefService service;
        ASSERT_TRUE(Start(service));
        std::vector<std::thread> threads;
        for (int i = 0; i < kCount; ++i) {
            threads.emplace_back([&service, &pairs, i] { pairs[std::size_t(i)] = SignIn(service); });
        }
        // The threads hold references to the service and the vector, so all of them must end
        // before this scope destroys the service.
        for (auto& thread : threads) {
            thread.join();
        }
    }
    std::map<std::string, std::string> expected;
    for (const Pair& pair : pairs) {
        EXPECT_EQ(pair.status, 200);
        expected[Sha256Hex(pair.access)] = "access";
        expected[Sha256Hex(pair.refresh)] = "refresh";
    }
    // All 24 pairs give 48 grants; a write that overwrote another would leave fewer.
    EXPECT_EQ(GrantsInFile(tokenFile), expected);

    RefService restarted;
    ASSERT_TRUE(Start(restarted));
    for (const Pair& pair : pairs) {
        // This service has only the file to go by, so each 200 proves that the stored grant can be
        // used and not merely listed.
        EXPECT_EQ(CourseStatus(restarted, pair), 200);
    }
}

} // namespace
