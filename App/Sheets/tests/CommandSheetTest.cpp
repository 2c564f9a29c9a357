/*
 * Each test drives one command sheet through a child process and checks the status, the texts, the
 * buttons and the action log. The fixture builds a model in a temporary home and hands the sheet
 * injected services, in which small shell scripts stand in for the elevation program. A test makes
 * a sheet with sheet(), calls run() or clicks a button, waits with ends() until the status leaves
 * running, and only then reads the results. Table-driven tests share one fixture across their
 * cases, so they delete the log before each case.
 */
#include "App/Sheets/CommandSheet.h"

#include "App/Model/tests/CleanupRunFixture.h"
#include "App/Model/tests/ModelFixture.h"
#include "App/Widgets/CommandText.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, and QString lives in the global namespace,
// so the overload has to stand outside quill. Failed comparisons then print readable text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace quill {

// Stands in quill, beside the type it prints, because GoogleTest's lookup would not find it in the
// unnamed namespace or in the global one.
void PrintTo(const CommandSheet::Status& status, std::ostream* out) {
    // The enumerator's integer value is the index, so the words must keep the order of Kind. A
    // kind added there needs a word here, or the index runs past the array.
    static constexpr const char* kinds[] = {"running", "finished", "failed", "ready", "cancelled"};
    *out << kinds[static_cast<int>(status.kind)] << "(code " << status.code << ", preview " << status.preview
         << ", \"" << status.failure.toStdString() << "\")";
}

namespace {

using namespace quill::testing;
using Kind = CommandSheet::Status::Kind;

// The scripts are started as programs in their own right, which needs both the interpreter line
// and the executable mode 0755.
void writeScript(const std::string& path, const std::string& body) {
    writeFile(path, "#!/bin/sh\n" + body + "\n", 0755);
}

// Members are destroyed in reverse order, so the model goes before the temporary folders it works
// in.
class CommandSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSettings();
        model = std::make_unique<AppModel>(testServices(home.path()));
        // Appends its arguments to the file "elevated" and then becomes the command they name. The
        // command runs with the tester's own rights, and its output and exit code reach the sheet
        // unchanged.
        writeScript(folder / "fake-pkexec", "echo \"$@\" >> '" + folder / "elevated" + "'; exec \"$@\"");
        // Never looks at its arguments, so the command does not run. Exit code 126 is what pkexec
        // returns when the user dismisses the password prompt, and the sheet is expected to report
        // that as cancelled, not as an exit code.
        writeScript(folder / "dismissed", "echo 'Request dismissed' >&2; exit 126");
    }
    // Builds a fresh set on each call, so a test can change one field, such as the shell, without
    // touching other cases. The argument names one of the scripts that SetUp wrote into the
    // folder.
    CommandRun::Services services(const std::string& elevation = "fake-pkexec") const {
        CommandRun::Services made;
        made.log = ActionLog(logPath);
        made.elevation = Elevation{{folder / elevation}, QUILL_BINARY_DIR "/Cleanup/quillstead-admin"};
        made.environment = [] { return ShellCommand::processEnvironment(); };
        return made;
    }
    // Gives the model and the sheet the same pending command, in that order, so that a test can
    // tell from commandToRun() whether closing the sheet withdrew the request. The sheet has no
    // parent widget; the returned pointer owns it.
    std::unique_ptr<CommandSheet> sheet(Rule::Command command, CommandRun::Services with) {
        PendingCommand pending{QUuid::createUuid(), std::move(command)};
        model->setCommandToRun(pending);
        return std::make_unique<CommandSheet>(model.get(), pending, nullptr, std::move(with));
    }
    // The admin field is assigned only when asked for, so ordinary commands keep the default that
    // a rule without the setting has.
    static Rule::Command command(std::string text, std::optional<std::string> preview = std::nullopt,
                                 bool admin = false) {
        Rule::Command made;
        made.command = std::move(text);
        made.explanation = "Does a thing.";
        made.preview = std::move(preview);
        if (admin) made.admin = true;
        return made;
    }
    // Returns false if the process is still running when waitUntil gives up. A sheet that is not
    // running passes at once, so run() has to have changed the status before this is called.
    static bool ends(CommandSheet& s) {
        return waitUntil([&] { return s.status().kind != Kind::running; });
    }
    // Asks isHidden() and not isVisible(), since many tests never show the sheet and a child of an
    // unshown window is not visible. The texts come in child order, which the expected lists rely
    // on.
    static std::vector<QString> buttons(CommandSheet& s) {
        std::vector<QString> shown;
        for (QPushButton* button : s.findChildren<QPushButton*>())
            if (!button->isHidden()) shown.push_back(button->text());
        return shown;
    }
    // Gives nullptr if the label is absent or its button is hidden at this moment, so the button
    // has to be looked up again after each change of status.
    static QPushButton* button(CommandSheet& s, const QString& text) {
        for (QPushButton* found : s.findChildren<QPushButton*>())
            if (found->text() == text && !found->isHidden()) return found;
        return nullptr;
    }
    static QString shownOutput(CommandSheet& s) { return s.shownOutput(); }

    TempDir home;
    TempDir folder;
    // Initialised from folder, which therefore has to be declared above it.
    std::string logPath = folder / "log/Cleanup.log";
    std::unique_ptr<AppModel> model;
};

TEST_F(CommandSheetTest, ReadyShowsTheCommandItsNotesAndRunButtons) {
    struct Case {
        const char* name;
        Rule::Command command;
        std::vector<QString> buttons;
        bool adminNote;
        bool previewNote;
    };
    const Case cases[] = {
        {"plain", command("echo hi"), {"Cancel", "Run"}, false, false},
        {"with a preview", command("rm -r x", "ls x"), {"Cancel", "Preview", "Run"}, false, true},
        {"as administrator", command("apt-get clean", std::nullopt, true), {"Cancel", "Run"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = sheet(c.command, services());
        EXPECT_EQ(s->titleText(), "Run this command?");
        EXPECT_EQ(s->findChild<CommandText*>("command")->text(), QString::fromStdString(c.command.command));
        EXPECT_EQ(s->statusText(), "Quillstead runs it in your home folder with your shell's PATH.");
        EXPECT_EQ(buttons(*s), c.buttons);
        // The pane sits in a container that is hidden as a whole until something has run, so the
        // parent is what gets asked.
        EXPECT_TRUE(s->findChild<QPlainTextEdit*>("output")->parentWidget()->isHidden());
        bool adminShown = false;
        // The note has no object name to search for, so it is found by how its text begins; its
        // visibility is that of the box around it.
        for (QLabel* label : s->findChildren<QLabel*>())
            if (label->text().startsWith("Runs as administrator."))
                adminShown = !label->parentWidget()->isHidden();
        EXPECT_EQ(adminShown, c.adminNote);
        // A sheet may lack this label or merely hide it, and both count as not showing the note.
        auto* note = s->findChild<QLabel*>("previewNote");
        EXPECT_EQ(note && !note->isHidden(), c.previewNote);
        if (note) {
            EXPECT_EQ(note->text(),
                      QString::fromUtf8("Preview first with \u201Cls x\u201D: it shows what would "
                                        "happen without changing anything."));
        }
        s->run(true); // a preview without a preview command does nothing
        // Of the three cases only "ls x" has a preview and so leaves ready; for the other two the
        // call must change nothing.
        EXPECT_EQ(s->status().kind == Kind::ready, !c.command.preview);
        if (s->status().kind == Kind::running) {
            ASSERT_TRUE(ends(*s));
        }
    }
}

TEST_F(CommandSheetTest, RunsEndAsTheirProcessEndsAndOnlyRealRunsAreLogged) {
    struct Case {
        const char* name;
        Rule::Command command;
        bool preview;
        CommandRun::Services services;
        // Finished covers every exit code, as with the preview that ends with 3. Failed is for a
        // process that could not be started, and cancelled for one that was stopped or refused at
        // the password prompt; both carry code 0.
        CommandSheet::Status status;
        QString statusText;
        std::vector<QString> buttons;
        // One inner list for each log line: the kind of run, a field that is empty here, the
        // command and how it ended. No lists at all means that nothing may be logged.
        std::vector<std::vector<std::string>> log;
        QString output; // after the "$ " line
    };
    CommandRun::Services missingShell = services();
    missingShell.shell = folder / "no-such-shell";
    // After a preview the sheet still offers Preview and Run, while a real run leaves only Done,
    // even when it failed. The last case pairs a preview with the script that refuses: had the
    // preview gone through the elevation, it would end as cancelled and not with code 0.
    const Case cases[] = {
        {"preview, exit 0",
         command("echo real", "echo look"),
         true,
         services(),
         {Kind::finished, 0, true, {}},
         "Preview finished. Nothing was changed.",
         {"Cancel", "Preview", "Run"},
         {},
         "look\n"},
        {"preview, exit 3",
         command("echo real", "echo look; exit 3"),
         true,
         services(),
         {Kind::finished, 3, true, {}},
         "Ended with exit code 3.",
         {"Cancel", "Preview", "Run"},
         {},
         "look\n"},
        {"real, exit 0",
         command("echo done >&2"),
         false,
         services(),
         {Kind::finished, 0, false, {}},
         "Finished. Scan again to see the space it freed.",
         {"Done"},
         {{"run", "", "echo done >&2", "exit 0"}},
         "done\n"},
        {"real, exit 1",
         command("exit 1"),
         false,
         services(),
         {Kind::finished, 1, false, {}},
         "Ended with exit code 1.",
         {"Done"},
         {{"run", "", "exit 1", "exit 1"}},
         ""},
        {"the shell cannot start",
         command("echo x"),
         false,
         missingShell,
         {Kind::failed, 0, false,
          QString::fromStdString("Couldn't start " + folder / "no-such-shell") +
              ": No such file or directory"},
         QString::fromStdString("Couldn't start " + folder / "no-such-shell") + ": No such file or directory",
         {"Done"},
         {},
         ""},
        {"as administrator",
         command("echo elevated", std::nullopt, true),
         false,
         services(),
         {Kind::finished, 0, false, {}},
         "Finished. Scan again to see the space it freed.",
         {"Done"},
         {{"run (admin)", "", "echo elevated", "exit 0"}},
         "elevated\n"},
        {"the password prompt cancelled",
         command("echo never", std::nullopt, true),
         false,
         services("dismissed"),
         {Kind::cancelled, 0, false, {}},
         "Stopped.",
         {"Done"},
         {},
         ""},
        {"an administrator command previews without rights",
         command("echo real", "echo look", true),
         true,
         services("dismissed"),
         {Kind::finished, 0, true, {}},
         "Preview finished. Nothing was changed.",
         {"Cancel", "Preview", "Run"},
         {},
         "look\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(logPath.c_str());
        auto s = sheet(c.command, c.services);
        s->run(c.preview);
        // Checked before the event loop turns again. Even the shell that cannot start is reported
        // as running first, and its failure arrives later.
        EXPECT_EQ(s->status(), (CommandSheet::Status{Kind::running, 0, c.preview, {}}));
        EXPECT_EQ(s->statusText(), c.preview ? "Previewing…" : "Running…");
        EXPECT_EQ(buttons(*s), std::vector<QString>{"Stop"});
        ASSERT_TRUE(ends(*s));
        EXPECT_EQ(s->status(), c.status);
        EXPECT_EQ(s->statusText(), c.statusText);
        EXPECT_EQ(buttons(*s), c.buttons);
        // A preview leaves the question open because the real run is still to be decided; after a
        // real run there is nothing left to ask.
        EXPECT_EQ(s->titleText(), c.status.preview ? "Run this command?" : "Command");
        EXPECT_EQ(logLines(logPath), c.log);
        // The output opens with the command that was really run: a preview of "echo look" gives "$
        // echo look", then "look". Standard error lands in the same text, as "echo done >&2"
        // shows. Every case with preview set has a preview command, so the dereference holds.
        const std::string ran = c.preview ? *c.command.preview : c.command.command;
        EXPECT_EQ(s->output().text(), QString::fromStdString("$ " + ran + "\n") + c.output);
        EXPECT_EQ(shownOutput(*s), s->output().text());
    }
    EXPECT_EQ(readFile(folder / "elevated").find("echo real"), std::string::npos)
        << "a preview went through the elevation";
}

TEST_F(CommandSheetTest, AFinishedPreviewLeadsToTheRealRunBelowItsOutput) {
    auto s = sheet(command("echo real", "echo look"), services());
    s->run(true);
    ASSERT_TRUE(ends(*s));
    // The advice to preview first has served its purpose once a preview has ended.
    EXPECT_TRUE(s->findChild<QLabel*>("previewNote")->isHidden());
    // The click has to set the status to running before it returns. Otherwise ends() would see the
    // preview's finished status and pass before the real run began.
    QTest::mouseClick(button(*s, "Run"), Qt::LeftButton);
    ASSERT_TRUE(ends(*s));
    // The second run is appended below the first with one empty line between them, so the user can
    // compare the two.
    EXPECT_EQ(s->output().text(), "$ echo look\nlook\n\n$ echo real\nreal\n");
    EXPECT_EQ(s->statusText(), "Finished. Scan again to see the space it freed.");
    EXPECT_EQ(logLines(logPath), (std::vector<std::vector<std::string>>{{"run", "", "echo real", "exit 0"}}));
}

TEST_F(CommandSheetTest, StoppingOrClosingDuringARunEndsItAndLogsOnlyARealOne) {
    struct Case {
        const char* name;
        bool preview;
        bool close; // close the sheet instead of pressing Stop
        // Number of lines the log must hold once the run has ended.
        size_t logged;
    };
    const Case cases[] = {
        {"Stop during a real run", false, false, 1},
        {"Stop during a preview", true, false, 0},
        {"closing during a real run", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(logPath.c_str());
        // Sleeps far longer than the test should take, so only stopping can end it in time. It
        // serves as command and preview alike, so that the cases differ only in the flag.
        const std::string slow = "echo started; sleep 30";
        auto s = sheet(command(slow, slow), services());
        s->show();
        s->run(c.preview);
        // The command line itself says "started" too.
        ASSERT_TRUE(waitUntil([&] { return s->output().text().endsWith("\nstarted\n"); }));
        if (c.close) {
            // The request is cleared before close() returns, but the process ends and is logged
            // afterwards, so the log has to be waited for.
            s->close();
            EXPECT_FALSE(model->commandToRun()) << "closing clears the model's request";
            ASSERT_TRUE(waitUntil([&] { return logLines(logPath).size() == c.logged; }));
        } else {
            QTest::mouseClick(button(*s, "Stop"), Qt::LeftButton);
            ASSERT_TRUE(ends(*s));
            EXPECT_EQ(s->status().kind, Kind::cancelled);
            EXPECT_EQ(s->statusText(), "Stopped.");
            EXPECT_EQ(buttons(*s), std::vector<QString>{"Done"});
            // Read without waiting: the log line must already be written when the status leaves
            // running.
            EXPECT_EQ(logLines(logPath).size(), c.logged);
        }
        if (c.logged) {
            EXPECT_EQ(logLines(logPath)[0], (std::vector<std::string>{"run", "", slow, "cancelled"}));
        }
    }
}

TEST_F(CommandSheetTest, EscapeClosesOnlyWhereCancelIsOffered) {
    auto s = sheet(command("sleep 30"), services());
    s->show();
    s->run(false);
    // While the process runs only Stop is offered, so Escape must leave both the sheet and the
    // request alone.
    QTest::keyClick(s.get(), Qt::Key_Escape);
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(model->commandToRun());
    s->stop();
    ASSERT_TRUE(ends(*s));
    QTest::keyClick(s.get(), Qt::Key_Escape);
    EXPECT_TRUE(s->isVisible()) << "only Done and Return close an ended run";
    // The main window closes the sheet of a request that went away.
    QObject::connect(model.get(), &AppModel::commandToRunChanged, s.get(), [&] {
        // Acts as the second party that closes the sheet: Return clears the request, and this slot
        // answers by calling close() on a sheet that is already ending.
        if (!model->commandToRun()) s->close();
    });
    QSignalSpy finished(s.get(), &QDialog::finished);
    QTest::keyClick(s.get(), Qt::Key_Return);
    // Closing from both sides must still emit finished once, not twice.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(model->commandToRun());

    // A sheet that has run nothing still offers Cancel, so here Escape does close it, with the
    // rejected result.
    auto fresh = sheet(command("echo"), services());
    fresh->show();
    QTest::keyClick(fresh.get(), Qt::Key_Escape);
    EXPECT_FALSE(fresh->isVisible());
    EXPECT_EQ(fresh->result(), QDialog::Rejected);
}

TEST_F(CommandSheetTest, ScanAgainClosesTheSheetBeforeTheScanStarts) {
    // The model has scanned nothing so far, so a finished run has no scan to offer again.
    auto before = sheet(command("true"), services());
    before->run(false);
    ASSERT_TRUE(ends(*before));
    EXPECT_EQ(buttons(*before), std::vector<QString>{"Done"}) << "no scan to repeat yet";

    home.write("file", "x");
    ASSERT_TRUE(scanAndAnalyse(*model, home.path()));
    auto s = sheet(command("true"), services());
    s->show();
    s->run(false);
    ASSERT_TRUE(ends(*s));
    EXPECT_EQ(buttons(*s), (std::vector<QString>{"Scan Again", "Done"}));
    // Stays empty unless a scanning phase is announced. Comparing with an optional that holds
    // false therefore fails both when no scan started and when the sheet was still visible as it
    // did.
    std::optional<bool> shownWhenScanning;
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] {
        if (model->phase().is(AppModel::Phase::Kind::scanning)) shownWhenScanning = s->isVisible();
    });
    QTest::mouseClick(button(*s, "Scan Again"), Qt::LeftButton);
    EXPECT_EQ(shownWhenScanning, std::optional<bool>(false));
    EXPECT_FALSE(model->commandToRun());
    // The slot above refers to this test's local variables, so the scan has to run its course
    // before they go out of scope.
    ASSERT_TRUE(waitUntil([&] { return model->phase().is(AppModel::Phase::Kind::ready); }));
}

// Counts characters as a reader sees them: "e" followed by U+0301 is two code units but one
// boundary, so it counts as 1. The finder starts at 0 and returns -1 past the end, so an empty
// text gives 0.
qsizetype graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

TEST_F(CommandSheetTest, OutputIsCappedAsItStreamsAndTheViewShowsTheSameText) {
    struct Case {
        const char* name;
        qsizetype extra; // characters beyond the limit
    };
    for (const Case& c : {Case{"exactly the limit stays whole", 0}, Case{"one more is cut", 1}}) {
        SCOPED_TRACE(c.name);
        // Six-digit counts, so the "$ " line has the same length for every count.
        auto commandFor = [](qsizetype n) {
            return "head -c " + std::to_string(n) + " /dev/zero | tr '\\0' x";
        };
        // The 3 stands for "$ " before the command and the newline after it. The command is 36
        // characters long with a six-digit count, so the header takes 39, and limit - 39 letters
        // fill the output to exactly the limit. One letter more must trigger the cut.
        const qsizetype header = static_cast<qsizetype>(commandFor(100'000).size()) + 3;
        const std::string text = commandFor(CommandOutput::limit - header + c.extra);
        auto s = sheet(command(text), services());
        s->run(false);
        ASSERT_TRUE(ends(*s));
        const QString shown = s->output().text();
        if (c.extra == 0) {
            EXPECT_EQ(s->output().characterCount(), CommandOutput::limit);
            EXPECT_TRUE(shown.startsWith(QString::fromStdString("$ " + text + "\n")));
        } else {
            // A cut drops the beginning, command line included, and keeps the last characters. The
            // 2 are the ellipsis and the newline put in front of them.
            EXPECT_EQ(s->output().characterCount(), CommandOutput::kept + 2);
            EXPECT_EQ(shown, QString::fromUtf8("\u2026\n") + QString(CommandOutput::kept, 'x'));
        }
        // The running count kept while streaming must agree with a count made over the whole text
        // afterwards.
        EXPECT_EQ(graphemes(shown), s->output().characterCount());
        EXPECT_EQ(shownOutput(*s), shown);
        // The pane breaks endless lines for its own layout; a copy has none of those breaks.
        auto* pane = s->findChild<QPlainTextEdit*>("output");
        pane->selectAll();
        pane->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
    }
}

// What the user sees of the pane and the status line: the pane follows the end of the output,
// keeps a line of room when it holds almost nothing, and a failure's text takes two lines at most.
TEST_F(CommandSheetTest, ThePaneFollowsTheOutputAndAFailureTakesTwoLinesAtMost) {
    {
        auto s = sheet(command("seq 1 400"), services());
        s->show();
        s->run(false);
        ASSERT_TRUE(ends(*s));
        // Layout and scrolling may still wait in the event queue, so sizes and positions are read
        // only after it has been worked off.
        QApplication::processEvents();
        QScrollBar* scroll = s->findChild<QPlainTextEdit*>("output")->verticalScrollBar();
        // Without room to scroll, value and maximum would both be 0 and the next check would prove
        // nothing.
        EXPECT_GT(scroll->maximum(), 0);
        EXPECT_EQ(scroll->value(), scroll->maximum());
    }
    {
        // This command prints nothing, which leaves the pane with little more than its "$ true"
        // line.
        auto s = sheet(command("true"), services());
        s->show();
        s->run(false);
        ASSERT_TRUE(ends(*s));
        QApplication::processEvents();
        auto* pane = s->findChild<QPlainTextEdit*>("output");
        EXPECT_TRUE(pane->isVisible());
        EXPECT_GE(pane->viewport()->height(), pane->fontMetrics().lineSpacing());
    }
    {
        CommandRun::Services missingShell = services();
        // Three names of 200 letters make a message of over 600 characters, while each name stays
        // below the 255 bytes that file systems commonly allow.
        missingShell.shell = folder / ("no-such-shell/" + std::string(200, 'a') + "/" +
                                       std::string(200, 'b') + "/" + std::string(200, 'c'));
        auto s = sheet(command("true"), missingShell);
        s->show();
        s->run(false);
        ASSERT_TRUE(ends(*s));
        ASSERT_EQ(s->status().kind, Kind::failed);
        QApplication::processEvents();
        auto* status = s->findChild<QLabel*>("status");
        const int lines = status->fontMetrics().lineSpacing();
        // Compares the height the whole text would need at this width with the height the label
        // really gets. If the text fitted, the limit below would go untested.
        EXPECT_GT(status->heightForWidth(status->width()), 2 * lines) << "the text is longer than two lines";
        EXPECT_LE(status->height(), 2 * lines);
        EXPECT_GE(status->height(), lines);
    }
}

TEST_F(CommandSheetTest, ACharacterSplitBetweenReadsArrivesWhole) {
    // The bytes C3 and A9 form "é", and the pause sends them in separate reads. The accent CC 81
    // comes after its "e" has been received, so it must join a character that is already there.
    auto s = sheet(command("printf 'caf\\303'; sleep 0.3; printf '\\251 e'; sleep 0.3; printf '\\314\\201'"),
                   services());
    s->run(false);
    ASSERT_TRUE(ends(*s));
    EXPECT_TRUE(s->output().text().endsWith(QString::fromUtf8("caf\u00E9 e\u0301")))
        << s->output().text().toStdString();
    // The late accent must not raise the count, since the "e" it belongs to has been counted
    // before.
    EXPECT_EQ(s->output().characterCount(), graphemes(s->output().text()));
    EXPECT_EQ(shownOutput(*s), s->output().text());
}

} // namespace
} // namespace quill
