// Find and replace over one CodeForgeController: the query and options,
// the matches as sorted (start, end) scalar pairs in one packed list, the
// current match, and the texts of the panel's find and replace inputs.
// Matches follow every edit: they are shifted or dropped in one pass and
// only the edited lines are searched again (a regular expression also in
// full 300 ms after the last edit). Documents of 131072 scalars or more are
// searched, and replaced all at once, in a worker from their UTF-8 bytes.
#pragma once

#include "app/common/task.h"
#include "app/editor/code_forge_controller.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex {

inline constexpr std::int64_t kBackgroundSearchLength = 0x20000;
inline constexpr std::int64_t kLineResearchSpan = 2000;
inline constexpr Duration kFullResearchDelay{300};

// The matches of `pattern` in `text` as packed scalar pairs; an invalid
// pattern, or one that runs into the engine's match limit, gives none.
std::vector<std::int64_t> findMatches(const QString& text, const QString& pattern, bool caseSensitive);
// The text with every match replaced by `replacement`, taken literally.
QString replaceMatches(const QString& text, const QString& pattern, bool caseSensitive, const QString& replacement);

// A text input's value as the find panel edits it.
class FindInput {
 public:
  const QString& text() const { return text_; }
  void setText(const QString& text);
  int addListener(std::function<void()> f);
  void removeListener(int id);

 private:
  QString text_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int next_ = 1;
};

class FindController {
 public:
  explicit FindController(CodeForgeController& controller);
  ~FindController();
  FindController(const FindController&) = delete;
  FindController& operator=(const FindController&) = delete;

  void find(const QString& query, bool scrollToMatch = true);
  void next();
  void previous();
  void replace();
  Task<void> replaceAll();
  void show(bool replace = false);
  void hide();

  bool isActive() const { return isActive_; }
  bool isReplaceMode() const { return isReplaceMode_; }
  bool isRegex() const { return isRegex_; }
  bool caseSensitive() const { return caseSensitive_; }
  void setActive(bool active);
  void setReplaceMode(bool replaceMode);
  void setRegex(bool regex);
  void setCaseSensitive(bool caseSensitive);
  void toggleRegex() { setRegex(!isRegex_); }
  void toggleCaseSensitive() { setCaseSensitive(!caseSensitive_); }
  void toggleReplaceMode() { setReplaceMode(!isReplaceMode_); }

  std::int64_t matchCount() const { return static_cast<std::int64_t>(matches_->size() / 2); }
  std::int64_t currentMatchIndex() const { return currentMatchIndex_; }
  SearchHighlight matchAt(std::int64_t i) const;
  bool isSearching() const { return searching_; }
  // Completes when no background search is running.
  Task<void> searchIdle() const { return searchLoop_ ? *searchLoop_ : Task<void>::done(); }

  FindInput& findInput() { return findInput_; }
  FindInput& replaceInput() { return replaceInput_; }
  // Set by the panel: gives the find input the keyboard focus.
  std::function<void()> requestFindFocus;

  int addListener(std::function<void()> f);
  void removeListener(int id);
  void dispose();

  TaskScope& taskScope() { return tasks_; }

 private:
  struct Range {
    std::int64_t start = 0, end = 0;
  };

  QString pattern() const;
  std::vector<std::int64_t> search(const QString& text) const { return findMatches(text, pattern(), caseSensitive_); }
  bool tracksEdits() const { return isActive_ && !query_.isEmpty(); }
  void showMatches(bool scrollToMatch);
  void selectMatchAtCaret();
  void updateHighlights();
  void clearMatches();
  void scrollToCurrentMatch();
  void onEdit(std::int64_t start, std::int64_t removed, std::int64_t inserted);
  void onControllerChanged();
  bool searchLines(Range range);
  void reperformSearch();
  void onFindInputChanged();
  void setMatches(std::vector<std::int64_t> packed);
  void startSearchLoop();
  static Task<void> searchInBackground(FindController* self);
  static Task<void> replaceAllLong(FindController* self, QString pattern, bool caseSensitive, QString replacement);
  void notify();
  void cancelResearch();

  CodeForgeController& controller_;
  std::shared_ptr<const std::vector<std::int64_t>> matches_ = std::make_shared<const std::vector<std::int64_t>>();
  std::int64_t currentMatchIndex_ = -1;
  bool isRegex_ = false;
  bool caseSensitive_ = false;
  QString query_;
  bool isActive_ = false;
  bool isReplaceMode_ = false;
  std::optional<Range> dirtyRange_;
  std::optional<Scheduler::TimerId> researchTimer_;
  std::int64_t searchGeneration_ = 0;
  std::optional<bool> pendingSearch_;  // the request's scrollToMatch
  bool searching_ = false;
  bool disposed_ = false;
  std::optional<std::int64_t> skipMatchAt_;
  FindInput findInput_;
  FindInput replaceInput_;
  std::optional<Task<void>> searchLoop_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 1;
  CodeForgeController::ListenerId editListener_ = 0;
  CodeForgeController::ListenerId changeListener_ = 0;
  int inputListener_ = 0;
  TaskScope tasks_;
};

}  // namespace quorvex
