#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace quill {

class HoverFade;

// A bare icon button: a faint circle behind it under the pointer, a darker one while pressed.
// Its square is iconSize + 10 wide; only the circle takes clicks. Rows use 12 at normal
// weight, close and remove buttons 10 at bold.
class HoverIconButton : public QAbstractButton {
    Q_OBJECT
  public:
    HoverIconButton(const QString& symbol, qreal iconSize = 12, QFont::Weight weight = QFont::Normal,
                    QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    bool isHovering() const { return hovering_; }

    // The circle's opacity: 0.22 pressed (whatever the hover), 0.12 hovering, else 0.
    static qreal circleOpacity(bool pressed, bool hovering);
    qreal currentCircleOpacity() const { return circleOpacity(isDown(), hovering_); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QString symbol_;
    qreal iconSize_;
    QFont::Weight weight_;
    bool hovering_ = false;
    HoverFade* fade_ = nullptr;
};

// An icon-only pull-down menu with the same hover circle (no pressed shade). The menu is built
// anew by `content` every time it opens. With a tint the icon keeps that colour on hover.
class HoverIconMenu : public QAbstractButton {
    Q_OBJECT
  public:
    HoverIconMenu(const QString& symbol, qreal iconSize, std::optional<QColor> tint,
                  std::function<void(QMenu&)> content, QWidget* parent = nullptr);

    void setTint(std::optional<QColor> tint);
    void setSymbol(const QString& symbol);
    bool isHovering() const { return hovering_; }
    QColor iconColor() const;                 // the colour the icon is drawn in now
    QMenu* openMenu() const { return menu_; } // the menu while it is open

    static qreal circleOpacity(bool hovering) { return hovering ? 0.12 : 0.0; }

    QSize sizeHint() const override;

  signals:
    void menuAboutToShow(QMenu* menu);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void popUp();

    QString symbol_;
    qreal iconSize_;
    std::optional<QColor> tint_;
    std::function<void(QMenu&)> content_;
    QPointer<QMenu> menu_;
    bool hovering_ = false;
    HoverFade* fade_ = nullptr;
};

// Tells a row whether the menu open right now was opened on it, so the row can mark itself.
// A menu opened by a right click (or a Ctrl+left click) belongs to the row under the click in
// this window; one opened by a plain left click (a pull-down, a menu bar) to no row; one opened
// from the keyboard to the row under the pointer. Closing any menu clears every probe. A probe
// whose row is not shown ignores menus. It takes no input from the row.
class ContextMenuProbe : public QObject {
    Q_OBJECT
  public:
    explicit ContextMenuProbe(QWidget* row);
    ~ContextMenuProbe() override;

    bool isOpen() const { return open_; }
    QWidget* row() const { return row_; }

  signals:
    void openChanged(bool open); // only when the value changes

  private:
    friend class MenuTracker;
    void menuBegan();
    void report(bool open);

    QPointer<QWidget> row_;
    bool open_ = false;
};

} // namespace quill
