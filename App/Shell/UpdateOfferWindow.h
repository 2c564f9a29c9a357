#pragma once

#include "App/Shell/Updates.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace quill {

// The window that offers a newer version: what it is, and Download, Release Notes or Later.
// Downloading saves the file (nothing is installed); the window then says where it went.
class UpdateOfferWindow : public QDialog {
    Q_OBJECT

  public:
    UpdateOfferWindow(Updates* updates, UpdateOffer offer, std::function<void(const QUrl&)> openAddress,
                      QWidget* parent = nullptr);
    const UpdateOffer& offer() const { return offer_; }

  private:
    Updates* updates_;
    UpdateOffer offer_;
    QLabel* status_;
    QPushButton* download_;
};

// The first-start question whether to check automatically; answering hands it to the updater.
class UpdatePermissionDialog : public QDialog {
    Q_OBJECT

  public:
    // Closing it without an answer leaves the question for the next start.
    explicit UpdatePermissionDialog(Updates* updates, QWidget* parent = nullptr);
};

// The texts of the offer window.
QString updateOfferHeadline();
QString updateOfferText(const UpdateOffer& offer, const QString& currentVersion);

} // namespace quill
