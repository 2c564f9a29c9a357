/*
 * Checks the detail panel by selecting nodes in a model and reading back the widgets shown for
 * them. The free helpers turn the current content into plain values that can be compared: buttons,
 * label and value pairs, and note texts. They find widgets by object name or type under content(),
 * which is null until a node has been selected. Selections and model changes can replace the
 * content, so the tests look widgets up again after each step. The last two tests do without the
 * fixture and cover the real clipboard and a live change of appearance.
 */
#include "App/MainWindow/InspectorView.h"

#include "App/MainWindow/tests/FileOutlineFixture.h"
#include "App/Recommendations/CommandRow.h"
#include "App/Recommendations/tests/RecommendationsFixture.h"
#include "App/Widgets/Appearance.h"
#include "App/Widgets/Support.h"
#include "ScanCore/testing/TempFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

// The parts of a tool button that the tests compare. The default equality covers all three, so a
// wrong tooltip fails just like a wrong text.
struct Button {
    QString text;
    bool enabled;
    QString toolTip;
    bool operator==(const Button&) const = default;
};

// Found by googletest when a comparison fails, so the message lists readable buttons instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Button& b) {
    return out << b.text.toStdString() << (b.enabled ? "" : " (off)") << " [" << b.toolTip.toStdString()
               << "]";
}

// Looks inside "actions" alone, so buttons elsewhere in the panel, such as the link to a finding,
// stay out. The order of the result counts in comparisons. A node must be selected, or there is no
// content to search.
std::vector<Button> buttons(const InspectorView& view) {
    std::vector<Button> result;
    for (QToolButton* button : view.content()->findChild<QWidget*>("actions")->findChildren<QToolButton*>())
        result.push_back({button->text(), button->isEnabled(), button->toolTip()});
    return result;
}

// Searches the whole content and returns the first button with this text, or null when there is
// none. The pointer is good until the content is replaced, so callers fetch it anew after each
// click.
QToolButton* button(const InspectorView& view, const QString& text) {
    for (QToolButton* b : view.content()->findChildren<QToolButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Label and value of every row of the facts grid.
std::vector<std::pair<QString, QString>> facts(const InspectorView& view) {
    // Reads the grid row by row, with the label in column 0 and the value in column 1. Both cells
    // must be filled in each row, since the widgets are used without a check.
    std::vector<std::pair<QString, QString>> rows;
    auto* grid = qobject_cast<QGridLayout*>(view.content()->findChild<QWidget*>("facts")->layout());
    for (int row = 0; row < grid->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        QWidget* value = grid->itemAtPosition(row, 1)->widget();
        // A value is either selectable text or a plain label, and each class has its own text().
        if (auto* text = qobject_cast<InspectorSelectableText*>(value))
            rows.emplace_back(label->text(), text->text());
        else
            rows.emplace_back(label->text(), qobject_cast<QLabel*>(value)->text());
    }
    return rows;
}

QStringList factLabels(const InspectorView& view) {
    QStringList labels;
    for (const auto& [label, value] : facts(view))
        labels << label;
    return labels;
}

// Returns a marker for a missing row, so that it differs from a row whose value is blank, such as
// the unknown date of "link".
QString fact(const InspectorView& view, const QString& label) {
    for (const auto& [l, value] : facts(view))
        if (l == label) return value;
    return "<absent>";
}

QStringList notes(const InspectorView& view) {
    QStringList texts;
    // A node without flags has no box at all, and the result is then an empty list.
    if (auto* box = view.content()->findChild<QWidget*>("flagNotes"))
        for (QWidget* note : box->findChildren<QWidget*>("note")) {
            const QList<QLabel*> labels = note->findChildren<QLabel*>();
            // The last label of a note holds its text and the first its symbol. The symbol is
            // checked right here, so each test that reads notes checks the symbols too.
            texts << labels.back()->text();
            EXPECT_FALSE(labels.front()->pixmap().isNull())
                << "no symbol before " << texts.back().toStdString();
        }
    return texts;
}

class InspectorViewTest : public ::testing::Test {
  protected:
    void SetUp() override { resetSettings(); }
};

TEST_F(InspectorViewTest, NothingSelectedShowsOnlyThePlaceholder) {
    OutlineScan scan;
    InspectorView view(scan.model.get());
    EXPECT_FALSE(view.shownNode());
    EXPECT_EQ(view.content(), nullptr);
    QStringList texts;
    // Labels without text are skipped, so one that holds just a picture does not disturb the
    // comparison.
    for (QLabel* label : view.placeholder()->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    EXPECT_EQ(texts,
              (QStringList{"Nothing Selected", "Select a file or folder in the list or the treemap."}));
    scan.model->select(scan.at("a.bin"));
    EXPECT_EQ(view.shownNode(), scan.at("a.bin"));
    scan.model->select(std::nullopt);
    EXPECT_FALSE(view.shownNode());
}

TEST_F(InspectorViewTest, FactsAndButtonsFollowTheKindOfNode) {
    OutlineScan scan;
    InspectorView view(scan.model.get());
    const QString add = "Add to Clean Up";
    const QString collect = "Collect it for removal (Ctrl+Backspace); nothing is removed before you confirm";
    // The three buttons that each case below has, whatever the kind of node.
    const std::vector<Button> common{
        {"Show in File Manager", true, ""}, {"Preview", true, ""}, {"Copy Path", true, ""}};
    // Takes the first list by value and appends to that copy, so "common" can be used again for
    // the next case.
    const auto with = [&](std::vector<Button> head, std::vector<Button> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Button open{"Open in File Manager", true, ""};
    const Button zoom{"Zoom Treemap Here", true, ""};
    // The reason comes from the model instead of being written out here. It must not be empty, or
    // the tooltip check on the disabled button would pass without a reason being shown.
    const QString rootReason = scan.model->cleanupRefusal(0).value_or(QString());
    ASSERT_FALSE(rootReason.isEmpty());
    struct Case {
        std::string node;
        QString name;
        QStringList facts;
        std::vector<Button> buttons;
    };
    // The root has no parent, so it lacks "Of parent", and it cannot be collected. Folders add
    // "Open in File Manager" and a file count. Of the folders here just "c" offers the zoom:
    // "empty" has nothing inside and the root is already shown.
    const Case cases[] = {
        // The link's logical size is 0, so the folders above it differ in their two sizes.
        {"",
         "quill-outline",
         {"On disk", "File size", "Files", "Modified", "Path"},
         with(with({open}, common), {{add, false, rootReason}})},
        {"a.bin",
         "a.bin",
         {"On disk", "Of parent", "Modified", "Path"},
         with(common, {{add, true, collect}})},
        {"c",
         "c",
         {"On disk", "Of parent", "Files", "Modified", "Path"},
         with(with({open}, common), {{add, true, collect}, zoom})},
        {"empty",
         "empty",
         {"On disk", "Of parent", "Files", "Modified", "Path"},
         with(with({open}, common), {{add, true, collect}})},
        {"link",
         "link",
         {"On disk", "File size", "Of parent", "Modified", "Path"},
         with(common, {{add, true, collect}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        scan.model->select(scan.at(c.node));
        EXPECT_EQ(view.content()->findChild<InspectorText*>("name")->text(), c.name);
        EXPECT_EQ(factLabels(view), c.facts);
        EXPECT_EQ(buttons(view), c.buttons);
        EXPECT_EQ(fact(view, "Path"), QString::fromStdString(scan.model->tree()->path(scan.at(c.node))));
    }
    scan.model->select(scan.at("a.bin"));
    EXPECT_EQ(view.content()->findChild<QLabel*>("kind")->text(),
              contentTypeDescription(nodeContentType(*scan.model->tree(), scan.at("a.bin"))));
    // 900 of the root's 1680 bytes is 53.57 %, rounded to one digit. The outline writes the same
    // share with a space before the percent sign.
    EXPECT_EQ(fact(view, "Of parent"), "53.6%");
    EXPECT_EQ(fact(view, "On disk"), formatByteCount(900));
    scan.model->select(scan.at("link"));
    EXPECT_EQ(fact(view, "Modified"), "") << "an unknown date is blank, never 1970";
    scan.model->select(0);
    // The same count that the outline shows for the root.
    EXPECT_EQ(fact(view, "Files"), "9");
}

TEST_F(InspectorViewTest, FileSizeRowOnlyWhenTheLogicalSizeDiffers) {
    TestNode sparse = file("sparse.img", 4096);
    // file() sets both sizes alike, as plain.txt shows by having no "File size" row; here the
    // logical one is raised far above the 4096 bytes on disk.
    sparse.logical = 1'000'000;
    OutlineScan scan(makeTree(outlineRoot, {sparse, file("plain.txt", 4096)}));
    InspectorView view(scan.model.get());
    scan.model->select(scan.at("sparse.img"));
    EXPECT_EQ(fact(view, "On disk"), formatByteCount(4096));
    EXPECT_EQ(fact(view, "File size"), formatByteCount(1'000'000));
    scan.model->select(scan.at("plain.txt"));
    EXPECT_EQ(fact(view, "File size"), "<absent>");
}

TEST_F(InspectorViewTest, CleanUpAndZoomButtonsChangeWithTheModel) {
    OutlineScan scan;
    InspectorView view(scan.model.get());
    scan.model->select(scan.at("c"));
    // The click changes the model and the panel then offers the opposite action, so the button is
    // searched again under its new text.
    QTest::mouseClick(button(view, "Add to Clean Up"), Qt::LeftButton);
    ASSERT_EQ(scan.model->basket().size(), 1u);
    ASSERT_NE(button(view, "Remove from Clean Up"), nullptr);
    // c.txt was not added itself, but its folder was. Adding or removing it alone would make no
    // sense, so the button is disabled and says why in its text.
    scan.model->select(scan.at("c/c.txt"));
    QToolButton* above = button(view, "Folder Above Is in Clean Up");
    ASSERT_NE(above, nullptr);
    EXPECT_FALSE(above->isEnabled());
    EXPECT_TRUE(above->toolTip().isEmpty());
    scan.model->select(scan.at("c"));
    QTest::mouseClick(button(view, "Remove from Clean Up"), Qt::LeftButton);
    QApplication::processEvents(); // the pressed button's old content goes later
    EXPECT_TRUE(scan.model->basket().empty());
    ASSERT_NE(button(view, "Add to Clean Up"), nullptr);

    QTest::mouseClick(button(view, "Zoom Treemap Here"), Qt::LeftButton);
    // Zooming makes "c" the treemap's root, and that takes the zoom button away while the
    // selection stays the same.
    EXPECT_EQ(scan.model->treemapRoot(), scan.at("c"));
    EXPECT_EQ(button(view, "Zoom Treemap Here"), nullptr) << "the root itself cannot be zoomed into";

    QTest::mouseClick(button(view, "Copy Path"), Qt::LeftButton);
    // The scan's desktop records its calls, so this test reads the path from there and not from
    // the clipboard.
    ASSERT_FALSE(scan.desktop->calls.empty());
    EXPECT_EQ(scan.desktop->calls.back().path, QByteArray::fromStdString(outlineRoot + "/c"));
}

TEST_F(InspectorViewTest, OneNotePerFlagOfTheNode) {
    OutlineScan scan(flaggedTree());
    InspectorView view(scan.model.get());
    struct Case {
        std::string node;
        QStringList notes;
    };
    const Case cases[] = {
        {"locked", {scan.model->unreadableExplanation()}},
        {"mnt", {"Another volume is mounted here. Its contents are not counted."}},
        {"skipped", {"Excluded from the scan."}},
        {"packed", {"Compressed by the file system."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        scan.model->select(scan.at(c.node));
        EXPECT_EQ(notes(view), c.notes);
    }
    // "packed" is still selected from the last pass of the loop, and its facts are read here.
    EXPECT_EQ(fact(view, "File size"), formatByteCount(9000)) << "the compressed file's logical size";
    scan.model->select(scan.at("plain"));
    EXPECT_EQ(view.content()->findChild<QWidget*>("flagNotes"), nullptr) << "no flags, no notes and no room";
}

TEST_F(InspectorViewTest, FurtherHardLinksAddNoSize) {
    TempDir folder;
    folder.write("data/original.bin", std::string(40'000, 'h'));
    // The flag for further links depends on two names for one file, so the test makes a real hard
    // link and scans the folder from disk.
    ASSERT_EQ(::link((folder / "data/original.bin").c_str(), (folder / "data/second.bin").c_str()), 0);
    AppModel model(testServices(testHome().toStdString()));
    model.startScan(folder.path());
    // The scan runs on after startScan() returns, and the tree can be used once the phase is
    // ready.
    ASSERT_TRUE(waitUntil([&] { return model.phase().is(AppModel::Phase::Kind::ready); }));
    InspectorView view(&model);

    const NodeId original = nodeAt(model, (folder / "data/original.bin"));
    const NodeId second = nodeAt(model, (folder / "data/second.bin"));
    // Either name may be the one that is counted, depending on which the scan meets first, so the
    // flag decides and not the file name.
    const NodeId duplicate =
        model.tree()->flags(original).contains(NodeFlags::hardLinkDuplicate) ? original : second;
    model.select(duplicate);
    EXPECT_EQ(notes(view),
              QStringList{"A further hard link to a file counted elsewhere, so it adds no size here."});
    // The file holds 40,000 bytes, but they are counted under the other name. The logical size is
    // not shown as a difference either.
    EXPECT_EQ(fact(view, "On disk"), formatByteCount(0));
    EXPECT_EQ(fact(view, "File size"), "<absent>");
    // Turns to the name that was counted, which must look like an ordinary file.
    model.select(duplicate == original ? second : original);
    EXPECT_EQ(view.content()->findChild<QWidget*>("flagNotes"), nullptr) << "no flags, no notes and no room";
}

TEST_F(InspectorViewTest, KnowledgeOfTheNodeItselfOrOfTheFolderAboveIt) {
    freshSettings();
    FixtureHome fixture;
    auto model = makeModel(fixture);
    ASSERT_TRUE(scanAndAnalyse(*model, fixture.home.path()));
    InspectorView view(model.get());
    const NodeId modules = nodeAt(*model, fixture.path("work/app1/node_modules"));
    const Finding* finding = model->knowledge()->finding(modules);
    ASSERT_TRUE(finding);

    // The folder has a finding of its own, so the full box appears and there is no link to a
    // folder above.
    model->select(modules);
    QWidget* box = view.content()->findChild<QWidget*>("knowledge");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QLabel*>("findingTitle")->text(), QString::fromStdString(finding->title()));
    EXPECT_EQ(box->findChild<QLabel*>("summary")->text(), QString::fromStdString(finding->summary()));
    EXPECT_EQ(box->findChildren<CommandRow*>().size(), qsizetype(finding->commands().size()));
    EXPECT_EQ(box->findChildren<QWidget*>("issue").size(), qsizetype(finding->issues.size()));
    EXPECT_EQ(box->findChild<QToolButton*>("insideLink"), nullptr);

    // The file lies two levels below the folder with the finding, and still gets a link to it in
    // place of the full box.
    model->select(nodeAt(*model, fixture.path("work/app1/node_modules/left-pad/index.js")));
    // Fetched again, because the box from the previous selection belonged to other content.
    box = view.content()->findChild<QWidget*>("knowledge");
    ASSERT_NE(box, nullptr);
    QToolButton* link = box->findChild<QToolButton*>("insideLink");
    ASSERT_NE(link, nullptr);
    // Qt takes an ampersand in a button's text as a shortcut mark, so a title containing one has
    // to be escaped here. The tooltip is compared without escaping.
    EXPECT_EQ(link->text(), escapedMnemonic("Inside " + QString::fromStdString(finding->title())));
    EXPECT_EQ(link->toolTip(), "Select " + QString::fromStdString(fixture.path("work/app1/node_modules")));
    EXPECT_EQ(box->findChild<QLabel*>("findingTitle"), nullptr);
    EXPECT_TRUE(box->findChildren<CommandRow*>().isEmpty()) << "commands belong to the folder's own view";
    EXPECT_EQ(box->findChild<QLabel*>("details"), nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(model->selection(), modules);

    // No folder above this file has a finding, so the box is absent altogether.
    model->select(nodeAt(*model, fixture.path("work/native/CMakeLists.txt")));
    EXPECT_EQ(view.content()->findChild<QWidget*>("knowledge"), nullptr);
}

} // namespace
} // namespace quill

namespace quill {
namespace {

using namespace quill::testing;

// A name that is not UTF-8 reaches the clipboard as its own bytes (and as a percent-encoded file
// URL), so pasting it names the real file; nothing is repaired on the way.
TEST(InspectorCopyPath, PutsTheExactBytesOnTheClipboard) {
    resetSettings();
    AppModel::Services services = testServices(testHome().toStdString());
    // Replaces the desktop of the test services with the system one, so that the button writes to
    // the real clipboard.
    services.desktop = Desktop::system();
    AppModel model(services);
    // The byte E9 followed by a hyphen is not valid UTF-8, so converting the name to a QString and
    // back would lose it. The ampersand and the spaces in the second name test the encoding of the
    // URL.
    FileTree tree = makeTree(outlineRoot, {file("caf\xe9-latin1.txt", 10), file("R&D notes", 10)});
    // The statistics read the tree, so they are made before it is moved into the model on the next
    // line.
    auto types = std::make_shared<const FileTypeStatistics>(tree);
    model.applyScanResults(std::move(tree), std::move(types));
    InspectorView view(&model);
    // In the URL the byte E9 becomes %E9, the ampersand %26 and a space %20. The line break at the
    // end belongs to the text/uri-list format.
    const struct {
        const char* name;
        QByteArray uri;
    } cases[] = {{"caf\xe9-latin1.txt", "file:///tmp/quill-outline/caf%E9-latin1.txt\r\n"},
                 {"R&D notes", "file:///tmp/quill-outline/R%26D%20notes\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.select(model.tree()->nodeForPath(outlineRoot + "/" + c.name));
        QToolButton* copy = button(view, "Copy Path");
        ASSERT_NE(copy, nullptr);
        copy->click();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        // Compared as bytes, since a comparison of QStrings could hide a changed character.
        EXPECT_EQ(data->data("text/plain"), QByteArray(outlineRoot.c_str()) + "/" + c.name);
        EXPECT_EQ(data->data("text/uri-list"), c.uri);
    }
}

} // namespace
} // namespace quill

namespace quill {
namespace {

using namespace quill::testing;

// A live switch of the look reaches every label of the inspector at once: light, dark and light
// again, the secondary labels and the placeholder stay readable on the inspector's background.
TEST(InspectorLook, FollowsALiveAppearanceSwitch) {
    resetSettings();
    applyAppearance(AppAppearance::light);
    OutlineScan scan;
    // Declared after the scan, so the window and the two views it owns through the layout are
    // destroyed while the model still exists.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Both views are on the same model. The labels checked below come from the content of this one
    // and the placeholder of the other.
    auto* selected = new InspectorView(scan.model.get());
    auto* empty = new InspectorView(scan.model.get());
    layout->addWidget(selected);
    layout->addWidget(empty);
    window.resize(300, 900);
    window.show();
    scan.model->select(scan.at("b/file1"));
    ASSERT_NE(selected->content(), nullptr);
    // The second light pass would show a colour that was left over from the dark one.
    for (AppAppearance look : {AppAppearance::light, AppAppearance::dark, AppAppearance::light}) {
        SCOPED_TRACE(look == AppAppearance::dark ? "dark" : "light");
        applyAppearance(look);
        QApplication::processEvents();
        const QColor background = window.palette().color(QPalette::Window);
        // Looked up in each pass, so it does not matter whether a change of look rebuilds the
        // content.
        QLabel* kind = selected->content()->findChild<QLabel*>("kind");
        ASSERT_NE(kind, nullptr);
        std::vector<QLabel*> labels{kind};
        auto* grid = qobject_cast<QGridLayout*>(selected->content()->findChild<QWidget*>("facts")->layout());
        labels.push_back(qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget()));
        for (QLabel* label : empty->placeholder()->findChildren<QLabel*>())
            if (!label->text().isEmpty()) labels.push_back(label);
        for (QLabel* label : labels) {
            const QColor text = label->palette().color(QPalette::WindowText);
            // The ratio is measured against the window's background in the same look, so a label
            // that kept its old colour would fail here.
            EXPECT_GE(contrastRatio(text, background), 3.0) << label->text().toStdString();
            // rgb() leaves out the alpha value, so this compares the base colour with the window's
            // text colour and ignores transparency.
            EXPECT_EQ(text.rgb(), window.palette().color(QPalette::WindowText).rgb())
                << label->text().toStdString();
        }
    }
}

} // namespace
} // namespace quill
