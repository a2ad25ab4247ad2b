#include "app/providers/actions/listening_ports.h"

#include "app/l10n/app_localizations.h"

#include <array>

namespace quorvex {

namespace {

std::optional<QString> portIssue(const PatchDirarConfig& patch, const AppLocalizations& t, bool mixedOnly) {
  struct Field {
    Int value;
    QString label;
    bool mayBeZero;
  };
  const std::array<Field, 5> fields{{{patch.mixedPort, t.mixedPort(), false},
                                     {patch.port, t.port(), true},
                                     {patch.socksPort, t.socksPort(), true},
                                     {patch.redirPort, t.redirPort(), true},
                                     {patch.tproxyPort, t.tproxyPort(), true}}};
  const std::size_t checked = mixedOnly ? 1 : fields.size();
  for (std::size_t i = 0; i < checked; ++i) {
    const Field& f = fields[i];
    if (f.value == 0 && f.mayBeZero) continue;
    if (f.value < 1 || f.value > 65535) return t.portTip(f.label);
  }
  for (std::size_t i = 0; i < checked; ++i) {
    for (std::size_t j = i + 1; j < fields.size(); ++j) {
      if (fields[i].value != 0 && fields[i].value == fields[j].value)
        return t.portsSameTip(fields[i].label, fields[j].label, QString::number(fields[i].value));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> listeningPortIssue(const PatchDirarConfig& patch, const AppLocalizations& t) {
  return portIssue(patch, t, false);
}

std::optional<QString> mixedPortIssue(const PatchDirarConfig& patch, const AppLocalizations& t) {
  return portIssue(patch, t, true);
}

}  // namespace quorvex
