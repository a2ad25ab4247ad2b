#include "app/views/forms/form_samples.h"

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/text.h"
#include "app/views/forms/edit_views.h"
#include "app/views/forms/form_page.h"
#include "app/views/page_host.h"
#include "app/views/route_table.h"

#include <memory>

namespace quorvex::views {

namespace {

// A sample form: an account with a missing password, as after a failed save.
class SampleAccountForm : public PageHost {
 public:
  SampleAccountForm() {
    const AppLocalizations& t = currentAppLocalizations();
    server_ = std::make_unique<ui::TextEditingController>(QStringLiteral("proxy.example.net"));
    port_ = std::make_unique<ui::TextEditingController>(QStringLiteral("8443"));
    user_ = std::make_unique<ui::TextEditingController>(QStringLiteral("vimo"));
    secret_ = std::make_unique<ui::TextEditingController>();
    auto field = [](ui::TextEditingController* c, std::optional<QString> hint = std::nullopt) {
      return new FormRowTextField({.controller = c, .hintText = std::move(hint)});
    };
    auto* serverRow = new FormRow({.title = t.server(), .trailing = field(server_.get(), t.required())});
    auto* portRow = new FormRow({.title = t.port(), .trailing = field(port_.get(), t.required())});
    auto* userRow = new FormRow({.title = t.username(), .trailing = field(user_.get())});
    auto* secretRow = new FormRow(
        {.title = t.password(),
         .trailing = new FormRowSecretTextField({.controller = secret_.get(), .hintText = t.required()}),
         .invalid = true});
    auto* addRow = new FormRow({.title = t.address(), .leading = new EntryButton([] {}, true)});
    auto* removeRow = new FormRow({.title = QStringLiteral("203.0.113.7"), .leading = new EntryButton([] {}, false)});
    page_ = new FormPage({.title = t.account(),
                          .saveAction = [] {},
                          .errorMessage = t.emptyTip(t.password()),
                          .children = {ui::generateSection({serverRow, portRow, userRow, secretRow}),
                                       ui::generateSection({addRow, removeRow})}},
                         this);
    hostPage(page_);
  }
  ~SampleAccountForm() override {
    delete page_;
    page_ = nullptr;
  }

 private:
  std::unique_ptr<ui::TextEditingController> server_, port_, user_, secret_;
  FormPage* page_ = nullptr;
};

QWidget* formsSample(const AppServices&, const RouteArgs&) { return new SampleAccountForm(); }

QWidget* editViewsSample(const AppServices& services, const RouteArgs& args) {
  const AppLocalizations& t = currentAppLocalizations();
  const std::string kind = args.value("kind").value_or("list");
  if (kind == "map") {
    auto* view = new MapEditView(services, {.title = t.host(),
                                            .map = {{QStringLiteral("router.lan"), QStringLiteral("192.168.1.1")},
                                                    {QStringLiteral("nas.lan"), QStringLiteral("192.168.1.20")},
                                                    {QStringLiteral("printer.lan"), QStringLiteral("192.168.1.31")}}});
    // A sample change, so that Save and Reset show.
    std::vector<MapEntryRef> changed = view->entries();
    changed.push_back(std::make_shared<const MapEntry>(MapEntry{QStringLiteral("cam.lan"), QStringLiteral("192.168.1.44")}));
    view->setEntries(std::move(changed));
    return view;
  }
  if (kind != "list") throw RouteError("kind must be list or map");
  auto* view = new ListEditView(
      services, {.title = t.domain(),
                 .values = {QStringLiteral("example.com"), QStringLiteral("DOMAIN-SUFFIX,example.org,DIRECT"),
                            QStringLiteral("cdn.example.net"), QStringLiteral("bad value")},
                 .itemValidator = [](const QString& v) -> std::optional<QString> {
                   if (v.contains(QLatin1Char(' '))) return currentAppLocalizations().singleValueTip(currentAppLocalizations().domain());
                   return std::nullopt;
                 }});
  std::vector<QString> changed = view->entries();
  changed.push_back(QStringLiteral("static.example.io"));
  view->setEntries(std::move(changed));
  return view;
}

}  // namespace

void registerFormRoutes() {
  routeTable().add({"tools/debug/forms", formsSample});
  routeTable().add({"tools/debug/edit-views", editViewsSample});
}

}  // namespace quorvex::views
