/*
 * Builds the form that edits one profile: name, URL, secret key, update interval and a row for its
 * configuration file. Typed text lives in controllers that outlast each rebuild of the page, while
 * uploaded or edited file bytes wait in pendingBytes_ until the form is saved. Saving runs through
 * confirm, which checks the fields, lays them over the stored profile and then either stores the
 * profile, starts a download or saves the waiting bytes first. The editor page hands its text back
 * through saveEdit, which has it validated and closes the editor with the bytes as its result.
 * File work runs in coroutines, so code after a wait checks again that the pages it touches still
 * exist.
 */
#include "app/pages/profiles/profile_edit_page.h"

#include "app/common/app_path.h"
#include "app/common/number_format.h"
#include "app/common/text_helpers.h"
#include "app/l10n/app_localizations.h"
#include "app/views/forms/editor_entry.h"
#include "app/pages/profiles/profile_item.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/profiles.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/forms/form_page.h"
#include "app/views/list_item.h"
#include "app/views/record_views.h"
#include "app/views/subscription_views.h"

#include <QFile>
#include <QResizeEvent>

#include <chrono>

namespace quorvex::pages {

namespace {

constexpr int kNameMax = 64;
constexpr int kUrlMax = 2048;
// This limits what can be typed, not the value: ten digits reach 9999999999, and profileEditIssue
// is what judges the result.
constexpr int kIntervalDigits = 10;
// 4 px after the text, which the row's field draws 3 px toward the end.
constexpr double kUnitGap = 4 + views::kFormRowFieldShift;

const AppLocalizations& editTexts() { return currentAppLocalizations(); }


QString editQs(const std::string& s) { return QString::fromStdString(s); }

// An empty result is left to the caller; confirm then falls back to the copy the page was opened
// with.
std::optional<Profile> storedProfile(state::Container& cells, Int id) {
  return state::profileWithId(cells.read(state::profilesProvider), id);
}

// The download after a URL or key change: it belongs to the action, so it
// runs on after the page has closed.
Task<void> downloadLater(ProfilesAction* action, Profile profile) {
  // The profile is taken by value, so it lives in the coroutine's frame across this wait. The
  // action is a plain pointer, which is why confirm starts this in the action's own task scope.
  auto waiting = delay(std::chrono::milliseconds(300));
  co_await waiting;
  auto updating = action->updateProfile(std::move(profile));
  co_await updating;
}

QString trafficText(Int bytes) {
  const TrafficShow t = traffic(static_cast<double>(bytes));
  return editQs(t.value + t.unit);
}

}  // namespace

// A missing text and an empty one give the same message. Spaces alone are not empty, so they pass
// here.
std::optional<QString> validateProfileName(const AppLocalizations& t, const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return t.profileNameNullValidationDesc();
  return std::nullopt;
}

QString profileIssueMessage(const profiles::ProfileIssue& issue, const AppLocalizations& t) {
  switch (issue.kind) {
    case profiles::ProfileIssueKind::nameEmpty: return t.profileNameNullValidationDesc();
    case profiles::ProfileIssueKind::urlEmpty: return t.profileUrlNullValidationDesc();
    case profiles::ProfileIssueKind::urlInvalid: return t.profileUrlInvalidValidationDesc();
    case profiles::ProfileIssueKind::intervalEmpty: return t.profileAutoUpdateIntervalNullValidationDesc();
    case profiles::ProfileIssueKind::intervalInvalid: return t.profileAutoUpdateIntervalInvalidValidationDesc();
  }
  // Reached only by a kind the switch does not handle. With no default case, a compiler that
  // checks enum switches can point out a newly added kind.
  return {};
}

// An edit holding any other character is refused whole, not trimmed: with "12" in the field,
// pasting "3a" leaves "12". The test is for ASCII 0 to 9, so digits of other scripts are refused
// too, and an empty text passes so that the field can be cleared.
std::vector<ui::TextInputFormatterPtr> intervalFormatters() {
  auto digits = ui::textInputFormatter([](const ui::TextEditingValue& oldValue, const ui::TextEditingValue& newValue) {
    for (QChar c : newValue.text)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return oldValue;
    return newValue;
  });
  return ui::limitedFormatters({digits}, kIntervalDigits);
}

// ---- EditProfileView ----

EditProfileView::EditProfileView(views::AppServices services, Profile profile, QWidget* parent)
    : PageHost(parent), services_(services), profile_(std::move(profile)) {
  // The controllers must exist before rebuild runs, as it hands their raw pointers to the fields.
  label_ = std::make_unique<ui::TextEditingController>(editQs(profile_.label));
  url_ = std::make_unique<ui::TextEditingController>(editQs(profile_.url));
  age_ = std::make_unique<ui::TextEditingController>(editQs(profile_.ageSecretKey));
  interval_ = std::make_unique<ui::TextEditingController>(editQs(profiles::intervalText(profile_.autoUpdateDuration)));
  autoUpdate_ = profile_.autoUpdate;
  onClose = [this] { views::closeRouteWith(this, QVariant()); };
  rebuild();
  // Leaving is held up only while file bytes wait to be saved; changed text fields alone do not
  // make the page ask.
  new ui::PopGuard(this, [this](QWidget*) -> Task<bool> {
    if (!pendingBytes_) return Task<bool>::fromValue(true);
    return handleBack();
  });
  // The file's details arrive later, so the page first shows without its file row and readFileInfo
  // adds it.
  detach(services_.run([this] { return readFileInfo(); }));
}

EditProfileView::~EditProfileView() {
  age_->setText(QString());
  // The fields point to controllers owned by this object. Members are destroyed before the QWidget
  // base deletes its children, so the page has to go here, while the controllers are still alive.
  delete page_;
  page_ = nullptr;
  // Runs however the page was left, saved or not, provided the action exists.
  if (SetupAction* setup = services_.cells.read(state::setupActionProvider)) setup->autoApplyProfile();
}

profiles::ProfileEditFields EditProfileView::fields() const {
  return {label_->text().toStdString(), url_->text().toStdString(), age_->text().toStdString(),
          interval_->text().toStdString(), autoUpdate_};
}

// Worked out afresh from the current text at each call, so there is no stored result that could go
// stale.
std::optional<profiles::ProfileIssue> EditProfileView::issue() const {
  return profiles::profileEditIssue(profile_.type, fields());
}

// Gives nothing until a first refused save sets showIssues_, so a new form does not complain about
// fields the user has not reached yet.
std::optional<QString> EditProfileView::errorMessage() const {
  if (!showIssues_) return std::nullopt;
  if (auto i = issue()) return profileIssueMessage(*i, editTexts());
  return std::nullopt;
}

void EditProfileView::setAutoUpdate(bool on) {
  // An unchanged value must not cost a rebuild, which deletes the whole page and makes it again.
  if (on == autoUpdate_) return;
  autoUpdate_ = on;
  rebuild();
}

// Makes the page anew for the current autoUpdate_, since the interval row exists only while that
// is on. What the user typed survives because the controllers are members and not part of the
// page.
void EditProfileView::rebuild() {
  const AppLocalizations& t = editTexts();
  delete page_;
  // These pointed into the page just deleted. The URL and interval rows may not be made again
  // below, so a stale pointer would otherwise reach refresh.
  labelRow_ = urlRow_ = intervalRow_ = nullptr;
  // Before the first refused save typing changes no marks; after it, every edit renews the message
  // and the row marks, so a mended field clears at once.
  auto changed = [this](const QString&) {
    if (showIssues_) refresh();
  };
  const bool isUrl = profile_.type == ProfileType::url;
  std::vector<QWidget*> sections;
  std::vector<QWidget*> first;
  labelRow_ = new views::FormRow(
      {.title = t.name(),
       .trailing = new views::FormRowTextField({.controller = label_.get(),
                                                .hintText = t.required(),
                                                .inputAction = ui::TextInputAction::next,
                                                .inputFormatters = ui::limitedFormatters({}, kNameMax),
                                                .autocorrect = true,
                                                .onChanged = changed})});
  first.push_back(labelRow_);
  if (isUrl) {
    urlRow_ = new views::FormRow(
        {.title = t.url(),
         .trailing = new views::FormRowTextField({.controller = url_.get(),
                                                  .hintText = t.required(),
                                                  .keyboardType = ui::KeyboardType::url,
                                                  .inputFormatters = ui::limitedFormatters({}, kUrlMax),
                                                  .autocorrect = false,
                                                  .onChanged = changed})});
    first.push_back(urlRow_);
  }
  // This field has no onChanged because refresh marks no row for the key: it may stay empty.
  first.push_back(new views::FormRow(
      {.title = t.ageSecretKey(),
       .trailing = new views::FormRowSecretTextField({.controller = age_.get(), .hintText = t.optional()})}));
  sections.push_back(ui::generateSection(std::move(first)));
  if (isUrl) {
    std::vector<QWidget*> update;
    auto* sw = new ui::Switch(autoUpdate_);
    sw->setOnChanged([this](bool on) { setAutoUpdate(on); });
    // Taking the value at build time is enough, as each change of autoUpdate_ rebuilds this row
    // with a new one.
    const bool now = autoUpdate_;
    update.push_back(new views::FormRow(
        {.title = t.autoUpdate(), .trailing = sw, .onPressed = [this, now] { setAutoUpdate(!now); }}));
    if (autoUpdate_) {
      auto* field = new views::FormRowTextField({.controller = interval_.get(),
                                                 .hintText = t.required(),
                                                 .keyboardType = ui::KeyboardType::number,
                                                 .inputFormatters = intervalFormatters(),
                                                 .onChanged = changed});
      // Secondary, as the row's other texts: read from the theme it shows in.
      auto* unit = new views::RecordLineText(t.minutes(), [](QWidget* c) {
        ui::TextStyle st = ui::textStyleOf(c, ui::AppTextStyle::subheadline);
        st.color = ui::colorScheme(c)->onSurfaceVariant;
        return st;
      });
      // The field and its unit, 4 px apart, at the row's end.
      class FieldWithUnit : public ui::View {
       public:
        FieldWithUnit(QWidget* f, QWidget* u) : f_(f), u_(u) {
          f_->setParent(this);
          u_->setParent(this);
        }
        // The unit is measured first and the field gets what remains. At a width of 300, with a
        // unit 50 wide and a gap of 7, the field is measured at 243. An unbounded width counts as
        // 200 for this sum, and the result is then as wide as the two parts and not the full
        // width.
        QSizeF measure(const ui::BoxConstraints& c) const override {
          const ui::BoxConstraints s = c.sane();
          const QSizeF us = ui::measureWidget(u_, ui::BoxConstraints::loose(QSizeF(s.maxWidth, 1e6)));
          const double fw = std::max(0.0, (s.hasBoundedWidth() ? s.maxWidth : 200) - us.width() - kUnitGap);
          const QSizeF fs = ui::measureWidget(f_, ui::BoxConstraints{0, fw, 0, ui::BoxConstraints::kInfinity});
          return s.constrain(QSizeF(s.hasBoundedWidth() ? s.maxWidth : fs.width() + kUnitGap + us.width(),
                                    std::max(fs.height(), us.height())));
        }

       protected:
        void resizeEvent(QResizeEvent* e) override {
          View::resizeEvent(e);
          const QSizeF us = ui::measureWidget(u_, ui::BoxConstraints::loose(QSizeF(width(), height())));
          // The same sum as in measure, so the field is laid out at the width its height was
          // measured for. In a space too narrow for the unit and gap the field shrinks to 0 and
          // not below.
          const double fw = std::max(0.0, width() - us.width() - kUnitGap);
          f_->setGeometry(QRectF(0, 0, fw, height()).toAlignedRect());
          // The unit is centred on the height: 20 high in a row of 44, it starts at 12.
          u_->setGeometry(QRectF(fw + kUnitGap, (height() - us.height()) / 2, us.width(), us.height()).toAlignedRect());
        }

       private:
        QWidget* f_;
        QWidget* u_;
      };
      intervalRow_ = new views::FormRow({.title = t.autoUpdateInterval(), .trailing = new FieldWithUnit(field, unit)});
      update.push_back(intervalRow_);
    }
    sections.push_back(ui::generateSection(std::move(update)));
  }
  // Made empty here and filled by rebuildFileRow, so the file row can change later without
  // rebuilding the form and its text fields.
  fileSlot_ = new ui::SingleChildView();
  sections.push_back(ui::generateSection({fileSlot_}));
  views::FormPageArgs pa;
  pa.title = t.edit();
  pa.saveAction = [this] { detach(services_.run([this] { return confirm(); })); };
  pa.errorMessage = errorMessage();
  pa.children = std::move(sections);
  page_ = new views::FormPage(std::move(pa), this);
  hostPage(page_);
  setFocusProxy(page_);
  // Both calls need the new page in place: the first fills the fresh slot, the second puts the
  // error marks back on rows that were just made and carry none.
  rebuildFileRow();
  refresh();
}

// Shows the current issue as the page's message and on its row. There is one issue at a time, so
// at most one flag is true and the other rows are cleared: with an empty URL reported, only the
// URL row is marked.
void EditProfileView::refresh() {
  if (!page_) return;
  page_->setErrorMessage(errorMessage());
  // Plain flags: GCC's optimiser warns of an optional read on every branch.
  bool label = false, url = false, interval = false;
  if (showIssues_) {
    if (const std::optional<profiles::ProfileIssue> i = issue()) {
      label = i->field == profiles::ProfileField::label;
      url = i->field == profiles::ProfileField::url;
      interval = i->field == profiles::ProfileField::autoUpdateInterval;
    }
  }
  if (labelRow_) labelRow_->setInvalid(label);
  // A profile that is not of the URL type has no such row, and the interval row is also absent
  // while auto update is off.
  if (urlRow_) urlRow_->setInvalid(url);
  if (intervalRow_) intervalRow_->setInvalid(interval);
}

void EditProfileView::rebuildFileRow() {
  if (!fileSlot_) return;
  // Without file details there is nothing to show, so the slot is emptied and hidden until
  // readFileInfo or a later call has some.
  if (!fileInfo_) {
    fileSlot_->setChild(nullptr);
    fileSlot_->hide();
    return;
  }
  fileSlot_->show();
  const AppLocalizations& t = editTexts();
  QString since = t.unknown();
  if (fileInfo_->lastModified)
    since = editQs(getLastUpdateTimeDesc(qDateTimeOf(*fileInfo_->lastModified), views::relativeTimeTextsOf(t)));
  auto* subtitle = new views::RecordLineText(since, [](QWidget* c) {
    ui::TextStyle st = ui::textStyleOf(c, ui::AppTextStyle::caption1);
    st.color = ui::colorScheme(c)->onSurfaceVariant;
    return st;
  });
  // The size as traffic text, then the chevron.
  class SizeAndChevron : public ui::View {
   public:
    // Both parts become children of this view, so Qt deletes them with it when the row is
    // replaced.
    explicit SizeAndChevron(const QString& text) {
      text_ = new views::RecordLineText(text, [](QWidget* c) {
        ui::TextStyle st = ui::textStyleOf(c, ui::AppTextStyle::subheadline);
        st.color = ui::colorScheme(c)->onSurfaceVariant;
        return st;
      });
      text_->setParent(this);
      chevron_ = new ui::DisclosureIndicator(this);
    }
    // Both parts keep their natural size, measured here and in resizeEvent under the same loose
    // limits. A text 60 by 20 and a chevron 14 by 16 ask for 74 by 20.
    QSizeF measure(const ui::BoxConstraints& c) const override {
      const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints::loose(QSizeF(1e6, 1e6)));
      const QSizeF ch = ui::measureWidget(chevron_, ui::BoxConstraints::loose(QSizeF(1e6, 1e6)));
      return c.sane().constrain(QSizeF(t.width() + ch.width(), std::max(t.height(), ch.height())));
    }

   protected:
    void resizeEvent(QResizeEvent* e) override {
      View::resizeEvent(e);
      const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints::loose(QSizeF(1e6, 1e6)));
      const QSizeF ch = ui::measureWidget(chevron_, ui::BoxConstraints::loose(QSizeF(1e6, 1e6)));
      text_->setGeometry(QRectF(0, (height() - t.height()) / 2, t.width(), t.height()).toAlignedRect());
      chevron_->setGeometry(QRectF(t.width(), (height() - ch.height()) / 2, ch.width(), ch.height()).toAlignedRect());
    }

   private:
    QWidget* text_;
    QWidget* chevron_;
  };
  auto* size = new SizeAndChevron(trafficText(fileInfo_->size));
  ui::DecorationListItem::Args a;
  a.title = new ui::StyledText(t.profile(), std::nullopt, 1);
  a.subtitle = subtitle;
  a.trailing = size;
  a.onTap = [this] { editFile(); };
  auto* row = new ui::DecorationListItem(std::move(a));
  ui::PopupMenuItem edit;
  edit.label = t.edit();
  edit.glyph = ui::Glyphs::edit();
  // A menu's items may be chosen after its row went.
  edit.action = tasks_.guard([this] { editFile(); });
  ui::PopupMenuItem upload;
  upload.label = t.upload();
  upload.glyph = views::FormPageGlyphs::plus();
  upload.action = tasks_.guard([this] { uploadFile(); });
  fileSlot_->setChild(new ui::ContextMenuRegion({edit, upload}, row));
}

// The path is stored before the row is shown, so openEditor, which is reached through that row,
// finds filePath_ set.
Task<void> EditProfileView::readFileInfo() {
  auto pathing = appPath().getProfilePath(std::to_string(profile_.id));
  filePath_ = co_await pathing;
  fileInfo_ = getFileInfo(filePath_);
  rebuildFileRow();
}

// Takes new file content without writing it to disk. The row then shows the size and time of the
// waiting bytes and not those of the stored file.
void EditProfileView::setUploadedBytes(std::string bytes) {
  if (fileInfo_) {
    // The size must be read before the bytes are moved away below.
    fileInfo_->size = static_cast<Int>(bytes.size());
    fileInfo_->lastModified = localNow();
  }
  // From here on leaving the page asks first and confirm takes its longer path. An empty file
  // counts as well, since the optional is set even when its string has no bytes.
  pendingBytes_ = std::move(bytes);
  rebuildFileRow();
}

void EditProfileView::setEditedBytes(std::string bytes) {
  // Kept apart from the pending bytes so that opening the editor again shows this edit and not the
  // file on disk.
  editedBytes_ = bytes;
  setUploadedBytes(std::move(bytes));
}

void EditProfileView::close() {
  // Several paths can end in a close; the flag lets onClose run once.
  if (closing_) return;
  closing_ = true;
  if (onClose) onClose();
}

// Saves the form. It returns with the page still open when a field has an issue or the file was
// not saved, so a caller cannot take its end as success.
Task<void> EditProfileView::confirm() {
  if (issue()) {
    showIssues_ = true;
    refresh();
    co_return;
  }
  ProfilesAction& action = services_.action(state::profilesActionProvider);
  // The stored profile may have changed since the page opened, for instance through an update, so
  // the edits are laid over its present state and not over the old copy.
  const Profile base = storedProfile(services_.cells, profile_.id).value_or(profile_);
  Profile next = profiles::editedProfile(base, fields());
  if (!pendingBytes_) {
    // A changed source is passed to updateProfile instead of being stored here, and the page
    // closes without waiting for it. Any other change is stored before the page closes.
    if (profiles::sourceChanged(base, next)) {
      ProfilesAction* a = &action;
      views::AppServices services = services_;
      detach(action.taskScope().start(
          [&] { return services.run([a, next] { return downloadLater(a, next); }); }));
    } else {
      auto putting = services_.run([&action, next] { return action.putProfile(next); });
      co_await putting;
    }
    close();
    co_return;
  }
  // A later update could replace the file about to be saved, so the user may switch updates off.
  // Only next is changed: if the save then fails, the form keeps its switch and the question comes
  // again at the next try.
  if (next.type == ProfileType::url && autoUpdate_) {
    if (DialogService* d = services_.dialogs()) {
      MessageOptions o;
      o.title = editTexts().tip();
      auto asking = d->showMessage(editTexts().profileHasUpdate(), o);
      if (co_await asking == true) next.autoUpdate = false;
    }
  }
  // A copy, because pendingBytes_ has to keep its content in case the save does not go through.
  const std::string bytes = *pendingBytes_;
  // A configuration the core refused is cut down to its proxies only if the
  // user says so; a no keeps the stored file and the page open.
  auto saving = services_.run([&action, next, bytes] { return action.saveProfileBytesOrAsk(next, bytes); });
  const std::optional<std::optional<Profile>> attempt = co_await saving;
  // The outer optional is empty when the run itself failed, the inner one when the action gave
  // back no profile. Either way the page stays open with its bytes still pending, and the profile
  // is not stored.
  if (!attempt) co_return;
  const std::optional<Profile>& saved = *attempt;
  if (!saved) co_return;
  auto putting = services_.run([&action, p = *saved] { return action.putProfile(p); });
  co_await putting;
  // Cleared before closing, so the guard set in the constructor has nothing left to ask about.
  pendingBytes_.reset();
  close();
}

// Answers whether the page may leave. Any answer but yes lets it go and drops the waiting bytes,
// as does having no dialog service.
Task<bool> EditProfileView::handleBack() {
  DialogService* d = services_.dialogs();
  if (!d) co_return true;
  MessageOptions o;
  o.title = editTexts().tip();
  auto asking = d->showMessage(editTexts().fileIsUpdate(), o);
  if (co_await asking != true) co_return true;
  auto saving = confirm();
  co_await saving;
  // False even after a good save, because confirm has then closed the page itself; after a failed
  // one the page must stay.
  co_return false;
}

void EditProfileView::editFile() { detach(services_.run([this] { return openEditor(); })); }

void EditProfileView::uploadFile() { detach(services_.run([this] { return pickUpload(); })); }

Task<void> EditProfileView::pickUpload() {
  DialogService* d = services_.dialogs();
  if (!d) co_return;
  auto picking = services_.run([d] { return d->pickFile(); });
  const std::optional<std::optional<QString>> picked = co_await picking;
  // Empty outside means the run failed, empty inside that no file was chosen; the form is left as
  // it was.
  if (!picked || !*picked) co_return;
  QFile f(**picked);
  if (!f.open(QIODevice::ReadOnly)) {
    d->showBanner(f.errorString(), BannerLevel::error);
    co_return;
  }
  setUploadedBytes(f.readAll().toStdString());
}

Task<void> EditProfileView::openEditor() {
  EditorPageArgs args;
  args.title = editQs(takeFirstValid(trimText(profile_.label), {std::to_string(profile_.id)}));
  args.language = Language::yaml;
  args.schema = EditorSchema::config;
  args.readOnly = false;
  // Copied now, so the loader needs nothing from this form when the editor calls it.
  const std::optional<std::string> edited = editedBytes_;
  const QString path = editQs(filePath_);
  args.loadDocument = [edited, path]() -> Task<std::optional<CodeForgeDocument>> {
    // The values go in as parameters because a coroutine copies those into its frame. Captures
    // stay in the lambda object, which may be gone when the coroutine resumes.
    return [](std::optional<std::string> e, QString p) -> Task<std::optional<CodeForgeDocument>> {
      if (e) co_return co_await CodeForgeDocument::fromUtf8(QByteArray::fromStdString(*e));
      co_return co_await openEditorFile(p);
    }(edited, path);
  };
  // The editor page may outlive the form: past it, there is nothing to save to.
  args.onSave = [this, life = tasks_.watch()](QWidget* page, const QString&,
                                              EditorContentPtr content) -> std::optional<Task<void>> {
    if (!life) return std::nullopt;
    // Bound to the form: if it goes meanwhile the save is cancelled, which the editor takes quietly.
    return [](EditProfileView* view, QPointer<QWidget> editor, EditorContentPtr c) -> Task<void> {
      auto reading = c->readBytes();
      QByteArray bytes = co_await reading;
      // The editor page may have closed while its text was being read, and then there is nothing
      // to check or close.
      if (!editor) co_return;
      auto saving = view->saveEdit(editor, std::move(bytes));
      co_await saving;
    }(this, QPointer<QWidget>(page), std::move(content));
  };
  // Not bound to the form: the editor awaits the answer, which past the form is "leave".
  QPointer<EditProfileView> self(this);
  args.onPop = [self](QWidget* page, const QString& title, EditorContentPtr content) -> Task<bool> {
    return [](QPointer<EditProfileView> view, QPointer<QWidget> editor, QString t, EditorContentPtr c) -> Task<bool> {
      // A form that has gone gives no dialog service, so the editor may leave without a question.
      DialogService* d = view ? view->services_.dialogs() : nullptr;
      if (!d) co_return true;
      MessageOptions o;
      o.title = t;
      auto asking = d->showMessage(editTexts().hasCacheChange(), o);
      if (co_await asking != true) co_return true;
      // Both pages are checked again, as either may have closed while the question was open.
      if (!editor || !view) co_return true;
      auto reading = c->readBytes();
      QByteArray bytes = co_await reading;
      if (view && editor)
        detach(view->services_.run([v = view.data(), e = editor.data(), b = std::move(bytes)]() mutable {
          return v->saveEdit(e, std::move(b));
        }));
      // The editor stays for now. The save started above runs on its own and closes the editor
      // once the check lets it.
      co_return false;
    }(self, QPointer<QWidget>(page), title, std::move(content));
  };
  views::AppServices services = services_;
  auto pushing = ui::pushPage(this, [services, args]() -> QWidget* { return views::buildEditorPage(services, args); });
  const QVariant v = co_await pushing;
  // Only a close that carries bytes, as in saveEdit, changes the form; leaving the editor without
  // saving gives no such value.
  if (!v.isValid() || !v.canConvert<QByteArray>()) co_return;
  setEditedBytes(v.toByteArray().toStdString());
}

// Has the text checked and, unless that finds an error, closes the editor with the bytes, which
// openEditor is waiting for. Nothing is written to the stored profile here.
Task<void> EditProfileView::saveEdit(QWidget* editor, QByteArray bytes) {
  // The check and the alert take time, so the editor is watched and not kept as a bare pointer.
  QPointer<QWidget> page(editor);
  ProfilesAction& action = services_.action(state::profilesActionProvider);
  SafeRunOptions o;
  o.silence = false;
  o.title = editTexts().tip().toStdString();
  const std::string text = bytes.toStdString();
  const Int id = profile_.id;
  auto checking = services_.run([&action, text, id] { return action.validateConfigWithData(text, id); }, o);
  const std::optional<std::optional<std::string>> answer = co_await checking;
  // A text inside the answer is the error found: it is shown, and the editor stays open with the
  // user's work.
  if (answer && *answer) {
    if (DialogService* d = services_.dialogs()) {
      AlertOptions a;
      a.title = editTexts().tip();
      auto alerting = d->showAlert(editQs(**answer), a);
      co_await alerting;
    }
    co_return;
  }
  // A check that itself failed has shown its alert; the final save checks again.
  if (page) views::closeRouteWith(page, QVariant(bytes));
}

// Made without a parent, so whoever receives it must place it among other widgets or delete it.
QWidget* editProfileView(const views::AppServices& services, const Profile& profile) {
  return new EditProfileView(services, profile);
}

}  // namespace quorvex::pages
