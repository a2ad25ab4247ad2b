/*
 * Turns the tokens of a grammar into theme styles and builds laid-out paragraphs from them, with
 * the results cached by line text. lineSpan fills the cache on demand; preHighlightLines fills it
 * ahead of time, on the calling thread for little text and through a worker for more. Both use one
 * adapter, made at first need from the resolved theme. Paragraph building takes the spans, puts
 * token styles over the base style and falls back to plain text when it has none.
 */
#include "app/editor/view/syntax_highlighter.h"

#include <QSet>

#include <exception>
#include <utility>

namespace quorvex {

// A theme may lack the "tag" class that grammars emit. An existing entry is kept; a theme with
// only "name" gets that style for tags too, and one with none of the three comes back unchanged.
EditorTheme resolveTheme(const EditorTheme& theme) {
  EditorTheme out = theme;
  if (out.count(QStringLiteral("tag")) != 0) return out;
  auto it = out.find(QStringLiteral("selector-tag"));
  if (it == out.end()) it = out.find(QStringLiteral("name"));
  if (it != out.end()) out[QStringLiteral("tag")] = it->second;
  return out;
}

LineSpansPtr HighlightAdapter::highlight(const QString& text) const {
  if (text.isEmpty()) return nullptr;
  auto spans = std::make_shared<LineSpans>();
  try {
    const std::vector<HighlightToken> tokens = language_->tokenize(text);
    spans->runs.reserve(tokens.size());
    for (const HighlightToken& t : tokens) {
      // A dotted class ("title.function") falls back to its first part.
      QString cls = QString::fromLatin1(t.className);
      auto it = theme_->find(cls);
      while (it == theme_->end() && cls.contains(u'.')) {
        cls.truncate(cls.lastIndexOf(u'.'));
        it = theme_->find(cls);
      }
      // A class the theme does not know leaves no run, so its text is drawn in the base style.
      if (it == theme_->end()) continue;
      spans->runs.push_back({t.start, t.length, it->second});
    }
  } catch (...) {
    // The whole text as one run in the base style.
    spans->runs.clear();
    spans->runs.push_back({0, static_cast<int>(text.size()), HighlightStyle{}});
  }
  return spans;
}

std::vector<LineSpansPtr> HighlightAdapter::highlightAll(const std::vector<QString>& texts) const {
  std::vector<LineSpansPtr> out;
  out.reserve(texts.size());
  for (const QString& t : texts) out.push_back(highlight(t));
  return out;
}

// A null theme becomes an empty one, so the other methods can dereference editorTheme_ unchecked.
SyntaxHighlighter::SyntaxHighlighter(std::shared_ptr<const ui::TextStyle> textStyle, EditorThemePtr editorTheme,
                                     HighlightLanguage language)
    : textStyle_(std::move(textStyle)),
      editorTheme_(editorTheme ? std::move(editorTheme) : std::make_shared<const EditorTheme>()),
      language_(std::move(language)) {}

SyntaxHighlighter::~SyntaxHighlighter() = default;

LineSpansPtr SyntaxHighlighter::lineSpan(const QString& text) {
  // 4096 units still pass, 4097 do not. Overlong texts are not cached, which is why hasLineSpan
  // repeats this limit.
  if (text.size() > kHighlightMaxUnits) return nullptr;
  if (auto it = cache_.constFind(text); it != cache_.constEnd()) return it.value();
  if (!grammar_) {
    resolved_ = std::make_shared<const EditorTheme>(resolveTheme(*editorTheme_));
    grammar_.emplace(language_, resolved_);
  }
  LineSpansPtr spans = grammar_->highlight(text);
  // For an empty text a null pointer is stored; the key alone makes hasLineSpan true.
  remember(text, spans);
  return spans;
}

bool SyntaxHighlighter::hasLineSpan(const QString& text) const {
  return text.size() > kHighlightMaxUnits || cache_.contains(text);
}

void SyntaxHighlighter::remember(const QString& text, LineSpansPtr spans) {
  // A full cache is dropped whole: inserting at 8000 entries leaves one. Spans already handed out
  // live on through their shared pointers.
  if (static_cast<std::size_t>(cache_.size()) >= kHighlightCacheLimit) cache_.clear();
  cache_.insert(text, std::move(spans));
}

Task<void> SyntaxHighlighter::preHighlightLines(const std::vector<std::int64_t>& lines,
                                                const std::function<QString(std::int64_t)>& lineText) {
  if (running_) return *running_;
  std::vector<QString> texts;
  QSet<QString> seen;
  std::int64_t units = 0;
  for (std::int64_t line : lines) {
    QString t = lineText(line);
    if (t.size() > kHighlightMaxUnits || cache_.contains(t) || seen.contains(t)) continue;
    seen.insert(t);
    units += t.size();
    texts.push_back(std::move(t));
  }
  // Each distinct uncached text counts once, in UTF-16 units: 39 lines of 50 give 1950 and are
  // done here, 40 give 2000 and go to the worker.
  if (units < kPreHighlightWorkerUnits) {
    for (const QString& t : texts) lineSpan(t);
    return Task<void>::done();
  }
  running_.emplace(runPreHighlight(this, std::move(texts)));
  return *running_;
}

Task<void> SyntaxHighlighter::runPreHighlight(SyntaxHighlighter* self, std::vector<QString> texts) {
  // Clears the mark however the work ends.
  struct Clear {
    SyntaxHighlighter* h;
    ~Clear() { h->running_.reset(); }
  };
  if (!self->grammar_) {
    self->resolved_ = std::make_shared<const EditorTheme>(resolveTheme(*self->editorTheme_));
    self->grammar_.emplace(self->language_, self->resolved_);
  }
  // Posted after the first suspension, so running_ is stored before it can clear.
  Clear clear{self};
  // The worker gets copies of the adapter and the texts, so it touches neither self nor the cache.
  // The texts kept here supply the keys afterwards, matched to the results by index.
  HighlightAdapter grammar = *self->grammar_;
  auto work = runInWorker([grammar, texts]() { return grammar.highlightAll(texts); });
  std::vector<LineSpansPtr> results = co_await work;
  for (std::size_t i = 0; i < results.size() && i < texts.size(); ++i) self->remember(texts[i], results[i]);
}

HighlightStyle SyntaxHighlighter::baseStyle() const {
  if (textStyle_) {
    HighlightStyle s;
    s.color = textStyle_->color;
    s.fontWeight = textStyle_->fontWeight;
    return s;
  }
  if (auto it = editorTheme_->find(QStringLiteral("root")); it != editorTheme_->end()) return it->second;
  return {};
}

TextFormatSpec SyntaxHighlighter::formatFor(const HighlightStyle& style) const {
  TextFormatSpec f;
  // Colour comes from the style, then from "root", then black, so a format has a definite colour
  // even with an empty theme.
  std::optional<ui::Color> color = style.color;
  if (!color) {
    if (auto it = editorTheme_->find(QStringLiteral("root")); it != editorTheme_->end()) color = it->second.color;
  }
  f.color = color ? color->toQColor() : QColor(Qt::black);
  f.fontWeight = style.fontWeight;
  f.italic = style.italic;
  return f;
}

TextFormatSpec SyntaxHighlighter::plainFormat() const { return formatFor(baseStyle()); }

ParagraphPtr SyntaxHighlighter::buildHighlightedParagraph(const QString& text, const ParagraphStyle& style,
                                                          bool highlightNow, std::optional<double> maxWidth) {
  LineSpansPtr spans;
  // Without highlightNow the cache is only read: no tokenizing happens, and the line stays plain
  // until its spans are known.
  if (highlightNow) {
    spans = lineSpan(text);
  } else if (auto it = cache_.constFind(text); it != cache_.constEnd()) {
    spans = it.value();
  }
  if (!spans || text.isEmpty()) return buildPlainParagraph(text, style, maxWidth);
  const HighlightStyle base = baseStyle();
  std::vector<FormattedRun> runs;
  runs.reserve(spans->runs.size());
  for (const LineSpans::Run& r : spans->runs) runs.push_back({r.start, r.length, formatFor(base.merge(r.style))});
  return std::make_shared<const LineParagraph>(text, style, formatFor(base), runs, maxWidth);
}

ParagraphPtr SyntaxHighlighter::buildPlainParagraph(const QString& text, const ParagraphStyle& style,
                                                    std::optional<double> maxWidth) const {
  return std::make_shared<const LineParagraph>(text, style, plainFormat(), std::vector<FormattedRun>{}, maxWidth);
}

}  // namespace quorvex
