#pragma once

#include <QString>
#include <QWidget>

namespace quill {

// One line of plain text, shortened (in the middle unless told otherwise) to fit its width and
// never widening its row; the whole text is its tool tip.
class ElidedLabel : public QWidget {
    Q_OBJECT

  public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QString shownText() const; // the text as it fits now
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int lineHeight() const;

    QString text_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
};

} // namespace quill
