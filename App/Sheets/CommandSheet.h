#pragma once

#include "App/Model/AppModel.h"
#include "App/Sheets/CommandOutput.h"
#include "App/Sheets/CommandRun.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;

namespace quill {

class IndeterminateBar;
class OutputPane;
class RoundedBox;

// The sheet that runs one rule command: it shows the command and what it does, previews or
// runs it, streams the capped output, tells how the run ended, logs every real run and offers
// to scan again. A run ends when the sheet closes. Closing clears the model's commandToRun.
class CommandSheet : public QDialog {
    Q_OBJECT

  public:
    struct Status {
        enum class Kind { running, finished, failed, ready, cancelled };
        Kind kind = Kind::ready;
        int32_t code = 0;     // finished
        bool preview = false; // running, finished
        QString failure;      // failed
        bool operator==(const Status&) const = default;
    };

    explicit CommandSheet(AppModel* model, PendingCommand command, QWidget* parent = nullptr,
                          CommandRun::Services services = {});
    ~CommandSheet() override;

    const Status& status() const { return status_; }
    const CommandOutput& output() const { return output_; }
    const PendingCommand& pendingCommand() const { return command_; }

    // A preview needs a preview command; without one it does nothing.
    void run(bool preview);
    void stop();

    // Texts shown now (tests read them).
    QString titleText() const;
    QString statusText() const;
    QString shownOutput() const; // the output pane's text as the user would copy it

    // The status line of a status, as the user reads it.
    static QString statusText(const Status& status);

    void done(int result) override;

  public slots:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void appendOutput(const QString& chunk);
    void finishRun(CommandRun::End end, int32_t status, const QString& failure, bool preview);
    void setStatus(Status status);
    void refresh();
    void restyle();
    bool offersRun() const; // ready, or a finished preview

    QPointer<AppModel> model_;
    PendingCommand command_;
    CommandRun::Services services_;
    Status status_;
    CommandOutput output_;
    std::unique_ptr<CommandRun> run_;
    bool closing_ = false;

    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    QWidget* adminNote_ = nullptr;
    QLabel* adminIcon_ = nullptr;
    QLabel* adminText_ = nullptr;
    QLabel* previewNote_ = nullptr;
    RoundedBox* outputPane_ = nullptr;
    OutputPane* outputView_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    IndeterminateBar* spinner_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* scanAgainButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
};

} // namespace quill
