// vorel: the desktop front end of the Zentrix programmer.

#include <QApplication>
#include <exception>
#include <iostream>

#include "app/QtTranslations.h"
#include "app/VorelApp.h"
#include "messages/Messages.h"
#include "ui/VorelSettings.h"

namespace {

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
  if (options.help) {
    std::cout << vorel::UsageText();
    return 0;
  }
  QApplication qt(argc, argv);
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
