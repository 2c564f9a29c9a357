#include "App/Shell/UpdateCheckWindow.h"

#include "App/Shell/UpdateOfferWindow.h"
#include "App/Updates/Updates.h"
#include "App/Widgets/Gauges.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

UpdateCheckWindow::UpdateCheckWindow(Updates* updates, QWidget* parent) : QDialog(parent), updates_(updates) {
    setWindowTitle(tr("Software Update"));
    setMinimumWidth(400);
    QHBoxLayout* buttons = nullptr;
    QVBoxLayout* column = updateWindowFrame(this, tr("Checking for updates…"), buttons);
    // The bar's colour is the palette's highlight, read when it paints, so it follows a change of look.
    bar_ = new IndeterminateBar(QColor(), 6, this);
    bar_->setAccessibleName(tr("Checking for updates…"));
    column->addWidget(bar_);
    column->addStretch(1);
    column->addLayout(buttons);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &UpdateCheckWindow::reject);
    buttons->addWidget(cancel);
}

void UpdateCheckWindow::finish() {
    finished_ = true;
    accept();
}

void UpdateCheckWindow::reject() {
    if (!finished_) updates_->cancelCheck();
    finished_ = true;
    QDialog::reject();
}

} // namespace quill
