#include "BrowserStandIn.h"

#include "platform/WebLink.h"

#include <gtest/gtest.h>

namespace {

TEST(WebLink, OnlyWebAddressesAreOpened) {
    struct Case {
        QString text;
        QString url; // empty: nothing is opened
    };
    const Case cases[] = {
        {QStringLiteral("http://qingping.example/download"), QStringLiteral("http://qingping.example/download")},
        {QStringLiteral("  https://qingping.example/a?b=1 "), QStringLiteral("https://qingping.example/a?b=1")},
        {QStringLiteral("www.example.com"), QStringLiteral("http://www.example.com")},
        {QString(), QString()},
        {QStringLiteral("file:///etc/passwd"), QString()},
        {QStringLiteral("/usr/bin/xterm"), QString()},
        {QStringLiteral("C:\\Windows\\system32\\cmd.exe"), QString()},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {QStringLiteral("ftp://files.example.com/x"), QString()},
    };
    BrowserStandIn browser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        browser.opened.clear();
        // An empty expected URL means toWebUrl gives an empty URL, open returns false, and the
        // browser receives nothing.
        EXPECT_EQ(qp::WebLink::toWebUrl(c.text).toString(), c.url);
        EXPECT_EQ(qp::WebLink::open(c.text), !c.url.isEmpty());
        EXPECT_EQ(browser.opened.size(), c.url.isEmpty() ? 0 : 1);
    }
}

} // namespace
