#include "App/Shell/UpdatePermissionDialog.h"

#include "App/Shell/UpdateOfferWindow.h"
#include "App/Widgets/Support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

UpdatePermissionDialog::UpdatePermissionDialog(Updates* updates, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Software Update"));
    setMinimumWidth(440);
    QHBoxLayout* buttons = nullptr;
    QVBoxLayout* column = updateWindowFrame(this, tr("Check for updates automatically?"), buttons);
    column->addWidget(
        wrappedLabel(tr("Quillstead can look for a newer version once a day. You can also check at any "
                        "time from the Help menu."),
                     this));
    column->addStretch(1);
    column->addLayout(buttons);
    auto* no = new QPushButton(tr("Don't Check"), this);
    no->setAutoDefault(false);
    connect(no, &QPushButton::clicked, this, [this, updates] {
        updates->answerPermission(false);
        accept();
    });
    buttons->addWidget(no);
    auto* yes = new QPushButton(tr("Check Automatically"), this);
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this, updates] {
        updates->answerPermission(true);
        accept();
    });
    buttons->addWidget(yes);
}

} // namespace quill
