// One argument of a message. Arguments are joined into texts by their plain
// text form: whole numbers in decimal digits without grouping ("1000000"),
// real numbers in their shortest exact form ("1.5"; a whole real reads like
// an integer, "2"), never in the locale's number format.
#pragma once

#include <QString>
#include <QStringView>

#include <concepts>
#include <optional>
#include <variant>

namespace quorvex {

class MessageArg {
 public:
  MessageArg(const QString& text) : value_(text) {}
  MessageArg(QStringView text) : value_(text.toString()) {}
  MessageArg(const char* utf8) : value_(QString::fromUtf8(utf8)) {}
  MessageArg(bool value) : value_(QString::fromLatin1(value ? "true" : "false")) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  MessageArg(T value) : value_(static_cast<qint64>(value)) {}
  template <std::floating_point T>
  MessageArg(T value) : value_(static_cast<double>(value)) {}

  QString text() const;
  // The value as a count for a plural choice; none for a text.
  std::optional<double> number() const;

 private:
  std::variant<QString, qint64, double> value_;
};

// Text form of a real number as described above.
QString numberText(double value);

}  // namespace quorvex
