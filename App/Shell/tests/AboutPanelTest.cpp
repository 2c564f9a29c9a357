#include "App/Shell/AboutPanel.h"

#include "App/Shell/WebLinks.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(AboutPanelTest, CreditsAndTheDonationLink) {
    const AboutCredits credits = aboutCredits();
    EXPECT_EQ(credits.firstLine, "Everything stays on this computer: no uploads, no tracking.");
    EXPECT_EQ(credits.lead, "Quillstead is free. If it saved you some space, buy me a coffee at ");
    EXPECT_EQ(credits.linkText, "quillstead.example/donate");
    EXPECT_EQ(credits.end, ".");

    const std::pair<QUrl, const char*> links[] = {
        {websiteURL(), "quillstead.example/"},
        {privacyURL(), "quillstead.example/privacy"},
        {donationURL(), "quillstead.example/donate"},
        {QUrl("https://quillstead.example/a b"), "quillstead.example/a%20b"}};
    for (const auto& [url, shown] : links) {
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_EQ(linkDisplayText(url), shown);
    }

    std::vector<QUrl> opened;
    AboutPanel panel([&](const QUrl& url) { opened.push_back(url); });
    panel.show();
    auto* link = panel.findChild<QLabel*>("donationLink");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "quillstead.example/donate");
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QUrl>{donationURL()});
}

} // namespace
} // namespace quill
