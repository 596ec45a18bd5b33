// Shared set-up of the service tests: the demo catalogue (made once per run by the
// ctest fixture, or on demand when the binary runs alone), per-test temporary
// folders, and a fixture that starts a service on a free loopback port.
#pragma once

#include "HttpTestClient.h"

#include "refservice/RefService.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

// The shared demo catalogue; read only, tests that change files copy it.
std::string DemoCatalogueDir();

struct SignedIn {
    HttpResult result;
    nlohmann::ordered_json reply;
    std::string access;
    std::string refresh;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Tests change the options here before the service starts.
    virtual void Configure(RefServiceOptions& options) { (void)options; }

    std::string Url(const std::string& path) const { return service.BaseUrl() + path; }
    SignedIn SignIn(const std::string& email, const std::string& password);
    HttpResult CourseData(const std::string& safetitle, const std::string& accessToken);
    // The address of the first video of a course the demo account owns.
    std::string FirstVideoUrl(const std::string& safetitle);

    RefService service;
};

nlohmann::ordered_json ParseJson(const std::string& text);
