// Pictures of the shell's windows after a live switch of look, for a person to judge: the start
// screen with the welcome sheet, the settings window and the update-check window, first switched
// from light to dark, then back to light. Run on a real X server:
//   xvfb-run -s "-screen 0 1366x768x24" quillstead-shell-shots DIR
// Settings and state go to a temporary home; nothing of the user's own is read or written.
#include "App/Model/Desktop.h"
#include "App/Model/Settings.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/QuillsteadApp.h"
#include "App/Shell/StartView.h"
#include "App/Shell/Translations.h"
#include "App/Shell/UpdateCheckWindow.h"
#include "App/Shell/WelcomeView.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Gauges.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

void settle(int milliseconds = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool save(QWidget* window, const QString& path) {
    settle();
    const bool saved = window && window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

class NoDesktop : public quill::Desktop {
  public:
    void showItems(const QByteArray&) override {}
    void showFolder(const QByteArray&) override {}
    void openAddress(const QString&) override {}
    void copyText(const QString&) override {}
    void copyPath(const QByteArray&) override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    for (const char* name : {"config", "state", "data", "cache"})
        QDir().mkpath(home.path() + "/" + name);
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    quill::installTranslations();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    quill::storeSetting("appearance", QStringLiteral("light"));

    constexpr int64_t GB = 1'000'000'000;
    quill::QuillsteadApp::Options options;
    options.services.desktop = std::make_shared<NoDesktop>();
    options.services.home = QFile::encodeName(home.path()).toStdString();
    options.services.fullDiskAccessProbe = [] { return false; };
    options.startUpdater = false;
    options.volumes = [] {
        return std::vector<quill::StartVolume>{
            {"/", "File System", 512 * GB, 96 * GB, false, false},
            {"/media/me/Backup", "Backup & Archive", 2000 * GB, 1900 * GB, false, false},
            {"/media/me/Installer", "debian-12.5.0-amd64-netinst", 700'000'000, 0, true, true},
            {"/mnt/photos", "Photos caf\uFFFD and a very long name that has to be elided in the middle",
             1000 * GB, 20 * GB, false, false},
        };
    };
    quill::QuillsteadApp quillstead(std::move(options));
    quillstead.show();
    settle(1500);
    auto* start = qobject_cast<quill::StartView*>(quillstead.contentView()->currentScreen());
    quillstead.openPreferences();
    auto* checking = new quill::UpdateCheckWindow(quillstead.updates(), quillstead.mainWindow());
    checking->show();
    checking->bar()->setPosition(0.4);

    bool ok = start && start->welcomeSheet();
    for (quill::AppAppearance look : {quill::AppAppearance::dark, quill::AppAppearance::light}) {
        quill::storeSetting("appearance", quill::appearanceName(look));
        quill::applyAppearance(look);
        const QString suffix = look == quill::AppAppearance::dark ? "dark" : "light";
        ok &= save(quillstead.mainWindow(), dir + "/start-" + suffix + ".png");
        ok &= save(start ? start->welcomeSheet() : nullptr, dir + "/welcome-" + suffix + ".png");
        ok &= save(quillstead.settingsWindow(), dir + "/settings-" + suffix + ".png");
        ok &= save(checking, dir + "/update-check-" + suffix + ".png");
    }
    quillstead.model()->shutdown();
    quill::removeTranslations();
    return ok ? 0 : 1;
}
