/*
 * Walks the loaded shared objects and reopens each whose path contains "_dri.so" so that it cannot
 * be unloaded; outside AddressSanitizer builds the function body is empty.
 */
#include "app/ui_toolkit/gl_driver_keep.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace quorvex::ui {

void keepGlDriverMapped() {
#if defined(__SANITIZE_ADDRESS__)
  std::vector<std::string> drivers;
  // Names are only gathered during the walk; dlopen runs after it has ended.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
          static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        // Zero continues the walk, so several matching drivers are all found.
        return 0;
      },
      &drivers);
  // RTLD_NOLOAD only marks what is loaded already; the handle is kept.
  for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace quorvex::ui
