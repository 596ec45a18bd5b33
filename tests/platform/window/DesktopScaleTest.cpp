// The desktop's scale from what the desktop says: GDK_SCALE first, then the X
// resource Xft.dpi over 96, then 1; odd values count as unset.
#include "platform/window/DesktopScale.h"

#include <gtest/gtest.h>

TEST(DesktopScale, ComesFromGdkScaleThenXftDpiThenOne) {
    struct Case {
        const char* gdkScale;
        std::string resources;
        float expected;
    };
    const Case cases[] = {
        {nullptr, "", 1.0f},
        {nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0f},
        {nullptr, "Xft.dpi:\t120\n", 1.25f},
        {nullptr, "Xft.dpi: 96", 1.0f},
        {"2", "Xft.dpi:\t96\n", 2.0f},
        {"", "Xft.dpi:\t144\n", 1.5f},
        {"0", "Xft.dpi:\t144\n", 1.5f},
        {"abc", "", 1.0f},
        {nullptr, "Xft.dpi:\tlots\n", 1.0f},
        {nullptr, "Xft.dpi:\t9600\n", 1.0f},
        {nullptr, "Xft.dpi:\t-96\n", 1.0f},
        {nullptr, "Other.dpi:\t192\n", 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DesktopScale::From(c.gdkScale, c.resources), c.expected)
            << (c.gdkScale ? c.gdkScale : "(unset)") << " / " << c.resources;
}
