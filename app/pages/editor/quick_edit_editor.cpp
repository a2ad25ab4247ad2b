#include "app/pages/editor/quick_edit_editor.h"

#include "app/pages/editor/editor_page.h"

#include <utility>

namespace quorvex {

namespace {
// A coroutine of its own: its parameters live in its frame, where a lambda
// coroutine's captures would go with the lambda.
Task<bool> leaveThroughSession(std::shared_ptr<views::QuickEditSession> session, EditorContentPtr content) {
  const QString text = co_await content->readText();
  co_return co_await session->leave(text);
}
}  // namespace

QWidget* quickEditEditorPage(const views::AppServices& services, QString title,
                             std::shared_ptr<views::QuickEditSession> session) {
  EditorPageArgs args;
  args.title = std::move(title);
  args.content = session->initialText();
  args.language = session->options().language;
  args.schema = session->options().schema;
  args.readOnly = false;
  // Asked only when the text changed: the session applies it or asks
  // whether to throw the edits away. The page owns the session while open.
  args.onPop = [session](QWidget*, const QString&, EditorContentPtr content) {
    return leaveThroughSession(session, std::move(content));
  };
  return new EditorPage(services, std::move(args));
}

}  // namespace quorvex
