#include "App/testing/AppTesting.h"

#include "App/Model/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace quill::testing {

const QString& testHome() {
    static QTemporaryDir dir(QDir::tempPath() + "/quill-app-test-XXXXXX");
    static const QString path = dir.path();
    return path;
}

void resetSettings() {
    static int generation = 0;
    QString file = testHome() + QString("/config/Quillstead/test-%1.settings").arg(++generation);
    QFile::remove(file);
    useSettingsFile(file);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace quill::testing
