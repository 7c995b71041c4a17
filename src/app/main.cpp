// vorel: the desktop front end of the Zentrix programmer.

#include <QApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/QtTranslations.h"
#include "app/VorelApp.h"
#include "messages/Messages.h"
#include "ui/VorelSettings.h"

namespace {

// The window system Qt would use: -platform NAME, else QT_QPA_PLATFORM, else empty (Qt's own
// choice, which needs a display).
std::string RequestedPlatform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform ? platform : "";
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt ends a start-up that reaches no window system with qFatal (an abort) after a warning
// and a list of its plugins. While the application object is made, its messages are held:
// a fatal one becomes one line and exit 1, the others are passed on once it stands.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler passOn = nullptr;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const char* display = Set("DISPLAY") ? std::getenv("DISPLAY") : Set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    std::cerr << "vorel: "
              << vorel::TrFormat("ウィンドウを開けません: ディスプレイ %s が応えません (vorel-cli にディスプレイは要りません)",
                                 display)
              << std::endl;
    std::_Exit(1);
  }
  heldMessages.push_back({type, context.category ? context.category : "", text});
}

void PassOnHeldMessages() {
  qInstallMessageHandler(passOn);
  for (const HeldMessage& held : heldMessages)
    passOn(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category.c_str()), held.text);
  heldMessages.clear();
}

int Run(int argc, char** argv) {
  // Help and mistakes in our own options need no display; Qt's own options (-platform ...)
  // are checked once the application object has taken them out.
  // The language before the first text: VOREL_LANG, else View > Language, else the locale.
  vorel::SetLanguage(vorel::ChooseLanguage(vorel::CVorelSettings().LanguageChoice()));
  vorel::LaunchOptions options;
  std::string error;
  QStringList ours;
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (argument == QLatin1String("-h") || argument.startsWith(QLatin1String("--"))) ours << argument;
    if (argument == QLatin1String("--device") && i + 1 < argc) ours << QString::fromLocal8Bit(argv[++i]);
  }
  if (!vorel::ParseLaunchOptions(ours, options, error)) {
    std::cerr << "vorel: " << error << "\n" << vorel::UsageText();
    return vorel::kExitUsage;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? vorel::UsageText() : std::string("vorel ") + VOREL_VERSION + "\n") << std::flush;
    if (std::cout) return 0;
    const int failure = errno;
    std::cerr << "vorel: " << vorel::TrFormat("標準出力に書き込めません: %s", vorel::ErrorText(failure).c_str()) << "\n";
    return 1;
  }
  const std::string platform = RequestedPlatform(argc, argv);
  if ((platform.empty() || platform == "xcb" || platform.starts_with("wayland")) && !Set("DISPLAY") &&
      !Set("WAYLAND_DISPLAY")) {
    std::cerr << "vorel: "
              << vorel::Tr("ディスプレイがありません: DISPLAY も WAYLAND_DISPLAY も設定されていません "
                           "(vorel-cli には要りません)\n");
    return 1;
  }
  passOn = qInstallMessageHandler(HoldStartupMessage);
  QApplication qt(argc, argv);
  PassOnHeldMessages();
  QGuiApplication::setDesktopFileName(QStringLiteral("org.vorel.Vorel"));  // the installed desktop entry
  if (!vorel::InstallQtTranslations())
    std::cerr
        << "vorel: "
        << vorel::Tr(
               "Qt の日本語訳 (qtbase_ja.qm) がインストールされていません。scripts/setup でインストールできます\n");
  options = {};
  if (!vorel::ParseLaunchOptions(qt.arguments().mid(1), options, error)) {
    std::cerr << "vorel: " << error << "\n" << vorel::UsageText();
    return vorel::kExitUsage;
  }
  vorel::CVorelApp app(options);
  int code = 0;
  if (app.InitInstance()) {
    code = qt.exec();
  } else if (!app.StartupError().empty()) {
    std::cerr << "vorel: " << app.StartupError() << "\n";
    code = 1;
  }
  if (app.ExitInstance() != 0) {
    std::cerr << "vorel: " << app.StartupError() << "\n";
    code = 1;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // The last resort: an exception (memory exhausted, say) ends in a message and exit code 1,
  // as a failed start does, not in an abort.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vorel: " << vorel::TrFormat("予期しないエラー: %s", e.what()) << std::endl;
  } catch (...) {
    std::cerr << "vorel: " << vorel::Tr("予期しないエラー") << std::endl;
  }
  return 1;
}
