// The channel of second starts on its own: "raise" reaches the main thread through
// the completion queue and is answered; nobody listening, a path too long for a
// socket and a stale socket file are each handled; the socket goes with its listener.
#include "platform/desktop/InstanceChannel.h"
#include "TempFolder.h"
#include "platform/core/CompletionQueue.h"
#include "platform/store/Files.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(InstanceChannel, ARaiseIsAnsweredAndRunsOnTheMainThread) {
    TempFolder folder;
    auto queue = std::make_shared<CompletionQueue>();
    int raised = 0;
    std::string error;
    const std::string path = InstanceChannel::SocketPath(folder.Path());
    auto channel = InstanceChannel::Listen(
        path, [&] { ++raised; }, queue, error);
    ASSERT_TRUE(channel) << error;

    // The answer comes back although this same thread has not drained the queue yet, so a second
    // start does not wait for the main thread to act.
    EXPECT_TRUE(InstanceChannel::AskToRaise(path, 2000ms, error)) << error;
    EXPECT_EQ(raised, 0) << "nothing runs before the main thread drains";
    queue->Drain();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(InstanceChannel::AskToRaise(path, 2000ms, error)) << error;
    queue->Drain();
    EXPECT_EQ(raised, 2);

    // Destroying the channel removes the socket file, so a later request fails with a message
    // instead of waiting for an answer.
    channel.reset();
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_FALSE(InstanceChannel::AskToRaise(path, 500ms, error));
    EXPECT_NE(error.find("nobody listens"), std::string::npos) << error;
}

TEST(InstanceChannel, AStaleSocketIsReplacedAndAnotherKindOfFileIsNot) {
    TempFolder folder;
    auto queue = std::make_shared<CompletionQueue>();
    const std::string path = InstanceChannel::SocketPath(folder.Path());
    // A socket bound and left, as a killed client leaves it.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts at the size of sun_path and always ends the text with a null, so a long folder
    // path cannot overrun the field.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // bind creates the socket file and close does not remove it, which leaves a path that exists
    // with no one behind it.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    std::string error;
    auto channel = InstanceChannel::Listen(
        path, [] {}, queue, error);
    ASSERT_TRUE(channel) << error;
    EXPECT_TRUE(InstanceChannel::AskToRaise(path, 2000ms, error)) << error;
    channel.reset();

    // The reset above has removed the socket, so the path is free for an ordinary file.
    ASSERT_TRUE(Files::WriteText(path, "not a socket"));
    EXPECT_FALSE(InstanceChannel::Listen(
        path, [] {}, queue, error));
    EXPECT_NE(error.find("is not a socket"), std::string::npos) << error;
    EXPECT_EQ(Files::ReadText(path).value_or(""), "not a socket") << "a file of another kind is left alone";
}

TEST(InstanceChannel, ALongProfilePathGetsASocketInTheRuntimeFolder) {
    // With "/tmp/" the folder alone is 155 characters, more than the 108 bytes sun_path has on
    // Linux, so the socket cannot live inside it.
    const std::string longFolder = "/tmp/" + std::string(150, 'p');
    const std::string path = InstanceChannel::SocketPath(longFolder);
    // Strictly less, to leave room for the terminating null.
    EXPECT_LT(path.size(), sizeof(sockaddr_un::sun_path));
    EXPECT_EQ(path, InstanceChannel::SocketPath(longFolder)) << "the same profile, the same socket";
    // One more character at the end gives another socket, so two long profiles with a common
    // beginning do not share one.
    EXPECT_NE(path, InstanceChannel::SocketPath(longFolder + "q"));
    EXPECT_EQ(InstanceChannel::SocketPath("/p"), "/p/ovra.socket");
}

} // namespace
