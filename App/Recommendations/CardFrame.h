#pragma once

#include <QLabel>
#include <QWidget>
#include <utility>
#include <vector>

namespace quill {

// The shared look of the recommendation cards and the space overview: content padded 10 on a
// rounded rectangle (radius 8) in a faint shade of the text colour.
class CardFrame : public QWidget {
    Q_OBJECT

  public:
    explicit CardFrame(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// A wrapped plain text limited to `maxLines` lines (0: unlimited); the last shown line is
// elided. Its height follows its width and is never compressed.
class ClampedText : public QWidget {
    Q_OBJECT

  public:
    explicit ClampedText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    int maxLines() const { return maxLines_; }
    void setMaxLines(int lines);
    void setSecondary(bool secondary);
    // The lines the text takes at `width` without a limit.
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Start and length of each wrapped line.
    std::vector<std::pair<int, int>> wrap(int width) const;

    QString text_;
    int maxLines_ = 0;
    bool secondary_ = false;
};

// A symbol in the secondary text colour that follows a change of look.
class SecondarySymbol : public QLabel {
    Q_OBJECT

  public:
    // `fallback` stands in where the symbol has no drawing.
    SecondarySymbol(const QString& symbol, int size, const QString& fallback, QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void draw();

    QString symbol_;
    QString fallback_;
    int size_;
};

} // namespace quill
