// Small visuals many screens share: the pattern that finds emoji in text
// (handed to the toolkit's EmojiFont with the "Twemoji" family), the
// monospace style of technical texts and the colour of a measured delay.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_style.h"

#include <QRegularExpression>
#include <QString>

#include <memory>

namespace quorvex::views {

// The families the app asks for; installFontSubstitutions maps them onto
// the fonts the system carries.
inline const QString kJetBrainsMonoFamily = QStringLiteral("JetBrainsMono");
inline const QString kEmojiFamily = QStringLiteral("Twemoji");

// One emoji sequence per match: a flag (two regional indicators), a keycap,
// or emoji units (with a skin tone, a presentation selector or a tag run)
// joined by zero-width joiners. Built once.
const QRegularExpression& emojiPattern();
// emojiPattern in the emoji family, for the application root to place.
std::shared_ptr<const ui::EmojiFont> emojiFont();

// The same style in the monospace family.
ui::TextStyle toJetBrainsMono(const ui::TextStyle& style);

// Maps "JetBrainsMono" and "Twemoji" onto the installed JetBrains Mono and
// Noto Color Emoji (once per process; later calls do nothing).
void installFontSubstitutions();

// A measured delay in milliseconds: below 0 (failed or timed out) the error
// colour, up to 599 success, from 600 warning.
ui::Color delayColor(const ui::ColorScheme& scheme, int delay);

}  // namespace quorvex::views
