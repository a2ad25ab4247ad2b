/*
 * Turns a message argument, held as text, whole number or real number, into the text that goes
 * into a message and into the count for a plural choice.
 */
#include "app/l10n/message_arg.h"

#include <QLocale>

#include <cmath>

namespace quorvex {

QString numberText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Whole values up to 2^53 are exact integers: print them without a fraction.
  if (value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0) {
    // 2.0 gives "2" and -0.0 gives "0"; the bound also keeps the cast within the range of qint64.
    return QString::number(static_cast<qint64>(value));
  }
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString MessageArg::text() const {
  if (const auto* s = std::get_if<QString>(&value_)) return *s;
  if (const auto* i = std::get_if<qint64>(&value_)) return QString::number(*i);
  return numberText(std::get<double>(value_));
}

std::optional<double> MessageArg::number() const {
  if (const auto* i = std::get_if<qint64>(&value_)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value_)) return *d;
  return std::nullopt;
}

}  // namespace quorvex
