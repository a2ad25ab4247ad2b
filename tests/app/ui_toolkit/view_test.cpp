#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/mouse_region.h"
#include "app/ui_toolkit/picture.h"
#include "app/ui_toolkit/view_moves.h"
#include "app/ui_toolkit/ui_errors.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"
#include "tests/support/painting.h"

#include <QHoverEvent>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace quorvex::ui {
namespace {

struct AccentValue {
  int accent = 0;
};

class Reader : public View {
 public:
  explicit Reader(QWidget* parent, bool reads) : View(parent), reads_(reads) { read(); }
  int accent = -1;

 protected:
  void dependenciesChanged() override { read(); }

 private:
  void read() {
    if (!reads_) return;
    const auto theme = Scope<AccentValue>::of(this);
    accent = theme ? theme->accent : -1;
  }
  bool reads_;
};

TEST(Scope, ChangeReachesOnlyDependants) {
  View root;
  auto* scope = new Scope<AccentValue>(&root, std::make_shared<AccentValue>(AccentValue{1}));
  auto* a = new Reader(&root, true);
  auto* middle = new View(&root);
  auto* b = new Reader(middle, true);
  auto* c = new Reader(middle, false);
  // An inner scope shadows the outer one for its subtree.
  auto* innerHost = new View(&root);
  auto* inner = new Scope<AccentValue>(innerHost, std::make_shared<AccentValue>(AccentValue{7}));
  auto* d = new Reader(innerHost, true);
  EXPECT_EQ(a->accent, 1);
  EXPECT_EQ(b->accent, 1);
  EXPECT_EQ(d->accent, 7);
  EXPECT_EQ(scope->dependantCount(), 2u);

  scope->setValue(std::make_shared<AccentValue>(AccentValue{2}));
  EXPECT_EQ(a->dependencyChanges(), 1);
  EXPECT_EQ(b->dependencyChanges(), 1);
  EXPECT_EQ(c->dependencyChanges(), 0);
  EXPECT_EQ(d->dependencyChanges(), 0);
  EXPECT_EQ(middle->dependencyChanges(), 0);
  EXPECT_EQ(a->accent, 2);

  // The same object again is no change.
  scope->setValue(scope->value());
  EXPECT_EQ(a->dependencyChanges(), 1);

  inner->setValue(std::make_shared<AccentValue>(AccentValue{8}));
  EXPECT_EQ(d->accent, 8);
  EXPECT_EQ(a->dependencyChanges(), 1);

  // A dependant that has gone is not called.
  delete b;
  scope->setValue(std::make_shared<AccentValue>(AccentValue{3}));
  EXPECT_EQ(a->accent, 3);
  EXPECT_EQ(scope->dependantCount(), 1u);

  // Two watchers of one widget are both told.
  int first = 0, second = 0;
  Scope<AccentValue>::watch(c, &first, [&] { ++first; });
  Scope<AccentValue>::watch(c, &second, [&] { ++second; });
  scope->setValue(std::make_shared<AccentValue>(AccentValue{4}));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(c->dependencyChanges(), 0);

  // Without a scope above, lookups give null.
  View lonely;
  EXPECT_EQ(Scope<AccentValue>::maybeOf(&lonely), nullptr);
  // Deleting a scope leaves lookups to the next one out.
  delete inner;
  EXPECT_EQ(Scope<AccentValue>::maybeOf(d)->accent, 4);
}

struct LocaleValue {
  int locale = 0;
};

// Reads both scopes, as a row reads theme and texts.
class TwoReader : public View {
 public:
  explicit TwoReader(QWidget* parent = nullptr) : View(parent) { read(); }
  int accent = -1, locale = -1;

 protected:
  void dependenciesChanged() override { read(); }

 private:
  void read() {
    const auto a = Scope<AccentValue>::of(this);
    const auto l = Scope<LocaleValue>::of(this);
    accent = a ? a->accent : -1;
    locale = l ? l->locale : -1;
  }
};

// root (accent 1, locale 1) ─ left, right (accent 2) ; `moving` ─ ... ─ deep.
struct MoveFixture {
  View root;
  Scope<AccentValue>* accent = new Scope<AccentValue>(&root, std::make_shared<AccentValue>(AccentValue{1}));
  Scope<LocaleValue>* locale = new Scope<LocaleValue>(&root, std::make_shared<LocaleValue>(LocaleValue{1}));
  View* left = new View(&root);
  View* right = new View(&root);
  Scope<AccentValue>* rightAccent = new Scope<AccentValue>(right, std::make_shared<AccentValue>(AccentValue{2}));
  TwoReader* moving = new TwoReader(left);
  View* middle = new View(moving);
  TwoReader* deep = new TwoReader(new View(middle));
};

TEST(Scope, MoveTellsOnlyViewsWhoseScopesChanged) {
  MoveFixture f;
  ASSERT_EQ(f.deep->accent, 1);
  // Within the same scopes nothing is told.
  auto* sibling = new View(f.left);
  f.moving->setParent(sibling);
  EXPECT_EQ(f.moving->dependencyChanges(), 0);
  EXPECT_EQ(f.deep->dependencyChanges(), 0);

  // Under another accent the deep child learns it and follows its changes
  // from then on; the old scope no longer reaches it.
  f.moving->setParent(f.right);
  EXPECT_EQ(f.deep->accent, 2);
  EXPECT_EQ(f.deep->dependencyChanges(), 1);
  EXPECT_EQ(f.moving->accent, 2);
  f.rightAccent->setValue(std::make_shared<AccentValue>(AccentValue{3}));
  EXPECT_EQ(f.deep->accent, 3);
  // The texts above both places are the same scope: a change still reaches.
  f.locale->setValue(std::make_shared<LocaleValue>(LocaleValue{5}));
  EXPECT_EQ(f.deep->locale, 5);
  EXPECT_EQ(f.moving->locale, 5);

  // Taken out of every scope, views learn they have none; back in, they
  // read the root's.
  f.moving->setParent(nullptr);
  EXPECT_EQ(f.deep->accent, -1);
  EXPECT_EQ(f.deep->locale, -1);
  f.moving->setParent(f.left);
  EXPECT_EQ(f.deep->accent, 1);
  EXPECT_EQ(f.deep->locale, 5);
  f.accent->setValue(std::make_shared<AccentValue>(AccentValue{9}));
  EXPECT_EQ(f.deep->accent, 9);
  delete f.moving;
}

// A tree lifted out and put back within a relocation (a frame rebuilt
// around its body) compares where it left with where it lands: told once
// for what changed, not on the way out and again in.
TEST(Scope, ARelocatedTreeComparesWhereItLeftWithWhereItLands) {
  MoveFixture f;
  {
    const ScopedRelocation relocation;
    f.moving->setParent(nullptr);
    EXPECT_EQ(f.deep->dependencyChanges(), 0) << "nothing to read while out";
    f.moving->setParent(f.left);
  }
  EXPECT_EQ(f.deep->dependencyChanges(), 0) << "back under the same scopes";
  EXPECT_EQ(f.deep->accent, 1);

  // Landing under another accent: told once, and following it from then on.
  {
    const ScopedRelocation relocation;
    f.moving->setParent(nullptr);
    f.moving->setParent(f.right);
  }
  EXPECT_EQ(f.deep->dependencyChanges(), 1);
  EXPECT_EQ(f.deep->accent, 2);
  f.rightAccent->setValue(std::make_shared<AccentValue>(AccentValue{3}));
  EXPECT_EQ(f.deep->accent, 3);

  // A scope of the place it left that went meanwhile counts as changed.
  auto* host = new View(&f.root);
  auto* hostAccent = new Scope<AccentValue>(host, std::make_shared<AccentValue>(AccentValue{6}));
  f.moving->setParent(host);
  ASSERT_EQ(f.deep->accent, 6);
  {
    const ScopedRelocation relocation;
    f.moving->setParent(nullptr);
    delete hostAccent;
    f.moving->setParent(host);
  }
  EXPECT_EQ(f.deep->accent, 1);

  // A view that read while out (a change of a scope it followed) found no
  // scope: the place it lands tells the whole tree again.
  {
    const ScopedRelocation relocation;
    f.moving->setParent(nullptr);
    f.accent->setValue(std::make_shared<AccentValue>(AccentValue{8}));
    EXPECT_EQ(f.deep->accent, -1);
    f.moving->setParent(host);
  }
  EXPECT_EQ(f.deep->accent, 8);

  // Still out when the relocation ends: it learns it has no scopes then.
  {
    const ScopedRelocation relocation;
    f.moving->setParent(nullptr);
    EXPECT_EQ(f.deep->accent, 8);
  }
  EXPECT_EQ(f.deep->accent, -1);
  EXPECT_EQ(f.deep->locale, -1);
  delete f.moving;
}

// A page moved into a new wrapper that then takes the page's place (a
// navigator made for it) stands under the same scopes as before: from the
// wrapper's side it seems to come from none, but it compares where it stood
// itself. A view built inside it meanwhile is told on its own, not the
// whole tree around it.
TEST(Scope, ARelocationIntoANewWrapperTellsOnlyWhatStandsUnderOtherScopes) {
  MoveFixture f;
  TwoReader* built = nullptr;
  {
    const ScopedRelocation relocation;
    auto* wrapper = new View();
    f.moving->setParent(wrapper);
    built = new TwoReader(f.middle);
    EXPECT_EQ(built->accent, -1) << "built out of place";
    wrapper->setParent(f.left);
  }
  EXPECT_EQ(f.moving->dependencyChanges(), 0);
  EXPECT_EQ(f.deep->dependencyChanges(), 0);
  EXPECT_EQ(built->accent, 1);
  EXPECT_EQ(built->locale, 1);
  // Both follow their scopes from then on.
  f.accent->setValue(std::make_shared<AccentValue>(AccentValue{4}));
  EXPECT_EQ(f.deep->accent, 4);
  EXPECT_EQ(built->accent, 4);

  // A new wrapper under another accent: the tree learns it.
  {
    const ScopedRelocation relocation;
    auto* wrapper = new View();
    f.moving->setParent(wrapper);
    wrapper->setParent(f.right);
  }
  EXPECT_EQ(f.deep->accent, 2);
  EXPECT_EQ(f.deep->dependencyChanges(), 2);
  EXPECT_EQ(built->accent, 2);
  f.rightAccent->setValue(std::make_shared<AccentValue>(AccentValue{5}));
  EXPECT_EQ(f.deep->accent, 5);
}

// A hidden view's missed resize is delivered with its updates held off when
// its parent is drawn off screen; what the view builds in that resize still
// paints once shown (Qt gives the view its updates back, not its new
// children).
class RebuildOnResize : public View {
 public:
  using View::View;
  QPointer<QWidget> built;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    delete built.data();
    built = new QWidget(this);
    new QWidget(built);
    built->show();
  }
};

TEST(View, WhatItBuildsInAResizeDeliveredOffScreenPaintsOnceShown) {
  QWidget top;
  top.resize(300, 200);
  auto* middle = new QWidget(&top);
  middle->resize(300, 200);
  auto* view = new RebuildOnResize(middle);
  top.show();
  middle->hide();
  view->resize(120, 50);
  (void)middle->grab();
  middle->show();
  ASSERT_TRUE(view->built);
  EXPECT_TRUE(view->updatesEnabled());
  EXPECT_TRUE(view->built->updatesEnabled());
  EXPECT_TRUE(view->built->findChild<QWidget*>()->updatesEnabled());
  // Updates asked off stay off.
  middle->setUpdatesEnabled(false);
  view->resize(140, 50);
  EXPECT_FALSE(view->built->updatesEnabled());
  middle->setUpdatesEnabled(true);
  EXPECT_TRUE(view->built->updatesEnabled());
}

// A view that throws while it is told (the relocation's end runs in a
// destructor, where an escaping exception ends the program) is reported;
// the views told after it still hear the news.
class ThrowingReader : public View {
 public:
  using View::View;

 protected:
  void dependenciesChanged() override { throw std::length_error("planted"); }
};

TEST(Scope, AnExceptionWhileARelocationTellsIsReportedAndTheRestAreTold) {
  MoveFixture f;
  new ThrowingReader(f.moving);
  f.middle->raise();  // told before the subtree that holds `deep`
  std::vector<std::pair<std::string, std::string>> reports;
  setUiExceptionReporter([&reports](const std::string& where, const std::string& what) { reports.emplace_back(where, what); });
  {
    const ScopedRelocation relocation;
    f.moving->setParent(nullptr);
    f.moving->setParent(f.right);
  }
  setUiExceptionReporter(nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, "planted");
  EXPECT_EQ(f.deep->accent, 2) << "told after the one that threw";
  EXPECT_EQ(f.moving->accent, 2);
}

TEST(Scope, MoveStopsWhereANearerScopeShadowsTheChange) {
  MoveFixture f;
  // An accent of its own inside the moving subtree: the accent change of a
  // move does not reach below it, the locale change still does.
  new Scope<AccentValue>(f.middle, std::make_shared<AccentValue>(AccentValue{7}));
  ScopeBase::announce(f.middle, typeid(AccentValue));
  ASSERT_EQ(f.deep->accent, 7);
  const int deepBefore = f.deep->dependencyChanges();
  f.moving->setParent(f.right);
  EXPECT_EQ(f.moving->accent, 2);
  EXPECT_EQ(f.deep->dependencyChanges(), deepBefore);
  EXPECT_EQ(f.deep->accent, 7);

  // Out of the root's locale, the shadowed subtree still learns of that.
  View elsewhere;
  new Scope<LocaleValue>(&elsewhere, std::make_shared<LocaleValue>(LocaleValue{4}));
  f.moving->setParent(&elsewhere);
  EXPECT_EQ(f.deep->locale, 4);
  EXPECT_EQ(f.deep->accent, 7);
  EXPECT_EQ(f.moving->accent, -1);
  delete f.moving;
}

TEST(Scope, BuiltApartThenPlacedLearnsOnceAndMovesLeaveNothingStale) {
  View root;
  auto* accent = new Scope<AccentValue>(&root, std::make_shared<AccentValue>(AccentValue{1}));
  // A row assembled bottom-up before it is placed.
  auto* leaf = new TwoReader();
  auto* mid = new TwoReader();
  leaf->setParent(mid);
  auto* row = new TwoReader();
  mid->setParent(row);
  EXPECT_EQ(leaf->dependencyChanges(), 0);
  row->setParent(&root);
  EXPECT_EQ(leaf->dependencyChanges(), 1);
  EXPECT_EQ(leaf->accent, 1);
  // Moved on after its first place was deleted: it still follows the root.
  auto* holder = new View(&root);
  row->setParent(holder);
  mid->setParent(new View(&root));
  delete holder;
  EXPECT_EQ(mid->accent, 1);
  accent->setValue(std::make_shared<AccentValue>(AccentValue{6}));
  EXPECT_EQ(leaf->accent, 6);
  EXPECT_EQ(mid->accent, 6);
}

class BrightnessReader : public View {
 public:
  explicit BrightnessReader(QWidget* parent) : View(parent) { read(); }
  Brightness brightness = Brightness::light;

 protected:
  void dependenciesChanged() override { read(); }

 private:
  void read() { brightness = Theme::of(this)->brightness(); }
};

TEST(Scope, MoveUnderAnotherThemeReachesADeepChildAndItsLaterChanges) {
  View root;
  new Theme(&root, ThemeData::make(ThemeDataArgs{Brightness::light}));
  auto* darkHost = new View(&root);
  auto* dark = new Theme(darkHost, ThemeData::make(ThemeDataArgs{Brightness::dark}));
  auto* card = new View(&root);
  QWidget* plain = new QWidget(new View(card));  // not a view on the way down
  auto* deep = new BrightnessReader(new View(plain));
  ASSERT_EQ(deep->brightness, Brightness::light);
  card->setParent(darkHost);
  EXPECT_EQ(deep->brightness, Brightness::dark);
  dark->setData(ThemeData::make(ThemeDataArgs{Brightness::light}));
  EXPECT_EQ(deep->brightness, Brightness::light);
}

TEST(Scope, ManyReadersRegisterOnceEach) {
  View root;
  auto* accent = new Scope<AccentValue>(&root, std::make_shared<AccentValue>(AccentValue{1}));
  std::vector<Reader*> readers;
  for (int i = 0; i < 300; ++i) readers.push_back(new Reader(&root, true));
  // Reading again does not add a second registration.
  for (Reader* r : readers) (void)Scope<AccentValue>::of(r);
  EXPECT_EQ(accent->dependantCount(), 300u);
  for (int i = 0; i < 300; i += 2) delete readers[static_cast<std::size_t>(i)];
  for (int i = 0; i < 200; ++i) new Reader(&root, true);
  EXPECT_EQ(accent->dependantCount(), 350u);
  accent->setValue(std::make_shared<AccentValue>(AccentValue{2}));
  for (int i = 1; i < 300; i += 2) {
    EXPECT_EQ(readers[static_cast<std::size_t>(i)]->accent, 2);
    EXPECT_EQ(readers[static_cast<std::size_t>(i)]->dependencyChanges(), 1);
  }
}

// A look-up is answered again after each change that can move the nearest
// scope: the widgets between reader and scope are plain ones, which Qt tells
// nothing of a move above them.
TEST(Scope, AKeptLookUpFollowsEveryChangeOfTheChainAbove) {
  struct Tree {
    QWidget outer, other;
    Scope<AccentValue>* outerScope = new Scope<AccentValue>(&outer, std::make_shared<AccentValue>(AccentValue{1}));
    Scope<AccentValue>* otherScope = new Scope<AccentValue>(&other, std::make_shared<AccentValue>(AccentValue{2}));
    QWidget* middle = new QWidget(&outer);
    QWidget* leaf = new QWidget(middle);
    ~Tree() {
      delete leaf;
      if (!middle->parent()) delete middle;
    }
  };
  const auto accentAt = [](const QWidget* w) {
    const auto v = Scope<AccentValue>::maybeOf(w);
    return v ? v->accent : -1;
  };
  struct Case {
    const char* name;
    std::function<void(Tree&)> change;
    int expected;
  };
  const std::vector<Case> cases = {
      {"an ancestor moves under another scope", [](Tree& t) { t.middle->setParent(&t.other); }, 2},
      {"the reader itself moves", [](Tree& t) { t.leaf->setParent(&t.other); }, 2},
      {"an ancestor leaves the tree", [](Tree& t) { t.middle->setParent(nullptr); }, -1},
      {"a nearer scope is placed",
       [](Tree& t) { new Scope<AccentValue>(t.middle, std::make_shared<AccentValue>(AccentValue{3})); }, 3},
      {"the nearest scope goes", [](Tree& t) { delete t.outerScope; }, -1},
      {"a nearer scope comes and goes",
       [](Tree& t) { delete new Scope<AccentValue>(t.middle, std::make_shared<AccentValue>(AccentValue{3})); }, 1},
      {"a view between them goes and the reader is placed where it stood",
       [](Tree& t) {
         auto* view = new View(&t.other);
         t.leaf->setParent(view);
         t.leaf->setParent(t.middle);
         delete view;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    ASSERT_EQ(accentAt(t.leaf), 1);
    ASSERT_EQ(accentAt(t.leaf), 1);
    c.change(t);
    EXPECT_EQ(accentAt(t.leaf), c.expected);
  }
}

class Label : public View {
 public:
  using View::View;
  QSizeF measure(const BoxConstraints& c) const override {
    // Wraps: 120 wide on one line, two lines when narrower.
    const qreal w = c.constrainWidth(120);
    return c.constrain(QSizeF(w, w < 120 ? 40 : 20));
  }
  std::optional<qreal> baseline() const override { return 15.5; }
};

TEST(Measure, DryLayoutIntrinsicsAndBaseline) {
  Label label;
  EXPECT_EQ(label.measure(BoxConstraints{}), QSizeF(120, 20));
  EXPECT_EQ(label.measure(BoxConstraints::loose({100, 100})), QSizeF(100, 40));
  EXPECT_EQ(label.measure(BoxConstraints::tight({50, 50})), QSizeF(50, 50));
  EXPECT_EQ(label.maxIntrinsicWidth(BoxConstraints::kInfinity), 120);
  EXPECT_EQ(label.minIntrinsicHeight(80), 40);
  EXPECT_EQ(label.sizeHint(), QSize(120, 20));
  EXPECT_EQ(baselineOf(&label), 15.5);
  EXPECT_EQ(measureWidget(&label, BoxConstraints::loose({60, 30})), QSizeF(60, 30));
  // A plain widget is measured from its size hint.
  QWidget plain;
  plain.setMinimumSize(30, 10);
  EXPECT_EQ(measureWidget(&plain, BoxConstraints::loose({20, 100})).width(), 20);
  EXPECT_FALSE(baselineOf(&plain).has_value());

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const BoxConstraints broken = BoxConstraints{nan, -5, 10, 4}.sane();
  EXPECT_EQ(broken.minWidth, 0);
  EXPECT_EQ(broken.maxWidth, BoxConstraints::kInfinity);
  EXPECT_EQ(broken.maxHeight, 10);
  EXPECT_EQ(BoxConstraints{}.constrain(QSizeF(nan, 5)), QSizeF(0, 5));
  EXPECT_EQ(BoxConstraints::loose({100, 50}).deflate(QMarginsF(10, 5, 10, 5)), (BoxConstraints{0, 80, 0, 40}));
}

using Fill = testing_support::SolidBlock;

QImage renderOf(QWidget& w) { return testing_support::renderedOn(w, Qt::transparent); }

// On screen, a layer that only moves or fades reuses its widget as rendered;
// a widget below it that repaints is rendered anew.
TEST(Layer, MovingALayerReusesTheRenderedWidgetUntilItChanges) {
  Fill root(nullptr, Qt::white);
  root.resize(100, 100);
  auto* child = new Fill(&root, Qt::red);
  child->setGeometry(0, 0, 100, 100);
  auto* inner = new Fill(child, Qt::red);
  inner->setGeometry(0, 0, 50, 50);
  root.show();
  QApplication::processEvents();
  LayerInfo layer;
  layer.opacity = 0.5;
  setLayer(child, layer);
  LayerEffect* effect = layerEffectOf(child);
  ASSERT_NE(effect, nullptr);
  renderOf(root);
  EXPECT_EQ(effect->reuseCount(), 0);
  layer.opacity = 0.9;
  layer.transform = QTransform::fromTranslate(1, 0);
  setLayer(child, layer);
  renderOf(root);
  EXPECT_EQ(effect->reuseCount(), 1);
  // A widget below the layer changes: the next draw shows it.
  inner->setColor(Qt::blue);
  const QImage changed = renderOf(root);
  EXPECT_EQ(effect->reuseCount(), 1);
  EXPECT_GT(qBlue(changed.pixel(20, 20)), 200);
  EXPECT_LT(qRed(changed.pixel(20, 20)), 60);
  renderOf(root);
  EXPECT_EQ(effect->reuseCount(), 2);
  // Never shown: rendered every time.
  Fill hidden(nullptr, Qt::white);
  hidden.resize(40, 40);
  auto* off = new Fill(&hidden, Qt::red);
  off->setGeometry(hidden.rect());
  setLayer(off, layer);
  renderOf(hidden);
  renderOf(hidden);
  EXPECT_EQ(layerEffectOf(off)->reuseCount(), 0);
}

TEST(Layer, EffectOnlyWhileNonTrivialAndPixelsFollowIt) {
  Fill root(nullptr, Qt::white);
  root.resize(100, 100);
  auto* child = new Fill(&root, Qt::red);
  child->setGeometry(0, 0, 100, 100);

  LayerInfo half;
  half.opacity = 0.5;
  setLayer(child, half);
  ASSERT_NE(layerEffectOf(child), nullptr);
  QRgb p = renderOf(root).pixel(50, 50);
  EXPECT_NEAR(qRed(p), 255, 2);
  EXPECT_NEAR(qGreen(p), 128, 3);

  LayerInfo clipped;
  clipped.clip.addEllipse(QRectF(0, 0, 100, 100));
  setLayer(child, clipped);
  QImage img = renderOf(root);
  EXPECT_EQ(img.pixel(50, 50), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(2, 2), qRgb(255, 255, 255));
  // The edge is anti-aliased: some pixel on the circle is a blend.
  bool blended = false;
  for (int x = 0; x < 50 && !blended; ++x) {
    const QRgb e = img.pixel(x, 50 - 36);
    blended = qGreen(e) > 10 && qGreen(e) < 245;
  }
  EXPECT_TRUE(blended);

  LayerInfo scaled;
  scaled.transform = QTransform::fromScale(0.5, 0.5);
  setLayer(child, scaled);
  img = renderOf(root);
  EXPECT_EQ(img.pixel(25, 25), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(75, 75), qRgb(255, 255, 255));
  // Shrunk about the centre: the whole picture shows, not only its top-left.
  LayerInfo centred;
  centred.transform.translate(50, 50).scale(0.5, 0.5).translate(-50, -50);
  setLayer(child, centred);
  img = renderOf(root);
  EXPECT_EQ(img.pixel(70, 70), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(30, 30), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(80, 80), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(20, 20), qRgb(255, 255, 255));
  // Grown about the centre of a widget that does not sit at its parent's
  // origin: the picture spills past the widget on every side.
  child->setGeometry(25, 25, 50, 50);
  LayerInfo grown;
  grown.transform.translate(25, 25).scale(1.4, 1.4).translate(-25, -25);
  setLayer(child, grown);
  img = renderOf(root);
  EXPECT_EQ(img.pixel(18, 50), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(82, 50), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(50, 18), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(10, 50), qRgb(255, 255, 255));
  child->setGeometry(0, 0, 100, 100);

  LayerInfo tinted;
  tinted.colorMatrix = ColorMatrix::tint(Qt::blue, 1.0f);
  setLayer(child, tinted);
  EXPECT_EQ(renderOf(root).pixel(50, 50), qRgb(0, 0, 255));

  // Back to trivial: the effect goes away; so does a NaN-only layer.
  setLayer(child, LayerInfo{});
  EXPECT_EQ(layerEffectOf(child), nullptr);
  EXPECT_EQ(child->graphicsEffect(), nullptr);
  LayerInfo broken;
  broken.opacity = std::numeric_limits<double>::quiet_NaN();
  broken.transform = QTransform(std::numeric_limits<double>::infinity(), 0, 0, 1, 0, 0);
  setLayer(child, broken);
  EXPECT_EQ(layerEffectOf(child), nullptr);
  EXPECT_EQ(renderOf(root).pixel(50, 50), qRgb(255, 0, 0));
}

// Paints a disc, a line of text, and where it found its window.
class Probe : public View {
 public:
  using View::View;
  const QWidget* windowSeen = nullptr;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    windowSeen = window();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 120, 220));
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Ag 42"));
  }
};

class QtLabel : public QLabel {
 public:
  using QLabel::QLabel;
  const QWidget* windowSeen = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override {
    windowSeen = window();
    QLabel::paintEvent(e);
  }
};

// A window with a faded, moved page: a plain child, a hidden one, one that
// fills its background, a nested faded layer, and a probe on it.
struct LayeredWindow {
  Fill root{nullptr, Qt::white};
  Fill* page = new Fill(&root, QColor(250, 220, 90));
  Fill* inner = new Fill(page, Qt::red);
  Fill* hidden = new Fill(page, Qt::black);
  Fill* nested = new Fill(page, Qt::darkGreen);
  Probe* probe = new Probe(nested);
  QWidget* backed = new QWidget(page);
  LayeredWindow() {
    QPalette palette = backed->palette();
    palette.setColor(QPalette::Window, QColor(140, 60, 200));
    backed->setPalette(palette);
    backed->setAutoFillBackground(true);
    backed->setGeometry(6, 60, 30, 30);
    root.resize(160, 120);
    page->setGeometry(10, 8, 130, 100);
    inner->setGeometry(4, 4, 40, 30);
    hidden->setGeometry(0, 0, 130, 100);
    hidden->hide();
    nested->setGeometry(50, 20, 70, 70);
    probe->setGeometry(5, 5, 60, 60);
    root.show();
    QApplication::processEvents();
    LayerInfo inside;
    inside.opacity = 0.6;
    inside.transform = QTransform::fromTranslate(3, -2);
    setLayer(nested, inside);
    LayerInfo outside;
    outside.opacity = 0.7;
    outside.transform.translate(65, 50).scale(0.9, 0.9).translate(-65, -50);
    setLayer(page, outside);
  }
  QImage image(qreal ratio) {
    QImage image(root.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    root.render(&image);
    return image;
  }
};

// A layer's source renders with its widget standing as its own window where
// nothing in it asks for the window; it paints what the render inside the
// whole window paints, and the widget is back in its window afterwards.
TEST(Layer, SourceRenderedOnItsOwnPaintsAsInItsWindow) {
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    LayeredWindow alone;
    LayeredWindow inWindow;
    setPaintsFromWindow(inWindow.probe);  // both sources render in their window
    const Qt::WindowFlags flags = alone.page->windowFlags();
    const QImage a = alone.image(ratio);
    const QImage b = inWindow.image(ratio);
    EXPECT_EQ(alone.probe->windowSeen, alone.nested);
    EXPECT_EQ(inWindow.probe->windowSeen, &inWindow.root);
    EXPECT_EQ(a, b);
    // The pixels are the layers' own, not a plain page.
    EXPECT_NE(a.pixel(a.width() / 2, a.height() / 2), b.pixel(0, 0));
    EXPECT_EQ(alone.page->windowFlags(), flags);
    EXPECT_FALSE(alone.page->isWindow());
    EXPECT_FALSE(alone.nested->isWindow());
    EXPECT_EQ(alone.page->windowHandle(), nullptr);
    EXPECT_EQ(alone.nested->windowHandle(), nullptr);
    EXPECT_EQ(alone.probe->window(), &alone.root);
    EXPECT_TRUE(alone.root.updatesEnabled());
    EXPECT_TRUE(inWindow.root.updatesEnabled());
    // Rendered again after a change below the layers: still the same.
    alone.inner->setColor(Qt::blue);
    inWindow.inner->setColor(Qt::blue);
    EXPECT_EQ(alone.image(ratio), inWindow.image(ratio));
  }
}

// Qt's own widgets may ask for their window while they paint (the style's
// active state): a source holding one renders inside the whole window.
TEST(Layer, SourceWithAQtWidgetRendersInItsWindow) {
  Fill root(nullptr, Qt::white);
  root.resize(120, 60);
  auto* page = new Fill(&root, Qt::yellow);
  page->setGeometry(root.rect());
  auto* label = new QtLabel(QStringLiteral("Label"), page);
  label->setGeometry(10, 10, 80, 30);
  root.show();
  QApplication::processEvents();
  LayerInfo faded;
  faded.opacity = 0.5;
  setLayer(page, faded);
  renderOf(root);
  EXPECT_EQ(label->windowSeen, &root);
  EXPECT_FALSE(page->isWindow());
}

// Draws its widget through QWidget::render with the painter it is given.
class RenderThroughPainter : public QGraphicsEffect {
 public:
  explicit RenderThroughPainter(QWidget* widget) : widget_(widget) {}

 protected:
  void draw(QPainter* painter) override {
    if (rendering_) return;
    rendering_ = true;
    painter->save();
    painter->setOpacity(0.5);
    widget_->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->restore();
    rendering_ = false;
  }

 private:
  QWidget* widget_;
  bool rendering_ = false;
};

// A source holding another effect renders inside the whole window.
TEST(Layer, SourceWithAnotherEffectRendersInItsWindow) {
  LayeredWindow w;
  auto* effected = new Probe(w.page);
  effected->setGeometry(60, 70, 30, 20);
  effected->setGraphicsEffect(new RenderThroughPainter(effected));
  effected->show();
  w.image(1.0);
  EXPECT_EQ(effected->windowSeen, &w.root);
  EXPECT_EQ(w.probe->windowSeen, w.nested);  // the nested layer holds no such effect
  EXPECT_EQ(w.page->windowHandle(), nullptr);
  EXPECT_FALSE(w.page->isWindow());
}

// Painted by the window itself: a layered frame leaves nothing to paint
// after it, and a change below the layer paints once more.
TEST(Layer, WindowPaintsOfLayersSettle) {
  LayeredWindow w;
  QApplication::processEvents();
  QApplication::processEvents();
  const int settled = w.probe->paints;
  EXPECT_GT(settled, 0);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_EQ(w.probe->paints, settled);
  w.probe->update();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_EQ(w.probe->paints, settled + 1);
  EXPECT_EQ(w.probe->windowSeen, w.nested);
}

TEST(Picture, IdentityAndSynchronousImage) {
  PictureRecorder rec;
  QPainter* p = rec.begin(QRectF(0, 0, 20, 10));
  p->fillRect(QRectF(0, 0, 10, 10), Qt::green);
  const Picture a = rec.end();
  rec.begin(QRectF(0, 0, 20, 10))->fillRect(QRectF(0, 0, 10, 10), Qt::green);
  const Picture b = rec.end();
  const Picture copy = a;
  EXPECT_TRUE(copy == a);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(Picture().isNull());
  const QImage img = a.toImage(QSize(20, 10), 2.0);
  ASSERT_EQ(img.size(), QSize(40, 20));
  EXPECT_EQ(img.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(qAlpha(img.pixel(30, 5)), 0);
  EXPECT_EQ(Picture().toImage(QSize(4, 4)).pixel(1, 1), 0u);
}

TEST(PaintGeneration, CountsPaintsButNotCaptures) {
  PaintGeneration::install();
  Fill w(nullptr, Qt::white);
  w.resize(10, 10);
  const auto before = PaintGeneration::of(&w);
  renderOf(w);
  const auto after = PaintGeneration::of(&w);
  EXPECT_EQ(after, before + 1);
  {
    PaintGeneration::CaptureScope capture;
    renderOf(w);
  }
  EXPECT_EQ(PaintGeneration::of(&w), after);
  Label view;
  view.resize(10, 10);
  renderOf(view);
  EXPECT_EQ(view.paintGeneration(), 1u);
}

TEST(MouseRegion, HoverAndCursor) {
  QWidget w;
  w.resize(50, 50);
  auto* region = new MouseRegion(&w);
  int enters = 0, exits = 0, hovers = 0;
  region->onEnter = [&](QPointF) { ++enters; };
  region->onExit = [&] { ++exits; };
  region->onHover = [&](QPointF) { ++hovers; };
  region->setCursor(Qt::PointingHandCursor);
  EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
  QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
  QApplication::sendEvent(&w, &enter);
  QHoverEvent move(QEvent::HoverMove, QPointF(6, 5), QPointF(6, 5), QPointF(5, 5));
  QApplication::sendEvent(&w, &move);
  EXPECT_TRUE(region->isHovered());
  QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(6, 5));
  QApplication::sendEvent(&w, &leave);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(hovers, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(region->isHovered());
  region->setCursor(std::nullopt);
  EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// A child whose destructor does what a careless one might: changes a scope
// above it and moves a sibling view elsewhere in the dying tree.
class CarelessChild : public View {
 public:
  CarelessChild(QWidget* parent, std::function<void()> onDeath) : View(parent), onDeath_(std::move(onDeath)) {}
  ~CarelessChild() override { onDeath_(); }

 private:
  std::function<void()> onDeath_;
};

TEST(Teardown, ADyingTreeTakesAndSendsNoNotifications) {
  auto* root = new View();
  auto* accent = new Scope<AccentValue>(root, std::make_shared<AccentValue>(AccentValue{1}));
  Reader* reader = nullptr;
  View* other = nullptr;
  int told = -1;
  // Children go oldest first: the careless one, then the reader, then the
  // view with an accent of its own.
  new CarelessChild(root, [&] {
    EXPECT_TRUE(isDying(reader));
    accent->setValue(std::make_shared<AccentValue>(AccentValue{3}));
    // Under another accent now, and told nothing of it either.
    reader->setParent(other);
    told = reader->dependencyChanges();
  });
  reader = new Reader(root, true);
  other = new View(root);
  new Scope<AccentValue>(other, std::make_shared<AccentValue>(AccentValue{2}));
  ASSERT_EQ(reader->accent, 1);
  EXPECT_FALSE(isDying(reader));
  QPointer<Reader> watch(reader);
  delete root;
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(watch.isNull());
}

TEST(Teardown, ChangesReachLiveViewsAgainOnceTheTreeIsGone) {
  View root;
  auto* accent = new Scope<AccentValue>(&root, std::make_shared<AccentValue>(AccentValue{1}));
  auto* doomed = new View(&root);
  Reader* inside = nullptr;
  int toldInside = -1;
  new CarelessChild(doomed, [&] {
    accent->setValue(std::make_shared<AccentValue>(AccentValue{4}));
    toldInside = inside->dependencyChanges();
  });
  inside = new Reader(doomed, true);
  auto* alive = new Reader(&root, true);
  delete doomed;
  EXPECT_EQ(toldInside, 0);
  // The live reader outside the dying subtree was told at once.
  EXPECT_EQ(alive->accent, 4);
  EXPECT_EQ(alive->dependencyChanges(), 1);
  EXPECT_FALSE(isDying(alive));
  accent->setValue(std::make_shared<AccentValue>(AccentValue{5}));
  EXPECT_EQ(alive->accent, 5);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// A column of one child that it places below a 10 px gap, as tall as the
// child measures; it counts its placings.
class Placer : public View {
 public:
  explicit Placer(QWidget* parent = nullptr) : View(parent) {}
  QWidget* child = nullptr;
  int placed = 0;
  QSizeF measure(const BoxConstraints& c) const override {
    return c.constrain(QSizeF(100, 10 + (child ? measureWidget(child, BoxConstraints{}).height() : 0)));
  }

 protected:
  void layoutChildren() override {
    ++placed;
    if (child) child->setGeometry(0, 10, width(), static_cast<int>(measureWidget(child, BoxConstraints{}).height()));
  }
};

class Tall : public View {
 public:
  explicit Tall(QWidget* parent) : View(parent) {}
  double height = 20;
  QSizeF measure(const BoxConstraints& c) const override { return c.constrain(QSizeF(50, height)); }
};

void flushLayoutRequests() {
  for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

TEST(LayoutHook, ResizeAndAChildsNewHintPlaceAgainAndAskTheParentInTurn) {
  Placer outer;
  auto* inner = new Placer(&outer);
  auto* tall = new Tall(inner);
  inner->child = tall;
  outer.child = inner;
  outer.resize(100, 100);
  outer.show();
  flushLayoutRequests();
  EXPECT_EQ(inner->geometry(), QRect(0, 10, 100, 30));
  EXPECT_EQ(tall->geometry(), QRect(0, 10, 100, 20));

  // A child's new size reaches the view holding it, which its own parent
  // measures anew in turn.
  tall->height = 45;
  tall->updateGeometry();
  flushLayoutRequests();
  EXPECT_EQ(tall->geometry(), QRect(0, 10, 100, 45));
  EXPECT_EQ(inner->geometry(), QRect(0, 10, 100, 55));

  // A resize alone places too.
  const int placed = inner->placed;
  outer.resize(80, 100);
  EXPECT_EQ(inner->placed, placed + 1);
  EXPECT_EQ(tall->width(), 80);
}

TEST(LayoutHook, AViewWithoutOnePassesNoRequestOnAndAHiddenOneLaysOutWhenAsked) {
  Placer outer;
  auto* plain = new View(&outer);
  outer.child = plain;
  outer.resize(100, 100);
  outer.show();
  flushLayoutRequests();
  auto* tall = new Tall(plain);
  tall->show();
  flushLayoutRequests();
  const int before = outer.placed;
  // The plain view hears its child but places nothing and asks no one.
  tall->updateGeometry();
  flushLayoutRequests();
  EXPECT_EQ(outer.placed, before);

  // Hidden, a view hears of no child (Qt asks only shown parents); asked
  // directly, it lays out all the same.
  auto* hidden = new Placer(&outer);
  hidden->hide();
  const int hiddenBefore = hidden->placed;
  postLayoutRequest(hidden);
  flushLayoutRequests();
  EXPECT_EQ(hidden->placed, hiddenBefore + 1);
  sendLayoutRequest(hidden);
  EXPECT_EQ(hidden->placed, hiddenBefore + 2);
}

// Tears its children down first, while it is still itself.
class EarlyTeardownPlacer : public Placer {
 public:
  using Placer::Placer;
  int* placedWhileDying = nullptr;
  ~EarlyTeardownPlacer() override { tearDownChildren(this); }

 protected:
  void layoutChildren() override {
    if (isDying(this) && placedWhileDying) ++*placedWhileDying;
    Placer::layoutChildren();
  }
};

TEST(LayoutHook, ADyingViewPlacesNothingAndTellsItsParentNothing) {
  Placer outer;
  auto* doomed = new EarlyTeardownPlacer(&outer);
  outer.child = doomed;
  outer.resize(100, 100);
  outer.show();
  flushLayoutRequests();
  int placedWhileDying = 0;
  doomed->placedWhileDying = &placedWhileDying;
  // A child that, going, asks its parent to lay out at once.
  new CarelessChild(doomed, [doomed] { sendLayoutRequest(doomed); });
  const int outerBefore = outer.placed;
  outer.child = nullptr;
  delete doomed;
  flushLayoutRequests();
  EXPECT_EQ(placedWhileDying, 0);
  EXPECT_EQ(outer.placed, outerBefore);
}

TEST(LayoutHook, AViewDeletedLaterEndsInsideItsOwnEvent) {
  // Qt deletes the view inside its event handling; nothing of it may be read
  // after (ASan reports the read).
  QPointer<Placer> gone = new Placer;
  gone->resize(10, 10);
  gone->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
}

}  // namespace
}  // namespace quorvex::ui
