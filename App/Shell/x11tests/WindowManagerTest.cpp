// The shell's windows on a real X server with a window manager (openbox), which places and
// frames windows and sends close requests as a desktop does.
#include "App/Model/Settings.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/Shell/QuillsteadApp.h"
#include "App/Shell/WelcomeView.h"

#include <QApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace quill {
namespace {

using namespace quill::testing;

// Called as the constructor argument, so the stored settings are cleared before QuillsteadApp
// exists and can read them.
QuillsteadApp::Options firstStart(const std::string& home) {
    resetSettings();
    QuillsteadApp::Options o;
    o.services = testServices(home);
    o.volumes = [] { return std::vector<StartVolume>{}; };
    o.startUpdater = false;
    return o;
}

WelcomeView* shownWelcome(QuillsteadApp& app) {
    WelcomeView* sheet = nullptr;
    // The sheet is looked up afresh at each poll, as it may appear only once events have run; null
    // means none was found by the last poll.
    waitUntil([&] {
        sheet = app.mainWindow()->findChild<WelcomeView*>();
        return sheet && sheet->isVisible();
    });
    return sheet;
}

TEST(WindowManager, TheWelcomeSheetIsCentredOnThePlacedMainWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    TempDir home;
    QuillsteadApp app(firstStart(home.path()));
    app.mainWindow()->resize(1000, 700);
    app.show();
    WelcomeView* sheet = shownWelcome(app);
    ASSERT_NE(sheet, nullptr);
    // Let the window manager place and frame both.
    waitUntil([] { return false; }, std::chrono::milliseconds(1500));
    // Frame rectangles include the window manager's decorations, so both centres are measured the
    // same way; 4 pixels absorb rounding.
    const QRect main = app.mainWindow()->frameGeometry();
    const QRect frame = sheet->frameGeometry();
    EXPECT_NEAR(frame.center().x(), main.center().x(), 4) << "main " << main.x() << "," << main.y();
    EXPECT_NEAR(frame.center().y(), main.center().y(), 4);
    EXPECT_TRUE(main.contains(frame.topLeft()));
    app.model()->shutdown();
}

// The window manager's close request for the main window, as its close box sends it.
void sendCloseRequest(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // On failure this returns from this helper only, and the calling test runs on.
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    auto atom = [connection](const char* name) {
        // The 0 lets the server create an atom that does not exist yet. The reply is allocated by
        // xcb and freed here; freeing null does nothing.
        auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the payload 32-bit words: the protocol's atom first, then a timestamp.
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers to the client that created the window, which is
    // this process. xcb buffers requests, so the flush is what sends it.
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

TEST(WindowManager, TheCloseBoxQuitsWhileTheWelcomeSheetIsUp) {
    TempDir home;
    QuillsteadApp app(firstStart(home.path()));
    app.show();
    ASSERT_NE(shownWelcome(app), nullptr);
    // A modal sheet blocks user input to the main window, so this confirms the condition under
    // which the close request must still work.
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    sendCloseRequest(app.mainWindow());
    EXPECT_TRUE(waitUntil([&] { return app.isQuitting(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(app.mainWindow()->isVisible());
}

} // namespace
} // namespace quill
