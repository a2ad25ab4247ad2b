/*
 * Maps proxy fields to what the editor shows and allows: a label, a section and a length limit,
 * all through switches over ProxyField without any state. section asks isCredential first and
 * sorts the remaining fields itself. rowLabel goes the other way, from a definition key back to a
 * field, and then uses label. Switches with a default accept a new field silently, while label
 * gives it an empty text until it gets a case.
 */
#include "app/features/custom_proxies/proxy_field_rules.h"

#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"

namespace quorvex {

namespace {
using PF = ProxyField;
}

// Protocol terms such as UUID, ALPN or MTU are fixed literals; the other texts come from the
// localizations. Labels are not unique, so a field can't be found again from its label.
QString label(ProxyField field, const AppLocalizations& t) {
  switch (field) {
    case PF::username: return t.username();
    // Two fields under one label: a proxy's authStr is shown to the user as its password.
    case PF::password:
    case PF::authStr: return t.password();
    case PF::uuid: return QStringLiteral("UUID");
    case PF::psk:
    case PF::preSharedKey: return t.preSharedKey();
    case PF::key:
    case PF::pluginKey: return t.secretKey();
    case PF::privateKey: return t.privateKey();
    case PF::publicKey: return t.publicKey();
    case PF::privateKeyPassphrase: return t.privateKeyPassphrase();
    case PF::cipher: return t.cipher();
    case PF::alterId: return QStringLiteral("Alter ID");
    case PF::protocol: return t.protocol();
    case PF::obfs: return t.obfs();
    case PF::transport: return t.transport();
    case PF::up: return t.uploadBandwidth();
    case PF::down: return t.downloadBandwidth();
    case PF::network: return t.network();
    case PF::flow: return QStringLiteral("Flow");
    case PF::wsPath: return QStringLiteral("WebSocket Path");
    case PF::wsHost: return QStringLiteral("WebSocket Host");
    // The transport's name is passed into one shared localized text, which httpHeaders uses with
    // "HTTP".
    case PF::wsHeaders: return t.transportHeaders(QStringLiteral("WebSocket"));
    case PF::wsMaxEarlyData: return QStringLiteral("Max Early Data");
    case PF::wsEarlyDataHeaderName: return QStringLiteral("Early Data Header");
    case PF::wsHttpUpgrade: return QStringLiteral("HTTPUpgrade");
    case PF::wsHttpUpgradeFastOpen: return QStringLiteral("HTTPUpgrade Fast Open");
    case PF::httpMethod: return QStringLiteral("HTTP Method");
    case PF::httpPath: return QStringLiteral("HTTP Path");
    case PF::httpHost: return QStringLiteral("HTTP Host");
    case PF::httpHeaders: return t.transportHeaders(QStringLiteral("HTTP"));
    case PF::h2Host: return QStringLiteral("HTTP/2 Host");
    case PF::h2Path: return QStringLiteral("HTTP/2 Path");
    case PF::grpcServiceName: return QStringLiteral("gRPC Service Name");
    case PF::xhttpPath: return QStringLiteral("XHTTP Path");
    case PF::xhttpHost: return QStringLiteral("XHTTP Host");
    case PF::mkcpSeed: return QStringLiteral("mKCP Seed");
    case PF::mkcpHeader: return QStringLiteral("mKCP Header");
    case PF::mekyaUrl: return QStringLiteral("Mekya URL");
    case PF::headers: return t.requestHeaders();
    // The plugin's own TLS switch reads the same as the proxy's; only the key path tells the rows
    // apart.
    case PF::tls:
    case PF::pluginTls: return QStringLiteral("TLS");
    case PF::sni:
    case PF::servername: return QStringLiteral("SNI");
    case PF::alpn: return QStringLiteral("ALPN");
    case PF::skipCertVerify:
    case PF::pluginSkipCertVerify: return t.skipCertVerify();
    case PF::clientFingerprint: return t.clientFingerprint();
    case PF::realityPublicKey: return QStringLiteral("Reality Public Key");
    case PF::realityShortId: return QStringLiteral("Reality Short ID");
    case PF::plugin: return t.plugin();
    case PF::pluginMode: return t.pluginMode();
    case PF::pluginHost: return t.pluginHost();
    case PF::pluginPath: return t.pluginPath();
    case PF::pluginUsername: return t.pluginUsername();
    case PF::pluginPassword: return t.pluginPassword();
    // The plugin's version and the proxy's version share this label, while pluginVersionHint below
    // has its own.
    case PF::pluginVersion:
    case PF::version: return t.protocolVersion();
    case PF::pluginVersionHint: return QStringLiteral("TLS Version");
    case PF::pluginRestlsScript: return QStringLiteral("Restls Script");
    case PF::pluginCrypt: return t.pluginCipher();
    case PF::pluginMux: return QStringLiteral("Mux");
    case PF::udpOverTcp: return QStringLiteral("UDP over TCP");
    case PF::protocolParam: return t.protocolParam();
    case PF::obfsParam: return t.obfsParam();
    case PF::obfsPassword:
    case PF::obfsSecret: return t.obfsPassword();
    case PF::obfsMode: return t.obfsMode();
    case PF::obfsHost: return t.obfsHost();
    case PF::ports: return t.portHopping();
    case PF::hopInterval: return t.hopInterval();
    case PF::congestionController: return t.congestionControl();
    case PF::udpRelayMode: return t.udpRelayMode();
    case PF::reduceRtt: return QStringLiteral("0-RTT");
    case PF::ip: return QStringLiteral("IPv4");
    case PF::ipv6: return QStringLiteral("IPv6");
    case PF::allowedIps: return t.allowedIps();
    case PF::dns: return QStringLiteral("DNS");
    case PF::remoteDnsResolve: return t.remoteDnsResolve();
    case PF::mtu: return QStringLiteral("MTU");
    case PF::tfo: return QStringLiteral("TCP Fast Open");
    case PF::mptcp: return QStringLiteral("MPTCP");
    case PF::interfaceName: return t.interfaceName();
    case PF::routingMark: return t.routingMark();
    case PF::ipVersion: return t.ipVersion();
  }
  // Reached only by a value outside the cases above, since the switch has no default.
  return {};
}

// Turns the key of a definition entry into the text of its row, for example to name the row a
// message is about.
QString rowLabel(const std::string& key, const AppLocalizations& t) {
  // These two are answered before the search because label has no case for either.
  if (key == "server") return t.server();
  if (key == "port") return t.port();
  // Rebuilds each field's path until one equals the key; the first match in enum order wins. The
  // cost is a pass over all fields per call, so it suits single lookups better than tight loops.
  for (ProxyField f : enumValues<ProxyField>()) {
    std::string path;
    // Joins the path with dots as fieldKey does: the keys "a" and "b" give "a.b", and a single key
    // stays as it is.
    for (const std::string& k : pathOf(f)) path += (path.empty() ? "" : ".") + k;
    if (path == key) return label(f, t);
  }
  // An unknown key is shown raw, so the user still sees which entry is meant.
  return QString::fromStdString(key);
}

QString sectionTitle(OptionSection s, const AppLocalizations& t) {
  switch (s) {
    case OptionSection::authentication: return t.authentication();
    case OptionSection::transport: return t.transport();
    case OptionSection::tls: return QStringLiteral("TLS");
    case OptionSection::other: return t.other();
    case OptionSection::connection: return t.connection();
  }
  return {};
}

// Decides two things at once: the field's place under authentication and its masking by
// withoutSecrets. Usernames and public keys count as well. Passwords of plugins and obfs are not
// listed here and go to the section "other"; collectSecrets also takes fields of kind secret.
bool isCredential(ProxyField f) {
  switch (f) {
    case PF::username:
    case PF::password:
    case PF::uuid:
    case PF::psk:
    case PF::key:
    case PF::privateKey:
    case PF::publicKey:
    case PF::privateKeyPassphrase:
    case PF::preSharedKey:
    case PF::authStr: return true;
    default: return false;
  }
}

// The credential test comes first because the switch has no cases for those fields: without it
// uuid or password would fall through to "other".
OptionSection section(ProxyField f) {
  if (isCredential(f)) return OptionSection::authentication;
  switch (f) {
    // The field named transport is not among these and ends in "other", as does headers; what is
    // listed belongs to network, flow and the options of the single transports.
    case PF::network:
    case PF::flow:
    case PF::wsPath:
    case PF::wsHost:
    case PF::wsHeaders:
    case PF::wsMaxEarlyData:
    case PF::wsEarlyDataHeaderName:
    case PF::wsHttpUpgrade:
    case PF::wsHttpUpgradeFastOpen:
    case PF::httpMethod:
    case PF::httpPath:
    case PF::httpHost:
    case PF::httpHeaders:
    case PF::h2Host:
    case PF::h2Path:
    case PF::grpcServiceName:
    case PF::xhttpPath:
    case PF::xhttpHost:
    case PF::mkcpSeed:
    case PF::mkcpHeader:
    case PF::mekyaUrl: return OptionSection::transport;
    // realityPublicKey stays here with the TLS settings, since isCredential does not name it,
    // unlike publicKey.
    case PF::tls:
    case PF::sni:
    case PF::servername:
    case PF::alpn:
    case PF::skipCertVerify:
    case PF::clientFingerprint:
    case PF::realityPublicKey:
    case PF::realityShortId: return OptionSection::tls;
    // Settings of the outgoing connection itself, which kOptionSections places last.
    case PF::tfo:
    case PF::mptcp:
    case PF::interfaceName:
    case PF::routingMark:
    case PF::ipVersion: return OptionSection::connection;
    // Takes what no case names, such as cipher, the plugin and obfs fields, ports, hopInterval,
    // dns and mtu. A new field appears here until it is given a section.
    default: return OptionSection::other;
  }
}

// The limit counts the characters of one text. Named fields come first, and the rest depend on
// their kind.
int maxLength(ProxyField f) {
  switch (f) {
    case PF::username: return 128;
    case PF::interfaceName:
    case PF::alpn:
    case PF::ip:
    case PF::ipv6:
    case PF::allowedIps: return 64;
    case PF::dns:
    case PF::wsPath:
    case PF::httpPath:
    case PF::h2Path:
    case PF::xhttpPath:
    case PF::mekyaUrl:
    case PF::pluginPath: return 2048;
    // Ten digits reach 9999999999, well inside a 64-bit integer, so a number within the limit
    // can't overflow wholeNumber. Other fields get 512, the same as kSecretMaxLength.
    default: return kindOf(f) == ProxyFieldKind::number ? 10 : 512;
  }
}

}  // namespace quorvex
