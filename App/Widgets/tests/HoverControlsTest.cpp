#include "App/Widgets/HoverControls.h"

#include "App/testing/AppTesting.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quill {
namespace {

void enter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

TEST(HoverControls, ButtonCircleAndHitArea) {
    struct Case {
        bool pressed, hovering;
        qreal opacity;
    } cases[] = {{false, false, 0}, {false, true, 0.12}, {true, false, 0.22}, {true, true, 0.22}};
    for (const auto& c : cases)
        EXPECT_EQ(HoverIconButton::circleOpacity(c.pressed, c.hovering), c.opacity);

    QWidget window;
    auto* button = new HoverIconButton("xmark", 12, QFont::Normal, &window);
    button->resize(button->sizeHint());
    EXPECT_EQ(button->sizeHint(), QSize(22, 22));
    window.show();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.size(), 0) << "the square's corner is outside the circle";
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(11, 11));
    EXPECT_EQ(clicked.size(), 1);

    enter(button);
    EXPECT_TRUE(button->isHovering());
    EXPECT_EQ(button->currentCircleOpacity(), 0.12);
    button->setDown(true);
    EXPECT_EQ(button->currentCircleOpacity(), 0.22);
    button->setDown(false);
    leave(button);
    EXPECT_FALSE(button->isHovering());
}

TEST(HoverControls, MenuIsBuiltAnewAndKeepsItsTint) {
    QWidget window;
    int built = 0;
    const QColor tint(200, 30, 30);
    auto* menu = new HoverIconMenu(
        "line.3.horizontal.decrease.circle", 12, tint,
        [&](QMenu& m) {
            ++built;
            m.addAction(QStringLiteral("Item %1").arg(built));
        },
        &window);
    menu->resize(menu->sizeHint());
    EXPECT_EQ(menu->sizeHint(), QSize(23, 23));
    window.show();
    EXPECT_EQ(menu->iconColor(), tint);
    enter(menu);
    EXPECT_EQ(menu->iconColor(), tint) << "a tint stays on hover";
    EXPECT_EQ(HoverIconMenu::circleOpacity(menu->isHovering()), 0.12);

    for (int round = 1; round <= 2; ++round) {
        QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(11, 11));
        ASSERT_TRUE(menu->openMenu());
        EXPECT_EQ(built, round);
        EXPECT_EQ(menu->openMenu()->actions().value(0)->text(), QStringLiteral("Item %1").arg(round));
        QPointer<QMenu> open = menu->openMenu();
        open->close();
        QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(11, 11));
        ASSERT_TRUE(testing::waitUntil([&] { return open.isNull(); }));
    }

    menu->setTint(std::nullopt);
    leave(menu);
    const QColor quiet = menu->iconColor();
    enter(menu);
    EXPECT_NE(menu->iconColor(), quiet) << "untinted icons follow the hover";
}

// Two rows in one window, one in another; a probe behind each.
class Probes : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (QWidget** row : {&first, &second}) {
            *row = new QWidget;
            (*row)->setFixedHeight(30);
            layout->addWidget(*row);
        }
        window.resize(200, 60);
        window.move(0, 0);
        other.resize(200, 30);
        other.move(300, 0);
        window.show();
        other.show();
        firstProbe = new ContextMenuProbe(first);
        secondProbe = new ContextMenuProbe(second);
        QApplication::processEvents();
    }

    std::pair<bool, bool> states() const { return {firstProbe->isOpen(), secondProbe->isOpen()}; }

    // A menu opened right after the given input, then closed.
    std::pair<bool, bool> openAfter(const std::function<void()>& input) {
        input();
        menu.popup(QPoint(500, 500));
        const auto open = states();
        menu.hide();
        EXPECT_EQ(states(), std::make_pair(false, false)) << "closing a menu clears every probe";
        return open;
    }

    QWidget window, other;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    ContextMenuProbe* firstProbe = nullptr;
    ContextMenuProbe* secondProbe = nullptr;
    QMenu menu;
};

TEST_F(Probes, TheRowUnderTheOpeningClickIsMarked) {
    menu.addAction("Action");
    using State = std::pair<bool, bool>;
    EXPECT_EQ(openAfter([&] { QTest::mousePress(second, Qt::RightButton, {}, QPoint(10, 10)); }),
              State(false, true));
    EXPECT_EQ(
        openAfter([&] { QTest::mousePress(first, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10)); }),
        State(true, false))
        << "Ctrl+click counts as a right click";
    EXPECT_EQ(openAfter([&] { QTest::mousePress(&other, Qt::RightButton, {}, QPoint(10, 10)); }),
              State(false, false))
        << "a click in another window";
    EXPECT_EQ(openAfter([&] { QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10)); }),
              State(false, false))
        << "a plain click opens a pull-down, never a row's menu";
}

TEST_F(Probes, AMenuFreedWhileOpenEndsItsSession) {
    menu.addAction("Action");
    auto* doomed = new QMenu;
    doomed->addAction("Gone");
    QTest::mousePress(first, Qt::RightButton, {}, QPoint(10, 10));
    doomed->popup(QPoint(500, 500));
    EXPECT_TRUE(firstProbe->isOpen());
    delete doomed;
    EXPECT_FALSE(firstProbe->isOpen());
    EXPECT_EQ(openAfter([&] { QTest::mousePress(second, Qt::RightButton, {}, QPoint(10, 10)); }),
              std::make_pair(false, true))
        << "the next menu begins a session of its own";
}

TEST_F(Probes, KeyboardMenusMarkTheRowUnderThePointerAndHiddenRowsIgnoreMenus) {
    menu.addAction("Action");
    QCursor::setPos(window.mapToGlobal(QPoint(20, 45)));
    if (QCursor::pos() != window.mapToGlobal(QPoint(20, 45))) GTEST_SKIP() << "this platform has no pointer";
    EXPECT_EQ(openAfter([&] { QTest::keyPress(first, Qt::Key_Menu); }), std::make_pair(false, true));

    QSignalSpy changes(secondProbe, &ContextMenuProbe::openChanged);
    second->hide();
    QTest::keyPress(first, Qt::Key_Menu);
    menu.popup(QPoint(500, 500));
    EXPECT_FALSE(secondProbe->isOpen()) << "a row not shown ignores menus";
    menu.hide();
    EXPECT_EQ(changes.size(), 0) << "no report repeats the value the row has";
}

} // namespace
} // namespace quill
