// The profiles page's rules without widgets: grid columns and row height,
// where the current card is revealed, the merge of a saved sort order with
// the stored list, the card menu's entries by profile type, the export
// file name and the link check of the add menu.
#pragma once

#include "app/models/profile.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex::profiles {

// getProfilesColumns over width - 32, items 300 × scale: 1 to 3.
int columnsFor(double width, double spacing, double scale);
// One headline line + 4 + one footnote line + 20.
double itemHeight(double headlineLine, double footnoteLine);

struct RevealInput {
  std::size_t index = 0;
  int columns = 1;
  double itemHeight = 0;
  double spacing = 0;
  double paddingTop = 0;
  double paddingBottom = 0;
  double viewport = 0;
  double offset = 0;
  double minExtent = 0;
  double maxExtent = 0;
};
// The offset to jump to so the card at `index` is in view; none when it
// already is.
std::optional<double> revealOffset(const RevealInput& in);

// The order to store after a sort: the working order's profiles as stored
// now (deleted ones dropped), then stored ones the sheet did not know.
std::vector<Profile> mergeSortOrder(const std::vector<Profile>& working, const std::vector<Profile>& stored);

enum class CardAction { edit, rename, runtimeConfig, extend, sync, more, copyLink, qrcode, exportFile, del };
struct CardMenuEntry {
  CardAction action;
  std::vector<CardAction> sub;  // only for `more`
  bool operator==(const CardMenuEntry&) const = default;
};
// The card's menu by type; nothing while the profile updates.
std::vector<CardMenuEntry> cardMenuOf(ProfileType type, bool updating);

// The suggested name of an exported file: the profile's export name as a
// safe last path component of at most 120 characters (".yaml" kept).
std::string safeExportName(const Profile& profile);

// A URL for the log: user info and query dropped.
std::string urlForLog(const std::string& url);

// Scroll offsets of the page, kept by key while the app runs.
std::optional<double> storedOffset(const std::string& key);
void storeOffset(const std::string& key, double offset);

}  // namespace quorvex::profiles
