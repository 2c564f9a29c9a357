#pragma once

#include "App/Model/AppModel.h"
#include "Cleanup/CleanupItem.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quill {

class BarGauge;
class BasketRow;
class ElidedLabel;
class ResultRow;

// The Clean Up sheet: the user checks the Clean Up list, confirms immediate deletion, watches
// the items go one by one, reads what became of each, and retries single items as
// administrator. The removal itself is the model's (CleanupRun), so it finishes and reaches
// the model even when the sheet is gone; while it runs, nothing closes the sheet. Closing
// clears the model's showingCleanup.
class CleanupView : public QDialog {
    Q_OBJECT

  public:
    enum class Phase { review, running, finished };

    explicit CleanupView(AppModel* model, QWidget* parent = nullptr);
    ~CleanupView() override;

    Phase phase() const { return phase_; }
    std::vector<CleanupItem> deleteItems() const;
    QString subtitle() const;
    QString confirmationTitle() const;
    // The results shown: those of the run this sheet shows, after its retries.
    const std::vector<CleanupResult>& results() const;
    static QString summaryText(const std::vector<CleanupResult>& results);
    // The label of the review's main button, and the delete confirmation while it is open.
    QString mainActionText() const;
    QMessageBox* confirmation() const { return confirmation_; }

    void mainAction();
    void startCleanup();
    void retry(const CleanupResult& result);

    void done(int result) override;

  public slots:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    size_t countOf(RemovalMethod method) const; // items of the list that go this way
    void setPhase(Phase phase);
    void refresh();
    void syncBasketRows();
    void rebuildResultRows();
    void updateRetryButtons();
    void showProgress();
    void restyle();

    QPointer<AppModel> model_;
    Phase phase_ = Phase::review;
    int64_t runsBefore_ = 0; // runs of the model that had ended before this sheet's

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* total_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* reviewPage_ = nullptr;
    QVBoxLayout* basketLayout_ = nullptr;
    std::map<std::string, BasketRow*> basketRows_; // by path
    QWidget* emptyPage_ = nullptr;
    QLabel* emptyIcon_ = nullptr;
    QLabel* emptyDescription_ = nullptr;
    QWidget* blankPage_ = nullptr;
    QWidget* runningPage_ = nullptr;
    BarGauge* gauge_ = nullptr;
    ElidedLabel* progressLine_ = nullptr;
    QWidget* finishedPage_ = nullptr;
    QVBoxLayout* resultLayout_ = nullptr;
    std::vector<ResultRow*> resultRows_;
    QWidget* notes_ = nullptr;
    QWidget* trashNote_ = nullptr;
    QWidget* deleteNote_ = nullptr;
    QLabel* trashNoteIcon_ = nullptr;
    QLabel* trashNoteText_ = nullptr;
    QLabel* deleteNoteIcon_ = nullptr;
    QLabel* deleteNoteText_ = nullptr;
    QPushButton* showLog_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* mainButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    bool closing_ = false;
};

} // namespace quill
