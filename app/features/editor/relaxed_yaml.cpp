// The rewrite never parses YAML: it reads one line at a time and keeps a
// stack of the mappings opened so far, taken from the schema tree.
#include "app/features/editor/relaxed_yaml.h"

#include "app/models/json.h"
#include "app/models/yaml_io.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace quorvex {
namespace {

// Rebuilds loosely typed YAML, with the schema deciding which mapping a key belongs to. Unless a
// line lies inside a list of mappings, Relaxer tries it as a key first and then as a value. For a
// key, enter cuts the frame stack down to the owner before emitKey writes the key and perhaps
// opens a new frame. emitKey also sets the block by which valueLine places the lines that follow,
// so calls must come in that order. A Relaxer holds the state of one text and serves one run.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression& namedKeyPattern() {
  // The colon is captured so that a full-width one can be told apart.
  static const QRegularExpression re(QStringLiteral(u"^([A-Za-z][A-Za-z0-9-]*)\\s*([:\uFF1A])(\\s*)(.*)$"), kUnicode);
  return re;
}
const QRegularExpression& freeKeyPattern() {
  // A colon ends the key only before a blank or the end of the line, so "a:b: c" gives the key
  // "a:b" and the value "c". A plain key cannot start with a dash, which leaves list items to
  // valueLine.
  static const QRegularExpression re(QStringLiteral(R"re(^('[^']*'|"[^"]*"|[^\s#'"{\[\-][^#]*?)\s*:(?:\s+(.*))?$)re"),
                                     kUnicode);
  return re;
}
const QRegularExpression& nodeStart() {
  static const QRegularExpression re(QStringLiteral(R"re(^[\[{|>])re"));
  return re;
}
const QRegularExpression& plainUnsafeStart() {
  static const QRegularExpression re(QStringLiteral(R"re(^[-?:,\[\]{}#&*!|>%@`'"])re"));
  return re;
}
const QRegularExpression& listSeparator() {
  static const QRegularExpression re(QStringLiteral(u"[,\uFF0C]"));
  return re;
}

// A map with no known keys and no free-key node: what an unknown key opens.
const YamlSchema& emptyMap() {
  // The node is static because frames keep its address. It has no item, so a free key inside it
  // opens the same node again and unknown mappings can nest.
  struct EmptyMap : YamlSchema {
    EmptyMap() { kind = YamlKind::map; }
  };
  static const EmptyMap node;
  return node;
}

bool isQuote(QChar c) { return c == u'\'' || c == u'"'; }

QString trimEnd(QString s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  s.truncate(n);
  return s;
}

QString spaces(int n) { return QString(n > 0 ? n : 0, u' '); }

struct SplitLine {
  int indent = 0;
  QString rest;
};

// Tabs and ideographic spaces are two columns, spaces and no-break spaces one.
SplitLine splitLine(const QString& line) {
  SplitLine out;
  qsizetype i = 0;
  for (; i < line.size(); ++i) {
    const char16_t c = line.at(i).unicode();
    if (c == u' ' || c == u'\u00A0') {
      out.indent += 1;
    } else if (c == u'\t' || c == u'\u3000') {
      out.indent += 2;
    } else {
      break;
    }
  }
  out.rest = trimEnd(line.mid(i));
  return out;
}

// Gives what follows the dash, an empty string for a lone dash, or none when the text is no item.
// Only the loose form takes "-a" as the item "a"; "--a" is no item in either form.
std::optional<QString> itemOf(const QString& text, bool loose = false) {
  if (!text.startsWith(u'-')) return std::nullopt;
  if (text.size() == 1) return QString();
  if (text.at(1).isSpace()) {
    qsizetype i = 1;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return text.mid(i);
  }
  if (loose && text.at(1) != u'-') return text.mid(1);
  return std::nullopt;
}

QString stripComment(const QString& text) {
  if (text.startsWith(u'#')) return QString();
  qsizetype from = 0;
  if (!text.isEmpty() && isQuote(text.at(0))) {
    // The search starts at the closing quote so that a "#" inside the quotes survives: 'a #b' #c
    // becomes 'a #b'. Without a closing quote it starts at the beginning.
    const qsizetype close = text.indexOf(text.at(0), 1);
    if (close >= 0) from = close;
  }
  const qsizetype at = text.indexOf(QStringLiteral(" #"), from);
  if (at < 0) return text;
  return trimEnd(text.left(at));
}

// A list item as a scalar that reads back as the text typed.
QString scalarOf(const QString& text) {
  if (text.size() >= 2 && isQuote(text.at(0)) && text.endsWith(text.at(0))) return text;
  // Text that YAML could take for syntax goes into single quotes, with apostrophes doubled:
  // "*.lan" becomes '*.lan' and "it's: x" becomes 'it''s: x'.
  if (!plainUnsafeStart().match(text).hasMatch() && !text.contains(QStringLiteral(": ")) &&
      !text.contains(QStringLiteral(" #")) && !text.endsWith(u':'))
    return text;
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("''"));
  return u'\'' + quoted + u'\'';
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// One open mapping, with columns of two kinds. indent is where its keys are written; sourceIndent
// is where the key that opened it was typed, and childIndent where its first key was typed, unset
// until then. The typed columns only help to find the owner of a line.
struct Frame {
  const YamlSchema* schema = nullptr;
  int indent = 0;
  int sourceIndent = -1;
  std::optional<int> childIndent;

  // The known key that a typed word names, compared without case.
  std::optional<YamlFields::Entry> field(const QString& word) const {
    const std::string wanted = lowerAscii(word.toStdString());
    const auto fields = schema->fieldsFor(std::nullopt);  // may be a fresh map: keep it alive
    for (const auto& entry : *fields)
      if (lowerAscii(entry.first) == wanted) return entry;
    return std::nullopt;
  }
};

struct Block {
  int indent = 0;
  bool isList = false;
  std::optional<int> firstIndent;
};

class Relaxer {
 public:
  Relaxer(const YamlSchema& root, std::optional<std::string_view> section) {
    frames_.push_back(Frame{&root, 0, -1, std::nullopt});
    if (section) {
      header_ = QRegularExpression(
          u'^' + QRegularExpression::escape(QString::fromUtf8(section->data(), static_cast<qsizetype>(section->size()))) +
              QStringLiteral(u"\\s*[:\uFF1A]\\s*$"),
          QRegularExpression::CaseInsensitiveOption | kUnicode);
    }
  }

  QString run(const QString& text) {
    for (const QString& raw : text.split(u'\n')) {
      const SplitLine l = splitLine(raw);
      if (l.rest.isEmpty() || l.rest.startsWith(u'#')) continue;
      // Headers are dropped only ahead of the first accepted key, as the same word may later be a
      // real key. The indented keys below a header still come out at column 0, the root's output
      // indent.
      if (!sawKey_ && header_ && header_->match(l.rest).hasMatch()) continue;
      line(l.indent, l.rest);
    }
    return out_.join(u'\n') + u'\n';
  }

 private:
  void line(int indent, const QString& text) {
    // Inside a list of mappings the frames know nothing of the items' keys:
    // reading them as keys of an outer mapping would change what was typed.
    if (opaqueAbove_ && indent > *opaqueAbove_) return valueLine(indent, text);
    opaqueAbove_.reset();
    if (!sawKey_) {
      // A pasted "- name: x" above the first key is read as "name: x".
      if (const auto content = itemOf(text)) {
        // The column is that of the content, not of the dash, so that keys typed below line up
        // with it: "- name: x" at column 0 gives 0 + 9 - 7 = 2.
        const int column = indent + static_cast<int>(text.size() - content->size());
        if (keyLine(column, *content, true)) return;
      }
    }
    if (!keyLine(indent, text)) valueLine(indent, text);
  }

  bool keyLine(int indent, const QString& text, bool knownOnly = false) {
    const QRegularExpressionMatch named = namedKeyPattern().match(text);
    if (named.hasMatch()) {
      const QString word = named.captured(1);
      const bool wideColon = named.captured(2) != u":";
      const QString gap = named.captured(3);
      const QString rest = named.captured(4);
      std::vector<std::size_t> candidates;
      for (std::size_t i = 0; i < frames_.size(); ++i)
        if (frames_[i].field(word)) candidates.push_back(i);
      // After an ASCII colon with no blank, a rest holding ":" may be one
      // value ("server:a:b"); a full-width colon is never part of a value.
      if (!candidates.empty() && (wideColon || !gap.isEmpty() || rest.isEmpty() || !rest.contains(u':'))) {
        const std::size_t index = enter(pick(candidates, indent), indent);
        // The entry cannot be empty: pick returns a frame that had the field, and enter keeps that
        // frame. Writing the entry's name replaces the typed case by the schema's spelling.
        const auto entry = frames_[index].field(word);
        emitKey(index, QString::fromStdString(entry->first), *entry->second, rest, indent);
        return true;
      }
    }
    if (knownOnly) return false;
    const QRegularExpressionMatch free = freeKeyPattern().match(text);
    if (!free.hasMatch()) return false;
    std::vector<std::size_t> all(frames_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const std::size_t index = enter(pick(all, indent), indent);
    const YamlSchema* node = frames_[index].schema->item;
    emitKey(index, free.captured(1), node ? *node : emptyMap(), free.captured(2), indent);
    return true;
  }

  void emitKey(std::size_t frameIndex, const QString& key, const YamlSchema& node, const QString& value,
               int typedIndent) {
    const int indent = frames_[frameIndex].indent;
    const QString pad = spaces(indent);
    const QString v = stripComment(value);
    // Flat values are split only where the schema expects a list of scalars: "a, b" becomes two
    // items, while "[a, b]" starts a YAML node and stays on the key's line.
    const bool scalarList = node.isList() && node.item && node.item->isScalar();
    if (!v.isEmpty() && !(scalarList && !nodeStart().match(v).hasMatch())) {
      out_.push_back(pad + key + QStringLiteral(": ") + value);
      block_ = Block{indent + 2, false, std::nullopt};
      return;
    }
    out_.push_back(pad + key + u':');
    block_ = Block{indent + 2, scalarList, std::nullopt};
    if (!v.isEmpty()) {
      entries(v);
    } else if (node.isList() && !scalarList) {
      opaqueAbove_ = typedIndent;
    } else if (node.isMap()) {
      frames_.push_back(Frame{&node, indent + 2, typedIndent, std::nullopt});
    }
  }

  void valueLine(int indent, const QString& text) {
    if (block_ && block_->isList) {
      if (const auto item = itemOf(text, true)) {
        const QString content = stripComment(*item);
        out_.push_back(spaces(block_->indent) + (content.isEmpty() ? QStringLiteral("-") : "- " + scalarOf(content)));
        return;
      }
      if (!nodeStart().match(text).hasMatch()) {
        entries(stripComment(text));
        return;
      }
    }
    int outIndent = indent;
    if (block_) {
      // The first line sets the base and later ones keep their extra depth: with a block indent of
      // 2, lines typed at 6, 8 and 4 land at 2, 4 and 2.
      if (!block_->firstIndent) block_->firstIndent = indent;
      const int extra = indent - *block_->firstIndent;
      outIndent = block_->indent + (extra > 0 ? extra : 0);
    }
    out_.push_back(spaces(outIndent) + text);
  }

  void entries(const QString& text) {
    for (const QString& piece : text.split(listSeparator())) {
      const QString item = piece.trimmed();
      if (!item.isEmpty()) out_.push_back(spaces(block_->indent) + "- " + scalarOf(item));
    }
  }

  // Prefers the innermost mapping whose keys began at exactly this column, then the innermost that
  // could contain it, and at last the outermost candidate. With root keys at 0 and a still empty
  // mapping opened there, a line at 0 stays in the root and one at 3 goes into the new mapping, if
  // both are candidates. The list must not be empty and must run from outer to inner.
  std::size_t pick(const std::vector<std::size_t>& candidates, int indent) const {
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
      if (frames_[*it].childIndent == indent) return *it;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      const Frame& f = frames_[*it];
      if (f.childIndent ? *f.childIndent <= indent : f.sourceIndent < indent) return *it;
    }
    return candidates.front();
  }

  std::size_t enter(std::size_t index, int indent) {
    frames_.resize(index + 1);
    sawKey_ = true;
    if (!frames_[index].childIndent) frames_[index].childIndent = indent;
    return index;
  }

  std::vector<Frame> frames_;
  std::optional<QRegularExpression> header_;
  QStringList out_;
  std::optional<Block> block_;
  bool sawKey_ = false;
  std::optional<int> opaqueAbove_;  // typed indent of a key that holds a list of mappings
};

}  // namespace

std::optional<QString> relaxYaml(const QString& text, EditorSchema schema) {
  const YamlSchema& top = root(schema);
  if (!top.isMap()) return std::nullopt;
  return Relaxer(top, section(schema)).run(text);
}

Json readRelaxedPlain(const QString& text, EditorSchema schema) {
  static constexpr YamlLimits kQuickEditLimits{1024 * 1024, 64, 50000};
  return readRelaxed(text, schema, [](const QString& t) {
    // The bytes stay in a local because the view only borrows them. readRelaxed uses this for the
    // typed and the rewritten text, so the same limits hold for both.
    const QByteArray bytes = t.toUtf8();
    return yaml::loadPlainYaml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               kQuickEditLimits);
  });
}

}  // namespace quorvex
