// The constant tree of the core's configuration keys. Scalars, lists and
// free-key maps with the same content are made once and shared.
#include "app/features/editor/yaml_schema_tree.h"

#include <map>

namespace quorvex {
namespace {

// Public endpoints suggested as values; any of the same kind would do.
constexpr const char* kConnectivityUrl = "https://www.gstatic.com/generate_204";
// First of the two suggestions for the ntp "server" key; with only two values the hint shows both,
// this one in front.
constexpr const char* kNtpServerA = "time.cloudflare.com";
// Second suggestion for the same key; the two constants are read in build3 alone.
constexpr const char* kNtpServerB = "pool.ntp.org";

using Values = std::vector<std::string>;

// Pointers to the map nodes made so far, so that later maps can refer to earlier ones. map() makes
// a new node on every call, and keeping its result here is what lets several parents share one
// child. A field list copies the pointer at the moment it is written: a member read before its
// map() call would leave null in the parent for good, so the order of the assignments in build1 to
// build5 matters.
struct Named {
  // Only the "fallback-filter" key of the dns map points here, so it must be set before that map
  // is made.
  const YamlSchema* fallbackFilterMap = nullptr;
  // Reached from the configuration root and also handed out by finish() as the dns page's start,
  // so both show the same node.
  const YamlSchema* dnsMap = nullptr;
  // A leaf of three boolean switches, read once when build5 makes the configuration root.
  const YamlSchema* experimentalMap = nullptr;
  // Mixes a text list with a boolean; made in build1 and first read in build5.
  const YamlSchema* externalControllerCorsMap = nullptr;
  // Four plain text keys without suggestions, so each of them has an empty hint.
  const YamlSchema* geoxUrlMap = nullptr;
  // Made in build1 and hung under the configuration root by build5; its "bypass" uses the common
  // text list.
  const YamlSchema* iptablesMap = nullptr;
  // The pair of "username" and "password". Listener types use it as the item of their "users"
  // list, while proxies reuse the same node for "jls-opts"; a key added here appears in both.
  const YamlSchema* credentialsMap = nullptr;
  // The listener side of "httpmask", with three keys; the proxy side adds host, tls and multiplex
  // and so has its own node.
  const YamlSchema* httpmaskListenerMap = nullptr;
  // Shared by six listener types from shadowsocks to anytls; its "users" list takes
  // credentialsMap, which must exist first.
  const YamlSchema* jlsConfigMap = nullptr;
  // Differs from jlsConfigMap in naming its address "addr" and in having no users, alpn or enable
  // switch; only the shadowquic listener points here.
  const YamlSchema* jlsUpstreamMap = nullptr;
  // Used by the shadowsocks listener. The ss proxy's plugin options repeat these tuning keys flat
  // in their own map, so a change here does not reach them.
  const YamlSchema* kcpTunMap = nullptr;
  // Has two parents: the vmess listener's "mkcp-config" and the "kcp" key of mekyaConfigMap, which
  // is why it is made before the latter.
  const YamlSchema* mkcpConfigMap = nullptr;
  // Nests mkcpConfigMap one level down, so "enable" occurs both here and inside "kcp".
  const YamlSchema* mekyaConfigMap = nullptr;
  // Appears as "brutal" under the listener's mux options and as "brutal-opts" under the proxy's
  // smux, so build1 and build4 both read it.
  const YamlSchema* brutalOptsMap = nullptr;
  // Shared by eight listener types; only "padding" and the nested brutal map live here.
  const YamlSchema* muxOptionMap = nullptr;
  // Only two modes and a host for the snell listener; the proxy counterpart has thirteen keys, so
  // the two stay separate.
  const YamlSchema* obfsOptsListenerMap = nullptr;
  // One node serves both the upload and the download limit of the reality settings, since the keys
  // are the same.
  const YamlSchema* fallbackLimitMap = nullptr;
  // Shared by six listener types: mixed, socks, http, vmess, vless and trojan.
  const YamlSchema* realityConfigMap = nullptr;
  // The listener's version has an outbound under "proxy"; apart from that key it matches
  // realmOptsProxyMap, so a common key has to be added in both places.
  const YamlSchema* realmOptsListenerMap = nullptr;
  // Offered by the same six listener types that offer the shadow-tls and jls maps.
  const YamlSchema* resTlsMap = nullptr;
  // Used twice by the shadow-tls listener map: once directly and once as the value of the free-key
  // map under "handshake-for-server-name".
  const YamlSchema* handshakeMap = nullptr;
  // Not replaceable by credentialsMap, because the first key is "name" here and "username" there.
  const YamlSchema* shadowTlsUserMap = nullptr;
  // Depends on the user and handshake maps, so it comes after both in build2 and before the
  // listener map of build3.
  const YamlSchema* shadowTlsListenerMap = nullptr;
  // Only the shadowsocks listener refers to it; the modes match those of the snell listener's obfs
  // options and thus share their scalar node.
  const YamlSchema* simpleObfsMap = nullptr;
  // One node under two spellings: "ss-option" for a trojan listener and "ss-opts" for a trojan
  // proxy.
  const YamlSchema* ssOptsMap = nullptr;
  // Shared by the listener and proxy forms of tlsmirror, so it is made in build2 and read again in
  // build4.
  const YamlSchema* connectionEnrolmentMap = nullptr;
  // Serves as a write delay in both tlsmirror maps and as "wait-time" in a traffic step.
  const YamlSchema* delayMap = nullptr;
  // A map with a single switch; it is still a node of its own because its key takes a nested
  // mapping, not a bare boolean.
  const YamlSchema* transportLayerPaddingMap = nullptr;
  // Only the vmess listener points here. Unlike tlsmirrorOptsMap it has a "dest" and a "proxy",
  // but no traffic generator.
  const YamlSchema* tlsmirrorConfigMap = nullptr;
  // Item of the vless listener's "users"; its "flow" has a single suggestion, so the hint is that
  // value alone.
  const YamlSchema* vlessUserMap = nullptr;
  // Item of the vmess listener's "users", with "alterId" where the vless form has "flow".
  const YamlSchema* vmessUserMap = nullptr;
  // Used by the vless listener alone. It shares the placement scalars with xhttpOptsMap but has
  // neither the reuse nor the download settings.
  const YamlSchema* xhttpConfigMap = nullptr;
  // Item of the root's "listeners" list and also the node returned by listenerSchema(); it needs
  // the maps from build1 and build2 that its types refer to.
  const YamlSchema* listenerMap = nullptr;
  // Reached both through the root's "ntp" key and directly as the ntp page's start.
  const YamlSchema* ntpMap = nullptr;
  // Two booleans under the root; made in build3 though it is not read until build5.
  const YamlSchema* profileMap = nullptr;
  // Belongs to the wireguard proxy. Its two booleans aside, every key is free text without
  // suggestions.
  const YamlSchema* amneziaWgOptionMap = nullptr;
  // Shared by eight proxy types, the ss plugin options and the download settings, so it has to
  // exist before pluginOptsMap later in build3.
  const YamlSchema* echOptsMap = nullptr;
  // Read by vmess, vless and trojan, the three proxy types that list "grpc" as a network.
  const YamlSchema* grpcOptsMap = nullptr;
  // Here "host" is a list and "path" a single text, unlike httpOptsMap, where "path" is the list.
  const YamlSchema* h2OptsMap = nullptr;
  // Its "headers" are a free-key map whose values are lists, whereas the headers in wsOptsMap map
  // to single texts.
  const YamlSchema* httpOptsMap = nullptr;
  // The sudoku proxy also offers flat "http-mask" keys beside this nested form; both use the same
  // mode scalar.
  const YamlSchema* httpmaskProxyMap = nullptr;
  // Shared by the wireguard, masque, openvpn and zerotier proxies; the congestion names come from
  // the tun set, not the QUIC one.
  const YamlSchema* ipStackMap = nullptr;
  // The keys of mkcpConfigMap without "enable". Both the vmess proxy and mekyaOptsMap point here.
  const YamlSchema* mkcpOptsMap = nullptr;
  // Must follow mkcpOptsMap, which it nests under "kcp"; only the vmess proxy refers to it.
  const YamlSchema* mekyaOptsMap = nullptr;
  // Merges the keys of several modes, so "restls-script" and "alpn" are known whatever "mode"
  // says.
  const YamlSchema* obfsOptsProxyMap = nullptr;
  // Item of the zerotier proxy's "orbit" list, two plain texts.
  const YamlSchema* orbitMap = nullptr;
  // One flat map for every plugin of the ss proxy: nothing ties a key to the chosen plugin, so all
  // of them are known at once.
  const YamlSchema* pluginOptsMap = nullptr;
  // Proxy-side counterpart of realityConfigMap, holding a public key where the listener holds the
  // private one, and a single "short-id" where the listener takes a list.
  const YamlSchema* realityOptsMap = nullptr;
  // Read by the hysteria2 proxy only, and made in build4 ahead of the proxy map.
  const YamlSchema* realmOptsProxyMap = nullptr;
  // Shared by vmess, vless, trojan, anytls and the download settings; the "version-hint" scalar is
  // the one that the plugin options use.
  const YamlSchema* restlsOptsMap = nullptr;
  // Goes wherever restlsOptsMap goes; the version values are shared with the listener's shadow-tls
  // map through the scalar cache.
  const YamlSchema* shadowTlsOptsMap = nullptr;
  // Used by ss, vmess, vless and trojan; contains the brutal map made in build1.
  const YamlSchema* smuxMap = nullptr;
  // Item of a traffic step's "next-step" list, so it must exist before trafficStepMap.
  const YamlSchema* nextStepMap = nullptr;
  // Item of a traffic step's "headers"; the header's name is a value here, not a free key as in
  // textMap.
  const YamlSchema* stepHeaderMap = nullptr;
  // Needs the next-step, step-header and delay maps first, and is itself wrapped in a list by the
  // generator map.
  const YamlSchema* trafficStepMap = nullptr;
  // A wrapper with the single key "steps"; it exists only on the proxy side, inside
  // tlsmirrorOptsMap.
  const YamlSchema* embeddedTrafficGeneratorMap = nullptr;
  // Collects maps from build2 and the generator from build4; the vmess proxy is its only parent.
  const YamlSchema* tlsmirrorOptsMap = nullptr;
  // Item of the wireguard proxy's "peers"; all six of its keys also exist directly on that proxy.
  const YamlSchema* wireguardPeerMap = nullptr;
  // Read by vmess, vless and trojan. The two upgrade switches also occur in the ss plugin options,
  // written out again there.
  const YamlSchema* wsOptsMap = nullptr;
  // Has two parents, the xhttp options and the download settings nested inside them, so it is made
  // before both.
  const YamlSchema* reuseSettingsMap = nullptr;
  // Holds its own server, port and TLS keys, nested under the xhttp options; it does not nest
  // xhttpOptsMap back, so no cycle arises here.
  const YamlSchema* downloadSettingsMap = nullptr;
  // Only the vless proxy points here. Its padding placement has four suggestions while the
  // listener's is plain text.
  const YamlSchema* xhttpOptsMap = nullptr;
  // Has four uses: the root's "proxies", a provider's "payload", the provider file and
  // proxySchema(). One node for all means that a new proxy type shows up in each of them.
  const YamlSchema* proxyMap = nullptr;
  // Item of the root's "proxy-groups". finish() also reads it to make the shortened copy for the
  // group page.
  const YamlSchema* proxyGroupMap = nullptr;
  // Only proxy providers nest it; groups carry similar keys directly.
  const YamlSchema* healthCheckMap = nullptr;
  // Item of the override's "proxy-name" list, a pair of plain texts.
  const YamlSchema* nameRewriteMap = nullptr;
  // Must come after nameRewriteMap and before proxyProviderMap, which nests it under "override".
  const YamlSchema* providerOverrideMap = nullptr;
  // Wrapped in a free-key map by the root, so the provider names are arbitrary and each entry has
  // this shape.
  const YamlSchema* proxyProviderMap = nullptr;
  // Wrapped the same way as proxyProviderMap, but its payload items are rule payload scalars, not
  // proxy maps.
  const YamlSchema* ruleProviderMap = nullptr;
  // One node stands behind all three protocol keys of sniffMap, so they offer the same two fields.
  const YamlSchema* sniffProtocolMap = nullptr;
  // The protocol names are fixed uppercase keys, and find() compares exactly, so "http" in
  // lowercase has no node.
  const YamlSchema* sniffMap = nullptr;
  // Start of the sniffer page as well as the value of the root's "sniffer" key.
  const YamlSchema* snifferMap = nullptr;
  // Read by the configuration root alone; the client authentication scalar is the one the
  // listeners use.
  const YamlSchema* tlsMap = nullptr;
  // A single mapping under the root, separate from the "tuic" listener type, so keys common to
  // both are written twice.
  const YamlSchema* tuicServerMap = nullptr;
  // Repeats the keys of the "tun" listener type in its own list, with "enable" added and without
  // "inet4-address"; a new common key has to go into both lists.
  const YamlSchema* tunMap = nullptr;
  // Item of the root's "tunnels"; it has "address" and "proxy" beside the network and target of
  // the listener type.
  const YamlSchema* tunnelMap = nullptr;
  // Top of the tree. finish() looks up "rules" in it, so that key has to stay present.
  const YamlSchema* configurationRootMap = nullptr;
  // Combines a proxy list and a rule payload list; both list nodes are the very ones used in the
  // main configuration.
  const YamlSchema* providerFileMap = nullptr;
};

// Fills a tree in one pass: build() first makes the shared scalars and lists, then the maps
// bottom-up, and finish() publishes the entry points. Every node is stored in the tree; the
// builder keeps only pointers and lookup tables, so it can be thrown away afterwards.
class SchemaBuilder {
 public:
  // Keeps a reference and adds nodes directly to that tree, so the tree has to outlive the
  // builder.
  explicit SchemaBuilder(YamlSchemaTree& tree) : tree_(tree) {}

  // Meant to run once per builder: a second run would reuse the cached scalars and lists, but
  // would make every map with known keys again.
  void build() {
    // Comes first because the lists and maps below take this pointer; list() called with a null
    // item would cache a list without an item.
    text = values({});
    // Two values, so the hint reads "true | false".
    boolean = values({"true", "false"});
    // Every later list(text) would return this same node.
    textList = list(text);
    // The keys are free, so field() finds nothing and the shape of each value comes from the item.
    textMap = freeMap(text);
    // The seven reference scalars from here on have no values, so their hint is empty; the style
    // alone tells them from plain text.
    policy = styled(YamlScalar::policy);
    outbound = styled(YamlScalar::outbound);
    subRule = styled(YamlScalar::subRule);
    proxyProvider = styled(YamlScalar::proxyProvider);
    ruleProvider = styled(YamlScalar::ruleProvider);
    rule = styled(YamlScalar::rule);
    rulePayload = styled(YamlScalar::rulePayload);
    // The thirteen suggestions belong to the item, not the list, so the hint of a key using this
    // is "[…]".
    resolverList = list(values({
        "https://dns.google/dns-query", "https://cloudflare-dns.com/dns-query",
        "https://dns.quad9.net/dns-query", "https://doh.opendns.com/dns-query",
        "tls://dns.google", "tls://1.1.1.1", "quic://dns.adguard-dns.com",
        "8.8.8.8", "1.1.1.1", "9.9.9.9", "208.67.222.222", "system", "dhcp://en0"}));
    // Five values, so the hint is "dual | ipv4 | ipv6 | …".
    ipVersions = values({"dual", "ipv4", "ipv6", "ipv4-prefer", "ipv6-prefer"});
    // Four values: the hint cuts "require-and-verify", which is still in the node's list.
    clientAuthTypes = values({"request", "require-any", "verify-if-given", "require-and-verify"});
    // Here "random" and "none" are ordinary entries like the browser names, and with thirteen
    // values the hint stops after "safari".
    fingerprints = values({"chrome", "firefox", "safari", "ios", "android", "edge", "360", "qq", "random",
                           "chrome120", "firefox120", "safari16", "none"});
    // Exactly three values, the largest set that hint() shows without an ellipsis.
    bbrProfiles = values({"conservative", "standard", "aggressive"});
    // Starts with "bbr", while the tun set starts with "cubic"; order is part of the cache key, so
    // even sets that differ only in order would be separate nodes.
    quicCongestion = values({"bbr", "cubic", "new_reno", "bbr_meta_v1", "bbr_meta_v2"});
    // The same five modes serve the nested "httpmask" maps and the flat "http-mask-mode" keys.
    httpMaskModes = values({"legacy", "stream", "poll", "auto", "ws"});
    // Only the session and sequence placements take this set; other placement keys list their own
    // values or are plain text.
    xhttpPlacements = values({"path", "query", "header", "cookie"});
    // Used as a scalar for "cipher" and as the list item for "data-ciphers", so both offer the
    // same names.
    openVpnCiphers = values({"AES-128-GCM", "AES-192-GCM", "AES-256-GCM", "AES-128-CBC", "AES-192-CBC",
                             "AES-256-CBC", "CHACHA20-POLY1305"});
    // Not interchangeable with the QUIC set: "reno" and "bbr3" occur only here.
    tunCongestion = values({"cubic", "reno", "bbr", "bbr3"});
    // Nineteen names for shadowsocks on both sides. The ssr proxy lists the last eleven of them,
    // from "aes-128-ctr" to "none", as a set of its own.
    ssCiphers = values({"aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305",
                        "xchacha20-ietf-poly1305", "2022-blake3-aes-128-gcm", "2022-blake3-aes-256-gcm",
                        "2022-blake3-chacha20-poly1305", "aes-128-ctr", "aes-192-ctr", "aes-256-ctr",
                        "aes-128-cfb", "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf", "xchacha20",
                        "chacha20", "none"});
    // The last entry is the text "null", not an absent value.
    kcpCiphers = values({"aes", "aes-128", "aes-192", "aes-128-gcm", "salsa20", "blowfish", "twofish", "cast5",
                         "3des", "tea", "xtea", "xor", "none", "null"});
    // Wanted by both mkcp maps, in build1 and build3, so it is set before any of the numbered
    // steps.
    kcpHeaders = values({"none", "srtp", "utp", "wechat-video", "dtls", "wireguard"});
    // From here on the order is fixed: build3 reads maps from the first two steps, build4 from the
    // first three, and build5 from build1, build3 and build4.
    build1();
    build2();
    build3();
    build4();
    build5();
    // Runs last because it dereferences maps that stay null until build5 is done.
    finish();
  }

 private:
  void build1();
  void build2();
  void build3();
  void build4();
  void build5();

  // Publishes the entry points that root() and the schema accessors return. Every pointer but the
  // shortened group refers to a node that the build steps have already made.
  void finish() {
    tree_.config = n.configurationRootMap;
    tree_.dns = n.dnsMap;
    tree_.ntp = n.ntpMap;
    tree_.sniffer = n.snifferMap;
    // Needs tree_.config from the first line of this function. The result is the list node whose
    // items are rule scalars, not the item itself.
    tree_.rules = tree_.config->field("rules");
    // The share link page starts here: a plain scalar, so it has no keys to offer.
    tree_.text = text;
    tree_.providerFile = n.providerFileMap;
    tree_.proxy = n.proxyMap;
    tree_.listener = n.listenerMap;
    // An editor of one group has no use for the keys that pull in everything.
    const YamlSchema& group = *n.proxyGroupMap;
    // A fresh list, since the group's own fields are const and still needed by the full
    // configuration.
    YamlFields kept;
    // The last three of the group's 21 fields, "include-all" and its two variants, are left out,
    // so 18 remain. The rule goes by position: a key appended after them in build4 would push one
    // of them into the shortened group. Writing i + 3 < size avoids the unsigned wraparound that
    // size - 3 would have with fewer than three fields.
    for (std::size_t i = 0; i + 3 < group.fields->size(); ++i) kept.put((*group.fields)[i].first, (*group.fields)[i].second);
    // Makes a second, separate node, so a comparison by identity tells it from the full group. The
    // type fields are copied whole: "url-test" gives the 18 common keys and "tolerance", 19 in
    // all.
    tree_.proxyGroupEditor = map(std::move(kept), group.typeFields);
  }

  // The single place where nodes are created. YamlSchema can be neither copied nor moved, so the
  // tree's container has to keep each node where it was made, and the pointers handed out stay
  // good as more are added.
  YamlSchema& make(YamlKind kind) {
    // The reference is not const: callers fill the node in before passing it on as a pointer to
    // const.
    YamlSchema& node = tree_.nodes.emplace_back();
    node.kind = kind;
    return node;
  }

  // Returns the one scalar node for this style and this exact list of values, making it on first
  // request. For example {"tcp", "udp"} yields the same node for the tunnel listener and the
  // trusttunnel listener, while {"udp", "tcp"} for openvpn is a different one.
  const YamlSchema* values(Values v, YamlScalar style = YamlScalar::plain) {
    // The key takes its own copy of v, so v can still be moved into the node below. The style is
    // in the key because the reference scalars all have an empty list and would otherwise collapse
    // into plain text.
    auto& slot = scalars_[{static_cast<int>(style), v}];
    // A new cache entry starts as null, which marks a set not seen before.
    if (!slot) {
      YamlSchema& node = make(YamlKind::scalar);
      node.values = std::move(v);
      node.scalar = style;
      // slot still refers into the cache, since make() touches only the tree.
      slot = &node;
    }
    return slot;
  }
  // Styles differ only by enum value: policy is stored under 3 and outbound under 4, both with an
  // empty value list. Calling it with plain would return the text node.
  const YamlSchema* styled(YamlScalar style) { return values({}, style); }

  // Caches by the item's address, so two lists are one node exactly when their items are. That
  // works for scalars because equal value sets of one style already share an address.
  const YamlSchema* list(const YamlSchema* item) {
    auto& slot = lists_[item];
    if (!slot) {
      YamlSchema& node = make(YamlKind::list);
      // Only the item tells lists apart; values, fields and style keep their defaults.
      node.item = item;
      slot = &node;
    }
    return slot;
  }

  // A map whose keys the user chooses, such as "proxy-providers". It has no known fields, only an
  // item that describes every value.
  const YamlSchema* freeMap(const YamlSchema* item) {
    auto& slot = freeMaps_[item];
    if (!slot) {
      YamlSchema& node = make(YamlKind::map);
      // An item on a map node is what marks its keys as free; map() leaves it null.
      node.item = item;
      slot = &node;
    }
    return slot;
  }

  // A map with known keys, and with further keys per "type" where given. Nothing is cached, so two
  // calls with equal fields give two nodes; sharing goes through Named instead.
  const YamlSchema* map(YamlFields fields, YamlTypeFields types = {}) {
    YamlSchema& node = make(YamlKind::map);
    // Held by a shared pointer, so fieldsFor() can return this list itself when there are no type
    // fields.
    node.fields = std::make_shared<const YamlFields>(std::move(fields));
    node.typeFields = std::move(types);
    return &node;
  }

  // The nodes end up here; the builder owns none of them.
  YamlSchemaTree& tree_;
  // From style and values to the node. Order and spelling of the values count, so {"TCP", "UDP"}
  // and {"tcp", "udp"} are separate entries.
  std::map<std::pair<int, Values>, const YamlSchema*> scalars_;
  // Keyed by the item's address, which works because nodes never move.
  std::map<const YamlSchema*, const YamlSchema*> lists_;
  // Also keyed by the item, but kept apart from lists_, since one item can have both forms: text
  // has an entry in each.
  std::map<const YamlSchema*, const YamlSchema*> freeMaps_;
  // Scratch state of the build; only the members that finish() copies become entry points of the
  // tree.
  Named n;

  // Plain scalar without suggestions, used for values whose content the schema does not describe.
  const YamlSchema* text = nullptr;
  // Shared by the switch keys, so they all have one address.
  const YamlSchema* boolean = nullptr;
  // A list of free texts, such as "fake-ip-filter"; no suggestions for its items.
  const YamlSchema* textList = nullptr;
  // Free keys with text values, as in "hosts" or the "users" of the hysteria2 listener.
  const YamlSchema* textMap = nullptr;
  // Used both directly, as in "nameserver", and as the value of the free-key policy maps in dns.
  const YamlSchema* resolverList = nullptr;
  // Style for the names a group refers to in "proxies", "empty-fallback" and "default-selected".
  const YamlSchema* policy = nullptr;
  // Marks keys that name one outbound, such as "dialer-proxy" and a listener's "proxy"; its style
  // differs from policy, so a reader of the tree can tell the two apart.
  const YamlSchema* outbound = nullptr;
  // Used by a listener's "rule" and by "target-sub-rule" of the rematch proxy.
  const YamlSchema* subRule = nullptr;
  // Only the "use" list of a group refers to it.
  const YamlSchema* proxyProvider = nullptr;
  // Item of the route address set lists, in the tun listener and in the root's tun map.
  const YamlSchema* ruleProvider = nullptr;
  // Item of the root's "rules" and of the lists under "sub-rules".
  const YamlSchema* rule = nullptr;
  // Item of a rule provider's "payload" and of the same key in a provider file.
  const YamlSchema* rulePayload = nullptr;
  // Shared by proxy types and the provider override under "ip-version".
  const YamlSchema* ipVersions = nullptr;
  // Behind "client-auth-type" in listeners and in the root's tls map.
  const YamlSchema* clientAuthTypes = nullptr;
  // For "client-fingerprint"; the plain "fingerprint" key is text.
  const YamlSchema* fingerprints = nullptr;
  // Behind "bbr-profile"; hysteria2 has that key without a congestion controller beside it.
  const YamlSchema* bbrProfiles = nullptr;
  // Congestion choices of the QUIC types; the same key under tun and "ip-stack" uses
  // tunCongestion.
  const YamlSchema* quicCongestion = nullptr;
  // Read in build1, build3 and build4.
  const YamlSchema* httpMaskModes = nullptr;
  // Read in build2 for the listener and in build4 for the proxy.
  const YamlSchema* xhttpPlacements = nullptr;
  // Needed only by the openvpn proxy, three times there.
  const YamlSchema* openVpnCiphers = nullptr;
  // Read by the tun listener, the root's tun map and ipStackMap.
  const YamlSchema* tunCongestion = nullptr;
  // For the shadowsocks listener and the ss proxy; ssOptsMap has a shorter list of five methods.
  const YamlSchema* ssCiphers = nullptr;
  // Behind "crypt" in kcpTunMap and in the ss plugin options.
  const YamlSchema* kcpCiphers = nullptr;
  // Behind "header" in mkcpConfigMap and mkcpOptsMap.
  const YamlSchema* kcpHeaders = nullptr;
};

// Makes maps that depend on nothing but the shared scalars and on one another: dns, several small
// root maps, and pieces that the listeners will nest. Within it four orders count: the fallback
// filter before dns, credentials before jls-config, mkcp-config before mekya-config, and
// brutal-opts before mux-option.
void SchemaBuilder::build1() {
  // fallback-filter
  n.fallbackFilterMap = map({
    {"geoip", boolean},
    {"geoip-code", values({"CN"})},
    {"geosite", textList},
    {"ipcidr", textList},
    {"domain", textList},
  });
  // dns
  n.dnsMap = map({
    {"enable", boolean},
    {"listen", values({"0.0.0.0:1053"})},
    {"listen-routing-mark", text},
    {"ipv6", boolean},
    {"ipv6-timeout", text},
    {"prefer-h3", boolean},
    {"cache-algorithm", values({"lru", "arc"})},
    {"cache-max-size", text},
    {"use-hosts", boolean},
    {"use-system-hosts", boolean},
    {"respect-rules", boolean},
    {"enhanced-mode", values({"fake-ip", "redir-host", "normal"})},
    {"fake-ip-range", values({"198.18.0.1/16"})},
    {"fake-ip-range6", text},
    {"fake-ip-filter", textList},
    {"fake-ip-filter-mode", values({"blacklist", "whitelist", "rule"})},
    {"fake-ip-ttl", text},
    {"default-nameserver", resolverList},
    {"nameserver", resolverList},
    {"fallback", resolverList},
    {"fallback-lazy-query", boolean},
    {"proxy-server-nameserver", resolverList},
    {"direct-nameserver", resolverList},
    {"direct-nameserver-follow-policy", boolean},
    {"nameserver-policy", freeMap(resolverList)},
    {"proxy-server-nameserver-policy", freeMap(resolverList)},
    {"fallback-filter", n.fallbackFilterMap},
  });
  // experimental
  n.experimentalMap = map({
    {"quic-go-disable-gso", boolean},
    {"quic-go-disable-ecn", boolean},
    {"dialer-ip4p-convert", boolean},
  });
  // external-controller-cors
  n.externalControllerCorsMap = map({
    {"allow-origins", textList},
    {"allow-private-network", boolean},
  });
  // geox-url
  n.geoxUrlMap = map({
    {"geoip", text},
    {"geosite", text},
    {"mmdb", text},
    {"asn", text},
  });
  // iptables
  n.iptablesMap = map({
    {"enable", boolean},
    {"inbound-interface", text},
    {"bypass", textList},
    {"dns-redirect", boolean},
  });
  // credentials
  n.credentialsMap = map({
    {"username", text},
    {"password", text},
  });
  // httpmask (listener)
  n.httpmaskListenerMap = map({
    {"disable", boolean},
    {"mode", httpMaskModes},
    {"path-root", text},
  });
  // jls-config
  n.jlsConfigMap = map({
    {"enable", boolean},
    {"users", list(n.credentialsMap)},
    {"sni", text},
    {"dest", text},
    {"alpn", textList},
    {"proxy", outbound},
    {"rate-limit", text},
  });
  // jls-upstream
  n.jlsUpstreamMap = map({
    {"addr", text},
    {"sni", text},
    {"proxy", outbound},
    {"rate-limit", text},
  });
  // kcp-tun
  n.kcpTunMap = map({
    {"enable", boolean},
    {"mode", values({"normal", "fast", "fast2", "fast3"})},
    {"key", text},
    {"crypt", kcpCiphers},
    {"conn", text},
    {"autoexpire", text},
    {"scavengettl", text},
    {"mtu", text},
    {"ratelimit", text},
    {"sndwnd", text},
    {"rcvwnd", text},
    {"datashard", text},
    {"parityshard", text},
    {"dscp", text},
    {"nocomp", boolean},
    {"acknodelay", boolean},
    {"nodelay", text},
    {"interval", text},
    {"resend", text},
    {"nc", text},
    {"sockbuf", text},
    {"smuxver", values({"1", "2"})},
    {"smuxbuf", text},
    {"framesize", text},
    {"streambuf", text},
    {"keepalive", text},
  });
  // mkcp-config
  n.mkcpConfigMap = map({
    {"enable", boolean},
    {"mtu", text},
    {"tti", text},
    {"uplink-capacity", text},
    {"downlink-capacity", text},
    {"congestion", boolean},
    {"write-buffer", text},
    {"read-buffer", text},
    {"seed", text},
    {"header", kcpHeaders},
  });
  // mekya-config
  n.mekyaConfigMap = map({
    {"enable", boolean},
    {"url", text},
    {"h2-pool-size", text},
    {"max-write-delay", text},
    {"max-request-size", text},
    {"polling-interval-initial", text},
    {"max-write-size", text},
    {"max-write-duration-ms", text},
    {"max-simultaneous-write-connection", text},
    {"packet-writing-buffer", text},
    {"kcp", n.mkcpConfigMap},
  });
  // brutal-opts
  n.brutalOptsMap = map({
    {"enabled", boolean},
    {"up", text},
    {"down", text},
  });
  // mux-option
  n.muxOptionMap = map({
    {"padding", boolean},
    {"brutal", n.brutalOptsMap},
  });
  // obfs-opts (listener)
  n.obfsOptsListenerMap = map({
    {"mode", values({"http", "tls"})},
    {"host", text},
  });
}

// More listener parts, with nothing taken from build1. The fallback limit comes before
// reality-config, the handshake and the shadow-tls user before the shadow-tls map, and the three
// small tlsmirror parts before tlsmirror-config. Delay, padding and enrolment are needed again by
// build4.
void SchemaBuilder::build2() {
  // fallback limit
  n.fallbackLimitMap = map({
    {"after-bytes", text},
    {"bytes-per-sec", text},
    {"burst-bytes-per-sec", text},
  });
  // reality-config
  n.realityConfigMap = map({
    {"dest", text},
    {"private-key", text},
    {"short-id", textList},
    {"server-names", textList},
    {"max-time-difference", text},
    {"proxy", outbound},
    {"limit-fallback-upload", n.fallbackLimitMap},
    {"limit-fallback-download", n.fallbackLimitMap},
  });
  // realm-opts (listener)
  n.realmOptsListenerMap = map({
    {"enable", boolean},
    {"server-url", text},
    {"token", text},
    {"realm-id", text},
    {"stun-servers", textList},
    {"sni", text},
    {"alpn", textList},
    {"fingerprint", text},
    {"proxy", outbound},
    {"skip-cert-verify", boolean},
    {"name-cert-verify", text},
    {"certificate", text},
    {"private-key", text},
  });
  // res-tls
  n.resTlsMap = map({
    {"enable", boolean},
    {"dest", text},
    {"password", text},
    {"restls-script", text},
    {"min-record-len", text},
    {"rate-limit", text},
    {"proxy", outbound},
  });
  // handshake
  n.handshakeMap = map({
    {"dest", text},
    {"proxy", outbound},
  });
  // shadow-tls user
  n.shadowTlsUserMap = map({
    {"name", text},
    {"password", text},
  });
  // shadow-tls (listener)
  n.shadowTlsListenerMap = map({
    {"enable", boolean},
    {"version", values({"1", "2", "3"})},
    {"password", text},
    {"users", list(n.shadowTlsUserMap)},
    {"handshake", n.handshakeMap},
    {"handshake-for-server-name", freeMap(n.handshakeMap)},
    {"strict-mode", boolean},
    {"wildcard-sni", values({"authed", "all", "off"})},
  });
  // simple-obfs
  n.simpleObfsMap = map({
    {"enable", boolean},
    {"mode", values({"http", "tls"})},
  });
  // ss-opts
  n.ssOptsMap = map({
    {"enabled", boolean},
    {"method", values({"aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305", "xchacha20-ietf-poly1305"})},
    {"password", text},
  });
  // connection-enrolment
  n.connectionEnrolmentMap = map({
    {"primary-ingress-outbound", text},
    {"primary-egress-outbound", text},
  });
  // delay
  n.delayMap = map({
    {"base-nanoseconds", text},
    {"uniform-random-multiplier-nanoseconds", text},
  });
  // transport-layer-padding
  n.transportLayerPaddingMap = map({
    {"enabled", boolean},
  });
  // tlsmirror-config
  n.tlsmirrorConfigMap = map({
    {"primary-key", text},
    {"dest", text},
    {"proxy", outbound},
    {"explicit-nonce-ciphersuites", textList},
    {"defer-instance-derived-write-time", n.delayMap},
    {"transport-layer-padding", n.transportLayerPaddingMap},
    {"connection-enrolment", n.connectionEnrolmentMap},
    {"sequence-watermarking-enabled", boolean},
  });
  // vless user
  n.vlessUserMap = map({
    {"username", text},
    {"uuid", text},
    {"flow", values({"xtls-rprx-vision"})},
  });
  // vmess user
  n.vmessUserMap = map({
    {"username", text},
    {"uuid", text},
    {"alterId", text},
  });
  // xhttp-config
  n.xhttpConfigMap = map({
    {"path", text},
    {"host", text},
    {"mode", values({"auto", "packet-up", "stream-up", "stream-one"})},
    {"no-sse-header", boolean},
    {"x-padding-bytes", text},
    {"x-padding-obfs-mode", boolean},
    {"x-padding-key", text},
    {"x-padding-header", text},
    {"x-padding-placement", text},
    {"x-padding-method", values({"repeat-x", "tokenish"})},
    {"uplink-http-method", text},
    {"session-placement", xhttpPlacements},
    {"session-key", text},
    {"seq-placement", xhttpPlacements},
    {"seq-key", text},
    {"uplink-data-placement", values({"body", "header", "cookie"})},
    {"uplink-data-key", text},
    {"uplink-chunk-size", text},
    {"sc-stream-up-server-secs", text},
    {"sc-max-buffered-posts", text},
    {"sc-max-each-post-bytes", text},
  });
}

// Assembles the listener from the maps of the first two steps, then makes ntp, profile and parts
// that the proxies nest. Each of the 20 names suggested for "type" has an entry in the type
// fields; a name without one would count as unknown and offer every type's keys. So "redir", whose
// entry is empty, gives just the 7 common keys, while "tproxy" gives 8.
void SchemaBuilder::build3() {
  // listener
  n.listenerMap = map({
    {"name", text},
    {"type", values({"mixed", "socks", "http", "redir", "tproxy", "tun", "tunnel", "shadowsocks", "vmess", "vless", "trojan", "tuic", "hysteria2", "anytls", "mieru", "snell", "hysteria2-realm", "shadowquic", "sudoku", "trusttunnel"})},
    {"port", text},
    {"listen", text},
    {"routing-mark", text},
    {"rule", subRule},
    {"proxy", outbound},
  },
  {
      {"mixed", {
        {"users", list(n.credentialsMap)},
        {"udp", boolean},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"reality-config", n.realityConfigMap},
      }},
      {"socks", {
        {"users", list(n.credentialsMap)},
        {"udp", boolean},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"reality-config", n.realityConfigMap},
      }},
      {"http", {
        {"users", list(n.credentialsMap)},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"reality-config", n.realityConfigMap},
      }},
      {"redir", {
      }},
      {"tproxy", {
        {"udp", boolean},
      }},
      {"tun", {
        {"inet4-address", textList},
        {"stack", values({"mixed", "system", "gvisor"})},
        {"device", text},
        {"dns-hijack", list(values({"any:53", "tcp://any:53"}))},
        {"auto-route", boolean},
        {"auto-redirect", boolean},
        {"auto-detect-interface", boolean},
        {"strict-route", boolean},
        {"mtu", text},
        {"gso", boolean},
        {"gso-max-size", text},
        {"udp-timeout", text},
        {"endpoint-independent-nat", boolean},
        {"disable-icmp-forwarding", boolean},
        {"iproute2-table-index", text},
        {"iproute2-rule-index", text},
        {"route-address", textList},
        {"route-exclude-address", textList},
        {"route-address-set", list(ruleProvider)},
        {"route-exclude-address-set", list(ruleProvider)},
        {"include-interface", textList},
        {"exclude-interface", textList},
        {"include-uid", textList},
        {"include-uid-range", textList},
        {"exclude-uid", textList},
        {"exclude-uid-range", textList},
        {"include-android-user", textList},
        {"include-package", textList},
        {"exclude-package", textList},
        {"inet6-address", textList},
        {"inet4-route-address", textList},
        {"inet6-route-address", textList},
        {"inet4-route-exclude-address", textList},
        {"inet6-route-exclude-address", textList},
        {"loopback-address", textList},
        {"auto-redirect-input-mark", text},
        {"auto-redirect-output-mark", text},
        {"auto-redirect-iproute2-fallback-rule-index", text},
        {"exclude-src-port", textList},
        {"exclude-src-port-range", textList},
        {"exclude-dst-port", textList},
        {"exclude-dst-port-range", textList},
        {"include-mac-address", textList},
        {"exclude-mac-address", textList},
        {"icmp-timeout", text},
        {"congestion-controller", tunCongestion},
        {"file-descriptor", text},
        {"recvmsgx", boolean},
        {"sendmsgx", boolean},
      }},
      {"tunnel", {
        {"network", list(values({"tcp", "udp"}))},
        {"target", text},
      }},
      {"shadowsocks", {
        {"password", text},
        {"cipher", ssCiphers},
        {"udp", boolean},
        {"mux-option", n.muxOptionMap},
        {"shadow-tls", n.shadowTlsListenerMap},
        {"res-tls", n.resTlsMap},
        {"jls-config", n.jlsConfigMap},
        {"simple-obfs", n.simpleObfsMap},
        {"kcp-tun", n.kcpTunMap},
      }},
      {"snell", {
        {"psk", text},
        {"version", values({"1", "2", "3", "4", "5"})},
        {"udp", boolean},
        {"obfs-opts", n.obfsOptsListenerMap},
        {"shadow-tls", n.shadowTlsListenerMap},
        {"res-tls", n.resTlsMap},
        {"jls-config", n.jlsConfigMap},
      }},
      {"vmess", {
        {"users", list(n.vmessUserMap)},
        {"ws-path", text},
        {"grpc-service-name", text},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"shadow-tls", n.shadowTlsListenerMap},
        {"res-tls", n.resTlsMap},
        {"jls-config", n.jlsConfigMap},
        {"reality-config", n.realityConfigMap},
        {"mux-option", n.muxOptionMap},
        {"tlsmirror-config", n.tlsmirrorConfigMap},
        {"mekya-config", n.mekyaConfigMap},
        {"mkcp-config", n.mkcpConfigMap},
      }},
      {"vless", {
        {"users", list(n.vlessUserMap)},
        {"decryption", text},
        {"allow-insecure", boolean},
        {"ws-path", text},
        {"grpc-service-name", text},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"shadow-tls", n.shadowTlsListenerMap},
        {"res-tls", n.resTlsMap},
        {"jls-config", n.jlsConfigMap},
        {"reality-config", n.realityConfigMap},
        {"mux-option", n.muxOptionMap},
        {"xhttp-config", n.xhttpConfigMap},
      }},
      {"trojan", {
        {"users", list(n.credentialsMap)},
        {"allow-insecure", boolean},
        {"ws-path", text},
        {"grpc-service-name", text},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"shadow-tls", n.shadowTlsListenerMap},
        {"res-tls", n.resTlsMap},
        {"jls-config", n.jlsConfigMap},
        {"reality-config", n.realityConfigMap},
        {"mux-option", n.muxOptionMap},
        {"ss-option", n.ssOptsMap},
      }},
      {"hysteria2", {
        {"users", textMap},
        {"obfs", values({"salamander", "gecko"})},
        {"obfs-password", text},
        {"obfs-min-packet-size", text},
        {"obfs-max-packet-size", text},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"alpn", textList},
        {"up", text},
        {"down", text},
        {"ignore-client-bandwidth", boolean},
        {"masquerade", text},
        {"max-idle-time", text},
        {"cwnd", text},
        {"bbr-profile", bbrProfiles},
        {"udp-mtu", text},
        {"mux-option", n.muxOptionMap},
        {"initial-stream-receive-window", text},
        {"max-stream-receive-window", text},
        {"initial-connection-receive-window", text},
        {"max-connection-receive-window", text},
        {"realm-opts", n.realmOptsListenerMap},
      }},
      {"hysteria2-realm", {
        {"token", text},
        {"max-realms", text},
        {"max-realms-per-ip", text},
        {"trusted-proxy-header", text},
        {"realm-name-pattern", text},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"alpn", textList},
      }},
      {"tuic", {
        {"token", textList},
        {"users", textMap},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"alpn", textList},
        {"congestion-controller", quicCongestion},
        {"bbr-profile", bbrProfiles},
        {"cwnd", text},
        {"max-idle-time", text},
        {"authentication-timeout", text},
        {"max-udp-relay-packet-size", text},
        {"mux-option", n.muxOptionMap},
      }},
      {"shadowquic", {
        {"users", list(n.credentialsMap)},
        {"jls-upstream", n.jlsUpstreamMap},
        {"alpn", textList},
        {"quic-versions", list(values({"v1", "v2"}))},
        {"zero-rtt", boolean},
        {"congestion-controller", quicCongestion},
        {"bbr-profile", bbrProfiles},
        {"cwnd", text},
        {"up", text},
        {"down", text},
        {"ignore-client-bandwidth", boolean},
        {"max-idle-time", text},
        {"max-datagram-frame-size", text},
        {"recv-window-conn", text},
        {"recv-window", text},
        {"disable-mtu-discovery", boolean},
        {"mux-option", n.muxOptionMap},
      }},
      {"anytls", {
        {"users", textMap},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"shadow-tls", n.shadowTlsListenerMap},
        {"res-tls", n.resTlsMap},
        {"jls-config", n.jlsConfigMap},
        {"allow-insecure", boolean},
        {"padding-scheme", text},
      }},
      {"mieru", {
        {"transport", values({"TCP", "UDP"})},
        {"users", textMap},
        {"traffic-pattern", text},
        {"user-hint-is-mandatory", boolean},
      }},
      {"sudoku", {
        {"key", text},
        {"aead-method", values({"aes-128-gcm", "chacha20-poly1305", "none"})},
        {"padding-min", text},
        {"padding-max", text},
        {"handshake-timeout", text},
        {"table-type", values({"prefer_ascii", "prefer_entropy", "up_ascii_down_entropy", "up_entropy_down_ascii"})},
        {"custom-table", text},
        {"custom-tables", textList},
        {"enable-pure-downlink", boolean},
        {"disable-http-mask", boolean},
        {"http-mask-mode", httpMaskModes},
        {"path-root", text},
        {"fallback", text},
        {"httpmask", n.httpmaskListenerMap},
        {"mux-option", n.muxOptionMap},
      }},
      {"trusttunnel", {
        {"users", list(n.credentialsMap)},
        {"certificate", text},
        {"private-key", text},
        {"client-auth-type", clientAuthTypes},
        {"client-auth-cert", text},
        {"ech-key", text},
        {"network", list(values({"tcp", "udp"}))},
        {"congestion-controller", quicCongestion},
        {"bbr-profile", bbrProfiles},
        {"cwnd", text},
      }},
  });
  // ntp
  n.ntpMap = map({
    {"enable", boolean},
    {"write-to-system", boolean},
    {"server", values({kNtpServerA, kNtpServerB})},
    {"port", text},
    {"interval", text},
    {"dialer-proxy", outbound},
  });
  // profile
  n.profileMap = map({
    {"store-selected", boolean},
    {"store-fake-ip", boolean},
  });
  // amnezia-wg-option
  n.amneziaWgOptionMap = map({
    {"jc", text},
    {"jmin", text},
    {"jmax", text},
    {"s1", text},
    {"s2", text},
    {"h1", text},
    {"h2", text},
    {"h3", text},
    {"h4", text},
    {"version", text},
    {"s3", text},
    {"s4", text},
    {"i1", text},
    {"i2", text},
    {"i3", text},
    {"i4", text},
    {"i5", text},
    {"header-protection-key", text},
    {"content-padding-addition", text},
    {"rekey-after-time", text},
    {"rekey-timeout", text},
    {"reject-after-time", text},
    {"keepalive-timeout", text},
    {"max-handshake-attempts", text},
    {"random-trailers", boolean},
    {"disable-cookies", boolean},
  });
  // ech-opts
  n.echOptsMap = map({
    {"enable", boolean},
    {"config", text},
    {"query-server-name", text},
  });
  // grpc-opts
  n.grpcOptsMap = map({
    {"grpc-service-name", text},
    {"grpc-user-agent", text},
    {"ping-interval", text},
    {"max-connections", text},
    {"min-streams", text},
    {"max-streams", text},
  });
  // h2-opts
  n.h2OptsMap = map({
    {"host", textList},
    {"path", text},
  });
  // http-opts
  n.httpOptsMap = map({
    {"method", values({"GET", "POST"})},
    {"path", textList},
    {"headers", freeMap(textList)},
  });
  // httpmask (proxy)
  n.httpmaskProxyMap = map({
    {"disable", boolean},
    {"mode", httpMaskModes},
    {"tls", boolean},
    {"host", text},
    {"path-root", text},
    {"multiplex", values({"off", "auto", "on"})},
  });
  // ip-stack
  n.ipStackMap = map({
    {"mode", values({"auto", "gvisor", "mips"})},
    {"congestion-controller", tunCongestion},
  });
  // mkcp-opts
  n.mkcpOptsMap = map({
    {"mtu", text},
    {"tti", text},
    {"uplink-capacity", text},
    {"downlink-capacity", text},
    {"congestion", boolean},
    {"write-buffer", text},
    {"read-buffer", text},
    {"seed", text},
    {"header", kcpHeaders},
  });
  // mekya-opts
  n.mekyaOptsMap = map({
    {"url", text},
    {"h2-pool-size", text},
    {"max-write-delay", text},
    {"max-request-size", text},
    {"polling-interval-initial", text},
    {"max-write-size", text},
    {"max-write-duration-ms", text},
    {"max-simultaneous-write-connection", text},
    {"packet-writing-buffer", text},
    {"kcp", n.mkcpOptsMap},
  });
  // obfs-opts (proxy)
  n.obfsOptsProxyMap = map({
    {"mode", values({"http", "tls", "shadow-tls", "restls", "jls"})},
    {"host", text},
    {"alpn", textList},
    {"skip-cert-verify", boolean},
    {"name-cert-verify", text},
    {"certificate", text},
    {"private-key", text},
    {"username", text},
    {"password", text},
    {"version", values({"1", "2", "3"})},
    {"fingerprint", text},
    {"version-hint", values({"tls12", "tls13"})},
    {"restls-script", text},
  });
  // orbit
  n.orbitMap = map({
    {"world", text},
    {"seed", text},
  });
  // plugin-opts
  n.pluginOptsMap = map({
    {"mode", values({"http", "tls", "websocket", "normal", "fast", "fast2", "fast3", "manual"})},
    {"host", text},
    {"path", text},
    {"tls", boolean},
    {"headers", textMap},
    {"mux", boolean},
    {"v2ray-http-upgrade", boolean},
    {"v2ray-http-upgrade-fast-open", boolean},
    {"alpn", textList},
    {"ech-opts", n.echOptsMap},
    {"skip-cert-verify", boolean},
    {"name-cert-verify", text},
    {"certificate", text},
    {"private-key", text},
    {"username", text},
    {"password", text},
    {"version", values({"1", "2", "3"})},
    {"fingerprint", text},
    {"version-hint", values({"tls12", "tls13"})},
    {"restls-script", text},
    {"key", text},
    {"crypt", kcpCiphers},
    {"conn", text},
    {"autoexpire", text},
    {"scavengettl", text},
    {"mtu", text},
    {"ratelimit", text},
    {"sndwnd", text},
    {"rcvwnd", text},
    {"datashard", text},
    {"parityshard", text},
    {"dscp", text},
    {"nocomp", boolean},
    {"acknodelay", boolean},
    {"nodelay", text},
    {"interval", text},
    {"resend", text},
    {"nc", text},
    {"sockbuf", text},
    {"smuxver", values({"1", "2"})},
    {"smuxbuf", text},
    {"framesize", text},
    {"streambuf", text},
    {"keepalive", text},
  });
  // reality-opts
  n.realityOptsMap = map({
    {"public-key", text},
    {"short-id", text},
    {"support-x25519mlkem768", boolean},
  });
}

// Makes the remaining proxy parts, then the proxy with its 28 types and the group. Apart from
// "name" and "type", a proxy's keys all sit in its type's list, so "reject" gives two keys. When
// the type is unknown, all lists are merged: "cipher" then keeps its place from ss but takes the
// openvpn node, as openvpn is the last type that has it. A type added to the suggestions needs an
// entry in the type fields, too.
void SchemaBuilder::build4() {
  // realm-opts (proxy)
  n.realmOptsProxyMap = map({
    {"enable", boolean},
    {"server-url", text},
    {"token", text},
    {"realm-id", text},
    {"stun-servers", textList},
    {"sni", text},
    {"alpn", textList},
    {"fingerprint", text},
    {"skip-cert-verify", boolean},
    {"name-cert-verify", text},
    {"certificate", text},
    {"private-key", text},
  });
  // restls-opts
  n.restlsOptsMap = map({
    {"password", text},
    {"version-hint", values({"tls12", "tls13"})},
    {"restls-script", text},
  });
  // shadow-tls-opts
  n.shadowTlsOptsMap = map({
    {"password", text},
    {"version", values({"1", "2", "3"})},
  });
  // smux
  n.smuxMap = map({
    {"enabled", boolean},
    {"protocol", values({"smux", "yamux", "h2mux"})},
    {"max-connections", text},
    {"min-streams", text},
    {"max-streams", text},
    {"padding", boolean},
    {"statistic", boolean},
    {"only-tcp", boolean},
    {"brutal-opts", n.brutalOptsMap},
  });
  // next step
  n.nextStepMap = map({
    {"weight", text},
    {"goto-location", text},
  });
  // step header
  n.stepHeaderMap = map({
    {"name", text},
    {"value", text},
    {"values", textList},
  });
  // traffic step
  n.trafficStepMap = map({
    {"name", text},
    {"host", text},
    {"path", text},
    {"method", text},
    {"headers", list(n.stepHeaderMap)},
    {"next-step", list(n.nextStepMap)},
    {"connection-ready", boolean},
    {"connection-recall-exit", boolean},
    {"wait-time", n.delayMap},
    {"h2-do-not-wait-for-download-finish", boolean},
  });
  // embedded-traffic-generator
  n.embeddedTrafficGeneratorMap = map({
    {"steps", list(n.trafficStepMap)},
  });
  // tlsmirror-opts
  n.tlsmirrorOptsMap = map({
    {"primary-key", text},
    {"explicit-nonce-ciphersuites", textList},
    {"defer-instance-derived-write-time", n.delayMap},
    {"transport-layer-padding", n.transportLayerPaddingMap},
    {"connection-enrolment", n.connectionEnrolmentMap},
    {"embedded-traffic-generator", n.embeddedTrafficGeneratorMap},
    {"sequence-watermarking-enabled", boolean},
  });
  // wireguard peer
  n.wireguardPeerMap = map({
    {"server", text},
    {"port", text},
    {"public-key", text},
    {"pre-shared-key", text},
    {"reserved", textList},
    {"allowed-ips", textList},
  });
  // ws-opts
  n.wsOptsMap = map({
    {"path", text},
    {"headers", textMap},
    {"max-early-data", text},
    {"early-data-header-name", text},
    {"v2ray-http-upgrade", boolean},
    {"v2ray-http-upgrade-fast-open", boolean},
  });
  // reuse-settings
  n.reuseSettingsMap = map({
    {"max-concurrency", text},
    {"max-connections", text},
    {"c-max-reuse-times", text},
    {"h-max-request-times", text},
    {"h-max-reusable-secs", text},
    {"h-keep-alive-period", text},
  });
  // download-settings
  n.downloadSettingsMap = map({
    {"server", text},
    {"port", text},
    {"path", text},
    {"host", text},
    {"headers", textMap},
    {"reuse-settings", n.reuseSettingsMap},
    {"tls", boolean},
    {"servername", text},
    {"client-fingerprint", fingerprints},
    {"alpn", list(values({"h2", "http/1.1", "h3"}))},
    {"skip-cert-verify", boolean},
    {"name-cert-verify", text},
    {"fingerprint", text},
    {"certificate", text},
    {"private-key", text},
    {"ech-opts", n.echOptsMap},
    {"shadow-tls-opts", n.shadowTlsOptsMap},
    {"restls-opts", n.restlsOptsMap},
    {"jls-opts", n.credentialsMap},
    {"reality-opts", n.realityOptsMap},
  });
  // xhttp-opts
  n.xhttpOptsMap = map({
    {"path", text},
    {"host", text},
    {"mode", values({"auto", "packet-up", "stream-up", "stream-one"})},
    {"headers", textMap},
    {"no-grpc-header", boolean},
    {"x-padding-bytes", text},
    {"x-padding-obfs-mode", boolean},
    {"x-padding-key", text},
    {"x-padding-header", text},
    {"x-padding-placement", values({"queryInHeader", "header", "cookie", "query"})},
    {"x-padding-method", values({"repeat-x", "tokenish"})},
    {"uplink-http-method", text},
    {"session-placement", xhttpPlacements},
    {"session-key", text},
    {"session-table", values({"uuid", "number", "hex", "HEX", "alphabet", "Alphabet", "ALPHABET", "base36", "BASE36", "Base62"})},
    {"session-length", text},
    {"seq-placement", xhttpPlacements},
    {"seq-key", text},
    {"uplink-data-placement", values({"body", "header", "cookie"})},
    {"uplink-data-key", text},
    {"uplink-chunk-size", text},
    {"sc-max-each-post-bytes", text},
    {"sc-min-posts-interval-ms", text},
    {"reuse-settings", n.reuseSettingsMap},
    {"download-settings", n.downloadSettingsMap},
  });
  // proxy
  n.proxyMap = map({
    {"name", text},
    {"type", values({"ss", "ssr", "vmess", "vless", "trojan", "anytls", "hysteria2", "hysteria", "tuic", "wireguard", "socks5", "http", "snell", "ssh", "mieru", "easytier", "shadowquic", "gost-relay", "sudoku", "masque", "trusttunnel", "openvpn", "tailscale", "zerotier", "direct", "dns", "reject", "rematch"})},
  },
  {
      {"ss", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"cipher", ssCiphers},
        {"password", text},
        {"udp-over-tcp", boolean},
        {"udp-over-tcp-version", values({"1", "2"})},
        {"client-fingerprint", fingerprints},
        {"plugin", values({"obfs", "v2ray-plugin", "gost-plugin", "shadow-tls", "restls", "jls", "kcptun"})},
        {"plugin-opts", n.pluginOptsMap},
        {"smux", n.smuxMap},
      }},
      {"ssr", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"cipher", values({"aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf", "xchacha20", "chacha20", "none"})},
        {"password", text},
        {"obfs", values({"plain", "http_simple", "http_post", "random_head", "tls1.2_ticket_auth", "tls1.2_ticket_fastauth"})},
        {"obfs-param", text},
        {"protocol", values({"origin", "auth_sha1_v4", "auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a", "auth_chain_b"})},
        {"protocol-param", text},
      }},
      {"vmess", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"uuid", text},
        {"alterId", text},
        {"cipher", values({"auto", "none", "zero", "aes-128-gcm", "chacha20-poly1305", "aes-128-cfb"})},
        {"packet-encoding", values({"packetaddr", "xudp"})},
        {"global-padding", boolean},
        {"authenticated-length", boolean},
        {"tls", boolean},
        {"servername", text},
        {"client-fingerprint", fingerprints},
        {"alpn", list(values({"h2", "http/1.1", "h3"}))},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"ech-opts", n.echOptsMap},
        {"shadow-tls-opts", n.shadowTlsOptsMap},
        {"restls-opts", n.restlsOptsMap},
        {"jls-opts", n.credentialsMap},
        {"reality-opts", n.realityOptsMap},
        {"tlsmirror-opts", n.tlsmirrorOptsMap},
        {"network", values({"tcp", "ws", "http", "h2", "grpc", "mekya", "mkcp"})},
        {"ws-opts", n.wsOptsMap},
        {"http-opts", n.httpOptsMap},
        {"h2-opts", n.h2OptsMap},
        {"grpc-opts", n.grpcOptsMap},
        {"mkcp-opts", n.mkcpOptsMap},
        {"mekya-opts", n.mekyaOptsMap},
        {"smux", n.smuxMap},
      }},
      {"vless", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"uuid", text},
        {"flow", values({"xtls-rprx-vision"})},
        {"encryption", text},
        {"packet-encoding", values({"packetaddr", "xudp"})},
        {"tls", boolean},
        {"servername", text},
        {"client-fingerprint", fingerprints},
        {"alpn", list(values({"h2", "http/1.1", "h3"}))},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"ech-opts", n.echOptsMap},
        {"shadow-tls-opts", n.shadowTlsOptsMap},
        {"restls-opts", n.restlsOptsMap},
        {"jls-opts", n.credentialsMap},
        {"reality-opts", n.realityOptsMap},
        {"network", values({"tcp", "ws", "http", "h2", "grpc", "xhttp"})},
        {"ws-opts", n.wsOptsMap},
        {"http-opts", n.httpOptsMap},
        {"h2-opts", n.h2OptsMap},
        {"grpc-opts", n.grpcOptsMap},
        {"xhttp-opts", n.xhttpOptsMap},
        {"smux", n.smuxMap},
      }},
      {"trojan", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"password", text},
        {"ss-opts", n.ssOptsMap},
        {"client-fingerprint", fingerprints},
        {"sni", text},
        {"alpn", list(values({"h2", "http/1.1", "h3"}))},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"ech-opts", n.echOptsMap},
        {"shadow-tls-opts", n.shadowTlsOptsMap},
        {"restls-opts", n.restlsOptsMap},
        {"jls-opts", n.credentialsMap},
        {"reality-opts", n.realityOptsMap},
        {"network", values({"tcp", "ws", "grpc"})},
        {"ws-opts", n.wsOptsMap},
        {"grpc-opts", n.grpcOptsMap},
        {"smux", n.smuxMap},
      }},
      {"anytls", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"password", text},
        {"idle-session-check-interval", text},
        {"idle-session-timeout", text},
        {"min-idle-session", text},
        {"client-metadata", text},
        {"disable-reuse", boolean},
        {"client-fingerprint", fingerprints},
        {"sni", text},
        {"alpn", list(values({"h2", "http/1.1", "h3"}))},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"ech-opts", n.echOptsMap},
        {"shadow-tls-opts", n.shadowTlsOptsMap},
        {"restls-opts", n.restlsOptsMap},
        {"jls-opts", n.credentialsMap},
      }},
      {"hysteria2", {
        {"server", text},
        {"port", text},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"ports", text},
        {"password", text},
        {"up", text},
        {"down", text},
        {"obfs", values({"salamander", "gecko"})},
        {"obfs-password", text},
        {"obfs-min-packet-size", text},
        {"obfs-max-packet-size", text},
        {"hop-interval", text},
        {"bbr-profile", bbrProfiles},
        {"cwnd", text},
        {"udp-mtu", text},
        {"handshake-timeout", text},
        {"initial-stream-receive-window", text},
        {"max-stream-receive-window", text},
        {"initial-connection-receive-window", text},
        {"max-connection-receive-window", text},
        {"realm-opts", n.realmOptsProxyMap},
        {"sni", text},
        {"alpn", list(values({"h2", "http/1.1", "h3"}))},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"ech-opts", n.echOptsMap},
      }},
      {"hysteria", {
        {"server", text},
        {"port", text},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"ports", text},
        {"auth-str", text},
        {"auth", text},
        {"protocol", values({"udp", "wechat-video", "faketcp"})},
        {"obfs", text},
        {"up", text},
        {"down", text},
        {"recv-window-conn", text},
        {"recv-window", text},
        {"disable-mtu-discovery", boolean},
        {"fast-open", boolean},
        {"hop-interval", text},
        {"sni", text},
        {"alpn", list(values({"h2", "http/1.1", "h3"}))},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"ech-opts", n.echOptsMap},
      }},
      {"tuic", {
        {"server", text},
        {"port", text},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"uuid", text},
        {"password", text},
        {"token", text},
        {"ip", text},
        {"heartbeat-interval", text},
        {"disable-sni", boolean},
        {"reduce-rtt", boolean},
        {"request-timeout", text},
        {"udp-relay-mode", values({"native", "quic"})},
        {"congestion-controller", quicCongestion},
        {"bbr-profile", bbrProfiles},
        {"max-udp-relay-packet-size", text},
        {"fast-open", boolean},
        {"max-open-streams", text},
        {"cwnd", text},
        {"recv-window-conn", text},
        {"recv-window", text},
        {"disable-mtu-discovery", boolean},
        {"max-datagram-frame-size", text},
        {"udp-over-stream", boolean},
        {"udp-over-stream-version", values({"1", "2"})},
        {"sni", text},
        {"alpn", list(values({"h2", "http/1.1", "h3"}))},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"ech-opts", n.echOptsMap},
      }},
      {"wireguard", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"ip", text},
        {"ipv6", text},
        {"private-key", text},
        {"public-key", text},
        {"pre-shared-key", text},
        {"reserved", textList},
        {"mtu", text},
        {"workers", text},
        {"refresh-server-ip-interval", text},
        {"ip-stack", n.ipStackMap},
        {"allowed-ips", textList},
        {"persistent-keepalive", text},
        {"remote-dns-resolve", boolean},
        {"dns", textList},
        {"peers", list(n.wireguardPeerMap)},
        {"amnezia-wg-option", n.amneziaWgOptionMap},
      }},
      {"socks5", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"username", text},
        {"password", text},
        {"tls", boolean},
        {"fingerprint", text},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"certificate", text},
        {"private-key", text},
      }},
      {"http", {
        {"server", text},
        {"port", text},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"username", text},
        {"password", text},
        {"tls", boolean},
        {"sni", text},
        {"fingerprint", text},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"certificate", text},
        {"private-key", text},
        {"headers", textMap},
      }},
      {"snell", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"psk", text},
        {"version", values({"1", "2", "3", "4", "5"})},
        {"reuse", boolean},
        {"client-fingerprint", fingerprints},
        {"obfs-opts", n.obfsOptsProxyMap},
      }},
      {"ssh", {
        {"server", text},
        {"port", text},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"username", text},
        {"password", text},
        {"private-key", text},
        {"private-key-passphrase", text},
        {"host-key", textList},
        {"host-key-algorithms", textList},
      }},
      {"mieru", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"port-range", text},
        {"transport", values({"TCP", "UDP"})},
        {"username", text},
        {"password", text},
        {"multiplexing", values({"MULTIPLEXING_DEFAULT", "MULTIPLEXING_OFF", "MULTIPLEXING_LOW", "MULTIPLEXING_MIDDLE", "MULTIPLEXING_HIGH"})},
        {"handshake-mode", values({"HANDSHAKE_DEFAULT", "HANDSHAKE_STANDARD", "HANDSHAKE_NO_WAIT"})},
        {"traffic-pattern", text},
      }},
      {"easytier", {
        {"udp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"network-name", text},
        {"network-secret", text},
        {"hostname", text},
        {"ipv4", text},
        {"dhcp", boolean},
        {"peers", textList},
        {"listeners", textList},
        {"no-listener", boolean},
        {"mapped-listeners", textList},
        {"exit-nodes", textList},
        {"proxy-networks", textList},
        {"instance-name", text},
        {"state-dir", text},
        {"accept-dns", boolean},
        {"enable-exit-node", boolean},
        {"enable-encryption", boolean},
        {"encryption-algorithm", text},
        {"private-mode", boolean},
        {"latency-first", boolean},
        {"disable-p2p", boolean},
        {"enable-kcp-proxy", boolean},
        {"disable-kcp-input", boolean},
        {"enable-quic-proxy", boolean},
        {"disable-quic-input", boolean},
        {"mtu", text},
        {"tld-dns-zone", text},
        {"secure-mode", boolean},
        {"local-private-key", text},
        {"local-public-key", text},
      }},
      {"shadowquic", {
        {"server", text},
        {"port", text},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"username", text},
        {"password", text},
        {"sni", text},
        {"alpn", textList},
        {"quic-versions", list(values({"v1", "v2"}))},
        {"udp-over-stream", boolean},
        {"zero-rtt", boolean},
        {"disable-mtu-discovery", boolean},
        {"congestion-controller", quicCongestion},
        {"bbr-profile", bbrProfiles},
        {"cwnd", text},
        {"up", text},
        {"down", text},
        {"keep-alive-interval", text},
        {"recv-window-conn", text},
        {"recv-window", text},
        {"max-datagram-frame-size", text},
        {"max-open-streams", text},
      }},
      {"gost-relay", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"username", text},
        {"password", text},
        {"forward", boolean},
        {"mux", boolean},
        {"tls", boolean},
        {"sni", text},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"client-fingerprint", fingerprints},
      }},
      {"sudoku", {
        {"server", text},
        {"port", text},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"key", text},
        {"aead-method", values({"aes-128-gcm", "chacha20-poly1305", "none"})},
        {"padding-min", text},
        {"padding-max", text},
        {"table-type", values({"prefer_ascii", "prefer_entropy", "up_ascii_down_entropy", "up_entropy_down_ascii"})},
        {"custom-table", text},
        {"custom-tables", textList},
        {"enable-pure-downlink", boolean},
        {"multiplex", values({"off", "auto", "on"})},
        {"http-mask", boolean},
        {"http-mask-mode", httpMaskModes},
        {"http-mask-tls", boolean},
        {"http-mask-host", text},
        {"path-root", text},
        {"httpmask", n.httpmaskProxyMap},
      }},
      {"masque", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"private-key", text},
        {"public-key", text},
        {"ip", text},
        {"ipv6", text},
        {"uri", text},
        {"sni", text},
        {"skip-cert-verify", boolean},
        {"network", values({"h2", "h3-l4proxy"})},
        {"congestion-controller", quicCongestion},
        {"bbr-profile", bbrProfiles},
        {"cwnd", text},
        {"mtu", text},
        {"handshake-timeout", text},
        {"ip-stack", n.ipStackMap},
        {"remote-dns-resolve", boolean},
        {"dns", textList},
      }},
      {"trusttunnel", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"username", text},
        {"password", text},
        {"sni", text},
        {"alpn", textList},
        {"skip-cert-verify", boolean},
        {"name-cert-verify", text},
        {"fingerprint", text},
        {"certificate", text},
        {"private-key", text},
        {"client-fingerprint", fingerprints},
        {"ech-opts", n.echOptsMap},
        {"quic", boolean},
        {"congestion-controller", quicCongestion},
        {"bbr-profile", bbrProfiles},
        {"cwnd", text},
        {"health-check", boolean},
        {"max-connections", text},
        {"min-streams", text},
        {"max-streams", text},
      }},
      {"openvpn", {
        {"server", text},
        {"port", text},
        {"udp", boolean},
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"proto", values({"udp", "tcp"})},
        {"dev", values({"tun"})},
        {"ca", text},
        {"cert", text},
        {"key", text},
        {"tls-auth", text},
        {"tls-crypt", text},
        {"tls-crypt-v2", text},
        {"key-direction", values({"0", "1"})},
        {"username", text},
        {"password", text},
        {"cipher", openVpnCiphers},
        {"data-ciphers", list(openVpnCiphers)},
        {"data-ciphers-fallback", openVpnCiphers},
        {"auth", values({"MD5", "SHA1", "SHA256", "SHA384", "SHA512"})},
        {"comp-lzo", values({"yes", "adaptive"})},
        {"peer-info", textMap},
        {"ping", text},
        {"ping-restart", text},
        {"tran-window", text},
        {"handshake-timeout", text},
        {"mtu", text},
        {"ip-stack", n.ipStackMap},
        {"remote-dns-resolve", boolean},
        {"dns", textList},
      }},
      {"tailscale", {
        {"udp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"hostname", text},
        {"auth-key", text},
        {"control-url", text},
        {"state-dir", text},
        {"ephemeral", boolean},
        {"accept-routes", boolean},
        {"exit-node", text},
        {"exit-node-allow-lan-access", boolean},
      }},
      {"zerotier", {
        {"udp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
        {"dialer-proxy", outbound},
        {"network", text},
        {"state-dir", text},
        {"identity-secret", text},
        {"planet", text},
        {"orbit", list(n.orbitMap)},
        {"mtu", text},
        {"physical-mtu", text},
        {"primary-port", text},
        {"secondary-port", text},
        {"low-bandwidth", boolean},
        {"encrypted-hello", boolean},
        {"tcp-fallback-mode", values({"auto", "force", "disable"})},
        {"tcp-fallback-relay", text},
        {"remote-trace-target", text},
        {"remote-trace-level", text},
        {"ip-stack", n.ipStackMap},
        {"remote-dns-resolve", boolean},
        {"dns", textList},
      }},
      {"direct", {
        {"tfo", boolean},
        {"mptcp", boolean},
        {"ip-version", ipVersions},
        {"interface-name", text},
        {"routing-mark", text},
      }},
      {"dns", {
      }},
      {"reject", {
      }},
      {"rematch", {
        {"target-rematch-name", text},
        {"target-sub-rule", subRule},
      }},
  });
  // proxy group
  n.proxyGroupMap = map({
    {"name", text},
    {"type", values({"select", "url-test", "fallback", "load-balance"})},
    {"proxies", list(policy)},
    {"use", list(proxyProvider)},
    {"use-position", textMap},
    {"url", values({kConnectivityUrl})},
    {"interval", text},
    {"lazy", boolean},
    {"timeout", text},
    {"max-failed-times", text},
    {"empty-fallback", policy},
    {"expected-status", text},
    {"filter", text},
    {"exclude-filter", text},
    {"exclude-type", text},
    {"disable-udp", boolean},
    {"hidden", boolean},
    {"icon", text},
    {"include-all", boolean},
    {"include-all-proxies", boolean},
    {"include-all-providers", boolean},
  },
  {
      {"select", {
        {"default-selected", policy},
      }},
      {"url-test", {
        {"tolerance", text},
      }},
      // A known type without keys of its own: asked for it, the group offers
      // its common keys only, not those of every type.
      {"fallback", {}},
      {"load-balance", {
        {"strategy", values({"consistent-hashing", "round-robin", "sticky-sessions"})},
        {"hash-key", values({"in-user"})},
      }},
  });
}

// Makes the provider, sniffer, tls and tun maps and then the root, which pulls together maps from
// build1, build3, build4 and this step. The root and the provider file come last because they copy
// the pointers. The list() and freeMap() calls return cached nodes where the item was seen before:
// "rules" and the values of "sub-rules" are one list node, so a comparison by address cannot tell
// them apart.
void SchemaBuilder::build5() {
  // health check
  n.healthCheckMap = map({
    {"enable", boolean},
    {"url", values({kConnectivityUrl})},
    {"interval", text},
    {"timeout", text},
    {"lazy", boolean},
    {"expected-status", text},
  });
  // name rewrite
  n.nameRewriteMap = map({
    {"pattern", text},
    {"target", text},
  });
  // provider override
  n.providerOverrideMap = map({
    {"tfo", boolean},
    {"mptcp", boolean},
    {"udp", boolean},
    {"udp-over-tcp", boolean},
    {"up", text},
    {"down", text},
    {"skip-cert-verify", boolean},
    {"name-cert-verify", text},
    {"dialer-proxy", outbound},
    {"interface-name", text},
    {"routing-mark", text},
    {"ip-version", ipVersions},
    {"additional-prefix", text},
    {"additional-suffix", text},
    {"proxy-name", list(n.nameRewriteMap)},
    {"override-expr", textList},
  });
  // proxy provider
  n.proxyProviderMap = map({
    {"type", values({"http", "file", "inline"})},
    {"url", text},
    {"path", text},
    {"interval", text},
    {"proxy", outbound},
    {"dialer-proxy", outbound},
    {"size-limit", text},
    {"header", freeMap(textList)},
    {"age-secret-key", text},
    {"health-check", n.healthCheckMap},
    {"override", n.providerOverrideMap},
    {"filter", text},
    {"exclude-filter", text},
    {"exclude-type", text},
    {"payload", list(n.proxyMap)},
  });
  // rule provider
  n.ruleProviderMap = map({
    {"type", values({"http", "file", "inline"})},
    {"behavior", values({"domain", "ipcidr", "classical"})},
    {"format", values({"yaml", "text", "mrs"})},
    {"url", text},
    {"path", text},
    {"interval", text},
    {"proxy", outbound},
    {"size-limit", text},
    {"header", freeMap(textList)},
    {"path-in-bundle", text},
    {"payload", list(rulePayload)},
  });
  // sniff protocol
  n.sniffProtocolMap = map({
    {"ports", textList},
    {"override-destination", boolean},
  });
  // sniff
  n.sniffMap = map({
    {"HTTP", n.sniffProtocolMap},
    {"TLS", n.sniffProtocolMap},
    {"QUIC", n.sniffProtocolMap},
  });
  // sniffer
  n.snifferMap = map({
    {"enable", boolean},
    {"force-dns-mapping", boolean},
    {"parse-pure-ip", boolean},
    {"override-destination", boolean},
    {"sniff", n.sniffMap},
    {"force-domain", textList},
    {"skip-domain", textList},
    {"skip-src-address", textList},
    {"skip-dst-address", textList},
  });
  // tls
  n.tlsMap = map({
    {"certificate", text},
    {"private-key", text},
    {"client-auth-type", clientAuthTypes},
    {"client-auth-cert", text},
    {"ech-key", text},
    {"custom-certifactes", textList},
  });
  // tuic-server
  n.tuicServerMap = map({
    {"enable", boolean},
    {"listen", text},
    {"token", textList},
    {"users", textMap},
    {"certificate", text},
    {"private-key", text},
    {"alpn", textList},
    {"congestion-controller", quicCongestion},
    {"cwnd", text},
    {"max-idle-time", text},
    {"authentication-timeout", text},
    {"max-udp-relay-packet-size", text},
  });
  // tun
  n.tunMap = map({
    {"enable", boolean},
    {"stack", values({"mixed", "system", "gvisor"})},
    {"device", text},
    {"dns-hijack", list(values({"any:53", "tcp://any:53"}))},
    {"auto-route", boolean},
    {"auto-redirect", boolean},
    {"auto-detect-interface", boolean},
    {"strict-route", boolean},
    {"mtu", text},
    {"gso", boolean},
    {"gso-max-size", text},
    {"udp-timeout", text},
    {"endpoint-independent-nat", boolean},
    {"disable-icmp-forwarding", boolean},
    {"iproute2-table-index", text},
    {"iproute2-rule-index", text},
    {"route-address", textList},
    {"route-exclude-address", textList},
    {"route-address-set", list(ruleProvider)},
    {"route-exclude-address-set", list(ruleProvider)},
    {"include-interface", textList},
    {"exclude-interface", textList},
    {"include-uid", textList},
    {"include-uid-range", textList},
    {"exclude-uid", textList},
    {"exclude-uid-range", textList},
    {"include-android-user", textList},
    {"include-package", textList},
    {"exclude-package", textList},
    {"inet6-address", textList},
    {"inet4-route-address", textList},
    {"inet6-route-address", textList},
    {"inet4-route-exclude-address", textList},
    {"inet6-route-exclude-address", textList},
    {"loopback-address", textList},
    {"auto-redirect-input-mark", text},
    {"auto-redirect-output-mark", text},
    {"auto-redirect-iproute2-fallback-rule-index", text},
    {"exclude-src-port", textList},
    {"exclude-src-port-range", textList},
    {"exclude-dst-port", textList},
    {"exclude-dst-port-range", textList},
    {"include-mac-address", textList},
    {"exclude-mac-address", textList},
    {"icmp-timeout", text},
    {"congestion-controller", tunCongestion},
    {"file-descriptor", text},
    {"recvmsgx", boolean},
    {"sendmsgx", boolean},
  });
  // tunnel
  n.tunnelMap = map({
    {"network", list(values({"tcp", "udp"}))},
    {"address", text},
    {"target", text},
    {"proxy", outbound},
  });
  // configuration root
  n.configurationRootMap = map({
    {"mixed-port", text},
    {"port", text},
    {"socks-port", text},
    {"redir-port", text},
    {"tproxy-port", text},
    {"ss-config", text},
    {"vmess-config", text},
    {"inbound-tfo", boolean},
    {"inbound-mptcp", boolean},
    {"allow-lan", boolean},
    {"bind-address", values({"*"})},
    {"lan-allowed-ips", textList},
    {"lan-disallowed-ips", textList},
    {"authentication", textList},
    {"skip-auth-prefixes", textList},
    {"mode", values({"rule", "global", "direct"})},
    {"log-level", values({"info", "warning", "error", "debug", "silent"})},
    {"ipv6", boolean},
    {"unified-delay", boolean},
    {"tcp-concurrent", boolean},
    {"find-process-mode", values({"strict", "always", "off"})},
    {"global-ua", text},
    {"keep-alive-interval", text},
    {"keep-alive-idle", text},
    {"disable-keep-alive", boolean},
    {"interface-name", text},
    {"routing-mark", text},
    {"etag-support", boolean},
    {"external-controller", values({"127.0.0.1:9090"})},
    {"external-controller-routing-mark", text},
    {"external-controller-cors", n.externalControllerCorsMap},
    {"secret", text},
    {"external-ui", text},
    {"external-ui-name", text},
    {"external-ui-url", text},
    {"external-doh-server", text},
    {"profile", n.profileMap},
    {"geodata-mode", boolean},
    {"geodata-loader", values({"memconservative", "standard"})},
    {"geosite-matcher", values({"succinct", "mph"})},
    {"geo-auto-update", boolean},
    {"geo-update-interval", text},
    {"geox-url", n.geoxUrlMap},
    {"hosts", textMap},
    {"tls", n.tlsMap},
    {"experimental", n.experimentalMap},
    {"dns", n.dnsMap},
    {"tun", n.tunMap},
    {"sniffer", n.snifferMap},
    {"ntp", n.ntpMap},
    {"listeners", list(n.listenerMap)},
    {"tunnels", list(n.tunnelMap)},
    {"tuic-server", n.tuicServerMap},
    {"iptables", n.iptablesMap},
    {"proxies", list(n.proxyMap)},
    {"proxy-groups", list(n.proxyGroupMap)},
    {"proxy-providers", freeMap(n.proxyProviderMap)},
    {"rule-providers", freeMap(n.ruleProviderMap)},
    {"rules", list(rule)},
    {"sub-rules", freeMap(list(rule))},
  });
  // provider file
  n.providerFileMap = map({
    {"proxies", list(n.proxyMap)},
    {"payload", list(rulePayload)},
  });
}
}  // namespace

// Returns the one tree of the process. The first call builds it, later calls return the same
// object, and C++ guarantees that concurrent first calls wait for a single construction. Pointers
// and references into it stay valid until static objects are destroyed at exit.
const YamlSchemaTree& yamlSchemaTree() {
  // Built in place: the nodes point at each other.
  struct Holder {
    // Constructed before the body of Holder() runs, so the builder gets a live tree.
    YamlSchemaTree tree;
    // The builder is a temporary: its caches go when the statement ends, and the nodes remain in
    // the tree.
    Holder() { SchemaBuilder(tree).build(); }
  };
  // Declared const, so callers get the tree read-only once the build is over.
  static const Holder holder;
  return holder.tree;
}

}  // namespace quorvex
