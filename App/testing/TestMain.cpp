#include "App/testing/AppTesting.h"

#include <QApplication>
#include <QDir>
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    quill::testing::resetSettings();
    return RUN_ALL_TESTS();
}
