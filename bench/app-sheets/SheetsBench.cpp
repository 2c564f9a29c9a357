// A command that prints 50 MB through the command sheet, shown on screen: how long the event loop
// of the window stalls at most, and how much memory the process holds while the output streams.
// Prints one JSON line per kind of output:
// {"output", "megabytes", "seconds", "maxStallMs", "stallsOver50ms", "rssBeforeMB", "peakRssMB",
// "shownChars"}. Usage: app-sheets-bench [MEGABYTES]

#include "App/Sheets/CommandSheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace quill;

namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

void measure(const char* kind, const std::string& command, double megabytes, const std::string& log) {
    Rule::Command rule;
    rule.command = command;
    CommandRun::Services services;
    services.log = ActionLog(log);
    services.environment = [] { return ShellCommand::processEnvironment(); };
    CommandSheet sheet(nullptr, PendingCommand{QUuid::createUuid(), rule}, nullptr, services);
    sheet.show();
    QCoreApplication::processEvents();

    const double before = residentMegabytes();
    double peak = before;
    qint64 maxStall = 0;
    int stalls = 0;
    QElapsedTimer clock, tick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 gap = tick.restart() - probe.interval();
        maxStall = std::max(maxStall, gap);
        if (gap > 50) ++stalls;
        peak = std::max(peak, residentMegabytes());
    });
    clock.start();
    tick.start();
    probe.start();
    sheet.run(false);
    while (sheet.status().kind == CommandSheet::Status::Kind::running)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    probe.stop();
    std::printf("{\"output\": \"%s\", \"megabytes\": %.0f, \"seconds\": %.2f, \"maxStallMs\": %lld, "
                "\"stallsOver50ms\": %d, \"rssBeforeMB\": %.1f, \"peakRssMB\": %.1f, \"shownChars\": %lld}\n",
                kind, megabytes, static_cast<double>(clock.elapsed()) / 1000.0,
                static_cast<long long>(maxStall), stalls, before, peak,
                static_cast<long long>(sheet.output().characterCount()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 50;
    const std::string bytes = std::to_string(static_cast<long long>(megabytes * 1e6));
    QTemporaryDir folder;
    const std::string log = folder.filePath("Cleanup.log").toStdString();
    measure("lines of 80 characters",
            "yes 'the quick brown fox jumps over the lazy dog, line after line of output 0123' | head -c " +
                bytes,
            megabytes, log);
    measure("one line without end", "head -c " + bytes + " /dev/zero | tr '\\0' x", megabytes, log);
    return 0;
}
