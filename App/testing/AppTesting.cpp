#include "App/testing/AppTesting.h"

#include "App/Model/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>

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

namespace {

double relativeLuminance(double r, double g, double b) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

} // namespace

QScreen* testScreen(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name)) return screen;
    return nullptr;
}

double contrastRatio(const QColor& text, const QColor& background) {
    const double a = text.alphaF();
    auto over = [a](double fg, double bg) { return fg * a + bg * (1 - a); };
    const double fg =
        relativeLuminance(over(text.redF(), background.redF()), over(text.greenF(), background.greenF()),
                          over(text.blueF(), background.blueF()));
    const double bg = relativeLuminance(background.redF(), background.greenF(), background.blueF());
    return (std::max(fg, bg) + 0.05) / (std::min(fg, bg) + 0.05);
}

} // namespace quill::testing
