// The copyable row of detail sheets: its slots, the copy and the banner
// that only a row still on screen shows.
#include "app/views/detail_row.h"

#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_row.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::views {
namespace {

// Hosts one row under a light theme and a banner host, both hung on root. The tests keep plain
// pointers to the rows; Qt deletes a row together with the parent it was given.
struct DetailHost {
  DetailHost() {
    root = std::make_unique<QWidget>();
    new ui::Theme(root.get(), ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
    banners = new ui::BannerHost(false, 0, root.get());
    banners->setGeometry(0, 0, 400, 300);
    root->resize(400, 300);
  }
  // The row becomes a child of the banner host and gets a fixed 400 by 56 frame, because no layout
  // here would size it.
  DetailRow* add(DetailRow* row) {
    row->setParent(banners);
    row->setGeometry(0, 0, 400, 56);
    return row;
  }
  // Joins the banners already entered with those still waiting, so a test can count a banner
  // without caring which of the two lists it has reached.
  std::vector<QString> bannerTexts() const {
    std::vector<QString> out;
    for (const auto& e : banners->entries()) out.push_back(e.message.text);
    for (const auto& m : banners->pending()) out.push_back(m.text);
    return out;
  }
  // Declared before root, so the virtual clock exists before the widgets are built and is
  // destroyed after them.
  ui::ScopedVirtualClock clock;
  std::unique_ptr<QWidget> root;
  ui::BannerHost* banners = nullptr;
};

TEST(detail_row, LabelAloneOrWithItsValueAtTheEndInTheSecondaryColour) {
  DetailHost h;
  auto* bare = h.add(new DetailRow(QStringLiteral("203.0.113.5")));
  EXPECT_EQ(bare->item()->row()->child(ui::ListRowSlot::trailing), nullptr);
  EXPECT_FALSE(bare->tappable());

  auto* value = new ui::RowText(QStringLiteral("example.com"));
  auto* row = h.add(new DetailRow(QStringLiteral("Domain"), value, QStringLiteral("example.com")));
  h.root->show();
  EXPECT_TRUE(row->tappable());
  ASSERT_NE(row->item()->row()->child(ui::ListRowSlot::trailing), nullptr);
  EXPECT_EQ(row->item()->row()->params().horizontalTitleGap, 20);
  const ui::ColorSchemePtr scheme = ui::colorScheme(h.root.get());
  EXPECT_EQ(value->resolvedStyle().color, scheme->onSurfaceVariant);
  // The value stands at the far end of the row.
  const QRect at(value->mapTo(row, QPoint(0, 0)), value->size());
  // QRect::right() is x + width - 1, one pixel short of the edge; the tolerance of 2 takes in that
  // pixel and the rounding of toPoint().
  EXPECT_NEAR(at.right(), row->item()->row()->mapTo(row, row->item()->row()->contentRect().topRight().toPoint()).x(), 2);
}

TEST(detail_row, ACopyReachesTheClipboardAndOnlyARowOnScreenSaysSo) {
  DetailHost h;
  auto* row = h.add(new DetailRow(QStringLiteral("Domain"), new ui::RowText(QStringLiteral("a.example")),
                                  QStringLiteral("a.example")));
  h.root->show();
  // The clipboard outlives a single test, so it is emptied first: the text found below must come
  // from this copy.
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(row->copy());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a.example"));
  EXPECT_EQ(h.bannerTexts(), std::vector<QString>{QStringLiteral("Copied successfully")});

  // The sheet closed meanwhile: the text is copied all the same, quietly.
  auto* gone = h.add(new DetailRow(QStringLiteral("Answer"), nullptr, QStringLiteral("198.51.100.7")));
  // Hiding root hides the row through its ancestor while the row object stays alive, so copy() can
  // still be called on it.
  h.root->hide();
  EXPECT_TRUE(gone->copy());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("198.51.100.7"));
  // The one entry is the banner of the first copy; the hidden row added none.
  EXPECT_EQ(h.bannerTexts().size(), 1u);

  // Without a copy text nothing is copied.
  auto* plain = h.add(new DetailRow(QStringLiteral("Label")));
  h.root->show();
  EXPECT_FALSE(plain->copy());
  // The clipboard still holds the previous row's text, so the refused copy did not empty it
  // either.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("198.51.100.7"));
}

}  // namespace
}  // namespace quorvex::views
