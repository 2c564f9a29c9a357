#pragma once

#include "App/Model/AppModel.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <string>

class QPushButton;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;

namespace quill {

// Why the welcome sheet is shown.
struct WelcomePurpose {
    enum class Kind { beforeScan, welcome, setUp };
    Kind kind = Kind::welcome;
    std::string path; // beforeScan: the folder asked for (bytes)

    static WelcomePurpose beforeScan(std::string path) { return {Kind::beforeScan, std::move(path)}; }
    static WelcomePurpose welcome() { return {Kind::welcome, {}}; }
    static WelcomePurpose setUp() { return {Kind::setUp, {}}; }
    QString identity() const; // "scan:<path>", "welcome", "setUp"
    bool operator==(const WelcomePurpose&) const = default;
};

// What the sheet offers for a purpose and an access state.
struct WelcomeChoices {
    QString title;
    QStringList buttons;         // the button row, left to right
    QString defaultButton;       // the one Return presses; empty for none
    bool escapeFinishes = false; // the row has a Cancel button, which Escape presses
};
WelcomeChoices welcomeChoices(const WelcomePurpose& purpose, bool hasAccess);

// Marks the welcome as done and forgets any pending scan.
void completeWelcome();

// The sheet that introduces the program and explains Full Disk Access; it follows the access
// state live (polled once a second while shown). Every button of its row finishes it.
class WelcomeView : public QDialog {
    Q_OBJECT

  public:
    WelcomeView(AppModel* model, WelcomePurpose purpose, QWidget* parent = nullptr);
    const WelcomePurpose& purpose() const { return purpose_; }

    void reject() override; // Escape: the Cancel button where the row has one, else nothing

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void rebuild();
    void finishWelcome();
    void finishAndScan();

    AppModel* model_;
    WelcomePurpose purpose_;
    QWidget* body_;
    QLabel* title_;
    QWidget* access_ = nullptr;
    QVBoxLayout* accessHolder_;
    QHBoxLayout* buttonRow_;
    QTimer* poll_;
    bool remembered_ = false;
    QElapsedTimer placedAt_;
};

} // namespace quill
