// A second start brings the running window to the front: the request line and its tokens,
// the running copy's socket (what it refuses), and the real program as the second start.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "burnbox_fixture.h"
#include "desktop/app_identity.h"
#include "desktop/bring_to_front.h"
#include "desktop/raise_channel.h"
#include "desktop/raise_request.h"
#include "platform/single_instance_lock.h"

namespace burnbox_test {
namespace {

namespace fs = std::filesystem;
using desktop::RaiseRequest;
using desktop::TokenKind;

TEST(RaiseRequestLine, OnlyTheThreeFormsWithAUsableTokenAreRequests) {
  const std::string longest(desktop::kMaxTokenLength, 'k');
  const struct {
    std::string line;
    bool valid;
    TokenKind kind;
    std::string token;
  } rows[] = {
      {"raise", true, TokenKind::kNone, ""},
      {"raise xdg-activation abc_123-XYZ", true, TokenKind::kXdgActivation, "abc_123-XYZ"},
      {"raise startup-id kde-1234-host-_TIME5678", true, TokenKind::kStartupId,
       "kde-1234-host-_TIME5678"},
      {"raise xdg-activation " + longest, true, TokenKind::kXdgActivation, longest},
      {"raise xdg-activation " + longest + "k", false, {}, ""},
      {"", false, {}, ""},
      {"raise ", false, {}, ""},
      {"Raise", false, {}, ""},
      {"raise\r", false, {}, ""},
      {"raisex", false, {}, ""},
      {"raise xdg-activation", false, {}, ""},
      {"raise xdg-activation ", false, {}, ""},
      {"raise xdg-activation a b", false, {}, ""},
      {"raise xdg-activation a\tb", false, {}, ""},
      {std::string("raise startup-id a\0b", 20), false, {}, ""},
      {"raise startup-id caf\xc3\xa9", false, {}, ""},
      {"raise quit now", false, {}, ""},
      {"quit", false, {}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    const auto request = desktop::DecodeRaiseRequest(row.line);
    ASSERT_EQ(request.has_value(), row.valid);
    if (!request) continue;
    EXPECT_EQ(request->kind, row.kind);
    EXPECT_EQ(request->token, row.token);
    EXPECT_EQ(desktop::EncodeRaiseRequest(*request), row.line + "\n") << "the same line back";
  }
  EXPECT_EQ(desktop::EncodeRaiseRequest({TokenKind::kStartupId, "a b"}), "raise\n")
      << "an unusable token is left out, the request still goes";
  EXPECT_LE(desktop::EncodeRaiseRequest({TokenKind::kXdgActivation, longest}).size(),
            desktop::kMaxRaiseMessageLength);
}

// Sets (or, for nullptr, unsets) environment variables for the life of this object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      saved_.emplace_back(name, qgetenv(name));
      if (value == nullptr) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value.isNull()) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<const char*, QByteArray>> saved_;
};

TEST(RaiseRequestLine, TheTokenComesFromTheLaunchersVariableWaylandsFirst) {
  const std::string oversized(desktop::kMaxTokenLength + 1, 't');
  const struct {
    const char* xdg;
    const char* startup;
    TokenKind kind;
    std::string token;
  } rows[] = {
      {nullptr, nullptr, TokenKind::kNone, ""},
      {"wl-token", nullptr, TokenKind::kXdgActivation, "wl-token"},
      {nullptr, "x11-id_TIME1", TokenKind::kStartupId, "x11-id_TIME1"},
      {"wl-token", "x11-id_TIME1", TokenKind::kXdgActivation, "wl-token"},
      {"", "x11-id_TIME1", TokenKind::kStartupId, "x11-id_TIME1"},
      {"$(rm -rf ~)", nullptr, TokenKind::kNone, ""},
      {oversized.c_str(), nullptr, TokenKind::kNone, ""},
  };
  for (const auto& row : rows) {
    const ScopedEnvironment environment{{"XDG_ACTIVATION_TOKEN", row.xdg},
                                        {"DESKTOP_STARTUP_ID", row.startup}};
    const RaiseRequest request = desktop::RaiseRequestFromEnvironment();
    EXPECT_EQ(request.kind, row.kind) << (row.xdg ? row.xdg : "-");
    EXPECT_EQ(request.token, row.token);
  }
}

// Both programs name their desktop files, so the Wayland app id and the X11 window class
// match the installed entries.
TEST(AppIdentity, EachProgramNamesItsInstalledDesktopFile) {
  for (const desktop::AppIdentity& identity :
       {desktop::kBurnboxIdentity, desktop::kToneboxIdentity}) {
    const fs::path file = fs::path(CAPTOOLS_SOURCE_DIR) / "packaging/desktop" /
                          (std::string(identity.desktop_file) + ".desktop");
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nStartupWMClass=" + std::string(identity.name) + "\n"), std::string::npos)
        << file;
    EXPECT_NE(text.find("\nIcon=" + std::string(identity.desktop_file) + "\n"), std::string::npos)
        << file;
  }
}

// A file at `path` that looks like a socket but has no one listening: what a copy that was
// killed leaves behind.
void LeaveStaleSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::copy_n(path.c_str(), path.string().size(), address.sun_path);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(fs::is_socket(path));
}

// The window of this test is the running copy: it holds the lock in its own runtime folder and
// listens as the program does; the real burnbox is started as the second copy.
class RaiseTest : public BurnboxTest {
 protected:
  ~RaiseTest() override {
    lock.reset();
    fs::remove_all(runtime);
  }

  void SetUp() override {
    fs::remove_all(runtime);
    fs::create_directories(runtime);
    lock = std::make_unique<platform::SingleInstanceLock>("burnbox");
    ASSERT_TRUE(lock->held());
    socket_path = desktop::RaiseSocketPath(lock->path());
  }

  void Listen() {
    server =
        std::make_unique<desktop::RaiseServer>(socket_path, [this](const RaiseRequest& request) {
          requests.push_back(request);
          desktop::BringToFront(*window, request);
        });
    ASSERT_TRUE(server->listening()) << server->problem().toStdString();
  }

  // Opens the window, minimised, with another window active.
  void OpenMinimised() {
    Open();
    other.setWindowTitle(QStringLiteral("another program"));
    other.show();
    other.activateWindow();
    window->showMinimized();
    ASSERT_TRUE(WaitUntil([this] { return window->isMinimized() && !window->isActiveWindow(); }));
  }

  // Runs the real burnbox as a second start with `token` as its launcher's activation token;
  // its exit code (-1: it did not end within the bound), its output in `output`.
  int SecondStart(const QString& token = {}, QByteArray* output = nullptr) {
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!token.isEmpty()) environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy ended(&second, &QProcess::finished);
    second.start(QStringLiteral(BURNBOX_PROGRAM),
                 {QStringLiteral("--simulate"), QStringLiteral("--sim-dir"),
                  QString::fromStdString((dir / "second-sim").string())});
    // The event loop turns while it runs, so this window can answer it. A second start that
    // opened a window of its own would not end.
    if (!ended.wait(60000)) {
      second.kill();
      second.waitForFinished(10000);
      return -1;
    }
    if (output != nullptr) *output = second.readAll();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }

  // Short: a socket's path has room for about a hundred characters.
  fs::path runtime = fs::temp_directory_path() / ("burnbox-raise-" + std::to_string(::getpid()));
  ScopedEnvironment runtime_variable{{"XDG_RUNTIME_DIR", runtime.c_str()}};
  std::unique_ptr<platform::SingleInstanceLock> lock;
  QString socket_path;
  std::unique_ptr<desktop::RaiseServer> server;
  std::vector<RaiseRequest> requests;
  QWidget other;
};

TEST_F(RaiseTest, ASecondStartRestoresAndActivatesTheMinimisedWindowAndEnds) {
  OpenMinimised();
  Listen();
  QByteArray output;
  EXPECT_EQ(SecondStart(QStringLiteral("launcher-token-42"), &output), 0);
  EXPECT_EQ(output, "") << "silently";
  ASSERT_EQ(requests.size(), 1u) << "asked before it ended";
  EXPECT_EQ(requests[0].kind, TokenKind::kXdgActivation);
  EXPECT_EQ(requests[0].token, "launcher-token-42");
  EXPECT_TRUE(WaitUntil([this] { return !window->isMinimized() && window->isActiveWindow(); }));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QString())
      << "the token is the Wayland plugin's only under Wayland";
  Screenshot(QStringLiteral("raised"));

  // Once more, the window already in front: nothing changes but the request.
  EXPECT_EQ(SecondStart(), 0);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].kind, TokenKind::kNone);
  EXPECT_TRUE(window->isActiveWindow());
}

// What the socket refuses: each connection is ended unanswered and the window stays as it
// was; a proper request afterwards is still answered.
TEST_F(RaiseTest, ABogusOrOversizedMessageIsDroppedWithoutHarm) {
  OpenMinimised();
  Listen();
  const QByteArray rows[] = {
      QByteArray(100000, 'a'),
      QByteArray(100000, '\0'),
      "raise" + QByteArray(desktop::kMaxRaiseMessageLength, ' ') + "\n",
      "raise xdg-activation " + QByteArray(desktop::kMaxTokenLength + 1, 't') + "\n",
      "raise startup-id ../../etc/passwd\x01\n",
      "raise; rm -rf ~\n",
      "shutdown\n",
      "\n",
      "raise",  // no end of line within the time allowed
  };
  for (const QByteArray& row : rows) {
    SCOPED_TRACE(row.left(40).toStdString());
    QLocalSocket client;
    client.connectToServer(socket_path);
    ASSERT_TRUE(client.waitForConnected(5000));
    QSignalSpy ended(&client, &QLocalSocket::disconnected);
    client.write(row);
    ASSERT_TRUE(ended.wait(60000)) << "the running copy ends the connection";
    EXPECT_EQ(client.readAll(), QByteArray()) << "unanswered";
  }
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(window->isMinimized());
  EXPECT_TRUE(server->listening());

  QLocalSocket client;
  client.connectToServer(socket_path);
  ASSERT_TRUE(client.waitForConnected(5000));
  QSignalSpy answered(&client, &QLocalSocket::readyRead);
  client.write("raise\n");
  ASSERT_TRUE(answered.wait(60000)) << "a proper request is still heard";
  EXPECT_EQ(client.readAll(), "ok\n");
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(WaitUntil([this] { return !window->isMinimized() && window->isActiveWindow(); }));
}

// A running copy that cannot be reached (its socket left behind by a copy that was killed,
// a file in its place, no socket, a listener that never answers): the second start still
// ends, silently and with status 0, after a bounded wait.
TEST_F(RaiseTest, ASecondStartThatReachesNoRunningCopyStillEnds) {
  Open();
  const fs::path path = socket_path.toStdString();
  LeaveStaleSocket(path);
  QByteArray output;
  EXPECT_EQ(SecondStart({}, &output), 0) << "a stale socket";
  EXPECT_EQ(output, "");
  fs::remove(path);
  EXPECT_EQ(SecondStart(), 0) << "no socket";
  { std::ofstream(path) << "raise\n"; }
  EXPECT_EQ(SecondStart(), 0) << "a regular file";
  fs::remove(path);
  QLocalServer silent;
  ASSERT_TRUE(silent.listen(socket_path));
  EXPECT_EQ(SecondStart(), 0) << "a listener that never answers";
}

// A socket left behind by a copy that was killed does not keep the next first copy from
// listening: the real program replaces it, answers a second start, and removes it when it
// ends.
TEST(RaiseProgram, AStaleSocketDoesNotStopTheNextFirstCopyFromListening) {
  const fs::path runtime =
      fs::temp_directory_path() / ("burnbox-stale-" + std::to_string(::getpid()));
  fs::remove_all(runtime);
  fs::create_directories(runtime);
  const fs::path path = runtime / "burnbox.socket";
  LeaveStaleSocket(path);

  QProcess first;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
  first.setProcessEnvironment(environment);
  first.start(QStringLiteral(BURNBOX_PROGRAM),
              {QStringLiteral("--simulate"), QStringLiteral("--sim-dir"),
               QString::fromStdString((runtime / "sim").string())});
  ASSERT_TRUE(first.waitForStarted(30000));
  const QString socket_path = QString::fromStdString(path.string());
  // Until the program listens, the stale socket refuses at once.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return desktop::AskRunningCopyToRaise(socket_path, {}); }, 60000));
  EXPECT_EQ(first.state(), QProcess::Running);

  QSignalSpy ended(&first, &QProcess::finished);
  first.terminate();
  ASSERT_TRUE(ended.count() > 0 || ended.wait(60000));
  EXPECT_EQ(first.exitCode(), 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(path)) << "removed when the program ended";
  fs::remove_all(runtime);
}

}  // namespace
}  // namespace burnbox_test
