#pragma once

#include "App/Model/AppModel.h"
#include "App/Shell/VolumeRow.h"
#include "App/Shell/WelcomeView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class QScrollArea;

namespace quill {

// The start screen: the mounted volumes with their usage, the home folder, any folder, the
// access state; resumes a pending scan and presents the welcome sheet.
class StartView : public QWidget {
    Q_OBJECT

  public:
    // Where the volumes come from; blocking, run off the main thread. Tests pass fixtures.
    using VolumeSource = std::function<std::vector<StartVolume>()>;
    static VolumeSource systemVolumes();

    explicit StartView(AppModel* model, QWidget* parent = nullptr);
    StartView(AppModel* model, VolumeSource volumes, QWidget* parent = nullptr);
    ~StartView() override;

    const std::vector<StartVolume>& volumes() const { return volumes_; }
    bool volumesLoaded() const { return volumesLoaded_; }
    // The welcome sheet shown now, if any.
    WelcomeView* welcomeSheet() const { return sheet_; }
    std::optional<WelcomePurpose> welcomePurpose() const;

    void chooseVolume(const StartVolume& volume);
    void setWelcome(std::optional<WelcomePurpose> purpose);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void runStartUpSteps();
    void setVolumes(std::vector<StartVolume> volumes);
    void updateAccessLine();

    AppModel* model_;
    VolumeSource volumeSource_;
    std::vector<StartVolume> volumes_;
    bool volumesLoaded_ = false;
    bool started_ = false;
    QWidget* volumeList_;
    QScrollArea* scroll_;
    QVBoxLayout* volumeLayout_;
    QLabel* accessIcon_;
    QLabel* accessText_;
    QPointer<WelcomeView> sheet_;
};

} // namespace quill
