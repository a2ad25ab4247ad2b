#include "platform/font_families.h"

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstring>

namespace quorvex::platform {

Result<std::vector<std::string>> systemFontFamilyNames() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return systemError(ENOENT);
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  std::vector<std::string> out;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      // A family may carry several names, each with its language.
      int chosen = 0;
      FcChar8* lang = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILYLANG, n, &lang) == FcResultMatch; ++n) {
        if (std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0) {
          chosen = n;
          break;
        }
      }
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, chosen, &family) == FcResultMatch ||
          FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
        out.emplace_back(reinterpret_cast<const char*>(family));
      }
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  if (!set) return systemError(ENOMEM);
  return out;
}

}  // namespace quorvex::platform
