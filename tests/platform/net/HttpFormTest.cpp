/*
 * Checks the body HttpForm builds from its fields, comparing each encoded string in full so that
 * order and escaping both count.
 */
#include "platform/net/HttpForm.h"

#include <gtest/gtest.h>

TEST(HttpForm, EncodesFieldsInOrderWithUtf8PercentEncoding) {
    struct Case {
        HttpForm form;
        std::string body;
    };
    // An empty form gives an empty string, but an empty value keeps its name and equals sign.
    // Names are escaped like values.
    const Case cases[] = {
        {HttpForm(), ""},
        {HttpForm().Add("email", "Someone@Example.com").Add("password", "d47674ac2c7e54972b55dccb0338e717"),
         "email=Someone%40Example.com&password=d47674ac2c7e54972b55dccb0338e717"},
        {HttpForm().Add("b", "2").Add("a", "1"), "b=2&a=1"},
        {HttpForm().Add("q", " +&=%/?#"), "q=%20%2B%26%3D%25%2F%3F%23"},
        {HttpForm().Add("q", "-._~AZaz09"), "q=-._~AZaz09"},
        {HttpForm().Add("name", "Zoë €"), "name=Zo%C3%AB%20%E2%82%AC"},
        {HttpForm().Add("empty", ""), "empty="},
        {HttpForm().Add("k y", "v"), "k%20y=v"},
    };
    for (const Case& item : cases) EXPECT_EQ(item.form.Encode(), item.body);
}
