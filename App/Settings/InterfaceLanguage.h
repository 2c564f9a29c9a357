#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace quill {

// The interface language of this program, chosen on its own, independently of the system's.
// The choice is stored under "AppleLanguages" (a list of one text) in the program's settings
// and takes effect at the next start.

// The offered codes, in order: "" (follow the system), "en", "de".
const QStringList& languageChoices();
// The localizations the program has, in order.
const QStringList& availableLocalizations();

// "Same as System" for "", else the language's own name for itself, capitalised.
QString languageName(const QString& code);

// The stored choice cut to its first two characters; "" when none is stored or it is no list of texts.
QString savedLanguage();
// Stores a one-element list, or removes the key for "".
void saveLanguage(const QString& code);

// The first of `available` that the preferred languages (as QLocale::uiLanguages gives them)
// ask for, compared by their first two letters; "en" when none does.
QString preferredLocalization(const QStringList& preferred,
                              const QStringList& available = availableLocalizations());
// The language to start in: the stored choice when the program has it, else the system's.
QString startupLanguage(const QStringList& systemLanguages);

// The language the running program shows (set once at start-up).
QString currentLanguage();
void setCurrentLanguage(const QString& code);

// Whether `choice` would show another language than `shown` ("" resolves to the system's).
bool needsRestart(const QString& choice, const QString& shown, const QStringList& systemLanguages);

// Starts the program again, with no arguments and detached, after the settings are written;
// quits only once the new process has started, so a failed start leaves this session running.
// `launch` starts a program and tells whether it started.
using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
bool relaunch(const Launcher& launch, const std::function<void()>& quit);
bool relaunch(); // QProcess::startDetached and QCoreApplication::quit

} // namespace quill
