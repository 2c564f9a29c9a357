#include "App/Shell/Translations.h"

#include "App/Settings/InterfaceLanguage.h"
#include "Platform/FormatBytes.h"
#include "Platform/Localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <string>
#include <vector>

namespace quill {

namespace {

// Worker threads call this; QCoreApplication::translate only reads the installed translators
// under its own lock, so it is safe from any thread.
std::string translateHook(std::string_view context, std::string_view key) {
    const std::string contextText(context);
    const std::string keyText(key);
    const QString translated = QCoreApplication::translate(contextText.c_str(), keyText.c_str());
    return translated.toStdString();
}

std::vector<QTranslator*> installedTranslators;

void installCatalogue(const QString& path) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(path)) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installedTranslators.push_back(translator);
}

} // namespace

void installTranslations() {
    // The program's own choice of language, else the system's; English needs no catalogue.
    const QString language = startupLanguage(QLocale::system().uiLanguages());
    setCurrentLanguage(language);
    // Numbers and dates follow the language shown; a system locale of that language keeps its
    // region (de_AT stays de_AT).
    if (QLocale::system().name().left(2) != language) QLocale::setDefault(QLocale(language));
    // The engines' byte counts (treemap labels, the action log) take the same separators.
    const QLocale shown;
    NumberSeparators separators{shown.decimalPoint().toStdString(), {}, {}};
    if (!shown.numberOptions().testFlag(QLocale::OmitGroupSeparator)) {
        separators.thousands = shown.groupSeparator().toStdString();
        separators.grouping = "\3";
    }
    setNumberSeparators(separators);
    if (language != QLatin1String("en")) {
        installCatalogue(QStringLiteral(":/i18n/quillstead_") + language + QStringLiteral(".qm"));
        // Qt's own texts: the folder chooser, standard buttons, key names in shortcuts.
        installCatalogue(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") +
                         language + QStringLiteral(".qm"));
    }
    setTranslationHook(translateHook);
}

void removeTranslations() {
    setTranslationHook(nullptr);
    setNumberSeparators(std::nullopt);
    for (QTranslator* translator : installedTranslators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    installedTranslators.clear();
}

} // namespace quill
