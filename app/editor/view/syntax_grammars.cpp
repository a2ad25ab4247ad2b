/*
 * Splits single lines of YAML, JavaScript, JSON, INI and XML into token ranges with a class name
 * for highlighting. Each of these grammars wraps the line in a Scan, marks ranges from left to
 * right and moves the collected tokens out; text that is not marked gets no token. Nothing is
 * carried from one line to the next, so a line is judged by its own characters alone. The helpers
 * for strings and numbers return the index just past what they read, and the loops go on from
 * there; an index that failed to advance would keep a loop running forever.
 */
#include "app/editor/view/syntax_grammars.h"

#include "app/models/enums.h"

#include <QSet>

#include <array>
#include <initializer_list>

namespace quorvex {

namespace {

// One pass over a line: the cursor only moves forward.
class Scan {
 public:
  explicit Scan(QStringView s) : s_(s) {}
  int size() const { return static_cast<int>(s_.size()); }
  bool atEnd(int i) const { return i >= size(); }
  // Past the end this gives a null QChar, which is no space, digit, letter or quote, so
  // look-aheads such as i + 2 need no bounds check. The index must not be negative.
  QChar at(int i) const { return i < size() ? s_[i] : QChar(); }
  QStringView mid(int from, int n) const { return s_.mid(from, n); }
  void mark(int start, int end, const char* cls) {
    // Empty ranges are dropped, so callers can mark a name or key that turned out to have no
    // characters.
    if (end > start) tokens.push_back({start, end - start, cls});
  }
  std::vector<HighlightToken> tokens;

 private:
  QStringView s_;
};

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
bool isSpace(QChar c) { return c == u' ' || c == u'\t'; }

// The end of a quoted string from its opening quote at `i`; a backslash
// escapes the next unit when `escapes`, a doubled quote when `doubled`.
// Unterminated strings run to the end of the line.
int quotedEnd(const Scan& s, int i, bool escapes, bool doubled) {
  const QChar q = s.at(i);
  int j = i + 1;
  while (!s.atEnd(j)) {
    const QChar c = s.at(j);
    if (escapes && c == u'\\') {
      j += 2;
      continue;
    }
    if (c == q) {
      // A doubled quote is text: in 'it''s' the pair at 3 and 4 is stepped over and the quote at 6
      // closes, giving 7.
      if (doubled && s.at(j + 1) == q) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  // An escape at the very end pushes j beyond the line, so the size is returned instead of j.
  return s.size();
}

// A number at `i` (sign, digits, fraction, exponent, 0x/0o/0b forms,
// underscores); -1 when there is none.
int numberEnd(const Scan& s, int i) {
  int j = i;
  if (s.at(j) == u'-' || s.at(j) == u'+') ++j;
  // A sign or a dot counts only with a digit behind it: .5 and -3 are numbers, a lone - is not.
  if (!isDigit(s.at(j)) && !(s.at(j) == u'.' && isDigit(s.at(j + 1)))) return -1;
  if (s.at(j) == u'0' && (s.at(j + 1) == u'x' || s.at(j + 1) == u'X' || s.at(j + 1) == u'o' ||
                          s.at(j + 1) == u'b' || s.at(j + 1) == u'B')) {
    j += 2;
    while (s.at(j).isLetterOrNumber() || s.at(j) == u'_') ++j;
    return j;
  }
  while (isDigit(s.at(j)) || s.at(j) == u'_') ++j;
  // One fraction at most: 1.2.3 stops at 3, and callers that compare the end with the value's end
  // then reject it.
  if (s.at(j) == u'.') {
    ++j;
    while (isDigit(s.at(j)) || s.at(j) == u'_') ++j;
  }
  if ((s.at(j) == u'e' || s.at(j) == u'E') &&
      (isDigit(s.at(j + 1)) || ((s.at(j + 1) == u'-' || s.at(j + 1) == u'+') && isDigit(s.at(j + 2))))) {
    // Steps over the e together with the sign or first digit after it; in 1e-5 j goes from 1 to 3.
    // With no digit to follow, as in 2e, the number ends before the e.
    j += 2;
    while (isDigit(s.at(j))) ++j;
  }
  return j;
}

bool oneOf(QStringView word, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (word == QLatin1String(w)) return true;
  }
  return false;
}

// ---- YAML -----------------------------------------------------------------

bool yamlLiteral(QStringView v) {
  return oneOf(v, {"true", "false", "True", "False", "TRUE", "FALSE", "null", "Null", "NULL", "~", "yes", "no", "Yes",
                   "No", "on", "off", "On", "Off"});
}

class YamlGrammar final : public HighlightGrammar {
 public:
  const char* name() const override { return "yaml"; }

  std::vector<HighlightToken> tokenize(QStringView line) const override {
    Scan s(line);
    int i = 0;
    while (isSpace(s.at(i))) ++i;
    // The marker needs a space or the line's end behind it, so ---x goes on as a plain scalar.
    if ((s.mid(i, 3) == u"---" || s.mid(i, 3) == u"...") && (s.atEnd(i + 3) || isSpace(s.at(i + 3)))) {
      s.mark(i, i + 3, "meta");
      i += 3;
    }
    // Sequence bullets, possibly nested on one line ("- - a").
    while (s.at(i) == u'-' && (s.atEnd(i + 1) || isSpace(s.at(i + 1)))) {
      s.mark(i, i + 1, "bullet");
      ++i;
      while (isSpace(s.at(i))) ++i;
    }
    scanNodes(s, i, 0);
    return std::move(s.tokens);
  }

 private:
  // Scalars, keys and flow collections from `i` on. `flow` counts the open
  // brackets: inside them ",", "]" and "}" end plain scalars.
  static void scanNodes(Scan& s, int i, int flow) {
    // True until a key or value has been read, and again after an opening bracket, a comma in flow
    // or a bullet. In a: b: c only a becomes a key.
    bool keyAllowed = true;
    while (!s.atEnd(i)) {
      const QChar c = s.at(i);
      if (isSpace(c)) {
        ++i;
        continue;
      }
      if (c == u'#') {
        s.mark(i, s.size(), "comment");
        return;
      }
      if (c == u'{' || c == u'[') {
        ++flow;
        ++i;
        keyAllowed = true;
        continue;
      }
      if (c == u'}' || c == u']') {
        // Stops at 0, so a stray closing bracket cannot spoil the count for a later opening one.
        if (flow > 0) --flow;
        ++i;
        continue;
      }
      if (c == u',' && flow > 0) {
        ++i;
        keyAllowed = true;
        continue;
      }
      // Still needed after the loop in tokenize: in --- - a the space behind the marker keeps that
      // loop from seeing the dash.
      if (c == u'-' && flow == 0 && (s.atEnd(i + 1) || isSpace(s.at(i + 1)))) {
        s.mark(i, i + 1, "bullet");
        ++i;
        keyAllowed = true;
        continue;
      }
      if (c == u'&' || c == u'*') {
        int j = i + 1;
        while (!s.atEnd(j) && !isSpace(s.at(j)) && !(flow > 0 && (s.at(j) == u',' || s.at(j) == u']' || s.at(j) == u'}'))) ++j;
        // keyAllowed stays as it is, so in &x name: 1 the word name is still a key; tags below do
        // the same.
        s.mark(i, j, "symbol");
        i = j;
        continue;
      }
      if (c == u'!') {
        int j = i + 1;
        while (!s.atEnd(j) && !isSpace(s.at(j))) ++j;
        s.mark(i, j, "tag");
        i = j;
        continue;
      }
      if ((c == u'|' || c == u'>') && !keyAllowed) {
        int j = i + 1;
        while (!s.atEnd(j) && !isSpace(s.at(j)) && s.at(j) != u'#') ++j;
        s.mark(i, j, "meta");
        i = j;
        continue;
      }
      if (c == u'"' || c == u'\'') {
        const int end = quotedEnd(s, i, c == u'"', c == u'\'');
        int k = end;
        while (isSpace(s.at(k))) ++k;
        // A quoted key in flow may have its colon directly before the value, as in {"a":1};
        // outside flow a space or the line's end must follow.
        const bool isKey = keyAllowed && s.at(k) == u':' && (s.atEnd(k + 1) || isSpace(s.at(k + 1)) || flow > 0);
        s.mark(i, end, isKey ? "attr" : "string");
        i = isKey ? k + 1 : end;
        keyAllowed = false;
        continue;
      }
      // A plain scalar: up to ": ", " #", the line's end, or a flow indicator.
      int j = i;
      int lastNonSpace = i;
      bool isKey = false;
      while (!s.atEnd(j)) {
        const QChar d = s.at(j);
        // A colon inside a word does not end the scalar: 12:30 is read whole, and since numberEnd
        // stops at 2 it gets no number token.
        if (d == u':' && (s.atEnd(j + 1) || isSpace(s.at(j + 1)) || (flow > 0 && (s.at(j + 1) == u',' ||
                                                                                  s.at(j + 1) == u'}' ||
                                                                                  s.at(j + 1) == u']')))) {
          isKey = keyAllowed;
          break;
        }
        if (d == u'#' && j > i && isSpace(s.at(j - 1))) break;
        if (flow > 0 && (d == u',' || d == u']' || d == u'}' || d == u'[' || d == u'{')) break;
        // One past the last visible character, so the blanks before a comment or colon stay
        // outside the token.
        if (!isSpace(d)) lastNonSpace = j + 1;
        ++j;
      }
      if (isKey) {
        s.mark(i, lastNonSpace, "attr");
        i = j + 1;
        keyAllowed = false;
        continue;
      }
      const QStringView value = s.mid(i, lastNonSpace - i);
      if (yamlLiteral(value)) {
        s.mark(i, lastNonSpace, "literal");
      } else if (const int n = numberEnd(s, i); n == lastNonSpace) {
        s.mark(i, n, "number");
      }
      // j equals i when the scalar begins with a colon that cannot make a key, like the second one
      // in a: b: c; one step past it keeps the loop moving.
      i = j == i ? j + 1 : j;
      keyAllowed = false;
    }
  }
};

// ---- JavaScript -----------------------------------------------------------

const QSet<QString>& jsKeywords() {
  static const QSet<QString> words = {
      "break",  "case",   "catch", "class",  "const",  "continue", "debugger", "default", "delete",
      "do",     "else",   "export", "extends", "finally", "for",   "function", "if",      "import",
      "in",     "instanceof", "let", "new",   "return", "super",   "switch",   "this",    "throw",
      "try",    "typeof", "var",   "void",   "while",  "with",    "yield",    "async",   "await",
      "of",     "static", "get",   "set",    "from",   "as"};
  return words;
}

const QSet<QString>& jsBuiltIns() {
  static const QSet<QString> words = {"console", "Object", "Array",   "JSON",   "Math",    "String", "Number",
                                      "Boolean", "Promise", "Date",   "RegExp", "Map",     "Set",    "Error",
                                      "Symbol",  "parseInt", "parseFloat", "isNaN", "globalThis", "Reflect"};
  return words;
}

class JavaScriptGrammar final : public HighlightGrammar {
 public:
  const char* name() const override { return "javascript"; }

  std::vector<HighlightToken> tokenize(QStringView line) const override {
    Scan s(line);
    int i = 0;
    while (!s.atEnd(i)) {
      const QChar c = s.at(i);
      if (c == u'/' && s.at(i + 1) == u'/') {
        s.mark(i, s.size(), "comment");
        break;
      }
      if (c == u'/' && s.at(i + 1) == u'*') {
        // Searched from i + 2, so the star that opens the comment cannot also close it.
        const int close = static_cast<int>(line.indexOf(u"*/", i + 2));
        const int end = close < 0 ? s.size() : close + 2;
        s.mark(i, end, "comment");
        i = end;
        continue;
      }
      if (c == u'"' || c == u'\'' || c == u'`') {
        const int end = quotedEnd(s, i, true, false);
        s.mark(i, end, "string");
        i = end;
        continue;
      }
      if (isDigit(c) || (c == u'.' && isDigit(s.at(i + 1)))) {
        // The lower bound of i + 1 keeps the loop moving whatever numberEnd returns.
        const int end = std::max(numberEnd(s, i), i + 1);
        s.mark(i, end, "number");
        i = end;
        continue;
      }
      if (isIdentStart(c)) {
        int j = i + 1;
        while (isIdentPart(s.at(j))) ++j;
        const QString word = s.mid(i, j - i).toString();
        // Tested from fixed words to open ones: an if is found among the keywords before the
        // bracket behind it could make it a function title.
        if (oneOf(word, {"true", "false", "null", "undefined", "NaN", "Infinity"})) {
          s.mark(i, j, "literal");
        } else if (jsKeywords().contains(word)) {
          s.mark(i, j, "keyword");
        } else if (jsBuiltIns().contains(word)) {
          s.mark(i, j, "built_in");
        } else {
          int k = j;
          while (isSpace(s.at(k))) ++k;
          if (s.at(k) == u'(') s.mark(i, j, "title.function");
        }
        i = j;
        continue;
      }
      ++i;
    }
    return std::move(s.tokens);
  }
};

// ---- JSON -----------------------------------------------------------------

class JsonGrammar final : public HighlightGrammar {
 public:
  const char* name() const override { return "json"; }

  std::vector<HighlightToken> tokenize(QStringView line) const override {
    Scan s(line);
    int i = 0;
    while (!s.atEnd(i)) {
      const QChar c = s.at(i);
      if (c == u'"') {
        const int end = quotedEnd(s, i, true, false);
        int k = end;
        while (isSpace(s.at(k))) ++k;
        // What follows decides: a string with a colon behind it, blanks aside, is a key.
        s.mark(i, end, s.at(k) == u':' ? "attr" : "string");
        i = end;
        continue;
      }
      if (c == u'-' || isDigit(c)) {
        const int end = numberEnd(s, i);
        // A lone minus gives -1 and falls through to the plain step at the end.
        if (end > i) {
          s.mark(i, end, "number");
          i = end;
          continue;
        }
      }
      if (c.isLetter()) {
        int j = i + 1;
        while (s.at(j).isLetter()) ++j;
        if (oneOf(s.mid(i, j - i), {"true", "false", "null"})) s.mark(i, j, "literal");
        i = j;
        continue;
      }
      // Strings were consumed above, so two slashes inside one never come here.
      if (c == u'/' && s.at(i + 1) == u'/') {
        s.mark(i, s.size(), "comment");
        break;
      }
      ++i;
    }
    return std::move(s.tokens);
  }
};

// ---- INI ------------------------------------------------------------------

class IniGrammar final : public HighlightGrammar {
 public:
  const char* name() const override { return "ini"; }

  std::vector<HighlightToken> tokenize(QStringView line) const override {
    Scan s(line);
    int i = 0;
    while (isSpace(s.at(i))) ++i;
    if (s.atEnd(i)) return {};
    if (s.at(i) == u';' || s.at(i) == u'#') {
      s.mark(i, s.size(), "comment");
      return std::move(s.tokens);
    }
    if (s.at(i) == u'[') {
      const int close = static_cast<int>(line.indexOf(u']', i));
      const int end = close < 0 ? s.size() : close + 1;
      s.mark(i, end, "section");
      comment(s, end);
      return std::move(s.tokens);
    }
    // The first separator splits: a=b=c has the key a and the value b=c. A line without one gets
    // no tokens.
    int eq = i;
    while (!s.atEnd(eq) && s.at(eq) != u'=' && s.at(eq) != u':') ++eq;
    if (s.atEnd(eq)) return {};
    int keyEnd = eq;
    while (keyEnd > i && isSpace(s.at(keyEnd - 1))) --keyEnd;
    s.mark(i, keyEnd, "attr");
    int v = eq + 1;
    while (isSpace(s.at(v))) ++v;
    if (s.at(v) == u'"' || s.at(v) == u'\'') {
      const int end = quotedEnd(s, v, true, false);
      s.mark(v, end, "string");
      comment(s, end);
      return std::move(s.tokens);
    }
    int vEnd = v;
    // A comment sign counts only after a blank and not as the value's first character: x;y and
    // #fff are values, while x ;y ends at x.
    while (!s.atEnd(vEnd) && !((s.at(vEnd) == u';' || s.at(vEnd) == u'#') && vEnd > v && isSpace(s.at(vEnd - 1)))) {
      ++vEnd;
    }
    int trimmed = vEnd;
    while (trimmed > v && isSpace(s.at(trimmed - 1))) --trimmed;
    const QStringView value = s.mid(v, trimmed - v);
    if (oneOf(value, {"true", "false", "on", "off", "yes", "no", "TRUE", "FALSE", "ON", "OFF", "YES", "NO"})) {
      s.mark(v, trimmed, "literal");
    } else if (numberEnd(s, v) == trimmed) {
      s.mark(v, trimmed, "number");
    }
    comment(s, vEnd);
    return std::move(s.tokens);
  }

 private:
  // Marks from the first ; or # onwards without asking for a blank, so from must lie behind the
  // value.
  static void comment(Scan& s, int from) {
    for (int j = from; !s.atEnd(j); ++j) {
      if (s.at(j) == u';' || s.at(j) == u'#') {
        s.mark(j, s.size(), "comment");
        return;
      }
    }
  }
};

// ---- XML ------------------------------------------------------------------

class XmlGrammar final : public HighlightGrammar {
 public:
  const char* name() const override { return "xml"; }

  std::vector<HighlightToken> tokenize(QStringView line) const override {
    Scan s(line);
    int i = 0;
    while (!s.atEnd(i)) {
      const QChar c = s.at(i);
      // Tested before the other <! forms, which end at the first >: a comment may hold that sign,
      // as in a > b.
      if (c == u'<' && s.mid(i, 4) == u"<!--") {
        const int close = static_cast<int>(line.indexOf(u"-->", i + 4));
        const int end = close < 0 ? s.size() : close + 3;
        s.mark(i, end, "comment");
        i = end;
        continue;
      }
      if (c == u'<' && (s.at(i + 1) == u'?' || s.at(i + 1) == u'!')) {
        const int close = static_cast<int>(line.indexOf(u'>', i));
        const int end = close < 0 ? s.size() : close + 1;
        s.mark(i, end, "meta");
        i = end;
        continue;
      }
      if (c == u'<') {
        int j = i + 1;
        // The slash of a closing tag stays outside the name token: for a tag at 0 with the name a,
        // only index 2 is marked.
        if (s.at(j) == u'/') ++j;
        const int nameStart = j;
        while (!s.atEnd(j) && !isSpace(s.at(j)) && s.at(j) != u'>' && s.at(j) != u'/') ++j;
        s.mark(nameStart, j, "name");
        i = attributes(s, j);
        continue;
      }
      if (c == u'&') {
        // At most 11 characters are tried before the semicolon: the five-character entity for an
        // ampersand is marked from 0 to 5, while a bare & is stepped over.
        int j = i + 1;
        while (!s.atEnd(j) && j - i < 12 && (s.at(j).isLetterOrNumber() || s.at(j) == u'#')) ++j;
        if (s.at(j) == u';') {
          s.mark(i, j + 1, "symbol");
          i = j + 1;
          continue;
        }
      }
      ++i;
    }
    return std::move(s.tokens);
  }

 private:
  // Attributes up to the tag's ">" (or the line's end); returns where the scan goes on.
  static int attributes(Scan& s, int i) {
    while (!s.atEnd(i)) {
      const QChar c = s.at(i);
      if (c == u'>') return i + 1;
      if (c == u'"' || c == u'\'') {
        // Read whole, so a > inside a value does not end the tag; XML has no backslash escapes, so
        // the next same quote closes.
        const int end = quotedEnd(s, i, false, false);
        s.mark(i, end, "string");
        i = end;
        continue;
      }
      if (isSpace(c) || c == u'=' || c == u'/') {
        ++i;
        continue;
      }
      int j = i;
      while (!s.atEnd(j) && !isSpace(s.at(j)) && s.at(j) != u'=' && s.at(j) != u'>' && s.at(j) != u'/') ++j;
      s.mark(i, j, "attr");
      i = j;
    }
    return i;
  }
};

class PlainGrammar final : public HighlightGrammar {
 public:
  const char* name() const override { return "plaintext"; }
  std::vector<HighlightToken> tokenize(QStringView) const override { return {}; }
};

}  // namespace

// Grammars keep no state of their own, so one instance per language, built at the first call, is
// shared by all callers.
HighlightLanguage grammarFor(Language language) {
  static const HighlightLanguage yaml = std::make_shared<YamlGrammar>();
  static const HighlightLanguage js = std::make_shared<JavaScriptGrammar>();
  static const HighlightLanguage json = std::make_shared<JsonGrammar>();
  static const HighlightLanguage ini = std::make_shared<IniGrammar>();
  static const HighlightLanguage xml = std::make_shared<XmlGrammar>();
  static const HighlightLanguage text = std::make_shared<PlainGrammar>();
  switch (language) {
    case Language::yaml: return yaml;
    case Language::javaScript: return js;
    case Language::json: return json;
    case Language::ini: return ini;
    case Language::xml: return xml;
    case Language::text: return text;
  }
  // Only a value without a case above gets here; leaving out a default lets compilers warn when an
  // enumerator is added.
  return text;
}

// Expects the extension without its dot; case does not matter. Whatever is not listed, an empty
// one included, is read as YAML.
HighlightLanguage grammarForExtension(const QString& extension) {
  const QString e = extension.toLower();
  if (e == u"js" || e == u"mjs" || e == u"cjs" || e == u"ts") return grammarFor(Language::javaScript);
  if (e == u"json" || e == u"har") return grammarFor(Language::json);
  if (e == u"ini" || e == u"conf" || e == u"cfg" || e == u"sgmodule" || e == u"plugin") return grammarFor(Language::ini);
  if (e == u"xml" || e == u"plist" || e == u"html" || e == u"svg") return grammarFor(Language::xml);
  if (e == u"txt" || e == u"text" || e == u"log" || e == u"list") return grammarFor(Language::text);
  return grammarFor(Language::yaml);
}

}  // namespace quorvex
