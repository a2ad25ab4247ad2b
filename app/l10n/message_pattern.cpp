/*
 * Parses a catalogue text into a tree of nodes and joins that tree with arguments. In
 * PatternParser, parse() reads literal text and calls placeholder() at each opening brace, which
 * calls parse() again for the body of each plural form. Names become argument positions during
 * parsing, so formatting needs only an index. formatNodes() walks the finished tree the same way,
 * going down into the one form it picks for a plural node.
 */
#include "app/l10n/message_pattern.h"

#include <algorithm>

#include <optional>

namespace quorvex::l10n {

// The methods share the read position i_, which is not put back on failure, so an instance serves
// for one run. It holds a view of the text and a reference to the names; both must outlive it, as
// they do in compile().
class PatternParser {
 public:
  using Node = MessagePattern::Node;
  using Form = MessagePattern::Form;

  PatternParser(QStringView text, const QStringList& argNames) : s_(text), names_(argNames) {}

  std::optional<std::vector<Node>> run() {
    std::vector<Node> nodes;
    if (!parse(0, nodes) || i_ != s_.size()) return std::nullopt;
    return nodes;
  }

 private:
  // Nested plural forms are searched too, so a count inserted only inside an inner selection still
  // counts as shown.
  static bool insertsArg(const std::vector<Node>& nodes, int a, int b) {
    for (const Node& n : nodes) {
      if (n.kind == Node::Kind::arg && (n.arg == a || n.arg == b)) return true;
      for (const Form& f : n.forms) {
        if (insertsArg(f.nodes, a, b)) return true;
      }
    }
    return false;
  }

  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == u' ' || s_[i_] == u'\t' || s_[i_] == u'\n')) ++i_;
  }

  QStringView name() {
    const qsizetype start = i_;
    while (i_ < s_.size()) {
      const QChar c = s_[i_];
      // ASCII only, and a digit cannot come first. At any other character the name comes back
      // empty and nothing is consumed.
      const bool ok = c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber() && (i_ > start || !c.isDigit()));
      if (!ok) break;
      ++i_;
    }
    return s_.sliced(start, i_ - start);
  }

  bool expect(char16_t c) {
    skipSpace();
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }

  bool parse(int depth, std::vector<Node>& out) {
    QString literal;
    auto flush = [&] {
      if (literal.isEmpty()) return;
      Node n;
      n.text = literal;
      out.push_back(std::move(n));
      literal.clear();
    };
    while (i_ < s_.size()) {
      const QChar c = s_[i_];
      // Inside a form the closing brace ends the body and is left unread, for placeholder() to
      // check and consume. At depth 0 no form is open, so a stray brace fails the whole text.
      if (c == u'}') {
        if (depth == 0) return false;
        break;
      }
      if (c != u'{') {
        literal += c;
        ++i_;
        continue;
      }
      flush();
      ++i_;
      Node n;
      if (!placeholder(depth, n)) return false;
      out.push_back(std::move(n));
    }
    flush();
    return true;
  }

  bool placeholder(int depth, Node& n) {
    skipSpace();
    const int arg = static_cast<int>(names_.indexOf(name().toString()));
    if (arg < 0) return false;
    n.arg = arg;
    skipSpace();
    if (i_ < s_.size() && s_[i_] == u'}') {
      ++i_;
      n.kind = Node::Kind::arg;
      return true;
    }
    if (!expect(u',')) return false;
    skipSpace();
    if (name() != QLatin1String("plural") || !expect(u',')) return false;
    n.kind = Node::Kind::plural;
    bool hasOther = false;
    for (;;) {
      skipSpace();
      if (i_ >= s_.size()) return false;
      if (s_[i_] == u'}') {
        ++i_;
        break;
      }
      Form form;
      if (!pluralCategoryFromName(name(), &form.category) || !expect(u'{')) return false;
      if (!parse(depth + 1, form.nodes) || i_ >= s_.size() || s_[i_] != u'}') return false;
      ++i_;
      // For an argument called count the companion is countText. Without such an argument indexOf
      // gives -1, which matches no arg node, since those hold positions from 0 up.
      const int text = static_cast<int>(names_.indexOf(names_[n.arg] + QStringLiteral("Text")));
      form.showsCount = insertsArg(form.nodes, n.arg, text);
      hasOther = hasOther || form.category == PluralCategory::other;
      n.forms.push_back(std::move(form));
    }
    // A selection without an other form is refused, because formatNodes() falls back on that form.
    return hasOther;
  }

  QStringView s_;
  const QStringList& names_;
  qsizetype i_ = 0;
};

MessagePattern MessagePattern::compile(QStringView text, const QStringList& argNames) {
  MessagePattern p;
  if (auto nodes = PatternParser(text, argNames).run()) {
    p.nodes_ = std::move(*nodes);
  } else {
    Node n;
    n.text = text.toString();
    p.nodes_.push_back(std::move(n));
  }
  // A plain text needs no arguments: format() returns its single literal directly. An empty text
  // has no nodes and is plain as well.
  p.plain_ = p.nodes_.empty() || (p.nodes_.size() == 1 && p.nodes_[0].kind == Node::Kind::literal);
  return p;
}

QString MessagePattern::format(std::span<const MessageArg> args, const QString& pluralLocale) const {
  if (plain_) return nodes_.empty() ? QString() : nodes_[0].text;
  QString out;
  formatNodes(nodes_, args, pluralLocale, out);
  return out;
}

void MessagePattern::formatNodes(const std::vector<Node>& nodes, std::span<const MessageArg> args,
                                 const QString& pluralLocale, QString& out) {
  for (const Node& n : nodes) {
    switch (n.kind) {
      case Node::Kind::literal:
        out += n.text;
        break;
      case Node::Kind::arg:
        // A position beyond the given arguments inserts nothing, and the rest of the text is still
        // joined.
        if (static_cast<std::size_t>(n.arg) < args.size()) out += args[static_cast<std::size_t>(n.arg)].text();
        break;
      case Node::Kind::plural: {
        // Read into plain values: GCC's optimiser took the optional's
        // storage for uninitialised where it is only read when engaged.
        bool hasCount = false;
        double value = 0;
        if (static_cast<std::size_t>(n.arg) < args.size()) {
          if (const std::optional<double> c = args[static_cast<std::size_t>(n.arg)].number()) {
            hasCount = true;
            value = *c;
          }
        }
        const Form* one = nullptr;
        const Form* other = nullptr;
        for (const Form& f : n.forms) {
          if (f.category == PluralCategory::one) one = &f;
          if (f.category == PluralCategory::other) other = &f;
        }
        const Form* chosen = nullptr;
        // Exactly 1 is settled before the rules are asked, so a one form is used even in a
        // language such as Japanese, whose rules put 1 in other.
        if (hasCount && value == 1.0 && one) {
          chosen = one;
        } else if (hasCount) {
          const PluralCategory category = pluralCategory(pluralLocale, value);
          for (const Form& f : n.forms) {
            if (f.category == category) chosen = &f;
          }
        }
        // A form without its number is for exactly 1, unless no form shows
        // the number: then the text is a word agreeing with a number shown
        // beside it ("21 группа"), and the rules' category stands.
        const bool anyShows = std::any_of(n.forms.begin(), n.forms.end(), [](const Form& f) { return f.showsCount; });
        // With one {1 day left} other {{n} days left} and French rules, 0 falls in one. That form
        // lacks the number while other shows it, so the choice is dropped and the result is "0
        // days left".
        if (chosen && anyShows && !chosen->showsCount && !(hasCount && value == 1.0)) chosen = nullptr;
        // This also serves an argument that is a text or is missing: it has no count, so no form
        // was chosen above.
        if (!chosen) chosen = other;
        if (chosen) formatNodes(chosen->nodes, args, pluralLocale, out);
        break;
      }
    }
  }
}

}  // namespace quorvex::l10n
