#pragma once

#include "App/Model/AppModel.h"
#include "Knowledge/Rule.h"

#include <QWidget>
#include <chrono>
#include <functional>

class QLabel;

namespace quill {

class CommandText;

class HoverIconButton;

// One shell command of a rule: the command text (selectable, monospaced), a copy button and,
// unless the command is marked not runnable, "Run…", which hands the command to the model;
// the command sheet asks before anything runs. The explanation sits below the bar.
class CommandRow : public QWidget {
    Q_OBJECT

  public:
    CommandRow(AppModel* model, Rule::Command command, QWidget* parent = nullptr);

    const Rule::Command& command() const { return command_; }
    bool copied() const { return copied_; }
    HoverIconButton* copyButton() const { return copyButton_; }
    HoverIconButton* runButton() const { return runButton_; } // null when not runnable
    QString explanationText() const;

    // How long the copy button shows "Copied"; tests shorten it.
    static void setCopiedInterval(std::chrono::milliseconds interval);
    static std::chrono::milliseconds copiedInterval();
    // What waits out that interval: calls `done` later, unless `context` is gone by then. The
    // default is a single-shot timer; tests put in one whose waits they end by hand. Empty
    // restores the default.
    using CopiedWait =
        std::function<void(QObject* context, std::chrono::milliseconds interval, std::function<void()> done)>;
    static void setCopiedWait(CopiedWait wait);

  public slots:
    void copy();
    void run();

  signals:
    void copiedChanged(bool copied);

  private:
    void setCopied(bool value);

    AppModel* model_;
    Rule::Command command_;
    bool copied_ = false;
    CommandText* text_ = nullptr;
    HoverIconButton* copyButton_ = nullptr;
    HoverIconButton* runButton_ = nullptr;
    QLabel* explanation_ = nullptr;
};

} // namespace quill
