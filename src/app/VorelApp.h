#pragma once
// CVorelApp: the application object. It owns the one CProgrammerPort, runs the port dialog
// until a programmer answers (or, in the demo, connects to the simulated programmer), then
// creates the main frame; at exit it closes the port.

#include <QObject>
#include <QStringList>
#include <memory>
#include <string>

#include "link/MessageSink.h"
#include "link/ProgrammerPort.h"
#include "link/SerialDevice.h"
#include "link/Startup.h"
#include "app/PortSelDlg.h"
#include "ui/MessageBoxSink.h"
#include "ui/VorelSettings.h"

namespace vorel {

class CDemoProgrammer;
class CMainFrame;

struct LaunchOptions {
  bool help = false;
  bool sim = false;
  std::string stateFile;  // --sim=FILE
  std::string device;     // --device NAME
  // Not on the command line: where the settings live; empty: the user's, under "Vorel".
  std::string settingsFile;
};

// Exit codes of the command line.
inline constexpr int kExitUsage = 2;

// The arguments after the program name; false with a message for anything else.
bool ParseLaunchOptions(const QStringList& arguments, LaunchOptions& options, std::string& error);
std::string UsageText();

class CVorelApp : public QObject {
  Q_OBJECT

 public:
  explicit CVorelApp(LaunchOptions options = {});
  ~CVorelApp() override;

  // The start-up with the real port dialog and message boxes.
  bool InitInstance();
  // The same with the given port dialog and boxes; `device` replaces the serial port underneath
  // (null: the operating system's). Both seams must outlive the application object.
  bool InitInstance(IPortChooser& chooser, IMessageSink& messages, std::unique_ptr<ISerialDevice> device);
  // Saves the demo's chip, disconnects and closes the port. Safe to call more than once.
  int ExitInstance();

  CProgrammerPort* GetProgrammerPort() { return port.get(); }
  CMainFrame* MainFrame() { return frame.get(); }
  CDemoProgrammer* Demo() { return demo; }
  CVorelSettings& Settings() { return *settings; }
  // What the About box shows in its firmware line: empty when the programmer does not answer.
  std::string AboutFirmwareText();
  void OnAppAbout();
  // Why InitInstance failed before any window, for the command line (empty otherwise).
  const std::string& StartupError() const { return startupError; }

 private:
  // `chooser` chooses the port again from the window; null in the demo.
  bool CreateFrame(IMessageSink& messages, IPortChooser* chooser, int portNumber);
  // View > Language: kept in the settings; the window changes its language at the next start.
  void OnLanguageChosen(const QString& code, IMessageSink& messages);
  bool StartDemo(IMessageSink& messages, std::string& startDevice);
  // The device selected at the end of the last run, if this build can program it.
  std::string RememberedDevice() const;

  LaunchOptions options;
  std::unique_ptr<CVorelSettings> settings;
  CMessageBoxSink boxes;
  CPortDialogChooser portDialog;
  std::unique_ptr<CProgrammerPort> port;
  std::unique_ptr<CMainFrame> frame;
  CDemoProgrammer* demo = nullptr;  // owned by the port
  std::string startupError;
  bool exited = false;
};

}  // namespace vorel
