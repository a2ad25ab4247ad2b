// The message-formatting state of the process: locale-name canonicalisation
// and verification, the default locale, and the registry of catalogues that
// every lookup goes through.
//
// All of it is process-wide and belongs to the UI thread: workers hand codes
// back to the event loop, which localises them.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quorvex::l10n {

class MessageLookup;

// "C" -> "en_ISO"; "en-us" -> "en_US"; names under 5 characters or without a
// separator at index 2 or 3 unchanged; the part after the separator is
// upper-cased when shorter than 4 characters ("zh_Hans_CN" stays).
QString canonicalizedLocale(const QString& name);
// "zh_Hans_CN" -> "zh_CN": for names longer than 9 characters whose second
// part is a 4-letter script; other names unchanged.
QString languageAndRegionLocale(const QString& name);
// The language alone: "en_US" -> "en"; "invalid" -> "in".
QString shortLocale(const QString& name);
// Swaps the deprecated and current codes iw/he, fil/tl, id/in, no/nb.
QString deprecatedLocale(const QString& name);

using LocaleTest = std::function<bool(const QString&)>;
using LocaleFailure = std::function<std::optional<QString>(const QString&)>;

// The first of `name` (the default locale when none), its canonical form,
// its language-and-region form, its language, and their deprecated swaps
// that passes `exists`; else what `onFailure` answers for `name`.
std::optional<QString> verifiedLocale(const std::optional<QString>& name, const LocaleTest& exists,
                                      const LocaleFailure& onFailure);

// Read by every lookup; "en_US" until the first load writes it.
QString defaultLocale();
void setDefaultLocale(const QString& name);

using CatalogueFinder = std::function<const MessageLookup*(const QString&)>;

// False until the first locale is initialised: until then every lookup
// answers with the text written into the accessor.
bool hasCompositeLookup();
void installCompositeLookup();
bool compositeLookupHas(const QString& name);
// Registers the catalogue that `finder` gives for the canonical form of
// `name` under both names; a name already registered is left alone.
void addLocale(const QString& name, const CatalogueFinder& finder);

// The catalogue for the current default locale, or null (no registry yet,
// or no catalogue for it). Verification runs only when the default locale
// has changed since the last call.
const MessageLookup* currentCatalogue();

// Puts everything back to the state of a fresh process.
void resetForTesting();

}  // namespace quorvex::l10n
