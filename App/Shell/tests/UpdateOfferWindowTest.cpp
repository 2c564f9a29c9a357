#include "App/Shell/UpdateOfferWindow.h"

#include "App/testing/AppTesting.h"
#include "ScanCore/testing/TempFolder.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

QPushButton* button(const QDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(UpdateOfferWindowTest, OffersTheVersionAndReportsAFailedDownload) {
    resetSettings();
    TempDir downloads;
    Updates::Options options;
    options.feedUrl = QUrl("https://quillstead.example/appcast.xml");
    options.downloadFolder = QString::fromStdString(downloads.path());
    Updates updates(options);

    UpdateOffer offer;
    offer.version = "2.1";
    offer.displayVersion = "2.1 (spring)";
    // Only https is fetched, so this download fails without touching the network.
    offer.downloadUrl = QUrl("http://127.0.0.1:9/quillstead-2.1.deb");
    offer.length = 10;
    offer.releaseNotesUrl = QUrl("https://quillstead.example/notes/2.1");
    std::vector<QUrl> opened;
    UpdateOfferWindow window(&updates, offer, [&](const QUrl& url) { opened.push_back(url); });
    window.show();

    EXPECT_EQ(updateOfferText(offer, "1.0"), "Quillstead 2.1 (spring) is available. You have 1.0.");
    QTest::mouseClick(button(window, "Release Notes"), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QUrl>{offer.releaseNotesUrl});

    QPushButton* download = button(window, "Download");
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->isDefault());
    QTest::mouseClick(download, Qt::LeftButton);
    auto* status = window.findChild<QLabel*>("downloadStatus");
    // The failure is shown and the download can be tried again.
    ASSERT_TRUE(waitUntil([&] { return download->isEnabled(); }));
    EXPECT_TRUE(status->isVisible());
    EXPECT_NE(status->text(), "Downloading…");
    EXPECT_FALSE(status->text().isEmpty());

    // Without release notes there is no button for them.
    offer.releaseNotesUrl = QUrl();
    UpdateOfferWindow plain(&updates, offer, [](const QUrl&) {});
    EXPECT_EQ(button(plain, "Release Notes"), nullptr);
}

} // namespace
} // namespace quill
