// The scripted transport that unit tests of the logic use in place of the network.
#include "platform/net/ScriptedTransport.h"
#include "NetTestSupport.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/net/Http.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

// The transport is built by its member initialiser, before SetUp installs it. The process registry
// is shared by the whole test program, so TearDown must take it out again: HttpWithoutTransport
// relies on finding none.
class ScriptedTransportTest : public ::testing::Test {
protected:
    void SetUp() override { transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport); }
    void TearDown() override { transportHandle.Reset(); }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    TempFolder temp;
    ServiceHandle transportHandle;
};

TEST_F(ScriptedTransportTest, ProgressMovesOneStepPerPumpThenTheReplyArrives) {
    HttpScript script;
    script.progressSteps = {0.25f, 0.5f, 0.75f};
    script.body = "0123456789";
    transport->Script("http://service/a", script);

    auto operation = Http::Get("http://service/a");
    std::vector<float> seen;
    std::vector<bool> done;
    // Sampled right after each pump, so entry i is the state after pump i + 1. Three steps use up
    // three pumps and the fourth brings the reply.
    for (int pump = 0; pump < 4; ++pump) {
        transport->PumpMainThread();
        seen.push_back(operation->Progress());
        done.push_back(operation->IsDone());
    }

    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(done, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(operation->Error(), "");
    EXPECT_EQ(operation->Status(), 200);
    EXPECT_EQ(operation->Text(), "0123456789");
    // The script sets no headers; the transport works this one out from the ten bytes of the body.
    EXPECT_EQ(operation->Header("Content-Length"), "10");
}

TEST_F(ScriptedTransportTest, CutRepliesFailuresAndErrorStatusesReadLikeTheRealOnes) {
    struct Case {
        const char* what;
        HttpScript script;
        std::string error;
        long status;
        std::string body;
        float progress;
    };
    HttpScript cut;
    cut.body = std::string(100, 'b');
    // 40 of 100 bytes arrive: the error counts the 60 that are left, progress is 40 / 100 = 0.4,
    // and the status stays 200 because the reply had begun.
    cut.cutAfter = 40;
    HttpScript failed;
    // No reply ever began, so status, body and progress all stay at nothing.
    failed.error = "Couldn't connect to server";
    HttpScript missing;
    // The status line itself becomes the error text, while the body can still be read and progress
    // reaches 1.
    missing.status = 404;
    missing.body = "{\"status\":\"error\"}";
    const Case cases[] = {
        {"cut after 40 bytes", cut, "transfer closed with 60 bytes remaining to read", 200, std::string(40, 'b'), 0.4f},
        {"network failure", failed, "Couldn't connect to server", 0, "", 0.0f},
        {"HTTP error (its body came whole)", missing, "HTTP/1.1 404 Not Found", 404, "{\"status\":\"error\"}", 1.0f},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        // The label is also the path, so each case has an address of its own and cannot pick up
        // another case's script.
        transport->Script(std::string("http://service/") + item.what, item.script);
        auto operation = Http::Get(std::string("http://service/") + item.what);
        transport->PumpMainThread();
        ASSERT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->Error(), item.error);
        EXPECT_EQ(operation->Status(), item.status);
        EXPECT_EQ(operation->Text(), item.body);
        EXPECT_FLOAT_EQ(operation->Progress(), item.progress);
    }
}

TEST_F(ScriptedTransportTest, RecordsEachRequestWithMethodHeadersAndBody) {
    transport->Reply("http://service/auth", "{}");
    transport->Reply("http://service/course", "{}");

    // Both operations are kept in locals until after the pump: letting go of one would cancel it.
    auto post = Http::PostForm("http://service/auth", HttpForm().Add("email", "a@b.c").Add("password", "x y"));
    auto get = Http::Get("http://service/course", {{"X-Authorization", "Bearer t"}});
    transport->PumpMainThread();

    // Must be an ASSERT, as the indexing below would read past the end of a shorter list.
    ASSERT_EQ(transport->Requests().size(), 2u);
    const HttpRequest& first = transport->Requests()[0];
    EXPECT_EQ(first.method, HttpRequest::Method::Post);
    // The form keeps the order of the Add calls and percent-encodes the values: @ becomes %40 and
    // a space becomes %20, not a plus sign.
    EXPECT_EQ(first.body, "email=a%40b.c&password=x%20y");
    EXPECT_EQ(first.contentType, "application/x-www-form-urlencoded");
    const HttpRequest& second = transport->Requests()[1];
    EXPECT_EQ(second.method, HttpRequest::Method::Get);
    EXPECT_EQ(second.headers, (HttpHeaders{{"X-Authorization", "Bearer t"}}));
    EXPECT_EQ(transport->RequestCount("http://service/course"), 1u);
}

TEST_F(ScriptedTransportTest, EachRequestTakesTheNextScriptAndTheLastOneRepeats) {
    transport->Reply("http://service/x", "first");
    transport->Reply("http://service/x", "second");
    std::vector<std::string> texts;
    // Three requests for two replies. The second reply is not used up by the second request, so
    // the third gets it again.
    for (int i = 0; i < 3; ++i) {
        auto operation = Http::Get("http://service/x");
        transport->PumpMainThread();
        texts.push_back(operation->Text());
    }
    auto unscripted = Http::Get("http://service/unknown");
    transport->PumpMainThread();

    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "second"}));
    EXPECT_EQ(unscripted->Error(), "no scripted reply for http://service/unknown");
}

TEST_F(ScriptedTransportTest, StalledTransferEndsOnlyWhenReleased) {
    HttpScript script;
    script.progressSteps = {0.1f};
    script.stall = true;
    transport->Script("http://service/video", script);
    auto operation = Http::Get("http://service/video");
    // The first pump shows 0.1. The other four change nothing, since the script has no further
    // step and its end is held back.
    for (int pump = 0; pump < 5; ++pump) transport->PumpMainThread();
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->Progress(), 0.1f);
    EXPECT_EQ(transport->RunningCount(), 1u);

    // This was the last reference. No pump follows, so the transfer has to be cancelled in the
    // release itself.
    operation.reset();

    EXPECT_EQ(transport->RunningCount(), 0u);
    EXPECT_EQ(transport->Cancelled(), (std::vector<std::string>{"http://service/video"}));
}

TEST_F(ScriptedTransportTest, FileRepliesAreWrittenAtTheResumeOffsetFor206) {
    std::string path = temp / "v.part";
    HttpScript rest;
    rest.status = 206;
    rest.body = "world";
    transport->Script("http://service/v", rest);
    WriteWholeFile(path, "hello???");

    // The file holds eight bytes, three beyond the offset. The five new bytes start at 5 and
    // replace those leftovers: 5 kept + 5 received = 10, which is also the expected length.
    auto resumed = Http::GetToFile("http://service/v", path, 5);
    transport->PumpMainThread();

    EXPECT_EQ(resumed->Error(), "");
    EXPECT_EQ(ReadWholeFile(path), "helloworld");
    EXPECT_EQ(resumed->ResumedFrom(), 5u);
    EXPECT_EQ(resumed->ExpectedLength(), 10);
    EXPECT_EQ(transport->Requests().back().resumeOffset, 5u);

    HttpScript whole;
    // The status is left at 200, which means the whole body and not the rest of it. The offset of
    // 5 is then ignored and the file starts afresh: of "complete" the first four bytes arrive, and
    // nothing of "helloworld" remains.
    whole.body = "complete";
    whole.cutAfter = 4;
    transport->Script("http://service/w", whole);
    auto cut = Http::GetToFile("http://service/w", path, 5);
    transport->PumpMainThread();
    EXPECT_NE(cut->Error(), "");
    EXPECT_EQ(ReadWholeFile(path), "comp");
}

TEST_F(ScriptedTransportTest, LocalFileAddressesNeedTheLocalFileCall) {
    transport->Reply("file:///root/cover.png", "png");
    // Both calls ask for the same address, and it has a scripted reply, so the refusal can come
    // only from the call that was used.
    auto refused = Http::Get("file:///root/cover.png");
    auto allowed = Http::GetLocalFile("file:///root/cover.png");
    transport->PumpMainThread();
    EXPECT_NE(refused->Error(), "");
    EXPECT_FALSE(refused->HasBody());
    EXPECT_EQ(allowed->Error(), "");
    EXPECT_EQ(allowed->Text(), "png");
}

// A plain TEST without the fixture, so no transport is installed. The operation is done when it is
// returned, as there is nothing that could be pumped to finish it.
TEST(HttpWithoutTransport, FailsAtOnce) {
    auto operation = Http::Get("http://service/x");
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->Error(), "no HTTP transport installed");
}
