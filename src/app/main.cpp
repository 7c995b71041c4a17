// vorel: the desktop front end of the Zentrix programmer.

#include <QApplication>
#include <cstring>
#include <iostream>

#include "app/VorelApp.h"

int main(int argc, char** argv) {
  // Help needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << vorel::UsageText();
      return 0;
    }
  QApplication qt(argc, argv);
  vorel::LaunchOptions options;
  std::string error;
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
