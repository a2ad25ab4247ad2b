// Navigation controls: the bottom bar, the dock with glass off and on (at
// rest, with the lens lifted mid-slide, and in right-to-left text), and the
// sidebar collapsed, expanded in place, floating and too short for its rows.
// Light and dark side by side when wide, stacked when narrow.
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigation/navigation_bar.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"
#include "app/ui_toolkit/navigation/sidebar.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QLinearGradient>
#include <QPainter>

#include <vector>

namespace quorvex::gallery {
namespace {

// Builds a themed column of navigation controls held in fixed states for a still picture, and
// shows two of them, light and dark, through ThemePairPage. The NavigationHalf constructor creates
// the controls and fills captions_, sideFrames_ and sidebars_ in display order. resizeEvent then
// places them from top to bottom by index and ends with holdStates, which presses one dock and
// scrolls the short rail. The bar, the docks and the rails share the five destinations of
// navDockItems, so the selected indices used here must stay below five.
constexpr double kNavWideFrom = 900;
constexpr double kNavPad = 16;

// A colourful page under the glass dock, so that the frost shows.
class NavBackdrop : public ui::View {
 public:
  using ui::View::View;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xf4, 0x8f, 0xb1));
    g.setColorAt(0.5, QColor(0x81, 0xd4, 0xfa));
    g.setColorAt(1, QColor(0xa5, 0xd6, 0xa7));
    p.fillRect(rect(), g);
    p.setPen(QColor(0, 0, 0, 90));
    // Baselines at 8, 22, 36 and so on: a backdrop 120 high gets eight lines, the last at 106.
    for (int y = 8; y < height(); y += 14) p.drawText(8, y, "Page content under the dock · Page content under the dock");
  }
};

std::vector<ui::NavigationDockDestination> navDockItems() {
  return {{ui::Glyphs::search(), "Dashboard"}, {ui::Glyphs::edit(), "Proxies"},
          {ui::Glyphs::copy(), "Profiles"},    {ui::Glyphs::visibility(), "Requests"},
          {ui::Glyphs::selectAll(), "Connections and logs"}};
}

class NavigationHalf : public ui::Surface {
 public:
  NavigationHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    const auto theme = ui::ThemeData::make({.brightness = b});
    new ui::Theme(this, theme);
    // english() hands out a reference to an object this pointer doesn't own, so the deleter does
    // nothing; the default one would delete it.
    new ui::Scope<ui::UiLocalizations>(this, std::shared_ptr<const ui::UiLocalizations>(
                                                 &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    // A still picture: expansions land at once.
    new ui::Scope<ui::MediaSettings>(this, std::make_shared<const ui::MediaSettings>(ui::MediaSettings{.disableAnimations = true}));
    setColor(theme->scaffoldBackgroundColor());
    // Both halves hold the same controls, so the prefix keeps their object names apart, as in
    // dark.dock.glass and light.dock.glass.
    const QString prefix = b == ui::Brightness::dark ? "dark." : "light.";

    captions_.push_back(new GalleryCaption(this, "Navigation bar"));
    bar_ = new ui::NavigationBar(this);
    std::vector<ui::NavigationDestination> barItems;
    for (const auto& d : navDockItems()) barItems.push_back({d.glyph, d.label});
    bar_->setDestinations(barItems);
    bar_->setSelectedIndex(1);
    bar_->onSelected = [this](int i) { bar_->setSelectedIndex(i); };

    captions_.push_back(new GalleryCaption(this, "Dock, glass off"));
    backdropOff_ = new NavBackdrop(this);
    dockOff_ = makeDock(backdropOff_, prefix + "dock.plain");

    captions_.push_back(new GalleryCaption(this, "Dock, glass on"));
    glassHost_ = new ui::LiquidGlassHost(this);
    glassHost_->setGlassEnabled(true);
    backdropOn_ = new NavBackdrop();
    glassHost_->setChild(backdropOn_);
    // On the host, as the app's frame places it: the host captures at the
    // quality the dock paints for.
    new ui::LiquidGlassScope(glassHost_, true, ui::LiquidGlassQuality::standard);
    dockOn_ = makeDock(backdropOn_, prefix + "dock.glass");

    captions_.push_back(new GalleryCaption(this, "Dock, glass on: lens lifted between two slots"));
    liftHost_ = new ui::LiquidGlassHost(this);
    liftHost_->setGlassEnabled(true);
    backdropLift_ = new NavBackdrop();
    liftHost_->setChild(backdropLift_);
    new ui::LiquidGlassScope(liftHost_, true, ui::LiquidGlassQuality::standard);
    dockLift_ = makeDock(backdropLift_, prefix + "dock.lifted");

    captions_.push_back(new GalleryCaption(this, "Dock, right to left"));
    backdropRtl_ = new NavBackdrop(this);
    // Child widgets inherit the layout direction from their parent, so this mirrors the one dock
    // and leaves the rest of the half as it was.
    backdropRtl_->setLayoutDirection(Qt::RightToLeft);
    dockRtl_ = makeDock(backdropRtl_, prefix + "dock.rtl");

    captions_.push_back(new GalleryCaption(this, "Sidebar: collapsed · expanded · floating · short, scrolled"));
    std::vector<ui::SidebarDestination> side;
    for (const auto& d : navDockItems()) side.push_back({d.glyph, d.label});
    // k is also the index into sideFrames_ and sidebars_: openFloating counts on 2 being the
    // floating rail and holdStates on 3 being the short one.
    for (int k = 0; k < 4; ++k) {
      auto* frame = new ui::Surface(this);
      frame->setColor(ui::colorOf(ui::SurfaceLevel::card, *theme->colorScheme()));
      auto* s = new ui::NavigationSidebar(frame);
      s->setObjectName(prefix + (k == 0 ? "sidebar.collapsed" : k == 1 ? "sidebar.expanded" : k == 2 ? "sidebar.floating" : "sidebar.short"));
      s->setDestinations(side);
      s->setSelectedIndex(k == 3 ? 4 : 2);
      // Only this rail expands in its own place. Rail 2 is opened later by openFloating, as an
      // overlay.
      if (k == 1) {
        s->setOnToggle([s] { s->setExpanded(!s->expanded()); });
        s->setExpanded(true);
      }
      // s is captured by value, since the loop variable is gone by the time the handler runs.
      s->onSelected = [s](int i) { s->setSelectedIndex(i); };
      sideFrames_.push_back(frame);
      sidebars_.push_back(s);
    }
  }

  // 16 + 144 + 80 + 480 + 300 + 72 + 16 = 1108 at any width. resizeEvent counts the same blocks by
  // hand and ends its last row at 1080, so a new sample has to be added in both places.
  double heightFor(double) const { return kNavPad + 6 * 24 + 80 + 4 * 120 + 300 + 6 * 12 + kNavPad; }

  // The floating copy follows the page's layout once open.
  void openFloating() {
    // toggle flips the state, so without the check a second call would ask an open overlay to
    // close.
    if (!sidebars_[2]->overlay()) sidebars_[2]->toggle();
  }

  // A still of a press that slid two fifths of the way from slot 1 to 2,
  // and of the short rail scrolled to its end.
  void holdStates() {
    ui::FloatingNavigationBar* bar = dockLift_->bar();
    ui::PointerEvent down;
    down.type = ui::PointerEventType::down;
    const QPointF at = bar->cellRect(1).center();
    down.position = bar->mapToGlobal(at);
    // No release follows, so the press stays held. The jumps come after it so that they, and not
    // the press, set the final lift and lens position.
    bar->handlePointer(down, at);
    bar->motion().lift().jumpTo(1);
    bar->motion().lens().jumpTo(1.4);
    ui::ScrollView* list = sidebars_[3]->pane()->list();
    list->jumpTo(list->position().maxScrollExtent());
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    const int w = width() - 2 * static_cast<int>(kNavPad);
    int y = static_cast<int>(kNavPad);
    auto caption = [&](int i) {
      captions_[static_cast<std::size_t>(i)]->setGeometry(static_cast<int>(kNavPad), y, w, 24);
      y += 24;
    };
    caption(0);
    bar_->setGeometry(static_cast<int>(kNavPad), y, w, 80);
    y += 80 + 12;
    caption(1);
    backdropOff_->setGeometry(static_cast<int>(kNavPad), y, w, 120);
    // Placed in the backdrop's own coordinates: 91 high in 120 puts the top at 29 and brings the
    // bottom edges together.
    dockOff_->setGeometry(0, 120 - 91, w, 91);
    y += 120 + 12;
    caption(2);
    glassHost_->setGeometry(static_cast<int>(kNavPad), y, w, 120);
    backdropOn_->setGeometry(0, 0, w, 120);
    dockOn_->setGeometry(0, 120 - 91, w, 91);
    y += 120 + 12;
    caption(3);
    liftHost_->setGeometry(static_cast<int>(kNavPad), y, w, 120);
    backdropLift_->setGeometry(0, 0, w, 120);
    dockLift_->setGeometry(0, 120 - 91, w, 91);
    y += 120 + 12;
    caption(4);
    backdropRtl_->setGeometry(static_cast<int>(kNavPad), y, w, 120);
    dockRtl_->setGeometry(0, 120 - 91, w, 91);
    y += 120 + 12;
    caption(5);
    // Rails 56 wide, the expanded and the floating one share the rest.
    const int wideW = std::max(60, (w - 2 * 56 - 36) / 2);
    // With w = 568, wideW is (568 - 112 - 36) / 2 = 210, and 56 + 210 + 210 + 56 plus three gaps
    // of 12 fill w exactly. Below w = 268 the floor of 60 takes over.
    int x = static_cast<int>(kNavPad);
    for (int k = 0; k < 4; ++k) {
      const int h = k == 3 ? 190 : 300;
      const int frameW = k == 1 || k == 2 ? wideW : 56;
      sideFrames_[static_cast<std::size_t>(k)]->setGeometry(x, y, frameW, h);
      sidebars_[static_cast<std::size_t>(k)]->setGeometry(0, 0, k == 1 ? 220 : 48, h);
      x += frameW + 12;
    }
    // Last, because the slot's rectangle and the scroll range depend on the geometry just set;
    // each resize sets the held states anew.
    holdStates();
  }

 private:
  ui::NavigationDock* makeDock(QWidget* parent, const QString& name) {
    auto* dock = new ui::NavigationDock(parent);
    dock->setObjectName(name);
    dock->setDestinations(navDockItems());
    dock->setSelectedIndex(0);
    dock->onSelected = [dock](int i) { dock->setSelectedIndex(i); };
    return dock;
  }

  std::vector<GalleryCaption*> captions_;
  ui::NavigationBar* bar_;
  NavBackdrop* backdropOff_;
  ui::NavigationDock* dockOff_;
  ui::LiquidGlassHost* glassHost_;
  NavBackdrop* backdropOn_;
  ui::NavigationDock* dockOn_;
  ui::LiquidGlassHost* liftHost_;
  NavBackdrop* backdropLift_;
  ui::NavigationDock* dockLift_;
  NavBackdrop* backdropRtl_;
  ui::NavigationDock* dockRtl_;
  std::vector<ui::Surface*> sideFrames_;
  std::vector<ui::NavigationSidebar*> sidebars_;
};

}  // namespace

QWidget* makeNavigationPage() {
  auto* page = new ThemePairPage<NavigationHalf>(1200, kNavWideFrom);
  // Opened only now, when both halves are built.
  page->light().openFloating();
  page->dark().openFloating();
  return page;
}

}  // namespace quorvex::gallery
