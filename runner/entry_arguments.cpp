/*
 * Turns the raw command line into UTF-8 strings and answers questions about them: which one is a
 * link, and whether a route is asked for. entryArguments comes first, as the other two searches
 * take its result. It keeps one entry per argument, so positions hold even where the text was
 * unreadable. redactedLink stands apart and shortens a link for display.
 */
#include "runner/entry_arguments.h"

#include <QRegularExpression>
#include <QUrl>

namespace quorvex::runner {
namespace {

bool isValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The sequence must end inside the text, or the loop below would read past it.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // The bytes C0 AF decode to 0x2f, below the 0x80 that two bytes start at, so they are refused.
    if (cp < minimum[extra] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::vector<std::string> entryArguments(int argc, const char* const* argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    out.push_back(isValidUtf8(arg) ? arg : std::string());
  }
  return out;
}

std::optional<QString> linkFromArguments(const std::vector<std::string>& arguments) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  for (const auto& a : arguments) {
    const QString text = QString::fromStdString(a).trimmed();
    // "C:\..." is a Windows path, not a link.
    if (scheme.match(text).hasMatch() && text.indexOf(QLatin1Char(':')) > 1) return text;
  }
  return std::nullopt;
}

bool opensOwnRoute(const std::vector<std::string>& arguments) {
  for (const auto& a : arguments)
    if (a == "--route" || a == "--screenshot-route") return true;
  return false;
}

QString redactedLink(const QString& link) {
  const QUrl url(link);
  if (!url.isValid() || url.scheme().isEmpty()) return QStringLiteral("<link>");
  // User info, port, path and query are all left out.
  return url.scheme() + QStringLiteral("://") + url.host();
}

}  // namespace quorvex::runner
