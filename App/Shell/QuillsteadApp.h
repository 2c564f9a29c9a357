#pragma once

#include "App/Model/AppModel.h"

#include <QObject>

namespace quill {

// Placeholder until the application shell is built.
class QuillsteadApp : public QObject {
    Q_OBJECT

  public:
    explicit QuillsteadApp(QObject* parent = nullptr);
};

} // namespace quill
