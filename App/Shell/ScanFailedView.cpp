#include "App/Shell/ScanFailedView.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

ScanFailedView::ScanFailedView(AppModel* model, const QString& message, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(10);
    column->addStretch(1);
    auto* icon = new QLabel(this);
    followPalette(icon, [icon] {
        icon->setPixmap(
            symbolIcon("exclamationmark.triangle", foregroundColor(Foreground::secondary, icon->palette()))
                .pixmap(48, 48));
    });
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = plainLabel(tr("Scan Failed"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title->setFont(titleFont);
    column->addWidget(title, 0, Qt::AlignHCenter);
    QLabel* description = wrappedLabel(message, this);
    description->setObjectName("failureMessage");
    description->setAlignment(Qt::AlignCenter);
    description->setMaximumWidth(520);
    description->setForegroundRole(QPalette::PlaceholderText);
    // Centred by stretches, not by alignment, so the wrapped text gets the height it needs.
    auto* line = new QHBoxLayout();
    line->addStretch(1);
    line->addWidget(description, 100);
    line->addStretch(1);
    column->addLayout(line);
    column->addSpacing(8);
    auto* back = new QPushButton(tr("Back"), this);
    back->setObjectName("back");
    connect(back, &QPushButton::clicked, model, &AppModel::goToStart);
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace quill
