#include "App/Settings/InterfaceLanguage.h"

#include "App/Model/Settings.h"
#include "App/testing/AppTesting.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace quill {
namespace {

using namespace quill::testing;

TEST(InterfaceLanguage, TheStoredChoice) {
    struct Case {
        const char* name;
        QVariant stored; // invalid: nothing stored
        QString expected;
    };
    const Case cases[] = {
        {"nothing stored", {}, ""},
        {"German", QVariantList{"de"}, "de"},
        {"a region is cut off", QVariantList{"de-DE", "en"}, "de"},
        {"a language the program lacks", QVariantList{"fr"}, "fr"},
        {"one letter", QVariantList{"x"}, "x"},
        {"an empty list", QVariantList{}, ""},
        {"a text instead of a list", QString("de"), ""},
        {"a list holding a number", QVariantList{1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        if (c.stored.isValid()) appSettings().setValue("AppleLanguages", c.stored);
        EXPECT_EQ(savedLanguage(), c.expected);
    }
}

TEST(InterfaceLanguage, SavingStoresOneElementOrRemovesTheKey) {
    resetSettings();
    saveLanguage("de");
    EXPECT_EQ(appSettings().value("AppleLanguages").toList(), QVariantList{"de"});
    appSettings().sync();
    useSettingsFile(settingsFilePath()); // typed across a restart
    EXPECT_EQ(appSettings().value("AppleLanguages").typeId(), QMetaType::QVariantList);
    EXPECT_EQ(savedLanguage(), "de");
    saveLanguage("");
    EXPECT_FALSE(appSettings().contains("AppleLanguages"));
}

TEST(InterfaceLanguage, StartLanguageFallsBackToTheSystemAndThenToEnglish) {
    struct Case {
        const char* name;
        QVariant stored;
        QStringList system;
        QString expected;
    };
    const Case cases[] = {
        {"stored German on an English system", QVariantList{"de"}, {"en-US"}, "de"},
        {"stored English on a German system", QVariantList{"en"}, {"de-DE"}, "en"},
        {"the system's first offered language", {}, {"fr-FR", "de-AT", "en-GB"}, "de"},
        {"a stored language the program lacks", QVariantList{"fr"}, {"de-CH"}, "de"},
        {"nothing offered", {}, {"fr-FR", "ja"}, "en"},
        {"no system languages", {}, {}, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        if (c.stored.isValid()) appSettings().setValue("AppleLanguages", c.stored);
        EXPECT_EQ(startupLanguage(c.system), c.expected);
    }
}

TEST(InterfaceLanguage, ARestartIsOfferedWhenTheChoiceShowsAnotherLanguage) {
    const struct {
        QString choice, shown;
        QStringList system;
        bool expected;
    } cases[] = {
        {"", "en", {"en-US"}, false},   {"", "en", {"de-DE"}, true},   {"de", "en", {"en-US"}, true},
        {"en", "en", {"de-DE"}, false}, {"fr", "en", {"fr-FR"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(needsRestart(c.choice, c.shown, c.system), c.expected)
            << c.choice.toStdString() << " on " << c.shown.toStdString();
}

TEST(InterfaceLanguage, LanguageNames) {
    EXPECT_EQ(languageName("de"), "Deutsch");
    EXPECT_EQ(languageName("en").left(7), "English");
    EXPECT_EQ(languageName("zz"), "zz");
    EXPECT_EQ(languageName(""), "Same as System");
}

TEST(InterfaceLanguage, RestartQuitsOnlyOnceTheNewProcessHasStarted) {
    resetSettings();
    saveLanguage("de");
    for (bool starts : {true, false}) {
        QString program;
        QStringList arguments{"unset"};
        bool syncedBefore = false;
        int quits = 0;
        bool result = relaunch(
            [&](const QString& p, const QStringList& a) {
                program = p;
                arguments = a;
                // What the new process reads: the file as written, before this one quits.
                QSettings file(settingsFilePath(), appSettings().format());
                syncedBefore = appSettings().status() == QSettings::NoError && quits == 0;
                return starts;
            },
            [&] { ++quits; });
        EXPECT_EQ(result, starts);
        EXPECT_EQ(program, QCoreApplication::applicationFilePath());
        EXPECT_TRUE(arguments.isEmpty()) << "no arguments are forwarded";
        EXPECT_TRUE(syncedBefore);
        EXPECT_EQ(quits, starts ? 1 : 0) << "a failed start must not end this session";
    }
}

} // namespace
} // namespace quill
