#include "App/Shell/Translations.h"

#include "App/Settings/InterfaceLanguage.h"
#include "App/Widgets/Support.h"
#include "App/testing/AppTesting.h"
#include "App/translations/SourceTexts.h"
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
#include <sstream>
#include <thread>

namespace quill {
namespace {

using sourcetexts::SourceFile;
using sourcetexts::SourceText;

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string describe(const std::vector<SourceText>& texts) {
    std::string out;
    for (const SourceText& text : texts)
        out += "  " + text.context + ": " + text.key + "\n";
    return out;
}

// ---- The scan for texts that lupdate cannot see ----

const char* const cleanupTextHeader = R"(
inline std::string cleanupText(std::string_view key) { return translate("Cleanup", key); }
inline std::string cleanupText(std::string_view key, std::string_view value) {
    return fillPlaceholders(translate("Cleanup", key), {value});
})";

struct ScanCase {
    const char* name;
    std::vector<SourceFile> files;
    std::vector<SourceText> expected;
};

TEST(SourceTextScan, FindsTheKeysHandedToTheTranslator) {
    const std::vector<ScanCase> cases = {
        {"concatenated literals with escapes through a wrapper from a header",
         {{"Cleanup/CleanupText.h", cleanupTextHeader},
          {"Cleanup/Cleaner.cpp",
           "auto a = cleanupText(\"Needs rights to \"\n  \"delete \\u201C%1\\u201D.\", p);"}},
         {{"Cleanup", "Needs rights to delete \xE2\x80\x9C%1\xE2\x80\x9D."}}},
        {"a named constant and a wrapper of a wrapper",
         {{"Cleanup/CleanupText.h", cleanupTextHeader},
          {"Cleanup/Guard.cpp",
           "constexpr std::string_view gone =\n \"It is gone.\";\n"
           "std::string guardText(std::string_view key) { return cleanupText(key); }\n"
           "void f() { if (x) return guardText(gone); return guardText(\"Whole disk.\"); }"}},
         {{"Cleanup", "It is gone."}, {"Cleanup", "Whole disk."}}},
        {"both branches of a choice, digit separators, and the byte formatter's unit table",
         {{"Platform/FormatBytes.cpp",
           "constexpr Unit units[] = {{\"%@ kB\", 1'000ull, 0}, {\"%@ MB\", 100'000ull, 1}};\n"
           "std::string fill(std::string_view key, const std::string& n) {\n"
           "    std::string text = translate(\"FormatBytes\", key);\n"
           "    size_t at = text.find(\"%@\"); return text; }\n"
           "std::string g(int b) { if (b == 0) return fill(\"Zero kB\", {});\n"
           "    return fill(b == 1 ? \"%@ byte\" : \"%@ bytes\", n); }"}},
         {{"FormatBytes", "%@ MB"},
          {"FormatBytes", "%@ byte"},
          {"FormatBytes", "%@ bytes"},
          {"FormatBytes", "%@ kB"},
          {"FormatBytes", "Zero kB"}}},
        {"a view's wrapper counts only in its own file; its direct lookups are lupdate's",
         {{"App/Recommendations/ItemRow.cpp",
           "QString text(const char* source) { return QCoreApplication::translate(\"ItemRow\", source); }\n"
           "void a() { label(text(\"Copy Path\")); QCoreApplication::translate(\"ItemRow\", \"Direct\"); }"},
          {"App/Recommendations/Card.cpp", "void b() { label(text(\"Elsewhere\")); }"}},
         {{"ItemRow", "Copy Path"}}},
        {"comments, declarations and keys only known at run time give nothing",
         {{"ScanCore/ScanText.h",
           "inline std::string scanText(std::string_view key, std::string_view value) {\n"
           "    return fillPlaceholders(translate(\"ScanCore\", key), {value}); }"},
          {"ScanCore/DiskScanner.cpp",
           "// scanText(\"Commented\", p)\n/* scanText(\"Block\", p) */\n"
           "std::string scanText(std::string_view key, std::string_view value);\n"
           "auto e = scanText(reason, p); auto d = translate(\"ScanCore\", \"Direct %1\");\n"
           "char q = '\"'; auto s = scanText(\"Not found: %1\", p);"}},
         {{"ScanCore", "Direct %1"}, {"ScanCore", "Not found: %1"}}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sourcetexts::scanSources(c.files), c.expected)
            << describe(sourcetexts::scanSources(c.files));
    }
}

TEST(SourceTextScan, GeneratedFileListsEveryTextAsWritten) {
    const std::vector<SourceText> texts = {
        {"Cleanup", "Quotes \"inside\", a backslash \\ and\na line break"},
        {"ScanCore", "Gr\xC3\xB6\xC3\x9F"
                     "e \xE2\x80\x9C%1\xE2\x80\x9D"},
    };
    EXPECT_EQ(sourcetexts::listedTexts(sourcetexts::generatedFile(texts)), texts);
}

// ---- The catalogue ----

const std::filesystem::path sourceRoot = QUILL_SOURCE_DIR;
const QString catalogue = QStringLiteral(QUILL_SOURCE_DIR "/App/translations/quillstead_de.ts");

TEST(TranslationCatalogue, RuntimeTextsListIsCurrent) {
    const auto found = sourcetexts::scanSources(sourcetexts::readSources(sourceRoot));
    const auto listed = sourcetexts::listedTexts(readText(sourceRoot / sourcetexts::generatedPath));
    for (const SourceText& known : std::vector<SourceText>{{"ScanCore", "Path not found: %1"},
                                                           {"Cleanup", "It no longer exists."},
                                                           {"FormatBytes", "Zero kB"}})
        EXPECT_TRUE(std::find(found.begin(), found.end(), known) != found.end()) << known.key;
    std::vector<SourceText> missing, stale;
    std::set_difference(found.begin(), found.end(), listed.begin(), listed.end(),
                        std::back_inserter(missing));
    std::set_difference(listed.begin(), listed.end(), found.begin(), found.end(), std::back_inserter(stale));
    EXPECT_TRUE(missing.empty() && stale.empty()) << "run scripts/update-translations\nnot listed:\n"
                                                  << describe(missing) << "no longer used:\n"
                                                  << describe(stale);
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
    QStringList untranslated;
    for (const Message& message : readCatalogue(copy))
        if (message.type == u"unfinished") untranslated << message.context + ": " + message.source;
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
