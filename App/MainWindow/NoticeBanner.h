#pragma once

#include "App/Model/AppModel.h"
#include "App/Widgets/Appearance.h"
#include "ScanCore/FileTree.h"

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace quill {

class HoverIconButton;

// One notice above the main window's columns: which one, and what it says and offers.
struct Notice {
    enum class Action { scanAgain, none };
    QString key; // "stopped" or "unreadable"
    QString symbol;
    NamedColor tint = NamedColor::yellow;
    QString message;
    QString buttonTitle; // empty with Action::none
    Action action = Action::scanAgain;
};

// The notices the shown scan calls for, "stopped" first; dismissed ones are left out. A scan made
// as root never warns of unreadable folders: nobody could have read more.
std::vector<Notice> mainWindowNotices(const ScanStatistics& statistics, const QSet<QString>& dismissed,
                                      bool scannedWithFullDiskAccess);

// A banner: the symbol in its tint, the message (at most two lines), an action button at its
// full size and a dismiss button, on the tint at 12 % opacity.
class NoticeBanner : public QWidget {
    Q_OBJECT

  public:
    NoticeBanner(const QString& symbol, NamedColor tint, const QString& message, const QString& buttonTitle,
                 std::function<void()> action, std::function<void()> dismiss, QWidget* parent = nullptr);

    QString message() const;
    QPushButton* actionButton() const { return button_; } // none without a button title
    HoverIconButton* dismissButton() const { return dismissButton_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void updateSymbol();

    QString symbol_;
    NamedColor tint_;
    QLabel* symbolLabel_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* button_ = nullptr;
    HoverIconButton* dismissButton_ = nullptr;
};

} // namespace quill
