// vorel: the desktop front end of the Zentrix programmer.

#include <QApplication>
#include <iostream>

#include "app/QtTranslations.h"
#include "app/VorelApp.h"

int main(int argc, char** argv) {
  // Help and mistakes in our own options need no display; Qt's own options (-platform ...)
  // are checked once the application object has taken them out.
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
  if (!vorel::InstallQtTranslations())
    std::cerr << "vorel: Qt's Japanese translations (qtbase_ja.qm) are not installed; scripts/setup installs them\n";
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
