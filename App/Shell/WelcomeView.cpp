#include "App/Shell/WelcomeView.h"

#include "App/Model/Settings.h"
#include "App/Shell/AppIcon.h"
#include "App/Shell/PendingScan.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"
#include "App/Widgets/WindowFit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quill {

QString WelcomePurpose::identity() const {
    switch (kind) {
    case Kind::beforeScan:
        return QStringLiteral("scan:") + QString::fromStdString(path);
    case Kind::welcome:
        return QStringLiteral("welcome");
    case Kind::setUp:
        return QStringLiteral("setUp");
    }
    return {};
}

WelcomeChoices welcomeChoices(const WelcomePurpose& purpose, bool hasAccess) {
    WelcomeChoices choices;
    switch (purpose.kind) {
    case WelcomePurpose::Kind::welcome:
        choices.title = WelcomeView::tr("Welcome to Quillstead");
        // Nothing on Linux grants more access, so there is nothing to go on "without".
        choices.buttons = {WelcomeView::tr("Continue")};
        choices.defaultButton = choices.buttons.front();
        break;
    case WelcomePurpose::Kind::setUp:
        choices.title = WelcomeView::tr("Folder Access");
        choices.buttons = {hasAccess ? WelcomeView::tr("Done") : WelcomeView::tr("Cancel")};
        if (hasAccess) choices.defaultButton = choices.buttons.front();
        choices.escapeFinishes = !hasAccess;
        break;
    case WelcomePurpose::Kind::beforeScan:
        choices.title = WelcomeView::tr("Before scanning %1").arg(pathDisplayName(purpose.path));
        choices.buttons = {WelcomeView::tr("Cancel"),
                           hasAccess ? WelcomeView::tr("Scan") : WelcomeView::tr("Scan Without Access")};
        if (hasAccess) choices.defaultButton = choices.buttons.back();
        choices.escapeFinishes = true;
        break;
    }
    // Without access the default would be the button that opens the system's access settings,
    // which Linux does not have: no default then.
    return choices;
}

void completeWelcome() {
    removePendingScan();
    appSettings().setValue("didCompleteWelcome", true);
    appSettings().sync();
}

namespace {

constexpr int sheetWidth = 560;
constexpr int sheetInset = 28;
constexpr int sheetGap = 22;
// How long after it appears the sheet follows the main window's placement.
constexpr qint64 followParentMilliseconds = 2000;

QLabel* textLabel(const QString& text, QWidget* parent, bool secondary = false) {
    QLabel* label = wrappedLabel(text, parent);
    // The placeholder role is the text at half strength and follows a change of look.
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

WelcomeView::WelcomeView(AppModel* model, WelcomePurpose purpose, QWidget* parent)
    : QDialog(parent), model_(model), purpose_(std::move(purpose)) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Quillstead"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(sheetInset, sheetInset, sheetInset, sheetInset);
    outer->setSpacing(sheetGap);
    // Everything above the buttons scrolls when the screen is too small for it, so the buttons stay.
    body_ = new QWidget;
    body_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sheetGap);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("welcomeBody");
    scroll->setWidget(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setPixmap(quillsteadIcon().pixmap(56, 56));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = textLabel(QString(), this);
    title_->setObjectName("welcomeTitle");
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title_->setFont(titleFont);
    titles->addWidget(title_);
    titles->addWidget(textLabel(tr("See what fills your disk – and what can safely go."), this, true));
    header->addLayout(titles, 1);
    column->addLayout(header);

    // The three promises.
    struct Promise {
        const char* symbol;
        QString title;
        QString text;
    };
    const Promise promises[] = {
        {"lock.laptopcomputer", tr("Everything stays on this computer"),
         tr("Quillstead reads file names and sizes to draw the map. Nothing is uploaded anywhere.")},
        {"eye.slash", tr("No tracking, no analytics, no account"),
         tr("There is nothing to sign up for and nothing that reports back.")},
        {"hand.raised", tr("Nothing is deleted without asking"),
         tr("You confirm every cleanup step, and files go to the Trash first.")},
    };
    auto* promiseColumn = new QVBoxLayout();
    promiseColumn->setSpacing(12);
    for (const Promise& promise : promises) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        QLabel* symbol = new QLabel(this);
        const QString name = QString::fromLatin1(promise.symbol);
        followPalette(symbol, [symbol, name] {
            symbol->setPixmap(symbolIcon(name, symbol->palette().color(QPalette::Active, QPalette::Highlight))
                                  .pixmap(22, 22));
        });
        symbol->setFixedWidth(28);
        symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        QLabel* title = textLabel(promise.title, this);
        QFont semibold = title->font();
        semibold.setWeight(QFont::DemiBold);
        title->setFont(semibold);
        texts->addWidget(title);
        texts->addWidget(textLabel(promise.text, this, true));
        row->addLayout(texts, 1);
        promiseColumn->addLayout(row);
    }
    column->addLayout(promiseColumn);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    accessHolder_ = new QVBoxLayout();
    accessHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(accessHolder_);

    buttonRow_ = new QHBoxLayout();
    buttonRow_->addStretch(1);
    outer->addLayout(buttonRow_);

    poll_ = new QTimer(this);
    poll_->setInterval(1000);
    connect(poll_, &QTimer::timeout, model_, &AppModel::refreshFullDiskAccess);
    connect(model_, &AppModel::hasFullDiskAccessChanged, this, &WelcomeView::rebuild);
    rebuild();
}

void WelcomeView::rebuild() {
    const bool access = model_->hasFullDiskAccess();
    const WelcomeChoices choices = welcomeChoices(purpose_, access);
    if (purpose_.kind == WelcomePurpose::Kind::beforeScan) {
        // The folder's name is shortened in the middle to fit the sheet's width.
        const QString name = pathDisplayName(purpose_.path);
        title_->setText(tr("Before scanning %1")
                            .arg(QFontMetrics(title_->font()).elidedText(name, Qt::ElideMiddle, 380)));
        title_->setToolTip(name);
    } else {
        title_->setText(choices.title);
    }

    delete access_;
    access_ = new QWidget(this);
    auto* section = new QVBoxLayout(access_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(10);
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(8);
    QLabel* heading = textLabel(tr("Folder access"), access_);
    heading->setWordWrap(false);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    statusRow->addWidget(heading);
    auto* statusIcon = new QLabel(access_);
    followPalette(statusIcon, [statusIcon, access] {
        const QColor color =
            namedColor(access ? NamedColor::green : NamedColor::orange, statusIcon->palette());
        statusIcon->setPixmap(
            symbolIcon(access ? "checkmark.circle.fill" : "exclamationmark.circle.fill", color)
                .pixmap(16, 16));
    });
    statusRow->addWidget(statusIcon);
    QLabel* status = textLabel(access ? tr("Every folder") : tr("What your user may read"), access_);
    status->setObjectName("accessStatus");
    status->setWordWrap(false);
    QFont medium = status->font();
    medium.setWeight(QFont::Medium);
    status->setFont(medium);
    statusRow->addWidget(status);
    statusRow->addStretch(1);
    section->addLayout(statusRow);
    QLabel* explanation = textLabel(
        access ? tr("Quillstead runs as root, so it can measure every folder, including system data.")
               : tr("Quillstead reads what your user may read. Folders your user cannot open are skipped "
                    "and their size is missing from the map. Run Quillstead as root to read everything."),
        access_, true);
    explanation->setObjectName("accessExplanation");
    section->addWidget(explanation);
    accessHolder_->addWidget(access_);
    access_->show(); // counted by the height below even while the sheet is up

    while (buttonRow_->count() > 1) {
        QLayoutItem* item = buttonRow_->takeAt(1);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < choices.buttons.size(); ++i) {
        auto* button = new QPushButton(choices.buttons[i], this);
        button->setAutoDefault(false);
        button->setDefault(choices.buttons[i] == choices.defaultButton);
        const bool scans = purpose_.kind == WelcomePurpose::Kind::beforeScan && i == 1;
        connect(button, &QPushButton::clicked, this,
                scans ? &WelcomeView::finishAndScan : &WelcomeView::finishWelcome);
        buttonRow_->addWidget(button);
        button->show();
    }
    // 560 wide; as tall as the wrapped texts need at that width, as far as the screen allows.
    body_->layout()->activate();
    const int bodyHeight = body_->layout()->totalHeightForWidth(sheetWidth - 2 * sheetInset);
    const int wished = 2 * sheetInset + bodyHeight + sheetGap + buttonRow_->sizeHint().height();
    setFixedSize(sizeWithin(QSize(sheetWidth, wished), availableArea(this).size()));
}

void WelcomeView::finishWelcome() {
    completeWelcome();
    accept();
}

void WelcomeView::finishAndScan() {
    const std::string path = purpose_.path;
    AppModel* model = model_;
    finishWelcome();
    model->startScan(path);
}

void WelcomeView::reject() {
    if (welcomeChoices(purpose_, model_->hasFullDiskAccess()).escapeFinishes) {
        completeWelcome();
        QDialog::reject();
    }
}

void WelcomeView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window manager may place the main window only after the sheet is up: the sheet follows
    // it for a moment, then stays where it is.
    centreOnParent(this);
    placedAt_.start();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) main->installEventFilter(this);
    // The window manager frames the sheet after it is shown, which moves its centre too.
    installEventFilter(this);
    if (purpose_.kind == WelcomePurpose::Kind::beforeScan && !remembered_) {
        rememberPendingScan(purpose_.path);
        remembered_ = true;
    }
    model_->refreshFullDiskAccess();
    poll_->start();
}

bool WelcomeView::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible()) {
        if (placedAt_.isValid() && placedAt_.elapsed() < followParentMilliseconds)
            centreOnParent(this);
        else
            watched->removeEventFilter(this);
    }
    return QDialog::eventFilter(watched, event);
}

void WelcomeView::hideEvent(QHideEvent* event) {
    poll_->stop();
    QDialog::hideEvent(event);
}

} // namespace quill
