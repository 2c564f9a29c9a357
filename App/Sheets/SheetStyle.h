#pragma once

#include "App/Widgets/Appearance.h"
#include "App/Widgets/ElidedLabel.h"
#include "App/Widgets/Support.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>

namespace quill {

// The text styles of the sheets, scaled from the application font.
QFont sheetTitleFont(const QFont& base);   // the sheet's title, bold
QFont sheetCalloutFont(const QFont& base); // notes and the output pane
QFont sheetCaptionFont(const QFont& base); // paths and details under a title
QFont sheetMonospaceFont(const QFont& like);

// A symbol of the design as a small pixmap label in a colour.
void setSymbol(QLabel* label, const QString& symbol, const QColor& color, int size = 14);

// A rounded rectangle behind its children, in a colour worked out from the palette whenever
// it is painted (so it follows light and dark).
class RoundedBox : public QWidget {
    Q_OBJECT

  public:
    RoundedBox(std::function<QColor(const QPalette&)> fill, qreal radius, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<QColor(const QPalette&)> fill_;
    qreal radius_;
};

} // namespace quill
