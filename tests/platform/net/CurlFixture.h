// A real CurlTransport installed as the current transport, a loopback server and a
// temporary folder, for one test.
#pragma once

#include "LoopbackServer.h"
#include "NetTestSupport.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

class CurlFixture : public ::testing::Test {
protected:
    void SetUp() override { Use(CurlTransportOptions{}); }
    void TearDown() override {
        gate.Open();
        transportHandle.Reset();
    }

    void Use(CurlTransportOptions options) {
        transport = std::make_shared<CurlTransport>(options);
        transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport);
    }
    void StartServer() { ASSERT_TRUE(server.Start()) << "the loopback server did not start"; }

    // Pumps until the operation is done, failing the test at the deadline.
    std::shared_ptr<HttpOperation> Finished(std::shared_ptr<HttpOperation> operation) {
        EXPECT_TRUE(PumpUntilDone(*transport, operation)) << "no end in time: " << operation->Url();
        return operation;
    }

    // Declared after the server so that it goes first and closes its kept-alive
    // connections, which lets the server stop at once.
    TempFolder temp;
    Gate gate; // server handlers may wait on it; opened before the server stops
    LoopbackServer server;
    LoopbackServer other; // a second origin, for redirects
    std::shared_ptr<CurlTransport> transport;
    ServiceHandle transportHandle;
};
