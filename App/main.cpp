#include "App/Shell/QuillsteadApp.h"
#include "App/Shell/Translations.h"

#include <QApplication>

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
        quill::QuillsteadApp quillstead;
        quillstead.show();
        status = app.exec();
    }
    quill::removeTranslations();
    return status;
}
