// The body of a captured-exchange view in one of three states: loading,
// an empty text with the requests picture, or its content.
#pragma once

#include "app/ui_toolkit/view.h"

#include <QString>

namespace quorvex::pages {

class MitmStatusBody : public ui::View {
 public:
  explicit MitmStatusBody(QWidget* parent = nullptr);
  void showLoading();
  void showEmpty(const QString& text);
  // Takes `content` over.
  void showContent(QWidget* content);

  enum class State { none, loading, empty, content };
  State state() const { return state_; }
  const QString& emptyText() const { return emptyText_; }
  QWidget* content() const { return content_; }

 protected:
  void layoutChildren() override;

 private:
  void replace(QWidget* next);
  State state_ = State::none;
  QString emptyText_;
  QWidget* shown_ = nullptr;
  QWidget* content_ = nullptr;
};

}  // namespace quorvex::pages
