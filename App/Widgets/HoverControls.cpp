#include "App/Widgets/HoverControls.h"

#include "App/Widgets/Appearance.h"
#include "App/Widgets/Icons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVariantAnimation>
#include <cmath>
#include <vector>

namespace quill {

namespace {

bool insideCircle(const QWidget* widget, const QPoint& pos) {
    const QPointF centre = QRectF(widget->rect()).center();
    const qreal radius = std::min(widget->width(), widget->height()) / 2.0;
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - centre;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

// A square `side` wide on the widget's centre.
QRectF centredSquare(const QWidget* widget, qreal side) {
    return QRectF(QRectF(widget->rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

void paintHoverCircle(QPainter& painter, const QWidget* widget, qreal opacity) {
    if (opacity <= 0) return;
    QColor color = foregroundColor(Foreground::primary, widget->palette());
    color.setAlphaF(color.alphaF() * static_cast<float>(opacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centredSquare(widget, std::min(widget->width(), widget->height())));
}

// Keyboard focus shows as a thin ring in the highlight colour.
void paintFocusRing(QPainter& painter, const QWidget* widget) {
    painter.setPen(QPen(widget->palette().color(QPalette::Highlight), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centredSquare(widget, std::min(widget->width(), widget->height()) - 1));
}

void paintCentredIcon(QPainter& painter, const QWidget* widget, const QIcon& icon, qreal size) {
    const int side = static_cast<int>(std::round(size));
    const QRect target(QRect(widget->rect()).center() - QPoint(side / 2, side / 2), QSize(side, side));
    icon.paint(&painter, target, Qt::AlignCenter, widget->isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

QColor blend(const QColor& from, const QColor& to, qreal amount) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                            from.greenF() + (to.greenF() - from.greenF()) * amount,
                            from.blueF() + (to.blueF() - from.blueF()) * amount,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * amount);
}

// An untinted icon goes from the secondary to the primary text colour as the hover comes in.
QColor hoverIconColor(const QPalette& palette, qreal hoverAmount) {
    return blend(foregroundColor(Foreground::secondary, palette), foregroundColor(Foreground::primary, palette),
                 hoverAmount);
}

} // namespace

// How far the hover look has come in: 0 to 1 over 0.12 s, easing out.
class HoverFade : public QObject {
  public:
    explicit HoverFade(QWidget* owner) : QObject(owner), animation_(this) {
        animation_.setDuration(120);
        animation_.setEasingCurve(QEasingCurve::OutCubic);
        connect(&animation_, &QVariantAnimation::valueChanged, owner, [this, owner](const QVariant& value) {
            amount_ = value.toReal();
            owner->update();
        });
    }

    void setHovering(bool hovering) {
        animation_.stop();
        animation_.setStartValue(amount_);
        animation_.setEndValue(hovering ? 1.0 : 0.0);
        animation_.start();
    }

    qreal amount() const { return amount_; }

  private:
    QVariantAnimation animation_;
    qreal amount_ = 0;
};

// HoverIconButton

HoverIconButton::HoverIconButton(const QString& symbol, qreal iconSize, QFont::Weight weight, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), iconSize_(iconSize), weight_(weight),
      fade_(new HoverFade(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

void HoverIconButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

qreal HoverIconButton::circleOpacity(bool pressed, bool hovering) {
    if (pressed) return 0.22;
    return hovering ? 0.12 : 0.0;
}

QSize HoverIconButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(iconSize_ + 10));
    return QSize(side, side);
}

void HoverIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHoverCircle(painter, this,
                     isDown() ? circleOpacity(true, hovering_) : circleOpacity(false, true) * fade_->amount());
    if (hasFocus()) paintFocusRing(painter, this);
    const QColor color = hoverIconColor(palette(), fade_->amount());
    // Bold symbols are drawn a little larger: the drawings have one stroke width.
    const qreal size = weight_ >= QFont::DemiBold ? iconSize_ * 1.1 : iconSize_;
    paintCentredIcon(painter, this, symbolIcon(symbol_, color), size);
}

bool HoverIconButton::hitButton(const QPoint& pos) const {
    return insideCircle(this, pos);
}

void HoverIconButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    fade_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void HoverIconButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    fade_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

// HoverIconMenu

HoverIconMenu::HoverIconMenu(const QString& symbol, qreal iconSize, std::optional<QColor> tint,
                             std::function<void(QMenu&)> content, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), iconSize_(iconSize), tint_(tint),
      content_(std::move(content)), fade_(new HoverFade(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::pressed, this, &HoverIconMenu::popUp);
}

void HoverIconMenu::setTint(std::optional<QColor> tint) {
    tint_ = tint;
    update();
}

void HoverIconMenu::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

QColor HoverIconMenu::iconColor() const {
    if (tint_) return *tint_;
    return foregroundColor(hovering_ ? Foreground::primary : Foreground::secondary, palette());
}

QSize HoverIconMenu::sizeHint() const {
    const int side = static_cast<int>(std::ceil(iconSize_ + 11));
    return QSize(side, side);
}

void HoverIconMenu::popUp() {
    if (menu_) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (content_) content_(*menu);
    menu_ = menu;
    emit menuAboutToShow(menu);
    connect(menu, &QMenu::aboutToHide, this, [this] { setDown(false); });
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void HoverIconMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHoverCircle(painter, this, circleOpacity(true) * fade_->amount());
    if (hasFocus()) paintFocusRing(painter, this);
    const QColor color = tint_ ? *tint_ : hoverIconColor(palette(), fade_->amount());
    paintCentredIcon(painter, this, symbolIcon(symbol_, color), iconSize_);
}

bool HoverIconMenu::hitButton(const QPoint& pos) const {
    return insideCircle(this, pos);
}

void HoverIconMenu::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    fade_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void HoverIconMenu::leaveEvent(QEvent* event) {
    hovering_ = false;
    fade_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

// ContextMenuProbe

// One application-wide filter: it remembers the input event that may open a menu and tells
// every probe when the first menu opens and when the last one closes.
class MenuTracker : public QObject {
  public:
    static MenuTracker& shared() {
        static MenuTracker* tracker = new MenuTracker;
        return *tracker;
    }

    void add(ContextMenuProbe* probe) {
        if (!installed_) qApp->installEventFilter(this);
        installed_ = true;
        probes_.push_back(probe);
    }

    void remove(ContextMenuProbe* probe) { std::erase(probes_, probe); }

    enum class Opening { none, secondaryClick, primaryClick, other };
    struct Input {
        Opening opening = Opening::none;
        QPointer<QWidget> window;
        QPoint globalPosition;
    };
    const Input& lastInput() const { return input_; }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(object);
            if (!widget) break;
            const bool secondary =
                mouse->button() == Qt::RightButton ||
                (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier));
            input_ = {secondary
                          ? Opening::secondaryClick
                          : (mouse->button() == Qt::LeftButton ? Opening::primaryClick : Opening::other),
                      widget->window(), mouse->globalPosition().toPoint()};
            break;
        }
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(object);
            if (!widget) break;
            if (menuEvent->reason() == QContextMenuEvent::Mouse)
                input_ = {Opening::secondaryClick, widget->window(), menuEvent->globalPos()};
            else
                input_ = {Opening::other, widget->window(), {}};
            break;
        }
        case QEvent::KeyPress:
            input_ = {Opening::other, nullptr, {}};
            break;
        case QEvent::Show:
            if (qobject_cast<QMenu*>(object) && !openMenus_.contains(object)) {
                openMenus_.insert(object);
                // A menu freed while open sends no hide event we could recognise.
                connect(object, &QObject::destroyed, this, [this](QObject* gone) { menuClosed(gone); });
                if (openMenus_.size() == 1) {
                    const auto probes = probes_;
                    for (auto* probe : probes)
                        probe->menuBegan();
                }
            }
            break;
        case QEvent::Hide:
            menuClosed(object);
            break;
        default:
            break;
        }
        return false;
    }

  private:
    std::vector<ContextMenuProbe*> probes_;
    bool installed_ = false; // stays, so the open menus are always known
    Input input_;
    // Submenus open inside one tracking session: it begins with the first menu and ends with the last.
    void menuClosed(QObject* menu) {
        if (!openMenus_.remove(menu)) return;
        disconnect(menu, &QObject::destroyed, this, nullptr);
        if (!openMenus_.isEmpty()) return;
        const auto probes = probes_;
        for (auto* probe : probes)
            probe->report(false);
    }

    QSet<QObject*> openMenus_;
};

ContextMenuProbe::ContextMenuProbe(QWidget* row) : QObject(row), row_(row) {
    MenuTracker::shared().add(this);
}

ContextMenuProbe::~ContextMenuProbe() {
    MenuTracker::shared().remove(this);
}

void ContextMenuProbe::menuBegan() {
    if (!row_ || !row_->isVisible()) return;
    const auto& input = MenuTracker::shared().lastInput();
    QPoint global;
    switch (input.opening) {
    case MenuTracker::Opening::secondaryClick:
        if (input.window != row_->window()) return report(false);
        global = input.globalPosition;
        break;
    case MenuTracker::Opening::primaryClick:
        return report(false);
    case MenuTracker::Opening::none:
    case MenuTracker::Opening::other:
        global = QCursor::pos();
        break;
    }
    report(row_->rect().contains(row_->mapFromGlobal(global)));
}

void ContextMenuProbe::report(bool open) {
    if (open == open_) return;
    open_ = open;
    emit openChanged(open);
}

} // namespace quill
