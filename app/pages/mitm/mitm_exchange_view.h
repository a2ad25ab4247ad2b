// The page of one captured exchange: an overview with the rules that acted
// on it, and the request and response sides with their headers and bodies;
// and the hex page every body opens.
#pragma once

#include "app/mitm/mitm_body.h"
#include "app/models/mitm_capture.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::ui {
class SliverOrmellList;
class SliverPadding;
class ScrollView;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::views {
class DetailColumn;
class Scaffold;
}  // namespace quorvex::views

namespace quorvex::pages {

class MitmStatusBody;

// The overview's texts.
QString mitmStatusText(const AppLocalizations& t, bool pending, Int status);
QString mitmActionLabel(const AppLocalizations& t, const MitmAction& action);
QString mitmPhaseLabel(const AppLocalizations& t, const std::string& phase);
// "Basic info" as (label, value), rows with empty values left out.
std::vector<std::pair<QString, QString>> mitmBasicInfoRows(const AppLocalizations& t, const MitmExchange& e);
// The body section's footer, or none.
std::optional<QString> mitmBodyFooter(const AppLocalizations& t, const MitmBodyContent& content);

class MitmExchangeView : public views::PageHost {
 public:
  // `tab`: the tab shown first (0 overview, 1 request, 2 response).
  MitmExchangeView(const views::AppServices& services, Int id, int tab = 0, QWidget* parent = nullptr);
  ~MitmExchangeView() override;
  MitmStatusBody* body() const { return body_; }
  views::Scaffold* scaffold() const { return scaffold_; }
  // Pushed onto a sheet of pages it is asked its size within the sheet's
  // room: it takes all of it (the height of the page it covers).
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 private:
  void apply();
  views::AppServices services_;
  Int id_;
  int tab_;
  views::CellBindings bindings_;
  state::AsyncValue<std::optional<MitmExchange>> value_;
  std::optional<MitmExchange> shown_;
  bool shownEmpty_ = false;
  std::vector<MitmModule> local_;
  views::Scaffold* scaffold_;
  MitmStatusBody* body_;
};

// One side of the exchange, following its body cell.
class MitmSideView : public ui::View {
 public:
  MitmSideView(const views::AppServices& services, MitmExchange exchange, bool response, QWidget* parent = nullptr);
  ~MitmSideView() override;
  MitmStatusBody* body() const { return body_; }

 protected:
  void layoutChildren() override;

 private:
  void apply();
  views::AppServices services_;
  MitmExchange exchange_;
  bool response_;
  views::CellBindings bindings_;
  std::optional<state::AsyncValue<std::optional<MitmBodyContent>>> bodyValue_;
  MitmStatusBody* body_;
};

// Adds the body section (title, rows, footer) to `column`.
void addMitmBodySection(views::DetailColumn* column, const views::AppServices& services, const QString& title,
                        const MitmBodyContent& content);

// The hex page of a body.
class MitmHexView : public views::PageHost {
 public:
  MitmHexView(const views::AppServices& services, QString title, MitmBodyContent content, QWidget* parent = nullptr);
  ~MitmHexView() override;
  int perLine() const { return perLine_; }
  std::size_t lineCount() const;
  views::Scaffold* scaffold() const { return scaffold_; }
  void copyBase64();
  TaskScope& taskScope() { return tasks_; }

 private:
  void relayout();
  views::AppServices services_;
  QString title_;
  MitmBodyContent content_;
  int perLine_ = 16;
  double lineHeight_ = 16;
  views::Scaffold* scaffold_;
  QWidget* host_;
  ui::ScrollView* scroll_;
  std::unique_ptr<ui::WidgetSliver> note_;
  std::unique_ptr<ui::SliverOrmellList> lines_;
  std::unique_ptr<ui::SliverPadding> padding_;
  std::unique_ptr<ui::SliverPadding> notePadding_;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
