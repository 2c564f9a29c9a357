#include "App/testing/AppTesting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Before anything reads them: the XDG folders of settings, state and data in a temporary home.
    const QString home = quill::testing::testHome();
    for (const char* name : {"config", "state", "data", "cache"})
        QDir().mkpath(home + "/" + name);
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_STATE_HOME", (home + "/state").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/cache").toUtf8());
    // Offscreen, on two screens of real sizes: a desktop (the primary) and a laptop beside it.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString screens = home + "/screens.json";
        QFile file(screens);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(R"({"windowFrameMargins": true, "screens": [
                {"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1200,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "laptop", "x": 1920, "y": 0, "width": 1366, "height": 768,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    }

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    quill::testing::resetSettings();
    return RUN_ALL_TESTS();
}
