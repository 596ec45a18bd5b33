// The sign-ins of the demo catalogue. They are published demo credentials (shown in
// the client's log and the README), not secrets: the catalogue stores only digests.
#pragma once

struct DemoAccounts {
    // Owns every course but two (and the large benchmark course when present).
    static constexpr const char* kDemoEmail = "demo@example.com";
    static constexpr const char* kDemoPassword = "demo-password";
    // Owns three courses, one of them not owned by the demo account.
    static constexpr const char* kFewEmail = "few@example.com";
    static constexpr const char* kFewPassword = "few-password";
    // Owns no course.
    static constexpr const char* kNoneEmail = "none@example.com";
    static constexpr const char* kNonePassword = "none-password";
};
