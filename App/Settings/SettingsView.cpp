#include "App/Settings/SettingsView.h"

#include "App/Model/Settings.h"
#include "App/Settings/InterfaceLanguage.h"
#include "App/Updates/Updates.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"
#include "App/Widgets/Support.h"
#include "Cleanup/ActionLog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace quill {

namespace {

constexpr int formPadding = 20;
constexpr int windowWidth = 560; // room for German labels beside their pickers
constexpr int spacedGap = 8;

QLabel* note(const QString& text) {
    QLabel* label = wrappedLabel(text);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
    setTextColor(label, Foreground::secondary);
    return label;
}

QFormLayout* makeForm(QWidget* page) {
    auto* form = new QFormLayout(page);
    form->setContentsMargins(formPadding, formPadding, formPadding, formPadding);
    // Pickers keep their natural size; notes take the whole width to wrap in.
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    return form;
}

void addSpacing(QFormLayout* form) {
    form->addItem(new QSpacerItem(0, spacedGap));
}

// Two radio buttons, one above the other, for a stored yes-or-no setting (unset is no).
QWidget* boolChoice(const QString& key, const QString& no, const QString& yes) {
    auto* choice = new QWidget;
    auto* layout = new QVBoxLayout(choice);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* noButton = new QRadioButton(no);
    auto* yesButton = new QRadioButton(yes);
    auto* group = new QButtonGroup(choice);
    group->addButton(noButton, 0);
    group->addButton(yesButton, 1);
    (storedBool(key).value_or(false) ? yesButton : noButton)->setChecked(true);
    QObject::connect(group, &QButtonGroup::idClicked, choice, [key](int id) { storeSetting(key, id == 1); });
    layout->addWidget(noButton);
    layout->addWidget(yesButton);
    return choice;
}

} // namespace

QString abbreviatedLogPath(const QString& path, const QString& home) {
    if (home.isEmpty() || home == "/") return path;
    // Only whole components: "/home/ann" is not the start of "/home/anna".
    QString result;
    qsizetype from = 0;
    for (qsizetype at = path.indexOf(home); at >= 0; at = path.indexOf(home, from)) {
        qsizetype end = at + home.size();
        bool whole = end == path.size() || path[end] == '/';
        result += path.mid(from, at - from) + (whole ? QString("~") : home);
        from = end;
    }
    return result + path.mid(from);
}

const std::vector<uint64_t>& minimumSizeChoices() {
    static const std::vector<uint64_t> sizes{10'000'000, 100'000'000, 500'000'000, 1'000'000'000};
    return sizes;
}

SettingsView::SettingsView(AppModel* model, QWidget* parent) : SettingsView(model, nullptr, parent) {}

SettingsView::SettingsView(AppModel* model, Updates* updates, QWidget* parent)
    : QWidget(parent), model_(model), updates_(updates), systemLanguages_(QLocale::system().uiLanguages()),
      shownLanguage_(currentLanguage()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(false);
    tabs_->addTab(makeGeneral(), symbolIcon("gearshape"), tr("General"));
    tabs_->addTab(makeRecommendations(), symbolIcon("lightbulb"), tr("Recommendations"));
    tabs_->addTab(makeCleanup(), symbolIcon("trash"), tr("Clean Up"));
    tabs_->addTab(makeUpdates(), symbolIcon("arrow.triangle.2.circlepath"), tr("Updates"));
    layout->addWidget(tabs_);
    setFixedWidth(windowWidth);
    fitHeight();

    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) model_->refreshFullDiskAccess();
    });
    connect(model_, &AppModel::hasFullDiskAccessChanged, this, &SettingsView::updateAccessRow);
}

void SettingsView::setSystemLanguages(QStringList languages) {
    systemLanguages_ = std::move(languages);
    updateLanguageRow();
}

bool SettingsView::event(QEvent* event) {
    // Coming back to the window follows an access granted meanwhile.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && tabs_ &&
        tabs_->currentIndex() == 0)
        model_->refreshFullDiskAccess();
    if (event->type() == QEvent::WindowActivate) updateUpdatesRow();
    return QWidget::event(event);
}

QWidget* SettingsView::makeGeneral() {
    auto* page = new QWidget;
    QFormLayout* form = makeForm(page);

    language_ = new QComboBox;
    for (const QString& code : languageChoices())
        language_->addItem(languageName(code), code);
    int saved = language_->findData(savedLanguage());
    language_->setCurrentIndex(saved); // -1 for a stored language the program does not offer
    language_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(language_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        saveLanguage(language_->itemData(index).toString());
        updateLanguageRow();
    });
    form->addRow(plainLabel(tr("Language:")), language_);
    restartRow_ = new QWidget;
    restartRow_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* restart = new QHBoxLayout(restartRow_);
    restart->setContentsMargins(0, 0, 0, 0);
    restart->addWidget(note(tr("Quillstead shows the new language after a restart.")), 1);
    auto* restartNow = new QPushButton(tr("Restart Now"));
    connect(restartNow, &QPushButton::clicked, this, [] { relaunch(); });
    restart->addWidget(restartNow, 0, Qt::AlignVCenter);
    form->addRow(QString(), restartRow_);
    updateLanguageRow();

    addSpacing(form);
    auto* appearance = new QComboBox;
    appearance->addItem(tr("Same as System"), appearanceName(AppAppearance::system));
    appearance->addItem(tr("Light"), appearanceName(AppAppearance::light));
    appearance->addItem(tr("Dark"), appearanceName(AppAppearance::dark));
    appearance->setCurrentIndex(appearance->findData(appearanceName(storedAppearance())));
    appearance->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(appearance, &QComboBox::currentIndexChanged, this, [appearance](int index) {
        QString name = appearance->itemData(index).toString();
        storeSetting("appearance", name);
        applyAppearance(storedAppearance());
    });
    form->addRow(plainLabel(tr("Appearance:")), appearance);

    addSpacing(form);
    form->addRow(plainLabel(tr("Treemap style:")), boolChoice("classicTreemap", tr("Framed"), tr("Classic")));
    form->addRow(
        QString(),
        note(tr("Framed shows folders with a title bar; Classic is the cushion look of Stellwood.")));

    // Linux programs read what their user may read; the row only reports it, nothing grants more.
    addSpacing(form);
    access_ = plainLabel(QString());
    access_->setObjectName("folderAccess");
    followPalette(access_, [this] { updateAccessRow(); });
    form->addRow(plainLabel(tr("Folder access:")), access_);
    form->addRow(QString(), note(tr("Quillstead reads what your user may read; folders your user cannot open "
                                    "are left out of scans. Run it as root to read everything.")));
    return page;
}

void SettingsView::updateLanguageRow() {
    if (!language_ || !restartRow_) return;
    QString choice = language_->currentIndex() < 0 ? savedLanguage() : language_->currentData().toString();
    restartRow_->setVisible(needsRestart(choice, shownLanguage_, systemLanguages_));
    fitHeight();
}

// Wrapped notes need more height the narrower they are, which a tab widget does not ask its
// pages; so the tallest page at the window's width decides the height.
void SettingsView::fitHeight() {
    if (!tabs_) return;
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs_) + 4;
    const int pageWidth = windowWidth - frame;
    int tallest = 0;
    for (int i = 0; i < tabs_->count(); ++i) {
        QWidget* page = tabs_->widget(i);
        page->layout()->activate();
        int height = page->hasHeightForWidth() ? page->heightForWidth(pageWidth) : page->sizeHint().height();
        tallest = std::max({tallest, height, page->minimumSizeHint().height()});
    }
    tabs_->setMinimumHeight(tallest + tabs_->tabBar()->sizeHint().height() + frame);
    updateGeometry();
    emit wishedSizeChanged();
}

void SettingsView::updateAccessRow() {
    if (!access_) return;
    bool granted = model_->hasFullDiskAccess();
    access_->setText(granted ? tr("Every folder (running as root)") : tr("What your user may read"));
    setTextColor(access_,
                 namedColor(granted ? NamedColor::green : NamedColor::orange, inheritedPalette(access_)));
}

QWidget* SettingsView::makeRecommendations() {
    auto* page = new QWidget;
    QFormLayout* form = makeForm(page);
    auto* size = new QComboBox;
    for (uint64_t bytes : minimumSizeChoices())
        size->addItem(formatByteCount(bytes), QVariant::fromValue<qulonglong>(bytes));
    auto showModelSize = [this, size] {
        size->setCurrentIndex(
            size->findData(QVariant::fromValue<qulonglong>(model_->minimumRecommendationSize())));
    };
    showModelSize();
    size->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(size, &QComboBox::currentIndexChanged, this, [this, size](int index) {
        if (index >= 0) model_->setMinimumRecommendationSize(size->itemData(index).toULongLong());
    });
    connect(model_, &AppModel::minimumRecommendationSizeChanged, size, showModelSize);
    form->addRow(plainLabel(tr("Smallest recommendation:")), size);
    form->addRow(
        QString(),
        note(tr(
            "Smaller findings are still explained in the inspector, just not listed as recommendations.")));

    addSpacing(form);
    auto* caches = new QCheckBox(tr("Show cache recommendations"));
    caches->setChecked(model_->showsCacheRecommendations());
    connect(caches, &QCheckBox::toggled, this, [this](bool on) { model_->setShowsCacheRecommendations(on); });
    connect(model_, &AppModel::showsCacheRecommendationsChanged, caches,
            [this, caches] { caches->setChecked(model_->showsCacheRecommendations()); });
    form->addRow(QString(), caches);
    form->addRow(QString(), note(tr("Caches speed things up and come back when needed. Hide them to see only "
                                    "what is old or unused.")));
    return page;
}

QWidget* SettingsView::makeCleanup() {
    auto* page = new QWidget;
    QFormLayout* form = makeForm(page);
    form->addRow(plainLabel(tr("Safe items:")),
                 boolChoice("deletesSafeItemsImmediately", tr("Move to Trash"), tr("Delete immediately")));
    form->addRow(
        QString(),
        note(tr("Applies to logs, caches and build data when you add them to Clean Up; you can still "
                "change each item. Everything else always goes to the Trash.")));

    addSpacing(form);
    auto* log = new QWidget;
    auto* logLayout = new QVBoxLayout(log);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->setSpacing(6);
    auto* path = note(abbreviatedLogPath(QString::fromStdString(ActionLog::shared().path()),
                                         QString::fromStdString(model_->homeDirectory())));
    path->setFont(font());
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    logLayout->addWidget(path);
    auto* show = new QPushButton(tr("Show in File Manager"));
    connect(show, &QPushButton::clicked, this, [this] { model_->revealCleanupLog(); });
    logLayout->addWidget(show, 0, Qt::AlignLeft);
    form->addRow(plainLabel(tr("Cleanup log:")), log);
    form->addRow(QString(),
                 note(tr("Every removal and command is written there, with its size and result.")));
    return page;
}

QWidget* SettingsView::makeUpdates() {
    auto* page = new QWidget;
    QFormLayout* form = makeForm(page);
    auto* checks = new QCheckBox(tr("Check for updates automatically"));
    auto* downloads = new QCheckBox(tr("Download updates automatically"));
    form->addRow(QString(), checks);
    form->addRow(QString(), downloads);
    addSpacing(form);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    lastChecked_ = note(QString());
    lastChecked_->setFont(font());
    checkNow_ = new QPushButton(tr("Check Now"));
    rowLayout->addWidget(lastChecked_);
    rowLayout->addWidget(checkNow_);
    rowLayout->addStretch(1);
    form->addRow(plainLabel(tr("Last checked:")), row);
    form->addRow(QString(),
                 note(tr("Downloads are checked against the size and checksum the update feed gives; nothing "
                         "is installed or run. A check transfers only your IP address and the app and "
                         "system versions.")));
    if (!updates_) {
        checks->setEnabled(false);
        downloads->setEnabled(false);
        checkNow_->setEnabled(false);
        lastChecked_->setText(tr("Never"));
        return page;
    }
    checks->setChecked(updates_->automaticallyChecksForUpdates());
    downloads->setChecked(updates_->automaticallyDownloadsUpdates());
    downloads->setEnabled(checks->isChecked());
    connect(checks, &QCheckBox::toggled, this, [this, downloads](bool on) {
        updates_->setAutomaticallyChecksForUpdates(on);
        downloads->setEnabled(on);
    });
    connect(downloads, &QCheckBox::toggled, this,
            [this](bool on) { updates_->setAutomaticallyDownloadsUpdates(on); });
    connect(checkNow_, &QPushButton::clicked, this, [this] { updates_->checkForUpdates(); });
    connect(updates_, &Updates::canCheckForUpdatesChanged, this, &SettingsView::updateUpdatesRow);
    connect(updates_, &Updates::lastCheckChanged, this, &SettingsView::updateUpdatesRow);
    updateUpdatesRow();
    return page;
}

void SettingsView::updateUpdatesRow() {
    if (!updates_ || !lastChecked_) return;
    QDateTime last = updates_->lastUpdateCheck();
    lastChecked_->setText(last.isValid() ? QLocale().toString(last, QLocale::ShortFormat) : tr("Never"));
    checkNow_->setEnabled(updates_->canCheckForUpdates());
}

} // namespace quill
