#pragma once

#include "App/Model/AppModel.h"

#include <QWidget>

namespace quill {

// The screen of a scan that could not start: "Scan Failed", the message as it came, "Back".
class ScanFailedView : public QWidget {
    Q_OBJECT

  public:
    ScanFailedView(AppModel* model, const QString& message, QWidget* parent = nullptr);
};

} // namespace quill
