/*
 * Opens a text in an editor page and decides, when the user leaves, whether the edit is applied,
 * kept open or dropped. showQuickEdit bundles the text and its apply function into a shared
 * session and pushes a page built around it; the page's pop guard then asks the session's leave.
 * The list and map variants turn a collection into text, and their apply parses it back and calls
 * onSaved only once the whole text has been accepted. Parse problems travel as exceptions into
 * leave, which shows them with the question whether to discard.
 */
#include "app/views/forms/quick_edit.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/forms/selectable_text.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/scaffold.h"
#include "app/views/shared_visuals.h"

#include <yaml-cpp/exceptions.h>

#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace quorvex::views {

namespace {

const AppLocalizations& quickTexts() { return currentAppLocalizations(); }

DialogService* dialogsOf(DialogService* given) { return given ? given : dialogService(); }

// The text, padded like a page's content, in a list that scrolls.
class QuickEditTextColumn : public ui::View {
 public:
  explicit QuickEditTextColumn(QWidget* text) : text_(text) { text_->setParent(this); }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    // An unbounded width falls back to 400, which leaves 368 for the text after the two sides of
    // 16.
    const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
    return c.constrain(QSizeF(w, top() + textSize(w).height() + bottom()));
  }

 protected:
  // The height is worked out from the new width alone, by the same textSize that measure uses, so
  // the text gets the room that was reported for it.
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const QSizeF s = textSize(width());
    text_->setGeometry(QRectF(kSide, top(), std::max(0.0, width() - 2 * kSide), s.height()).toAlignedRect());
  }

 private:
  static constexpr double kSide = 16;
  double top() const { return ui::contentTopPadding(const_cast<QuickEditTextColumn*>(this)); }
  double bottom() const { return ui::bottomInset(const_cast<QuickEditTextColumn*>(this)) + 16; }
  QSizeF textSize(double width) const {
    const double inner = std::max(0.0, width - 2 * kSide);
    return ui::measureWidget(text_, ui::BoxConstraints{inner, inner, 0, ui::BoxConstraints::kInfinity});
  }
  QWidget* text_;
};

class QuickEditTextBody : public ui::ScrollView {
 public:
  explicit QuickEditTextBody(QWidget* column) {
    sliver_ = std::make_unique<ui::WidgetSliver>(column, this);
    setSlivers({sliver_.get()});
  }
  // The base class would otherwise still refer to the sliver after this class's member has been
  // destroyed.
  ~QuickEditTextBody() override { setSlivers({}); }

 private:
  std::unique_ptr<ui::WidgetSliver> sliver_;
};

}  // namespace

// An exception_ptr can only be examined by rethrowing it, so the type is sorted out by the catch
// clauses. A null pointer is tested first, because rethrowing one is undefined.
bool isTextFormatError(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const FormatException&) {
    return true;
  } catch (const YAML::Exception&) {
    return true;
  } catch (...) {
    return false;
  }
}

// ---- the session ----

QuickEditSession::QuickEditSession(QuickEditApply apply, QString initialText, QuickEditOptions options)
    : apply_(std::move(apply)), initial_(std::move(initialText)), options_(std::move(options)) {}

// The text is taken by value so that it lives in the coroutine frame across the awaits. A
// reference could end while the apply or the dialog is still pending.
Task<bool> QuickEditSession::leave(QString text) {
  // Compares with the text the session began with, so an edit that was typed and then undone
  // leaves without running the apply.
  if (text == initial_) co_return true;
  std::exception_ptr error;
  try {
    if (apply_) co_await apply_(text);
    co_return true;
  } catch (const QuickEditCancelled&) {
    co_return false;
  } catch (...) {
    // co_await is not allowed inside a catch handler, so the error is stored here and the dialog
    // is awaited after the block.
    error = std::current_exception();
  }
  // invalidMessage replaces the wording of format errors only; any other failure keeps its own
  // compacted message.
  const QString message = isTextFormatError(error) && options_.invalidMessage
                              ? *options_.invalidMessage
                              : QString::fromStdString(compactError(error));
  DialogService* dialogs = dialogsOf(options_.dialogs);
  // With nobody to ask, the user stays in the editor and the edit is not lost.
  if (!dialogs) co_return false;
  auto asked = dialogs->showMessage(message + QStringLiteral("\n\n") + quickTexts().discardChanges(),
                                    MessageOptions{.destructive = true});
  const std::optional<bool> answer = co_await asked;
  // A dialog that ends without an answer counts as no, so only an explicit yes drops the edit.
  co_return answer.value_or(false);
}

// ---- the page ----

namespace {
// A function-local static exists from its first use, so the builder can be installed during
// start-up whatever the order of initialisation. An empty builder means none is installed.
QuickEditPageBuilder& installedPageBuilder() {
  static QuickEditPageBuilder builder;
  return builder;
}
}  // namespace

void setQuickEditPageBuilder(QuickEditPageBuilder builder) { installedPageBuilder() = std::move(builder); }

// text_ is read through session_, not through the parameter, which has been moved from by then.
// This relies on session_ being declared before text_, and on a non-null session.
QuickEditPage::QuickEditPage(QString title, std::shared_ptr<QuickEditSession> session, QWidget* parent)
    : PageHost(parent), session_(std::move(session)), text_(session_->initialText()) {
  auto* text = new ui::SelectableText({.data = text_, .style = toJetBrainsMono(ui::TextStyle{})});
  ScaffoldArgs s;
  s.title = std::move(title);
  s.body = new QuickEditTextBody(new QuickEditTextColumn(text));
  scaffold_ = new Scaffold(std::move(s), this);
  hostPage(scaffold_);
  std::weak_ptr<QuickEditSession> weak = session_;
  // The guard passes text_ as it stands when the user leaves, including changes made through
  // setText. It holds the session weakly, so it does not prolong its life; if the session is gone,
  // leaving is simply allowed.
  new ui::PopGuard(this, [weak, this](QWidget*) -> Task<bool> {
    if (auto s = weak.lock()) return s->leave(text_);
    return Task<bool>::fromValue(true);
  });
}

Task<QVariant> showQuickEdit(QWidget* context, QuickEditApply apply, QString initialText, QString title,
                             QuickEditOptions options) {
  auto session = std::make_shared<QuickEditSession>(std::move(apply), std::move(initialText), std::move(options));
  // The builder shares ownership of the session, which keeps it alive until the page exists. The
  // installed page builder is looked up when this runs, not when showQuickEdit is called.
  ui::PageBuilder builder = [session, title]() -> QWidget* {
    if (const QuickEditPageBuilder& installed = installedPageBuilder()) return installed(title, session);
    return new QuickEditPage(title, session);
  };
  ui::Navigator* nav = ui::sheetNavigatorOf(context);
  // Without a navigator the task completes at once with an invalid QVariant, and the apply never
  // runs.
  if (!nav) return Task<QVariant>::fromValue(QVariant());
  // The cast gives both branches of the conditional a common type, since the two route classes are
  // otherwise unrelated to the operator.
  ui::Route* route = ui::isMobileView(context) ? static_cast<ui::Route*>(new ui::CardPageRoute(std::move(builder)))
                                               : new ui::FadePageRoute(std::move(builder));
  return nav->push(route);
}

// ---- lists and maps as text ----

void throwIssues(const std::vector<InputIssue>& issues, const std::function<QString(const InputIssue&)>& messageOf) {
  if (issues.empty()) return;
  QStringList lines;
  // With seven issues the message has three lines; messageOf is not called for the other four.
  for (std::size_t i = 0; i < issues.size() && i < 3; ++i)
    lines << quickTexts().lineIssueTip(issues[i].line, messageOf(issues[i]));
  throw MessageException(lines.join(QLatin1Char('\n')).toStdString());
}

// An empty list gives an empty text. Values are joined without a trailing line break.
QString listQuickEditText(const std::vector<QString>& values) {
  QStringList lines(values.begin(), values.end());
  return lines.join(QLatin1Char('\n'));
}

// The entries {a, 1} and {b, 2} become "a: 1" and "b: 2" on two lines, in the order given.
QString mapQuickEditText(const std::vector<MapEntry>& entries) {
  QStringList lines;
  for (const MapEntry& e : entries) lines << e.key + QStringLiteral(": ") + e.value;
  return lines.join(QLatin1Char('\n'));
}

std::vector<QString> parseListQuickEdit(const QString& text, std::optional<int> itemMaxLength,
                                        const ItemValidator& itemValidator) {
  std::optional<std::size_t> max;
  // A negative limit would turn into a huge number when cast to an unsigned type, so it is raised
  // to 0 first. No limit at all stays an empty optional.
  if (itemMaxLength) max = static_cast<std::size_t>(std::max(0, *itemMaxLength));
  TextTest accepts;
  // The validator returns a message for a bad value and nothing for a good one, so acceptance is
  // the negation of its result.
  if (itemValidator)
    accepts = [itemValidator](const std::string& v) { return !itemValidator(QString::fromStdString(v)); };
  const ParsedInput<std::string> parsed = parseListInput(text.toStdString(), max, accepts);
  throwIssues(parsed.issues, [&](const InputIssue& issue) -> QString {
    // The parser reports only that a value was refused, so the validator runs again on the raw
    // value to get its wording. Other kinds of issue are reported as a value that is too long.
    if (issue.kind == InputIssueKind::invalidValue && itemValidator)
      return itemValidator(QString::fromStdString(issue.raw)).value_or(QString());
    return quickTexts().maxLengthTip(quickTexts().value(), itemMaxLength.value_or(0));
  });
  std::vector<QString> out;
  for (const auto& v : parsed.values) out.push_back(QString::fromStdString(v));
  return out;
}

std::vector<MapEntry> parseMapQuickEdit(const QString& text, int keyMaxLength, int valueMaxLength, bool ignoreKeyCase,
                                        const std::set<QString>& reservedKeys) {
  const ParsedInput<MapInputEntry> parsed =
      parseMapInput(text.toStdString(), ignoreKeyCase, static_cast<std::size_t>(std::max(0, keyMaxLength)),
                    static_cast<std::size_t>(std::max(0, valueMaxLength)));
  throwIssues(parsed.issues, [&](const InputIssue& issue) -> QString {
    switch (issue.kind) {
      case InputIssueKind::keyTooLong: return quickTexts().maxLengthTip(quickTexts().key(), keyMaxLength);
      case InputIssueKind::valueTooLong: return quickTexts().maxLengthTip(quickTexts().value(), valueMaxLength);
      // These kinds share the message for an empty value, returned below the switch.
      case InputIssueKind::missingValue:
      case InputIssueKind::invalidUrl:
      case InputIssueKind::invalidValue: break;
    }
    return quickTexts().emptyTip(quickTexts().value());
  });
  // Reserved and typed keys go through the same folding. With ignoreKeyCase on and "Host"
  // reserved, typing "host" is refused; with it off, "host" passes.
  auto fold = [ignoreKeyCase](const QString& k) { return ignoreKeyCase ? k.toLower() : k; };
  std::set<QString> reserved;
  for (const QString& k : reservedKeys) reserved.insert(fold(k));
  std::vector<MapEntry> out;
  for (const auto& [k, v] : parsed.values) {
    const QString key = QString::fromStdString(k);
    // Throws at the first reserved key and names it as typed. The entries gathered so far are
    // discarded with the exception.
    if (reserved.count(fold(key))) throw MessageException(quickTexts().existsTip(key).toStdString());
    out.push_back({key, QString::fromStdString(v)});
  }
  return out;
}

Task<QVariant> showListQuickEdit(QWidget* context, std::vector<QString> values,
                                 std::function<void(std::vector<QString>)> onSaved, QString title,
                                 ListQuickEditOptions options) {
  const std::optional<int> max = options.itemMaxLength;
  const ItemValidator validator = options.itemValidator;
  // The apply runs long after this function has returned, so it captures copies. It is a plain
  // function, not a coroutine, and hands parse errors back as a failed task.
  QuickEditApply apply = [max, validator, onSaved](const QString& text) -> Task<void> {
    std::vector<QString> parsed;
    try {
      parsed = parseListQuickEdit(text, max, validator);
    } catch (...) {
      return Task<void>::fromError(std::current_exception());
    }
    // Outside the try block: an exception from onSaved leaves the apply directly, and the
    // session's leave catches it just like a failed task.
    if (onSaved) onSaved(std::move(parsed));
    return Task<void>::done();
  };
  // The language is set explicitly because the options default to YAML.
  return showQuickEdit(context, std::move(apply), listQuickEditText(values), std::move(title),
                       {.language = Language::text, .dialogs = options.dialogs});
}

Task<QVariant> showMapQuickEdit(QWidget* context, std::vector<MapEntry> entries, int keyMaxLength,
                                std::function<void(std::vector<MapEntry>)> onSaved, QString title, int valueMaxLength,
                                MapQuickEditOptions options) {
  const bool ignoreCase = options.ignoreKeyCase;
  const std::set<QString> reserved = options.reservedKeys;
  // Captures everything by copy, including onSaved and the two limits, since the parameters are
  // gone when the user leaves the editor.
  QuickEditApply apply = [=](const QString& text) -> Task<void> {
    std::vector<MapEntry> parsed;
    try {
      parsed = parseMapQuickEdit(text, keyMaxLength, valueMaxLength, ignoreCase, reserved);
    } catch (...) {
      return Task<void>::fromError(std::current_exception());
    }
    if (onSaved) onSaved(std::move(parsed));
    return Task<void>::done();
  };
  return showQuickEdit(context, std::move(apply), mapQuickEditText(entries), std::move(title),
                       {.language = Language::text, .dialogs = options.dialogs});
}

// The tooltip text is read when the action is built, so a change of language shows only after the
// caller builds it again.
ui::IconButtonData customSaveAction(QWidget*, std::function<void()> action) {
  return {.glyph = ui::Glyphs::check(), .onPressed = std::move(action), .tooltip = quickTexts().save()};
}

ui::IconButtonData customQuickEditAction(QWidget*, std::function<void()> action) {
  return {.glyph = FormPageGlyphs::editBox(), .onPressed = std::move(action), .tooltip = quickTexts().quickEdit()};
}

}  // namespace quorvex::views
