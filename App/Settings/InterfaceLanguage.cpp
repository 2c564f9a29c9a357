#include "App/Settings/InterfaceLanguage.h"

#include "App/Model/Settings.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quill {

namespace {

QString& runningLanguage() {
    static QString language = "en";
    return language;
}

QString firstTwo(const QString& code) {
    return code.left(2);
}

} // namespace

const QStringList& languageChoices() {
    static const QStringList choices{"", "en", "de"};
    return choices;
}

const QStringList& availableLocalizations() {
    static const QStringList localizations{"en", "de"};
    return localizations;
}

QString languageName(const QString& code) {
    if (code.isEmpty()) return QCoreApplication::translate("quill::LanguageRow", "Same as System");
    // The language alone, in itself ("Deutsch", "English"), without a region as QLocale adds.
    icu::Locale locale(code.toUtf8().constData());
    icu::UnicodeString display;
    locale.getDisplayLanguage(locale, display);
    std::string utf8;
    display.toUTF8String(utf8);
    QString name = QString::fromStdString(utf8);
    if (name.isEmpty() || name == code) return code;
    // Capitalised word by word, as the user's own locale writes the first letter.
    QStringList words = name.split(' ');
    for (QString& word : words)
        if (!word.isEmpty()) word = QLocale().toUpper(word.left(1)) + word.mid(1);
    return words.join(' ');
}

QString savedLanguage() {
    QVariant stored = appSettings().value("AppleLanguages");
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList) return {};
    QVariantList list = stored.toList();
    if (list.isEmpty() || list.front().typeId() != QMetaType::QString) return {};
    for (const QVariant& element : list)
        if (element.typeId() != QMetaType::QString) return {};
    return firstTwo(list.front().toString());
}

void saveLanguage(const QString& code) {
    if (code.isEmpty())
        appSettings().remove("AppleLanguages");
    else
        appSettings().setValue("AppleLanguages", QVariantList{code});
}

QString preferredLocalization(const QStringList& preferred, const QStringList& available) {
    for (const QString& language : preferred)
        for (const QString& localization : available)
            if (firstTwo(language).compare(localization, Qt::CaseInsensitive) == 0) return localization;
    return "en";
}

QString startupLanguage(const QStringList& systemLanguages) {
    QString saved = savedLanguage();
    if (availableLocalizations().contains(saved)) return saved;
    return preferredLocalization(systemLanguages);
}

QString currentLanguage() {
    return runningLanguage();
}

void setCurrentLanguage(const QString& code) {
    runningLanguage() = code.isEmpty() ? QString("en") : code;
}

bool needsRestart(const QString& choice, const QString& shown, const QStringList& systemLanguages) {
    QString effective = choice.isEmpty() ? preferredLocalization(systemLanguages) : choice;
    return effective != shown;
}

bool relaunch(const Launcher& launch, const std::function<void()>& quit) {
    appSettings().sync();
    if (!launch(QCoreApplication::applicationFilePath(), {})) return false;
    quit();
    return true;
}

bool relaunch() {
    return relaunch([](const QString& program,
                       const QStringList& arguments) { return QProcess::startDetached(program, arguments); },
                    [] { QCoreApplication::quit(); });
}

} // namespace quill
