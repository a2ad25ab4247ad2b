/*
 * Checks the runner's building blocks inside one process: command-line arguments, window geometry,
 * the hand-over frame and its socket, the window itself, its platform channels and the exception
 * guard. Tests that touch sockets, the registry or windows first make a TempRoot, which points the
 * environment at a private folder, and build everything else after it, so that the folder is
 * removed last. Channel tests go through call(), which turns a reply that may come later into a
 * returned value by running the event loop. The pure functions are checked against literal values
 * and need no such setup. The environment is shared by the whole process, so the socket tests that
 * change the data folder variables put the old values back.
 */
#include "runner/entry_arguments.h"
#include "runner/guarded_application.h"
#include "runner/platform_plugins.h"
#include "runner/runner_window.h"
#include "runner/single_instance.h"

#include "host_api/data_folder.h"
#include "platform/registry.h"
#include "tests/support/pump_until.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace quorvex;
using namespace quorvex::runner;

namespace {

// Owns a fresh temporary folder for the length of one test and directs the system root and the
// runtime folder into it. Declare it before windows, plugins and servers: locals are destroyed in
// reverse order, so those are gone before the folder is deleted.
class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-runner-XXXXXX").string();
    // mkdtemp replaces the X's in the string's own buffer, so path_ may be set only afterwards. A
    // throw here leaves the constructor unfinished, the destructor does not run, and there is no
    // folder to remove.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    ::setenv("QUORVEX_SYSTEM_ROOT", (path_ / "system").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~TempRoot() {
    // The overload with an error code does not report a failed removal by throwing. An exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Some methods answer later, from the loop: wait for the answer, and keep
// where it lands alive past this call if it never comes in time.
ChannelReply call(PlatformChannel* channel, const QString& method, const QVariant& args = {}) {
  // The callback holds its own reference to the slot, so a reply after the wait has ended writes
  // to live memory instead of a dead stack frame.
  auto out = std::make_shared<std::optional<ChannelReply>>();
  channel->invoke(method, args, [out](ChannelReply r) { *out = std::move(r); });
  // A method that answers within invoke() has already filled the slot, so the loop is not run for
  // it and no other pending events are handled in between.
  if (!out->has_value()) testing_support::pumpUntil([&] { return out->has_value(); }, std::chrono::seconds(10));
  // A reply that does not come within ten seconds turns into an error reply, so checks on the
  // status fail instead of reading an empty optional.
  return out->value_or(ChannelReply::error("no_reply", "no reply"));
}

TEST(EntryArguments, DropTheProgramAndEmptyInvalidUtf8) {
  // One bad byte sequence empties the whole argument but keeps its place in the list: 0xff never
  // occurs in UTF-8, and ed a0 80 would encode a surrogate, U+D800. The valid three-byte character
  // e4 b8 ad passes unchanged, as does an argument that is empty from the start.
  const char* argv[] = {"/opt/Quorvex_Vimo", "quorvex://install-config?url=x", "bad\xff", "\xed\xa0\x80", "ok \xe4\xb8\xad", ""};
  EXPECT_EQ(entryArguments(6, argv),
            (std::vector<std::string>{"quorvex://install-config?url=x", "", "", "ok \xe4\xb8\xad", ""}));
  EXPECT_TRUE(entryArguments(1, argv).empty());
  // The lead byte e4 announces two more bytes and only one follows, so a sequence cut off at the
  // end counts as invalid too.
  const char* truncated[] = {"p", "\xe4\xb8"};
  EXPECT_EQ(entryArguments(2, truncated), std::vector<std::string>{""});
}

TEST(EntryArguments, LinkIsTheFirstUriAndIsLoggedWithoutItsQuery) {
  // A drive letter with its colon does not count as a URI, so the Windows path is passed over. The
  // blanks around the link are trimmed, while its percent-encoding stays as it was.
  EXPECT_EQ(linkFromArguments({"--flag", "C:\\data\\x.yaml", " quorvex://install-config?url=https%3A%2F%2Fa.b%2Fs%3Ftoken%3Dt "}),
            std::optional<QString>("quorvex://install-config?url=https%3A%2F%2Fa.b%2Fs%3Ftoken%3Dt"));
  EXPECT_EQ(linkFromArguments({"plain"}), std::nullopt);
  // Everything from the question mark on is dropped, which keeps the token out of the log. The
  // scheme differs from the runner's own, so the cut does not depend on it.
  EXPECT_EQ(redactedLink("dirar://install-config?url=https://host/sub?token=secret"), "dirar://install-config");
}

TEST(WindowGeometry, IsScaledAndTruncatedByThePixelRatio) {
  EXPECT_EQ(scaledWindowRect(windowOrigin, windowSize, 1.0), QRect(10, 10, 1280, 720));
  // The origin shows the truncation: 10 * 1.25 = 12.5 becomes 12, not 13. The size comes out
  // whole, 1280 * 1.25 = 1600 and 720 * 1.25 = 900.
  EXPECT_EQ(scaledWindowRect(windowOrigin, windowSize, 1.25), QRect(12, 12, 1600, 900));
  EXPECT_EQ(scaledWindowRect(windowOrigin, windowSize, 1.5), QRect(15, 15, 1920, 1080));
}

TEST(HandOverFrame, RoundTripsAndRejectsBadFrames) {
  // The explicit length 3 keeps the NUL inside the last argument; built from the literal alone the
  // string would end after "a". With the empty argument it shows that arguments are not split at a
  // terminator.
  const std::vector<std::string> args{"quorvex://install-config?url=x", "", std::string("a\0b", 3)};
  const QByteArray frame = encodeHandOver(args);
  EXPECT_EQ(decodeHandOver(frame), args);
  // A frame cut at any point, even to nothing, is incomplete rather than wrong: nullopt lets a
  // reader wait for more bytes, whereas an exception means that more bytes cannot help.
  for (qsizetype cut = 0; cut < frame.size(); ++cut) EXPECT_EQ(decodeHandOver(frame.left(cut)), std::nullopt) << cut;
  EXPECT_THROW(decodeHandOver(frame + "x"), std::runtime_error);
  EXPECT_THROW(decodeHandOver("GET / HTTP/1.1\r\n"), std::runtime_error);
  // The length 12 is given because the literal holds NULs. Its last four bytes read as 0x7fffffff
  // in little-endian order, and the decoder has to refuse such a frame at once instead of
  // reporting it as incomplete and waiting for the rest.
  QByteArray huge("QVH1\x01\x00\x00\x00\xff\xff\xff\x7f", 12);
  EXPECT_THROW(decodeHandOver(huge), std::runtime_error);
  EXPECT_THROW(decodeHandOver(QByteArray("QVH1") + QByteArray(70000, 'x')), std::runtime_error);
}

// One socket per data folder, however the folder is written; its name fits
// a socket address whatever the folder's length.
TEST(InstanceSocket, IsNamedAfterTheDataFolder) {
  TempRoot root;
  const auto a = root.path() / "a";
  std::filesystem::create_directories(a);
  std::filesystem::create_symlink(a, root.path() / "link");
  // The temporary folder may itself lie behind a symbolic link, so the reference socket is taken
  // from the resolved path.
  const auto socket = instanceSocketPath(std::filesystem::canonical(a));
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->parent_path(), root.path() / "quorvex");
  // A Unix socket address on Linux has 108 bytes for the path. Staying below that leaves room for
  // the closing NUL.
  EXPECT_LT(socket->string().size(), 108u);
  EXPECT_EQ(instanceSocketPath(std::filesystem::path(std::filesystem::canonical(a).string() + "/")), socket);
  EXPECT_NE(instanceSocketPath(root.path() / "b"), socket);
  // The folder's name has 300 characters, which would not fit the address if it were copied into
  // the socket's name. The path must still be short and differ from that of the other folder.
  EXPECT_NE(instanceSocketPath(root.path() / std::string(300, 'x')), socket);
  EXPECT_LT(instanceSocketPath(root.path() / std::string(300, 'x'))->string().size(), 108u);

  const char* before = std::getenv("QUORVEX_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. The optional keeps
  // "not set" apart from "set to nothing", and the two are restored differently below.
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  // The same folder through a symbolic link, with a trailing dot, and by way of "b", which this
  // test never creates. The last spelling must therefore resolve without "b" being there.
  for (const std::string& spelled : {(root.path() / "link").string(), (root.path() / "a" / "." ).string(),
                                     (root.path() / "b" / ".." / "a").string()}) {
    ::setenv("QUORVEX_DATA_HOME", spelled.c_str(), 1);
    EXPECT_EQ(instanceSocketPath(dataFolder()), socket) << spelled;
  }
  if (saved) ::setenv("QUORVEX_DATA_HOME", saved->c_str(), 1);
  else ::unsetenv("QUORVEX_DATA_HOME");
}

// Without the variable (or with it empty) the runner looks where the app
// keeps its data, so a second start finds the first window.
TEST(InstanceSocket, DataFolderWithoutTheVariableIsTheAppsOwn) {
  TempRoot root;
  const char* before = std::getenv("QUORVEX_DATA_HOME");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  const char* xdgBefore = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> xdgSaved = xdgBefore ? std::optional<std::string>(xdgBefore) : std::nullopt;
  ::setenv("XDG_DATA_HOME", (root.path() / "xdg-data").c_str(), 1);
  const auto expected = root.path() / "xdg-data" / "com.ostrel" / "Quorvex_Vimo";
  // The cast gives both list elements the type const char*; a bare nullptr beside a string literal
  // would not let the loop deduce its list type. Null stands for the unset variable, "" for the
  // empty one.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value) ::setenv("QUORVEX_DATA_HOME", value, 1);
    else ::unsetenv("QUORVEX_DATA_HOME");
    EXPECT_EQ(std::filesystem::path(dataHomeFolder()), expected) << (value ? "empty" : "unset");
    // The test does not create this folder. weakly_canonical resolves the part that exists and
    // appends the rest, where canonical would throw.
    EXPECT_EQ(dataFolder(), std::filesystem::weakly_canonical(expected)) << (value ? "empty" : "unset");
  }
  if (saved) ::setenv("QUORVEX_DATA_HOME", saved->c_str(), 1);
  else ::unsetenv("QUORVEX_DATA_HOME");
  if (xdgSaved) ::setenv("XDG_DATA_HOME", xdgSaved->c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

TEST(InstanceServer, TakesArgumentsOfASecondStartAndReplacesAStaleSocket) {
  TempRoot root;
  // The data folder itself is not created: the socket's path is worked out from the folder's name
  // alone.
  const auto socket = instanceSocketPath(root.path() / "data");
  ASSERT_TRUE(socket);
  EXPECT_FALSE(instanceListening(*socket));
  EXPECT_FALSE(handOverToRunningInstance(*socket, {"x"}));  // nobody listens yet
  { std::ofstream(*socket) << "stale"; }                     // left by a crashed instance
  // The path now holds an ordinary file that nobody answers on, and listen() must take its place.
  // The rival below meets a live server on the same path and must leave it alone.
  InstanceServer server;
  ASSERT_TRUE(server.listen(*socket)) << server.errorString().toStdString();
  InstanceServer rival;
  EXPECT_FALSE(rival.listen(*socket));  // a live instance keeps its place
  EXPECT_TRUE(instanceListening(*socket));

  std::vector<std::string> received;
  QObject::connect(&server, &InstanceServer::argumentsReceived, [&](const std::vector<std::string>& a) { received = a; });
  // Read by this thread while the client thread runs, hence atomic. The plain bool beside it is
  // read only after join(), which orders the write before the read.
  std::atomic<bool> done{false};
  bool handed = false;
  // The server takes connections from this thread's event loop. The handing-over side therefore
  // runs on a second thread; called here, it would hold up the loop that has to serve it.
  std::thread client([&] {
    handed = handOverToRunningInstance(*socket, {"quorvex://install-config?url=u"});
    done = true;
  });
  // done is set after handed, so the loop keeps serving the client until its call has returned.
  // Joining first would stop the loop and leave the client waiting for the server.
  testing_support::pumpUntil([&] { return done.load(); }, std::chrono::seconds(10));
  client.join();
  EXPECT_TRUE(handed);
  EXPECT_EQ(received, std::vector<std::string>{"quorvex://install-config?url=u"});
}

TEST(RunnerWindow, IsCreatedHiddenAndFollowsTheThemeValue) {
  TempRoot root;
  RunnerWindow window;
  ASSERT_TRUE(window.createHidden(QString::fromLatin1(windowTitle), windowOrigin, windowSize));
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "Quorvex_Vimo");
  EXPECT_EQ(window.physicalGeometry(), QRect(10, 10, 1280, 720));  // offscreen ratio is 1
  EXPECT_EQ(window.darkTitleBar(), std::nullopt);                   // no theme value: system default
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  // The value asks about the light theme, so 0 means a dark title bar and 1 a light one. Writing
  // it is not enough for this test: the window is told by the ThemeChange event sent next.
  ASSERT_TRUE(platform::systemRegistry().setValue(platform::RegistryHive::currentUser, key, "AppsUseLightTheme", std::uint32_t{0}));
  QEvent theme(QEvent::ThemeChange);
  // sendEvent delivers before it returns and does not take ownership, so an event on the stack
  // works, can be sent twice, and its effect can be checked on the next line.
  QCoreApplication::sendEvent(&window, &theme);
  EXPECT_EQ(window.darkTitleBar(), std::optional<bool>(true));
  ASSERT_TRUE(platform::systemRegistry().setValue(platform::RegistryHive::currentUser, key, "AppsUseLightTheme", std::uint32_t{1}));
  QCoreApplication::sendEvent(&window, &theme);
  EXPECT_EQ(window.darkTitleBar(), std::optional<bool>(false));
  EXPECT_FALSE(window.isVisible());
}

// Pinning and unpinning make the native window again: the active window
// stays active and its focused control keeps the keys (and, coming back
// active, the control is not traded for the content view).
TEST(RunnerWindow, PinningKeepsTheKeysOnTheFocusedControl) {
  TempRoot root;
  RunnerWindow window;
  ASSERT_TRUE(window.createHidden(QString::fromLatin1(windowTitle), windowOrigin, windowSize));
  auto* control = new QWidget(window.view());
  control->setFocusPolicy(Qt::TabFocus);
  control->setGeometry(10, 10, 40, 20);
  window.show();
  window.activateWindow();
  // Activation comes back from the platform through the event loop. QApplication::focusWidget()
  // looks at the active window only, so checking the control's focus before that would find
  // nothing.
  ASSERT_TRUE(testing_support::pumpUntil([&] { return window.isActiveWindow(); }, std::chrono::seconds(5)));
  control->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), control);
  // The order matters: the second round unpins the window that the first one pinned, so the change
  // of flags is tried in both directions on the same window.
  for (const bool pinned : {true, false}) {
    window.setAlwaysOnTop(pinned);
    EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), pinned);
    EXPECT_TRUE(window.isVisible());
    // The new native window becomes active again only once the loop has run, so the focus is
    // waited for. The activity check after it relies on this wait.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return QApplication::focusWidget() == control; }, std::chrono::seconds(5)))
        << (pinned ? "pinned" : "unpinned");
    EXPECT_TRUE(window.isActiveWindow());
  }
}

TEST(PlatformPlugins, RegisterTheTenChannelsInOrder) {
  TempRoot root;
  RunnerWindow window;
  ASSERT_TRUE(window.createHidden("Quorvex_Vimo", windowOrigin, windowSize));
  PlatformPlugins plugins(&window, {"quorvex://install-config?url=first"});
  // Both lists are compared as sequences, so a channel registered in another place fails as surely
  // as a missing one.
  EXPECT_EQ(plugins.channelNames(), PlatformPlugins::pluginNames());
  EXPECT_EQ(plugins.channelNames().size(), 10);
  // An unknown channel gives a null pointer, while an unknown method on a known channel gives a
  // notImplemented reply.
  EXPECT_EQ(plugins.channel("missing"), nullptr);
  EXPECT_EQ(call(plugins.channel("window"), "noSuchMethod").status, ChannelReply::Status::notImplemented);

  // App links: the command line's link first, then handed-over ones as events.
  auto* links = plugins.channel("app_links");
  EXPECT_EQ(call(links, "getInitialLink").result.toString(), "quorvex://install-config?url=first");
  QStringList heard;
  links->setCallHandler([&](const QString& method, const QVariant& a) { heard << method + "=" + a.toString(); });
  plugins.deliverLink("quorvex://install-config?url=second");
  // Compared without running the loop: deliverLink() has to call the handler before it returns.
  // The latest link then moves on to the second one.
  EXPECT_EQ(heard, QStringList{"onAppLink=quorvex://install-config?url=second"});
  EXPECT_EQ(call(links, "getLatestLink").result.toString(), "quorvex://install-config?url=second");

  // Facilities this desktop lacks answer as absent, not as errors.
  EXPECT_TRUE(call(plugins.channel("wifi_ssid"), "getSsid").result.isNull());
  EXPECT_TRUE(call(plugins.channel("dynamic_color"), "getCorePalette").result.isNull());
  EXPECT_TRUE(call(plugins.channel("dynamic_color"), "getAccentColor").result.isNull());
  ASSERT_TRUE(platform::systemRegistry().setValue(platform::RegistryHive::currentUser, "Software\\Microsoft\\Windows\\DWM",
                                                  "AccentColor", std::uint32_t{0xffd77800}));
  // The registry value holds alpha, blue, green, red and the reply alpha, red, green, blue. So ff
  // d7 78 00 becomes ff 00 78 d7: the outer two colours swap, green and alpha stay. The 64-bit
  // comparison matters because 0xff0078d7 does not fit a signed 32-bit integer.
  EXPECT_EQ(call(plugins.channel("dynamic_color"), "getAccentColor").result.toLongLong(), 0xff0078d7LL);
  const auto tray = call(plugins.channel("tray"), "show", QVariantMap{{"id", 1}, {"menu", QVariantList{}}});
  EXPECT_EQ(tray.status, ChannelReply::Status::success);
  EXPECT_FALSE(call(plugins.channel("window"), "isEffectSupported", QVariantMap{{"effect", "mica"}}).result.toBool());
  EXPECT_FALSE(call(plugins.channel("connectivity"), "check").result.toStringList().isEmpty());
}

TEST(PlatformPlugins, WindowChannelDrivesTheWindowAndReportsEvents) {
  TempRoot root;
  RunnerWindow window;
  ASSERT_TRUE(window.createHidden("Quorvex_Vimo", windowOrigin, windowSize));
  PlatformPlugins plugins(&window, {});
  auto* w = plugins.channel("window");
  QStringList events;
  // Keeps only the names of window events, in the order they arrive; the tests clear the list
  // before a step to see what that step alone caused.
  w->setCallHandler([&](const QString& method, const QVariant& a) {
    if (method == "onEvent") events << a.toMap().value("name").toString();
  });
  EXPECT_FALSE(call(w, "isVisible").result.toBool());
  call(w, "setBounds", QVariantMap{{"width", 640.0}, {"height", 480.0}});
  auto bounds = call(w, "getBounds").result.toMap();
  EXPECT_EQ(bounds.value("width").toDouble(), 640.0);
  EXPECT_EQ(bounds.value("x").toDouble(), 10.0);  // size only: the position stays
  call(w, "setMinimumSize", QVariantMap{{"width", 380.0}, {"height", 400.0}});
  EXPECT_EQ(window.minimumSize(), QSize(380, 400));

  call(w, "show", QVariantMap{{"inactive", false}});
  EXPECT_TRUE(call(w, "isVisible").result.toBool());
  EXPECT_TRUE(events.contains("show"));
  // With this set, a close only raises the "close" event and the window stays. Hiding it is a
  // separate call, as the next steps show.
  call(w, "setPreventClose", QVariantMap{{"value", true}});
  events.clear();
  call(w, "close");
  EXPECT_TRUE(window.isVisible());  // the app decides what a close means
  EXPECT_EQ(events, QStringList{"close"});
  call(w, "hide");
  EXPECT_FALSE(window.isVisible());

  // Hidden by its close button: a second start's hand-over brings it back,
  // and tells the app so that its controller shows it too.
  EXPECT_FALSE(call(w, "isReachableBySecondStart").result.toBool());
  // The window reports itself reachable only after it has been told that second starts are handed
  // over; without that, a window hidden by its close button could not be brought back this way.
  plugins.setSecondStartsHandedOver(true);
  EXPECT_TRUE(call(w, "isReachableBySecondStart").result.toBool());
  events.clear();
  window.activateFromSecondInstance();
  EXPECT_TRUE(window.isVisible());
  // "activate" must come before "show". value(0) gives an empty string for an empty list, so a
  // missing event is a failed check and not an out-of-range access.
  EXPECT_EQ(events.value(0), "activate");
  EXPECT_TRUE(events.contains("show"));
  events.clear();
  window.activateFromSecondInstance();  // already shown: no second activation
  EXPECT_FALSE(events.contains("activate"));
}

TEST(FramelessWindow, EdgesWithinTheBandResize) {
  struct Case {
    QPoint at;
    Qt::Edges edges;
    Qt::CursorShape cursor;
  };
  const QSize size(400, 300);
  // The band is six pixels wide and lies inside the window: x from 0 to 5 is the left edge, and
  // with a width of 400 the right edge runs from 394 to 399. Where two bands meet, both edges are
  // returned and the cursor is the diagonal one through that corner. Points outside the window
  // give no edge, even one pixel away.
  const Case cases[] = {
      {{200, 150}, {}, Qt::ArrowCursor},
      {{0, 150}, Qt::LeftEdge, Qt::SizeHorCursor},
      {{5, 150}, Qt::LeftEdge, Qt::SizeHorCursor},
      {{6, 150}, {}, Qt::ArrowCursor},
      {{394, 150}, Qt::RightEdge, Qt::SizeHorCursor},
      {{393, 150}, {}, Qt::ArrowCursor},
      {{200, 0}, Qt::TopEdge, Qt::SizeVerCursor},
      {{200, 299}, Qt::BottomEdge, Qt::SizeVerCursor},
      {{2, 2}, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
      {{399, 299}, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
      {{399, 0}, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
      {{0, 299}, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
      {{-1, 150}, {}, Qt::ArrowCursor},   // outside: a popup's press, not ours
      {{400, 150}, {}, Qt::ArrowCursor},
      {{200, 300}, {}, Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resizeEdgesAt(size, c.at, resizeBand), c.edges) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(resizeCursorFor(c.edges), c.cursor) << c.at.x() << "," << c.at.y();
  }
}

// A dragged edge moves by the pointer's way and the opposite edge stays,
// however far past the minimum the pointer goes.
TEST(RunnerWindow, ResizedGeometryKeepsTheOppositeEdgesAndTheMinimum) {
  const QRect start(100, 50, 400, 300);
  const QSize minimum(200, 150);
  // Movement across the dragged edge's direction is ignored: the right edge moved by (-60, 9)
  // changes only the width, 400 - 60 = 340. When the minimum stops a left edge, the position stops
  // too: the right side stays at 100 + 400 = 500, so a width of 200 puts x at 300. The top edge
  // works alike, 350 - 150 = 200.
  const struct {
    Qt::Edges edges;
    QPoint delta;
    QRect wanted;
  } cases[] = {
      {Qt::RightEdge, {-60, 9}, {100, 50, 340, 300}},
      {Qt::LeftEdge, {30, 0}, {130, 50, 370, 300}},
      {Qt::TopEdge, {0, -20}, {100, 30, 400, 320}},
      {Qt::BottomEdge, {5, 40}, {100, 50, 400, 340}},
      {Qt::LeftEdge | Qt::TopEdge, {-10, -10}, {90, 40, 410, 310}},
      {Qt::RightEdge | Qt::BottomEdge, {0, 0}, start},
      {Qt::RightEdge, {-1000, 0}, {100, 50, 200, 300}},
      {Qt::LeftEdge, {1000, 0}, {300, 50, 200, 300}},
      {Qt::TopEdge, {0, 1000}, {100, 200, 400, 150}},
      {Qt::Edges(), {40, 40}, start},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resizedGeometry(start, c.edges, c.delta, minimum), c.wanted)
        << int(c.edges) << " by " << c.delta.x() << "," << c.delta.y();
}

// "hidden" takes the system's title bar away and "normal" gives it back,
// keeping the window as shown or hidden as it was; a hidden window told to
// maximise shows maximised only when the app shows it.
TEST(PlatformPlugins, TitleBarStyleAndMaximizeOfAHiddenWindow) {
  TempRoot root;
  RunnerWindow window;
  ASSERT_TRUE(window.createHidden("Quorvex_Vimo", windowOrigin, windowSize));
  PlatformPlugins plugins(&window, {});
  auto* w = plugins.channel("window");
  QStringList events;
  w->setCallHandler([&](const QString& method, const QVariant& a) {
    if (method == "onEvent") events << a.toMap().value("name").toString();
  });
  EXPECT_FALSE(window.frameless());
  EXPECT_EQ(call(w, "setTitleBarStyle", QVariantMap{{"style", "hidden"}, {"windowButtonVisibility", true}}).status,
            ChannelReply::Status::success);
  EXPECT_TRUE(window.frameless());
  EXPECT_FALSE(window.isVisible());
  // Changing the frame must leave a native window in place even while nothing is shown, and must
  // not show it.
  EXPECT_TRUE(window.windowHandle());
  // An unknown style is answered with an error and changes nothing: the window is still frameless.
  EXPECT_EQ(call(w, "setTitleBarStyle", QVariantMap{{"style", "sideways"}}).status, ChannelReply::Status::error);
  EXPECT_TRUE(window.frameless());

  call(w, "maximize");
  EXPECT_FALSE(window.isVisible());
  // The maximised state and its event come at once, while the window is still hidden; the later
  // "show" only has to honour that state.
  EXPECT_TRUE(call(w, "isMaximized").result.toBool());
  EXPECT_EQ(events, QStringList{"maximize"});
  call(w, "show", QVariantMap{{"inactive", false}});
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isMaximized());

  // Pinning keeps the window frameless and shown.
  call(w, "setAlwaysOnTop", QVariantMap{{"value", true}});
  EXPECT_TRUE(window.frameless());
  EXPECT_TRUE(window.isVisible());
  call(w, "setTitleBarStyle", QVariantMap{{"style", "normal"}, {"windowButtonVisibility", true}});
  EXPECT_FALSE(window.frameless());
  EXPECT_TRUE(window.isVisible());
  // Giving the title bar back must touch only the frame. The pin set earlier lives in the same
  // window flags and has to survive.
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  events.clear();
  call(w, "unmaximize");
  EXPECT_FALSE(window.isMaximized());
  EXPECT_TRUE(events.contains("unmaximize"));
}

TEST(PlatformPlugins, SystemProxyUsesTheUsersInternetSettings) {
  TempRoot root;
  RunnerWindow window;
  // The window was never created natively, and the proxy channel works all the same: it needs only
  // the registry.
  PlatformPlugins plugins(&window, {});
  auto* proxy = plugins.channel("proxy");
  // Port 0 is refused with false as the result, before the call with a usable port is tried.
  EXPECT_FALSE(call(proxy, "StartProxy", QVariantMap{{"port", 0}, {"bypassDomain", QVariantList{}}}).result.toBool());
  ASSERT_TRUE(call(proxy, "StartProxy", QVariantMap{{"port", 7890}, {"bypassDomain", QVariantList{"localhost", "127.*"}}})
                  .result.toBool());
  auto& reg = platform::systemRegistry();
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  EXPECT_EQ(reg.stringValue(platform::RegistryHive::currentUser, key, "ProxyServer").value(), "127.0.0.1:7890");
  EXPECT_EQ(reg.stringValue(platform::RegistryHive::currentUser, key, "ProxyOverride").value(), "localhost;127.*");
  EXPECT_EQ(reg.dwordValue(platform::RegistryHive::currentUser, key, "ProxyEnable").value(), 1u);
  ASSERT_TRUE(call(proxy, "StopProxy").result.toBool());
  // Stopping is seen in the switch, which goes from 1 back to 0.
  EXPECT_EQ(reg.dwordValue(platform::RegistryHive::currentUser, key, "ProxyEnable").value(), 0u);
}

}  // namespace

namespace quorvex::runner {
namespace {

// Throws for the User event alone and passes other events on, so only the event planted by the
// test sets it off.
class ThrowingReceiver : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("planted");
    return QObject::event(e);
  }
};

// A handler that throws is reported and the event counts as not handled;
// one that does not is delivered as usual.
TEST(GuardedApplication, AnExceptionFromAHandlerIsReportedNotFatal) {
  ThrowingReceiver receiver;
  std::vector<QString> reports;
  auto report = [&reports](const QString& line) { reports.push_back(line); };
  QEvent planted(QEvent::User);
  // The exception passes through notify() into the guard, which turns it into the return value
  // false and one reported line that carries the exception's text.
  EXPECT_FALSE(deliverGuarded([&] { return QCoreApplication::instance()->notify(&receiver, &planted); }, report));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].contains(QStringLiteral("planted"))) << reports[0].toStdString();
  // An int is not a std::exception and has no text, so it is reported as of unknown type. The
  // lambda names its return type because a body that only throws would be deduced as void.
  EXPECT_FALSE(deliverGuarded([]() -> bool { throw 7; }, report));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[1].contains(QStringLiteral("unknown type")));
  // Without an exception the guard hands back the callable's own result and adds no report.
  EXPECT_TRUE(deliverGuarded([] { return true; }, report));
  EXPECT_EQ(reports.size(), 2u);
}

}  // namespace
}  // namespace quorvex::runner
