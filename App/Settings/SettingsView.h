#pragma once

#include "App/Model/AppModel.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace quill {

class Updates;

// The settings window's content: General, Recommendations, Clean Up and Updates, each a form
// whose controls write their setting at once.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsView(AppModel* model, QWidget* parent = nullptr);
    SettingsView(AppModel* model, Updates* updates, QWidget* parent = nullptr);

    // The languages the system prefers, as QLocale::uiLanguages gives them (tests set their own).
    void setSystemLanguages(QStringList languages);

    QTabWidget* tabs() const { return tabs_; }

  signals:
    // The content needs another height (the language row or a tab changed); the window follows.
    void wishedSizeChanged();

  protected:
    bool event(QEvent* event) override;

  private:
    QWidget* makeGeneral();
    QWidget* makeRecommendations();
    QWidget* makeCleanup();
    QWidget* makeUpdates();
    void updateLanguageRow();
    void fitHeight();
    void updateAccessRow();
    void updateUpdatesRow();

    AppModel* model_;
    Updates* updates_;
    QTabWidget* tabs_ = nullptr;
    QStringList systemLanguages_;
    QString shownLanguage_;
    QComboBox* language_ = nullptr;
    QWidget* restartRow_ = nullptr;
    QLabel* access_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    QPushButton* checkNow_ = nullptr;
};

// The log file's path for the Clean Up tab, the home folder written as "~".
QString abbreviatedLogPath(const QString& path, const QString& home);

// The labels of the smallest-recommendation choices and their sizes.
const std::vector<uint64_t>& minimumSizeChoices();

} // namespace quill
