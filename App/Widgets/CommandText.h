#pragma once

#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

namespace quill {

// Where a command's text is broken into lines of at most `width`: only at the spaces between
// words (the spaces stay at the end of their line), never inside an option such as
// "-mindepth"; only a word wider than the line is broken inside, where it no longer fits.
// Each pair is the start and the length of a line.
std::vector<std::pair<int, int>> commandLineBreaks(const QString& text, qreal width,
                                                   const QFontMetricsF& metrics);

// A shell command shown as it is: wrapped by commandLineBreaks, selectable with the mouse and
// the keyboard, and copied exactly as stored (never with the line breaks of the view).
class CommandText : public QWidget {
    Q_OBJECT

  public:
    explicit CommandText(const QString& text = {}, QWidget* parent = nullptr);
    ~CommandText() override;

    void setText(const QString& text);
    QString text() const { return text_; }
    // The lines as shown at the current width.
    QStringList shownLines() const;
    QString selectedText() const;
    void selectAll();
    void copy() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    const QTextLayout& layoutFor(int width) const;
    int positionAt(const QPointF& point) const;

    QString text_;
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable int layoutWidth_ = -1;
    int anchor_ = 0; // the selection, from anchor to cursor
    int cursor_ = 0;
};

} // namespace quill
