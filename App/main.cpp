#include "App/Shell/PendingScan.h"
#include "App/Shell/QuillsteadApp.h"
#include "App/Shell/SingleInstance.h"
#include "App/Shell/Translations.h"
#include "Platform/AbandonedThreads.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillstead"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLSTEAD_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillstead"));
    // Closing the main window quits through the application, which may wait for a removal.
    QApplication::setQuitOnLastWindowClosed(false);
    quill::installTranslations();
    int status = 0;
    {
        // Once per user: a second start hands its pending scan to the first and ends.
        quill::SingleInstance instance;
        if (instance.handOffOrListen([] { return quill::takePendingScan(); })) {
            quill::removeTranslations();
            return 0;
        }
        quill::QuillsteadApp quillstead;
        QObject::connect(&instance, &quill::SingleInstance::requested, &quillstead,
                         &quill::QuillsteadApp::takeAnotherStart);
        quillstead.show();
        status = app.exec();
    }
    quill::removeTranslations();
    // A thread left in a system call that never returns (a dead mount) must not be joined, nor
    // see the statics go: the process ends here, its settings and log already written.
    if (!quill::abandonedThreads().empty()) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
