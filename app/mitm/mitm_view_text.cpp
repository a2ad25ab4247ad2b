#include "app/mitm/mitm_view_text.h"

#include <QUrl>

namespace quorvex {

QString mitmMillis(long long millis) {
  if (millis > 999) return QString::number(double(millis) / 1000.0, 'f', 1) + QStringLiteral(" s");
  return QString::number(millis) + QStringLiteral(" ms");
}

QString mitmPathOf(const std::string& url) {
  const QString text = QString::fromStdString(url);
  const QUrl parsed(text, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.authority().isEmpty()) return text;
  QString out = parsed.path(QUrl::FullyEncoded);
  if (out.isEmpty()) out = QStringLiteral("/");
  if (parsed.hasQuery()) out += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
  return out;
}

int mitmHexOffsetDigits(std::size_t length) {
  int digits = 1;
  for (std::size_t n = length; n >= 16; n /= 16) ++digits;
  return std::max(6, digits);
}

QString mitmHexLine(const QByteArray& bytes, std::size_t start, std::size_t count) {
  static const char kHex[] = "0123456789abcdef";
  const std::size_t size = std::size_t(bytes.size());
  QString out = QString::number(qulonglong(start), 16).rightJustified(mitmHexOffsetDigits(size), QLatin1Char('0'));
  out += QStringLiteral("  ");
  for (std::size_t i = start; i < start + count; ++i) {
    if (i < size) {
      const auto b = static_cast<unsigned char>(bytes[qsizetype(i)]);
      out += QLatin1Char(kHex[b >> 4]);
      out += QLatin1Char(kHex[b & 15]);
      out += QLatin1Char(' ');
    } else {
      out += QStringLiteral("   ");
    }
  }
  out += QLatin1Char(' ');
  for (std::size_t i = start; i < start + count && i < size; ++i) {
    const auto b = static_cast<unsigned char>(bytes[qsizetype(i)]);
    out += (b >= 32 && b <= 126) ? QLatin1Char(char(b)) : QLatin1Char('.');
  }
  return out;
}

int mitmHexPerLine(double available, double charWidth, std::size_t length) {
  const int digits = mitmHexOffsetDigits(length);
  int perLine = 16;
  while (perLine > 4) {
    if ((digits + 4.0 * perLine + 3) * charWidth <= available) return perLine;
    perLine -= 4;
  }
  return perLine;
}

QString mitmHarFileName(const std::string& url, long long id) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  QString host = parsed.isValid() ? parsed.host(QUrl::FullyDecoded) : QString();
  QString name;
  if (host.isEmpty()) {
    name = QStringLiteral("Quorvex_Vimo");
  } else {
    for (QChar c : host) {
      const char16_t u = c.unicode();
      const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '-' || u == '_';
      name += keep ? c : QLatin1Char('_');
    }
  }
  return name + QLatin1Char('-') + QString::number(id) + QStringLiteral(".har");
}

MitmMenuShown mitmMenuShown(bool pending, long long responseSize, long long status) {
  MitmMenuShown s;
  s.copyResponse = status != 0;
  s.copyResponseBody = !pending && responseSize > 0;
  s.addMapLocalRule = !pending && status != 0;
  return s;
}

bool mitmMenuEntryWarns(MitmMenuEntry entry) {
  switch (entry) {
    case MitmMenuEntry::copyAsCurl:
    case MitmMenuEntry::copyRequest:
    case MitmMenuEntry::copyResponse:
    case MitmMenuEntry::copyResponseBody:
    case MitmMenuEntry::exportHar: return true;
    case MitmMenuEntry::copyLink:
    case MitmMenuEntry::addRejectRule:
    case MitmMenuEntry::addMapLocalRule: return false;
  }
  return false;
}

}  // namespace quorvex
