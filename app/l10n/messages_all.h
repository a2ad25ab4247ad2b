// The app's catalogues and their registration with the message lookup.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvex::l10n {

class MessageLookup;

// The locale names that have a catalogue: "en", "es", "fr", "ja", "ko",
// "ru", "zh_CN". The catalogues are part of the program: loading one
// fetches nothing.
const QStringList& catalogueLocaleNames();

// Registers the catalogue for a locale name after verification ("en_US"
// finds "en", "zh_Hans_CN" finds "zh_CN"). True when one was found; false
// leaves everything unchanged.
bool initializeMessages(const QString& localeName);

// The catalogue whose name is exactly `localeName`, created on first use;
// null for any other name.
const MessageLookup* findExact(const QString& localeName);
bool messagesExistFor(const QString& localeName);
// The catalogue for a locale name after verification against the
// catalogues that exist, or null.
const MessageLookup* findGeneratedMessagesFor(const QString& localeName);

}  // namespace quorvex::l10n
