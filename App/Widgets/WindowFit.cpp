#include "App/Widgets/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

namespace quill {

namespace {

// Before the window manager has framed a window its frame is unknown: a title bar and borders
// of this size are allowed for.
constexpr QSize frameAllowance(16, 48);

QScreen* screenOf(const QWidget* window) {
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (QScreen* screen = w->window()->screen(); screen && (w != window || window->isVisible()))
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect availableArea(const QWidget* window) {
    QScreen* screen = screenOf(window);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

QSize sizeWithin(QSize wished, QSize available) {
    return wished.boundedTo((available - frameAllowance).expandedTo(QSize(1, 1)));
}

void resizeWithinScreen(QWidget* window, QSize wished) {
    const QSize size = sizeWithin(wished, availableArea(window).size());
    window->setMinimumSize(window->minimumSize().boundedTo(size));
    window->resize(size);
}

void centreOnParent(QWidget* window) {
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!parent || !parent->isVisible()) return;
    const QRect area = availableArea(parent);
    const QRect frame = window->frameGeometry();
    QPoint topLeft = parent->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    topLeft.setX(
        std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    topLeft.setY(
        std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    window->move(topLeft);
}

void closeOnKeys(QWidget* window, const QList<QKeySequence>& more) {
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    keys += more;
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, window);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

} // namespace quill
