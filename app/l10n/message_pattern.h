// A message text compiled from the catalogue syntax: literal text, {name}
// placeholders and {name, plural, one {...} other {...}} selections. The
// build-time generator has already rejected malformed texts; whatever still
// fails to parse here is shown as literal text rather than lost.
#pragma once

#include "app/l10n/message_arg.h"
#include "app/l10n/plural_rules.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <span>
#include <vector>

namespace quorvex::l10n {

class MessagePattern {
 public:
  MessagePattern() = default;
  // `argNames` are the message's placeholders in argument order.
  static MessagePattern compile(QStringView text, const QStringList& argNames);

  // Joins the pieces with `args` (in argument order). Plural forms are chosen
  // by the rules of `pluralLocale`: a count of exactly 1 takes the one form
  // when there is one, otherwise the count's category picks its form, and a
  // category without a form of its own takes the other form. A form that
  // leaves out its number ("1 day left") is only ever taken for exactly 1:
  // other counts of its category (French 0, Russian 21) take the other form.
  QString format(std::span<const MessageArg> args, const QString& pluralLocale) const;

  bool isPlain() const { return plain_; }

 private:
  struct Node;
  struct Form;
  struct Node {
    enum class Kind { literal, arg, plural } kind = Kind::literal;
    QString text;
    int arg = -1;
    std::vector<Form> forms;
  };
  struct Form {
    PluralCategory category;
    std::vector<Node> nodes;
    // Whether the form inserts its count, or the count's "Text" companion.
    bool showsCount = false;
  };

  static void formatNodes(const std::vector<Node>& nodes, std::span<const MessageArg> args,
                          const QString& pluralLocale, QString& out);

  friend class PatternParser;
  std::vector<Node> nodes_;
  bool plain_ = true;
};

}  // namespace quorvex::l10n
