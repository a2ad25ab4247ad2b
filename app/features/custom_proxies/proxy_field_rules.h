// What the proxy editor knows of each field beyond the configuration
// model: its label, the group it is offered under in "Add setting", the
// most characters one text of it may have, and whether it is a credential
// (listed under Authentication, kept out of logs and error texts).
#pragma once

#include "app/models/custom_proxy.h"

#include <QString>

#include <string>

namespace quorvex {

class AppLocalizations;

enum class OptionSection { authentication, transport, tls, other, connection };
inline constexpr OptionSection kOptionSections[] = {OptionSection::authentication, OptionSection::transport,
                                                    OptionSection::tls, OptionSection::other,
                                                    OptionSection::connection};

QString label(ProxyField field, const AppLocalizations& t);
// The label of the editor's row for a definition key: "server", "port" or
// a field's dotted key path; the key itself when no row bears it.
QString rowLabel(const std::string& key, const AppLocalizations& t);
QString sectionTitle(OptionSection section, const AppLocalizations& t);
OptionSection section(ProxyField field);
int maxLength(ProxyField field);
bool isCredential(ProxyField field);

// A secret row's text is capped at this whatever maxLength says.
inline constexpr int kSecretMaxLength = 512;
// Keys of a map field's entries.
inline constexpr int kEntryKeyMaxLength = 64;

}  // namespace quorvex
