/*
 * Checks how icon sets and already used icon URLs become the list of sources offered for a group's
 * icon. setMatchesOf() finds set icons that fit the group name, iconSources() puts them with the
 * used icons into a suggested source ahead of the sets, and the remaining functions pick the
 * source to open, search across sources and describe one URL.
 */
#include "app/features/custom_groups/icon_sources.h"

#include <gtest/gtest.h>

namespace quorvex::groups {
namespace {

IconSetIcon icon(std::string name, std::string url) {
  IconSetIcon i;
  i.name = std::move(name);
  i.url = std::move(url);
  return i;
}

IconSet set(Int id, std::string name, IconList icons) {
  IconSet s;
  s.id = id;
  s.name = std::move(name);
  s.icons = std::move(icons);
  return s;
}

// Keeps order and repeats, so one comparison checks ranking and duplicates together.
std::vector<std::string> urls(const IconList& icons) {
  std::vector<std::string> out;
  for (const auto& i : icons) out.push_back(i.url);
  return out;
}

// Against "Video", video.png is exact, vid is contained in the name and video_hd contains it. The
// set stores them in the opposite order, so the result cannot come from storage order.
TEST(IconSources, AVideoGroupRanksExactThenContainedThenContaining) {
  const std::vector<IconSet> sets{set(7, "Media", {icon("video_hd.png", "https://i.example/video_hd.png"),
                                                   icon("vid.png", "https://i.example/vid.png"),
                                                   icon("video.png", "https://i.example/video.png")})};
  const auto matches = setMatchesOf(sets, "Video");
  const auto sources = iconSources(sets, {"https://cdn.example/x/used.png/", "data:image/png;base64,AA"}, "Video",
                                   matches, "Suggested");
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].key, kSuggestedSourceKey);
  EXPECT_EQ(urls(sources[0].icons),
            (std::vector<std::string>{"https://i.example/video.png", "https://i.example/vid.png",
                                      "https://i.example/video_hd.png", "https://cdn.example/x/used.png/",
                                      "data:image/png;base64,AA"}))
      << "used icons follow the matches in record order";
  // A used icon has just a URL; its name is the last path segment with the trailing slash ignored.
  // A data URL has none and gets an empty name.
  EXPECT_EQ(sources[0].icons[3].name, "used.png");
  EXPECT_EQ(sources[0].icons[4].name, "");
  // A set's source is keyed by its id written as text.
  EXPECT_EQ(sources[1].key, "7");

  // A name without letters or digits matches nothing: only used icons.
  const auto none = iconSources(sets, {"https://cdn.example/a.png"}, "--", setMatchesOf(sets, "--"), "Suggested");
  EXPECT_EQ(urls(none[0].icons), std::vector<std::string>{"https://cdn.example/a.png"});
  // With nothing to offer, no empty suggested source is made.
  EXPECT_TRUE(iconSources({}, {}, "Video", {}, "Suggested").empty());
}

TEST(IconSources, InitialSourceSearchAndDescription) {
  const std::vector<IconSet> sets{set(1, "One", {icon("a.png", "u:a")}), set(2, "Two", {icon("b.png", "u:b")})};
  // "zz" fits no icon, so the suggested source holds just the used u:b, which set 2 holds too.
  const auto sources = iconSources(sets, {"u:b"}, "zz", {}, "Suggested");
  EXPECT_EQ(initialSourceKey(sources, "u:b"), "2") << "the set holding the icon, not the suggestions";
  EXPECT_EQ(initialSourceKey(sources, "https://elsewhere/x.png"), kSuggestedSourceKey);
  EXPECT_EQ(initialSourceKey({}, "u:b"), std::nullopt);

  const auto found = iconSearchResults(sources, SearchQuery("B"), "Local image");
  ASSERT_EQ(found.size(), 1u) << "listed once, under its first source";
  EXPECT_EQ(found[0].key, kSuggestedSourceKey);

  // Three cases: an icon in a set gets its name without the extension plus the set's name, a data
  // URL gets the given label and no origin, and another URL gets its file stem and host.
  EXPECT_EQ(describeIcon("u:a", sets, "Local image"), (IconDescription{"a", "One"}));
  EXPECT_EQ(describeIcon("data:image/png;base64,AA", sets, "Local image"), (IconDescription{"Local image", {}}));
  EXPECT_EQ(describeIcon("https://cdn.example/icons/tv.svg", sets, "Local image"),
            (IconDescription{"tv", "cdn.example"}));
}

}  // namespace
}  // namespace quorvex::groups
