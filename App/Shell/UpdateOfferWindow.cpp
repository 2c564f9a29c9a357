#include "App/Shell/UpdateOfferWindow.h"

#include "App/Shell/AppIcon.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

QString updateOfferHeadline() {
    return UpdateOfferWindow::tr("A new version of Quillstead is available");
}

QString updateOfferText(const UpdateOffer& offer, const QString& currentVersion) {
    const QString shown = offer.displayVersion.isEmpty() ? offer.version : offer.displayVersion;
    return UpdateOfferWindow::tr("Quillstead %1 is available. You have %2.").arg(shown, currentVersion);
}

// Icon on the left, texts on the right, buttons at the bottom right: the look of both windows.
QVBoxLayout* updateWindowFrame(QDialog* dialog, const QString& headline, QHBoxLayout*& buttons) {
    auto* outer = new QHBoxLayout(dialog);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(16);
    auto* icon = new QLabel(dialog);
    icon->setPixmap(quillsteadIcon().pixmap(56, 56));
    outer->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(8);
    QLabel* title = wrappedLabel(headline, dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    outer->addLayout(column, 1);
    buttons = new QHBoxLayout();
    buttons->addStretch(1);
    return column;
}

UpdateOfferWindow::UpdateOfferWindow(Updates* updates, UpdateOffer offer,
                                     std::function<void(const QUrl&)> openAddress, QWidget* parent)
    : QDialog(parent), updates_(updates), offer_(std::move(offer)) {
    setWindowTitle(tr("Software Update"));
    setMinimumWidth(440);
    QHBoxLayout* buttons = nullptr;
    QVBoxLayout* column = updateWindowFrame(this, updateOfferHeadline(), buttons);
    column->addWidget(wrappedLabel(updateOfferText(offer_, QStringLiteral(QUILLSTEAD_VERSION)), this));
    column->addWidget(
        wrappedLabel(tr("Your package manager installs it; Quillstead only saves the file to your "
                        "Downloads folder."),
                     this));
    status_ = wrappedLabel(QString(), this);
    status_->setObjectName("downloadStatus");
    status_->setForegroundRole(QPalette::PlaceholderText);
    status_->hide();
    column->addWidget(status_);
    column->addStretch(1);
    column->addLayout(buttons);

    if (offer_.releaseNotesUrl.isValid()) {
        auto* notes = new QPushButton(tr("Release Notes"), this);
        notes->setAutoDefault(false);
        connect(notes, &QPushButton::clicked, this,
                [openAddress, url = offer_.releaseNotesUrl] { openAddress(url); });
        buttons->addWidget(notes);
    }
    auto* later = new QPushButton(tr("Later"), this);
    later->setAutoDefault(false);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(later);
    download_ = new QPushButton(tr("Download"), this);
    download_->setDefault(true);
    download_->setEnabled(offer_.downloadUrl.isValid());
    connect(download_, &QPushButton::clicked, this, [this] {
        download_->setEnabled(false);
        status_->setText(tr("Downloading…"));
        status_->show();
        updates_->downloadUpdate(offer_);
    });
    buttons->addWidget(download_);
    connect(updates_, &Updates::downloadFinished, this, [this](const QString& path) {
        status_->setText(tr("Saved to %1").arg(QDir::toNativeSeparators(path)));
        status_->show();
    });
    connect(updates_, &Updates::downloadFailed, this, [this](const QString& message) {
        status_->setText(message);
        status_->show();
        download_->setEnabled(true);
    });
}

} // namespace quill
