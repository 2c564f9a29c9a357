#include "App/Shell/Translations.h"

#include "App/Settings/InterfaceLanguage.h"
#include "App/Widgets/Support.h"
#include "App/testing/AppTesting.h"
#include "Platform/FormatBytes.h"
#include "Platform/Localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

namespace quill {
namespace {

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- The catalogue ----

const std::filesystem::path sourceRoot = QUILL_SOURCE_DIR;
const QString catalogue = QStringLiteral(QUILL_SOURCE_DIR "/App/translations/quillstead_de.ts");

// lupdate finds an engine's text only by its QUILL_TRANSLATE_NOOP mark: a literal handed to
// one of the engines' lookup helpers unmarked would stay English.
TEST(TranslationCatalogue, EngineTextsAreMarkedWhereTheyAreWritten) {
    static const std::regex unmarked(R"((cleanupText|scanText|guardText|fill)\(\s*")");
    std::vector<std::string> faults;
    for (const char* engine : {"Platform", "ScanCore", "Treemap", "Cleanup"})
        for (const auto& entry : std::filesystem::directory_iterator(sourceRoot / engine)) {
            const std::string text = readText(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), unmarked);
                 it != std::sregex_iterator(); ++it)
                faults.push_back(entry.path().filename().string() + ": " + it->str());
        }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

struct Message {
    QString context;
    QString source;
    QString type;             // "", "unfinished", "vanished", "obsolete"
    QStringList translations; // one, or one per plural form
};

std::vector<Message> readCatalogue(const QString& path, QString* language = nullptr) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"TS") {
            if (language) *language = xml.attributes().value("language").toString();
        } else if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.push_back({context, {}, {}, {}});
        } else if (xml.name() == u"source") {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // One text, or a <numerusform> per plural form.
            Message& message = messages.back();
            message.type = xml.attributes().value("type").toString();
            QString text;
            while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == u"translation")) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"numerusform")
                    message.translations << xml.readElementText();
                else if (xml.isCharacters())
                    text += xml.text();
            }
            if (message.translations.isEmpty()) message.translations << text;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

QStringList placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("%(L?[0-9]+|n|@)"));
    QStringList found;
    for (const auto& match : pattern.globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

bool hasMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QString());
    return text.contains('&');
}

bool isCurrent(const Message& message) {
    return message.type != u"vanished" && message.type != u"obsolete";
}

TEST(TranslationCatalogue, EveryTextHasAGermanTranslationWithTheSamePlaceholders) {
    QString language;
    const auto messages = readCatalogue(catalogue, &language);
    EXPECT_TRUE(language.startsWith("de")) << language.toStdString();
    size_t current = 0;
    QStringList faults;
    for (const Message& message : messages) {
        if (!isCurrent(message)) continue;
        ++current;
        const QString where = message.context + ": " + message.source;
        if (message.type == u"unfinished") faults << "unfinished: " + where;
        if (message.translations.isEmpty()) faults << "no translation: " + where;
        for (const QString& translation : message.translations) {
            if (translation.trimmed().isEmpty()) faults << "empty translation: " + where;
            // A plural form may leave out %n ("ein Element"), never add another value.
            QStringList expected = placeholders(message.source);
            QStringList given = placeholders(translation);
            if (message.translations.size() > 1) {
                expected.removeAll(QStringLiteral("%n"));
                given.removeAll(QStringLiteral("%n"));
            }
            if (expected != given) faults << "placeholders differ: " + where + " -> " + translation;
            if (hasMnemonic(message.source) != hasMnemonic(translation))
                faults << "mnemonic differs: " + where + " -> " + translation;
            if (message.source.endsWith(QChar(0x2026)) != translation.endsWith(QChar(0x2026)))
                faults << "ellipsis differs: " + where + " -> " + translation;
        }
    }
    EXPECT_GT(current, 70u);
    EXPECT_EQ(current, messages.size()) << "the catalogue keeps no texts gone from the sources";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(TranslationCatalogue, CoversEveryTextInTheSources) {
    // lupdate on a copy: a text in the sources that the catalogue lacks comes in unfinished.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath("quillstead_de.ts");
    ASSERT_TRUE(QFile::copy(catalogue, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QStringList arguments = QString(QUILL_LUPDATE_OPTIONS).split(' ', Qt::SkipEmptyParts);
    arguments << "-I" << QString(QUILL_SOURCE_DIR) << "@" QUILL_LUPDATE_SOURCES << "-ts" << copy;
    QProcess lupdate;
    lupdate.start(QUILL_LUPDATE, arguments);
    ASSERT_TRUE(lupdate.waitForFinished(120000)) << lupdate.errorString().toStdString();
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    QStringList untranslated, current;
    for (const Message& message : readCatalogue(copy)) {
        if (message.type == u"unfinished") untranslated << message.context + ": " + message.source;
        if (isCurrent(message)) current << message.context + ": " + message.source;
    }
    // The engines' texts reach lupdate through their marks, the views' through tr().
    for (const char* known :
         {"ScanCore: Path not found: %1", "Cleanup: It no longer exists.", "Cleanup: Couldn't start %1: %2",
          "FormatBytes: Zero kB", "VolumeList: File System", "NodeContextMenu: Zoom to Top",
          "quill::ItemRow: Copy Path"})
        EXPECT_TRUE(current.contains(QString::fromUtf8(known))) << known;
    EXPECT_TRUE(untranslated.isEmpty()) << "run scripts/update-translations and translate:\n"
                                        << untranslated.join('\n').toStdString();
}

// ---- Loading from the program's resources ----

// The program started with German chosen in its settings, as at a start after that choice.
class InGerman {
  public:
    InGerman() : previous_(QLocale()) {
        testing::resetSettings();
        saveLanguage("de");
        installTranslations();
    }
    ~InGerman() {
        removeTranslations();
        QLocale::setDefault(previous_);
        setCurrentLanguage("en");
        testing::resetSettings();
    }

  private:
    QLocale previous_;
};

TEST(Translations, ProgramResourcesCarryTheGermanCatalogue) {
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/i18n/quillstead_de.qm")));
    struct Case {
        const char* context;
        const char* key;
        const char* german;
    };
    const Case cases[] = {
        {"quill::LanguageRow", "Same as System", "Wie im System"},
        {"Cleanup", "Cancelled.", "Abgebrochen."},
        {"ScanCore", "Path not found: %1", "Pfad nicht gefunden: %1"},
        {"FormatBytes", "Zero kB", "Null kB"},
    };
    {
        InGerman german;
        EXPECT_EQ(currentLanguage(), "de");
        EXPECT_EQ(QLocale().language(), QLocale::German) << "numbers and dates follow the chosen language";
        // Qt's own catalogue too, for key names and standard dialogs.
        EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Backspace).toString(QKeySequence::NativeText).toStdString(),
                  "Strg+Rücktaste");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(QCoreApplication::translate(c.context, c.key).toStdString(), c.german);
            // The engines reach the same catalogue through their hook, from worker threads.
            std::string fromWorker;
            std::thread([&] { fromWorker = translate(c.context, c.key); }).join();
            EXPECT_EQ(fromWorker, c.german);
        }
    }
    for (const Case& c : cases) {
        EXPECT_EQ(translate(c.context, c.key), c.key) << "English again once removed";
        EXPECT_EQ(QCoreApplication::translate(c.context, c.key).toStdString(), c.key);
    }
}

TEST(Translations, ByteCountsFollowTheLanguagesNumberFormat) {
    struct Case {
        uint64_t bytes;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {0, "Zero kB", "Null kB"},
        {512, "512 bytes", "512 Byte"},
        {1'500'000, "1.5 MB", "1,5 MB"},
        {1'234'000'000'000'000'000, "1,234 PB", "1.234 PB"},
    };
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases)
        EXPECT_EQ(formatByteCount(c.bytes).toStdString(), c.english);
    {
        InGerman german;
        for (const Case& c : cases) {
            EXPECT_EQ(formatByteCount(c.bytes).toStdString(), c.german);
            // The engines' own byte counts (treemap labels) too, whatever the C locale says.
            EXPECT_EQ(formatBytes(c.bytes), c.german);
        }
    }
    QLocale::setDefault(previous);
    EXPECT_EQ(formatBytes(1'500'000), formatBytes(1'500'000, currentNumberSeparators()))
        << "the locale's again";
}

} // namespace
} // namespace quill
