#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quill {

// How the "Hidden Recommendations" window is opened: the shell registers its opener once; the
// menu item and the recommendations list's "Show…" both call it. Nothing happens without one.
void setHiddenRecommendationsOpener(std::function<void()> open);
void openHiddenRecommendations();
// "Hidden Recommendations…", always enabled; `open` defaults to openHiddenRecommendations.
QAction* makeHiddenRecommendationsAction(QObject* parent, std::function<void()> open = {});

// A folder path as the window shows it: the home folder's inside as "~/…", anything else as is.
QString shortenedHomePath(const std::string& path, const std::string& home);

// One row of the window: what it names, and what "Show Again" brings back.
struct HiddenRow {
    enum class Kind { recommendation, folder };
    Kind kind = Kind::recommendation;
    QString key;                  // recommendation id (folders: empty)
    std::string path;             // folder path bytes (recommendations: empty)
    QString primary;              // title, or the shortened path
    QString secondary;            // folders: the recommendation's title
    QString tooltip;              // folders: the full path
    std::optional<uint64_t> size; // known only while the report holds it
};
// Recommendations by title, folders by path, each compared by code points after NFC.
std::vector<HiddenRow> hiddenRows(const AppModel& model);

// The content of the "Hidden Recommendations" window: what the user hid, with the space each
// would free, shown again one at a time or all at once.
class HiddenRecommendationsView : public QWidget {
    Q_OBJECT

  public:
    explicit HiddenRecommendationsView(AppModel* model, QWidget* parent = nullptr);

    const std::vector<HiddenRow>& rows() const { return rows_; }
    bool isShowingPlaceholder() const;
    QPushButton* showAllButton() const { return showAll_; }
    // "Show Again" of the row at `index`.
    void showAgain(size_t index);
    void showAllAgain();

    QSize minimumSizeHint() const override;

  private:
    void rebuild();

    AppModel* model_;
    std::vector<HiddenRow> rows_;
    QStackedWidget* pages_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QPushButton* showAll_ = nullptr;
};

} // namespace quill
