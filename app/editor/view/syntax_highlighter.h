// Turns one line into a laid-out paragraph: coloured by the language's
// grammar when the highlighting of that text is known, plain otherwise.
// Highlighting is cached by the line text itself, so a line that scrolls
// away and back, or occurs twice, is highlighted once.
#pragma once

#include "app/common/task.h"
#include "app/editor/view/line_paragraph.h"
#include "app/editor/view/syntax_grammars.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex {

// Highlight class name -> style; "root" gives the default colours.
using EditorTheme = std::map<QString, HighlightStyle>;
using EditorThemePtr = std::shared_ptr<const EditorTheme>;

inline constexpr int kHighlightMaxUnits = 4096;
inline constexpr std::size_t kHighlightCacheLimit = 8000;
inline constexpr int kPreHighlightWorkerUnits = 2000;

// The styled runs of one line: the theme's style of each highlighted
// token (unstyled text between them takes the base style).
struct LineSpans {
  struct Run {
    int start = 0;
    int length = 0;
    HighlightStyle style;
  };
  std::vector<Run> runs;
};
using LineSpansPtr = std::shared_ptr<const LineSpans>;

// The theme with a "tag" entry filled from "selector-tag", else "name".
EditorTheme resolveTheme(const EditorTheme& theme);

// The grammar adapter; copyable to a worker (everything in it is immutable).
class HighlightAdapter {
 public:
  HighlightAdapter(HighlightLanguage language, std::shared_ptr<const EditorTheme> theme)
      : language_(std::move(language)), theme_(std::move(theme)) {}
  // None for the empty text; a failing grammar gives one unstyled run.
  LineSpansPtr highlight(const QString& text) const;
  std::vector<LineSpansPtr> highlightAll(const std::vector<QString>& texts) const;

 private:
  HighlightLanguage language_;
  std::shared_ptr<const EditorTheme> theme_;
};

class SyntaxHighlighter {
 public:
  SyntaxHighlighter(std::shared_ptr<const ui::TextStyle> textStyle, EditorThemePtr editorTheme,
                    HighlightLanguage language);
  ~SyntaxHighlighter();
  SyntaxHighlighter(const SyntaxHighlighter&) = delete;
  SyntaxHighlighter& operator=(const SyntaxHighlighter&) = delete;

  // Highlights now when not cached; none for texts over the limit.
  LineSpansPtr lineSpan(const QString& text);
  // Whether nothing more will come for the text (cached, or too long).
  bool hasLineSpan(const QString& text) const;
  // Completes when the lines' texts are in the cache; joins a running one.
  Task<void> preHighlightLines(const std::vector<std::int64_t>& lines,
                               const std::function<QString(std::int64_t)>& lineText);
  bool isPreHighlighting() const { return running_.has_value(); }

  ParagraphPtr buildHighlightedParagraph(const QString& text, const ParagraphStyle& style, bool highlightNow,
                                         std::optional<double> maxWidth);
  ParagraphPtr buildPlainParagraph(const QString& text, const ParagraphStyle& style,
                                   std::optional<double> maxWidth) const;
  void dispose() { cache_.clear(); }
  std::size_t cacheSize() const { return static_cast<std::size_t>(cache_.size()); }

  TaskScope& taskScope() { return tasks_; }

 private:
  static Task<void> runPreHighlight(SyntaxHighlighter* self, std::vector<QString> texts);
  void remember(const QString& text, LineSpansPtr spans);
  // The base style: the text style, else the theme's "root" one.
  HighlightStyle baseStyle() const;
  TextFormatSpec formatFor(const HighlightStyle& style) const;
  TextFormatSpec plainFormat() const;

  std::shared_ptr<const ui::TextStyle> textStyle_;
  EditorThemePtr editorTheme_;
  HighlightLanguage language_;
  std::shared_ptr<const EditorTheme> resolved_;
  std::optional<HighlightAdapter> grammar_;
  QHash<QString, LineSpansPtr> cache_;
  std::optional<Task<void>> running_;
  TaskScope tasks_;
};

}  // namespace quorvex
