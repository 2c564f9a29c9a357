#include "App/Shell/QuillsteadApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quill::QuillsteadApp quillstead;
    return 0;
}
