#include "app/pages/records/record_routes.h"

#include "app/pages/records/dns_queries_view.h"
#include "app/pages/records/logs_view.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/providers/state/record_buffers.h"
#include "app/views/route_table.h"

#include <QString>

#include <QPointer>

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

}  // namespace

void registerRecordRoutes() {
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
