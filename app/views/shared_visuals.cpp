#include "app/views/shared_visuals.h"

#include <QFont>

namespace quorvex::views {

namespace {

QString emojiPatternSource() {
  const QString vs16(QChar(0xFE0F));
  const QString keycap(QChar(0x20E3));
  const QString zwj(QChar(0x200D));
  // What may follow one unit: a skin tone, the emoji presentation selector
  // (a keycap mark after it), or a tag run closed by the cancel tag.
  const QString suffix =
      QStringLiteral("(?:\\p{EMod}|") + vs16 + keycap + QStringLiteral("?|[\\x{E0020}-\\x{E007E}]+\\x{E007F})?");
  return QStringLiteral("\\p{RI}\\p{RI}") +                                                           // a flag
         QStringLiteral("|[#*0-9]") + vs16 + QStringLiteral("?") + keycap +                           // a keycap
         QStringLiteral("|\\p{Emoji}(?<![#*0-9])") + suffix +                                         // a unit
         QStringLiteral("(?:") + zwj + QStringLiteral("\\p{Emoji}") + suffix + QStringLiteral(")*");  // joined
}

}  // namespace

const QRegularExpression& emojiPattern() {
  static const QRegularExpression pattern = [] {
    QRegularExpression re(emojiPatternSource(), QRegularExpression::UseUnicodePropertiesOption);
    // A pattern the library rejects would silently match nothing.
    Q_ASSERT_X(re.isValid(), "emojiPattern", qPrintable(re.errorString()));
    re.optimize();
    return re;
  }();
  return pattern;
}

std::shared_ptr<const ui::EmojiFont> emojiFont() {
  static const auto font = [] {
    installFontSubstitutions();
    auto f = std::make_shared<ui::EmojiFont>();
    f->family = kEmojiFamily;
    f->pattern = std::make_shared<const QRegularExpression>(emojiPattern());
    return std::shared_ptr<const ui::EmojiFont>(std::move(f));
  }();
  return font;
}

ui::TextStyle toJetBrainsMono(const ui::TextStyle& style) {
  installFontSubstitutions();
  ui::TextStyle s = style;
  s.fontFamily = kJetBrainsMonoFamily;
  return s;
}

void installFontSubstitutions() {
  static const bool done = [] {
    QFont::insertSubstitutions(kJetBrainsMonoFamily, {QStringLiteral("JetBrains Mono"), QStringLiteral("monospace")});
    QFont::insertSubstitutions(kEmojiFamily, {QStringLiteral("Noto Color Emoji")});
    return true;
  }();
  (void)done;
}

ui::Color delayColor(const ui::ColorScheme& scheme, int delay) {
  if (delay < 0) return scheme.error;
  if (delay < 600) return scheme.success();
  return scheme.warning();
}

}  // namespace quorvex::views
