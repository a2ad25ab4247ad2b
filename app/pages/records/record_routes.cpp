#include "app/pages/records/record_routes.h"

#include "app/pages/records/dns_queries_view.h"
#include "app/pages/records/logs_view.h"
#include "app/pages/records/requests_view.h"
#include "app/pages/records/tracker_info_views.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/providers/state/record_buffers.h"
#include "app/views/record_feed_pages.h"
#include "app/views/route_table.h"

#include <QString>

#include <QPointer>
#include <QTimer>

namespace quorvex::pages {

namespace {

QWidget* dnsRoute(const views::AppServices& services, const views::RouteArgs& args) {
  auto* page = new DnsQueriesView(services);
  if (const auto n = args.value("query")) {
    bool ok = false;
    const long long index = QString::fromStdString(*n).toLongLong(&ok);
    const auto& shown = page->shown();
    if (!ok || index < 0 || !shown || static_cast<std::size_t>(index) >= shown->size())
      throw views::RouteError("no DNS query " + *n + " is shown");
    // Newest at the top: the N-th from the top is counted from the end.
    const DnsQuery query = *(*shown)[shown->size() - 1 - static_cast<std::size_t>(index)];
    QPointer<DnsQueriesView> at(page);
    ui::FrameScheduler::instance().scheduleMicrotask([at, query] {
      if (at) at->showDetail(query);
    }, page);
  }
  return page;
}

// Developer samples: the pages over buffers filled with made-up records
// (in memory only), for looking at them without a core.
void seedSampleLogs(state::Container& cells) {
  auto& logs = cells.notifier(state::logsProvider);
  const std::pair<LogLevel, const char*> lines[] = {
      {LogLevel::info, "[APP] Core started"},
      {LogLevel::info, "[TCP] 10.0.0.2:51000(client.exe) --> 203.0.113.5:443 match GeoIP(LAN) using Proxy"},
      {LogLevel::debug, "[DNS] dirarcore --> 1.1.1.1:53 match Domain(dns.example) using DIRECT"},
      {LogLevel::info, "[UDP] 10.0.0.2:53000 --> 203.0.113.9:53 doesn't match any rule using DIRECT"},
      {LogLevel::warning,
       "[TCP] dial Proxy (match RuleSet(ads)) 10.0.0.2:51000(client.exe) --> 203.0.113.5:443 error: connection refused"},
      {LogLevel::error, "[TCP] dial sample 10.0.0.2:51022 --> video.example:443 error: i/o timeout"},
      {LogLevel::info, "[TCP] [2001:db8::1]:443(browser) --> cdn.example.net:443 match DomainSuffix(example.net) using Proxy"},
      {LogLevel::warning, "[APP] Profile \"Subscription\" could not be updated"},
  };
  int second = 0;
  for (const auto& [level, payload] : lines) {
    Log l;
    l.logLevel = level;
    l.payload = payload;
    l.dateTime = "2026-05-01 10:00:" + QStringLiteral("%1").arg(second++ * 3, 2, 10, QLatin1Char('0')).toStdString();
    logs.add(std::move(l));
  }
}

void seedSampleDnsQueries(state::Container& cells) {
  auto& dns = cells.notifier(state::dnsQueriesProvider);
  struct Sample {
    const char* domain;
    const char* type;
    std::optional<DnsQueryInitiator> initiator;
    bool cached;
    TextList answers;
    const char* rcode;
    const char* error;
    Int delay;
  };
  const Sample samples[] = {
      {"example.com", "A", DnsQueryInitiator::app, false, {"93.184.216.34"}, "NOERROR", "", 24},
      {"cdn.example.net", "AAAA", DnsQueryInitiator::rule, true, {"2001:db8::10", "2001:db8::11"}, "NOERROR", "", 1},
      {"missing.example", "A", DnsQueryInitiator::proxy, false, {}, "NXDOMAIN", "", 88},
      {"video.example", "HTTPS", std::nullopt, false, {}, "", "i/o timeout", 5000},
      {"api.example.org", "A", DnsQueryInitiator::direct, false, {"198.51.100.7"}, "NOERROR", "", 312},
      {"mail.example.org", "MX", DnsQueryInitiator::other, true, {"10 mx.example.org"}, "NOERROR", "", 2},
  };
  Int micros = (Int(1777629600) * 1000000);
  for (const auto& s : samples) {
    DnsQuery q;
    q.domain = s.domain;
    q.type = s.type;
    q.initiator = s.initiator;
    q.upstream = "udp://1.1.1.1:53";
    q.cached = s.cached;
    q.answers = s.answers;
    q.rcode = s.rcode;
    q.error = s.error;
    q.delay = s.delay;
    q.time = DateTime{micros += 2500000, true};
    dns.addDnsQuery(std::move(q));
  }
}

// "requests", "requests?feed=live|recent" and "&group=app|host|rule|exit".
QWidget* requestsRoute(const views::AppServices& services, const views::RouteArgs& args) {
  std::optional<RequestFeed> feed;
  if (const auto f = args.value("feed")) {
    feed = enumFromWire<RequestFeed>(*f);
    if (!feed) throw views::RouteError("no request feed " + *f);
  }
  if (const auto g = args.value("group")) {
    const auto grouping = enumFromWire<RecordGrouping>(*g);
    if (!grouping) throw views::RouteError("no grouping " + *g);
    services.cells.notifier(state::appSettingProvider).update([grouping](AppSettingProps p) {
      return withRecordGrouping(std::move(p), grouping);
    });
  }
  if (feed)
    services.cells.notifier(state::appSettingProvider).update([feed](AppSettingProps p) {
      p.requestFeed = *feed;
      return p;
    });
  return new RequestsView(services);
}

TrackerInfo sampleConnection(int i, const char* network, const char* host, const char* ip, const char* port,
                             const char* process, TextList chains, const char* rule, const char* payload, Int up,
                             Int down, bool mitm) {
  TrackerInfo t;
  t.id = "sample-" + std::to_string(i);
  t.upload = up;
  t.download = down;
  t.start = DateTime{localNow().micros - Int(i) * 47 * 1000000, localNow().utc};
  t.metadata.network = network;
  t.metadata.host = host;
  t.metadata.destinationIP = ip;
  t.metadata.destinationPort = port;
  t.metadata.sourceIP = "10.0.0.2";
  t.metadata.sourcePort = std::to_string(51000 + i);
  t.metadata.process = process;
  t.metadata.uid = 0;
  t.metadata.mitm = mitm;
  t.metadata.destinationGeoIP = {"US"};
  t.metadata.dnsMode = DnsMode::fakeIp;
  t.chains = std::move(chains);
  t.rule = rule;
  t.rulePayload = payload;
  return t;
}

std::vector<TrackerInfo> sampleConnections() {
  return {
      sampleConnection(1, "tcp", "video.example.com", "203.0.113.5", "443", "browser", {"Tokyo 01", "Auto", "Proxy"},
                       "DomainSuffix", "example.com", 52000, 48200000, false),
      sampleConnection(2, "udp", "", "198.51.100.9", "53", "dnsclient", {"DIRECT"}, "GeoIP", "LAN", 1200, 3400, false),
      sampleConnection(3, "tcp", "api.example.org", "198.51.100.7", "443", "client.exe", {"Frankfurt 02", "Proxy"},
                       "RuleSet", "apis", 310000, 920000, true),
      sampleConnection(4, "tcp", "cdn.example.net", "", "443", "browser", {}, "Match", "", 0, 0, false),
      sampleConnection(5, "tcp", "mail.example.org", "192.0.2.25", "993", "mailer", {"DIRECT"}, "DomainKeyword", "mail",
                       8800, 120400, false),
      sampleConnection(6, "udp", "quic.example.com", "203.0.113.77", "443", "browser", {"Tokyo 01", "Auto", "Proxy"},
                       "DomainSuffix", "example.com", 640000, 21000000, false),
  };
}

// Opens the detail of the top row once the feed shows one (the live feed
// only after its first reading has arrived); the picture waits for it.
void openFirstDetailWhenShown(RequestsView* page, state::Container* cells) {
  auto* timer = new QTimer(page);
  timer->setInterval(50);
  auto load = std::make_shared<views::PendingLoad>();
  auto tries = std::make_shared<int>(0);
  QPointer<RequestsView> at(page);
  QObject::connect(timer, &QTimer::timeout, page, [at, cells, timer, load, tries]() mutable {
    const bool ready = at && at->topRow() && (at->feed() == RequestFeed::recent || at->contentShown());
    if (!ready && ++*tries < 200) return;
    timer->stop();
    timer->deleteLater();
    if (ready) {
      const AppLocalizations& t = currentAppLocalizations();
      const bool live = at->feed() == RequestFeed::live;
      showTrackerInfoDetail(at, cells, *at->topRow(), live ? t.connectionDetails() : t.requestDetails());
    }
    load.reset();
  });
  timer->start();
}

void seedSampleRequests(state::Container& cells) {
  auto& requests = cells.notifier(state::requestsProvider);
  for (auto& t : sampleConnections()) requests.addRequest(std::move(t));
}

}  // namespace

void registerRecordRoutes() {
  // The feed pages other families open in their sheets.
  views::RouteEntry feed;
  feed.name = "records/feed";
  feed.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    const std::string page = args.value("page").value_or(std::string());
    if (page == "dns") return new DnsQueriesView(services);
    if (page != "live" && page != "recent") throw views::RouteError("which feed: page=live, recent or dns");
    const bool live = page == "live";
    auto* view = new RequestsView(services, nullptr, live ? RequestFeed::live : RequestFeed::recent);
    if (args.value("newest") == std::optional<std::string>("1") && !live) view->showLatest();
    return view;
  };
  views::routeTable().add(std::move(feed));
  views::RouteEntry logs;
  logs.name = "logs";
  logs.isPage = true;
  logs.builder = [](const views::AppServices& services, const views::RouteArgs&) -> QWidget* {
    return new LogsView(services);
  };
  views::routeTable().add(std::move(logs));
  views::RouteEntry dns;
  dns.name = "dns";
  dns.isPage = true;
  dns.builder = dnsRoute;
  views::routeTable().add(std::move(dns));
  views::RouteEntry requests;
  requests.name = "requests";
  requests.isPage = true;
  requests.builder = requestsRoute;
  views::routeTable().add(std::move(requests));
  views::routeTable().add({"tools/debug/records/requests", [](const views::AppServices& services, const views::RouteArgs& args) {
                             seedSampleRequests(services.cells);
                             auto* page = dynamic_cast<RequestsView*>(requestsRoute(services, args));
                             // The live feed over the samples, as if the core had answered.
                             if (page && page->feed() == RequestFeed::live)
                               page->setReader([step = std::make_shared<Int>(0)]() -> Task<ConnectionReading> {
                                 auto list = sampleConnections();
                                 ++*step;
                                 for (std::size_t i = 0; i < list.size(); ++i) {
                                   list[i].download += *step * Int(i + 1) * 180000;
                                   list[i].upload += *step * Int(i % 3) * 9000;
                                 }
                                 co_return ConnectionReading(std::move(list));
                               });
                             if (page && args.value("detail")) openFirstDetailWhenShown(page, &services.cells);
                             return static_cast<QWidget*>(page);
                           }});
  views::routeTable().add({"tools/debug/records/logs", [](const views::AppServices& services, const views::RouteArgs&) -> QWidget* {
                             seedSampleLogs(services.cells);
                             return new LogsView(services);
                           }});
  views::routeTable().add({"tools/debug/records/dns", [](const views::AppServices& services, const views::RouteArgs& args) {
                             seedSampleDnsQueries(services.cells);
                             return dnsRoute(services, args);
                           }});
}

}  // namespace quorvex::pages
