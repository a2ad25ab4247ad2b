// Per-line tokenizers of the editor's languages. Each one scans a line once,
// left to right, without backtracking (the MITM body viewer feeds them
// untrusted bytes), and names every token by the highlight class that the
// editor theme colours: comment, keyword, string, number, attr, name,
// literal, built_in, meta, bullet, section, symbol, tag, title.
#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace quorvex {

enum class Language;

struct HighlightToken {
  int start = 0;
  int length = 0;
  const char* className = "";
  bool operator==(const HighlightToken& o) const {
    return start == o.start && length == o.length && QLatin1String(className) == QLatin1String(o.className);
  }
};

// A grammar: stateless, so one instance serves every line and every thread.
class HighlightGrammar {
 public:
  virtual ~HighlightGrammar() = default;
  // Tokens in ascending, non-overlapping order; text between them is plain.
  virtual std::vector<HighlightToken> tokenize(QStringView line) const = 0;
  virtual const char* name() const = 0;
};

using HighlightLanguage = std::shared_ptr<const HighlightGrammar>;

// The one grammar of each language (the same object on every call).
HighlightLanguage grammarFor(Language language);
// By file extension ("yaml", "js", ...); YAML for anything unknown.
HighlightLanguage grammarForExtension(const QString& extension);

}  // namespace quorvex
