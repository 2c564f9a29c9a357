#pragma once

#include "App/Updates/Updates.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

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

// The look of the update windows: the icon beside a column that starts with the headline;
// `buttons` is a row for the caller to fill and add.
QVBoxLayout* updateWindowFrame(QDialog* dialog, const QString& headline, QHBoxLayout*& buttons);

// The texts of the offer window.
QString updateOfferHeadline();
QString updateOfferText(const UpdateOffer& offer, const QString& currentVersion);

} // namespace quill
