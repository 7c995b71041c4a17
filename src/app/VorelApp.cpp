#include "app/VorelApp.h"

#include <QApplication>

#include "app/AboutBoxDlg.h"
#include "app/DemoProgrammer.h"
#include "app/MainFrame.h"
#include "app/PortSelDlg.h"
#include "device/DeviceCatalogue.h"
#include "ui/FileCommands.h"
#include "ui/VorelView.h"

namespace vorel {

bool ParseLaunchOptions(const QStringList& arguments, LaunchOptions& options, std::string& error) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString argument = arguments[i];
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      options.help = true;
    } else if (argument == QLatin1String("--version")) {
      options.version = true;
    } else if (argument == QLatin1String("--sim")) {
      options.sim = true;
    } else if (argument.startsWith(QLatin1String("--sim="))) {
      options.sim = true;
      options.stateFile = argument.mid(6).toStdString();
      if (options.stateFile.empty()) {
        error = "--sim= needs a state file name";
        return false;
      }
    } else if (argument == QLatin1String("--device") || argument.startsWith(QLatin1String("--device="))) {
      QString name = argument.mid(9);
      if (argument == QLatin1String("--device")) {
        if (++i >= arguments.size()) {
          error = "--device needs a device name";
          return false;
        }
        name = arguments[i];
      }
      options.device = name.toStdString();
      const int index = FindDevice(options.device);
      if (index < 0) {
        error = "unknown device '" + options.device + "'; the device menu lists the names";
        return false;
      }
      if (!CreateDevice(index, nullptr, nullptr, nullptr)) {
        error = options.device + " cannot be programmed by this version yet";
        return false;
      }
    } else {
      error = "unknown argument " + argument.toStdString();
      return false;
    }
  }
  return true;
}

std::string UsageText() {
  return "usage: vorel [--sim[=STATE.json]] [--device NAME]\n"
         "       vorel --help | --version\n"
         "  Without options Vorel asks for the serial port of the Zentrix programmer (COM1 to COM99;\n"
         "  COMn is the link COMn in ~/.config/Vorel/ports, else /dev/ttyS<n-1>).\n"
         "  --sim             demo mode: no port dialog; a simulated programmer runs inside Vorel and\n"
         "                    the chip in its socket follows the selected device.\n"
         "  --sim=STATE.json  the same, with the simulated chip loaded from STATE.json if it exists\n"
         "                    and saved there at exit (the format of zentrix-sim --state).\n"
         "  --device NAME     the device selected at start (default PIC16F84A; with a state file,\n"
         "                    the device it holds).\n"
         "  --version         print Vorel's version.\n"
         "  Ctrl+Shift+D in the main window opens the developer console.\n";
}

CVorelApp::CVorelApp(LaunchOptions launch)
    : options(std::move(launch)),
      settings(options.settingsFile.empty()
                   ? std::make_unique<CVorelSettings>()
                   : std::make_unique<CVorelSettings>(QString::fromStdString(options.settingsFile))) {}

CVorelApp::~CVorelApp() { ExitInstance(); }

bool CVorelApp::InitInstance() {
  CPortDialogChooser chooser;
  return InitInstance(chooser, boxes, nullptr);
}

bool CVorelApp::InitInstance(IPortChooser& chooser, IMessageSink& messages, std::unique_ptr<ISerialDevice> device) {
  std::string startDevice = options.device;
  if (options.sim) {
    auto simulated = std::make_unique<CDemoProgrammer>();
    demo = simulated.get();
    port = std::make_unique<CProgrammerPort>(nullptr, std::move(simulated));
    if (!StartDemo(messages, startDevice)) return false;
  } else {
    port = std::make_unique<CProgrammerPort>(nullptr, std::move(device));
    // The port's own boxes (a port that cannot be opened) are shown during the start-up too.
    port->SetOwnerWindow(&messages);
    // The port dialog shows the port a programmer answered on last time.
    int portNumber = settings->PortNumber();
    if (!RunStartup(*port, chooser, messages, portNumber)) return false;
    settings->SetPortNumber(portNumber);
    if (startDevice.empty()) startDevice = RememberedDevice();
  }
  if (!CreateFrame(messages)) return false;
  if (!startDevice.empty()) frame->View()->OnDeviceCommand(kDeviceMenuBase + FindDevice(startDevice));
  return true;
}

bool CVorelApp::StartDemo(IMessageSink& messages, std::string& startDevice) {
  std::string stateDevice;
  if (!options.stateFile.empty() && !demo->LoadState(options.stateFile, stateDevice, startupError)) return false;
  if (!stateDevice.empty() && !startDevice.empty() && FindDevice(startDevice) != FindDevice(stateDevice)) {
    startupError = options.stateFile + " holds a " + stateDevice + ", not a " + startDevice;
    return false;
  }
  if (startDevice.empty()) startDevice = stateDevice;
  if (startDevice.empty()) startDevice = RememberedDevice();
  const int index = startDevice.empty() ? kDefaultDeviceIndex : FindDevice(startDevice);
  demo->Seat(std::string(kDeviceCatalogue[index].name));
  port->SetPathResolver([](std::string_view) { return std::string("zentrix"); });
  port->SetOwnerWindow(&messages);
  return ConnectPort(*port, kDefaultPortNumber, messages);
}

std::string CVorelApp::RememberedDevice() const {
  const std::string name = settings->DeviceName().toStdString();
  const int index = FindDevice(name);
  return index >= 0 && IsOfferedInMenu(index) && CreateDevice(index, nullptr, nullptr, nullptr) ? name : std::string();
}

bool CVorelApp::CreateFrame(IMessageSink& messages) {
  frame = std::make_unique<CMainFrame>();
  boxes.SetOwner(frame.get());
  connect(frame.get(), &CMainFrame::aboutRequested, this, &CVorelApp::OnAppAbout);
  frame->View()->Files().SetSettings(settings.get());
  connect(frame->View(), &CVorelView::deviceSelected, this, [this](int index) {
    settings->SetDeviceName(QString::fromUtf8(kDeviceCatalogue[index].name.data(),
                                              static_cast<int>(kDeviceCatalogue[index].name.size())));
  });
  if (demo) {
    connect(frame->View(), &CVorelView::deviceSelected, this,
            [this](int index) { demo->Seat(std::string(kDeviceCatalogue[index].name)); });
    frame->View()->SetSleeper(demo);
  }
  frame->View()->OnInitialUpdate(port.get(), &messages);
  frame->show();
  return true;
}

int CVorelApp::ExitInstance() {
  if (exited) return 0;
  exited = true;
  frame.reset();
  int code = 0;
  if (demo) {
    std::string error;
    if (!demo->SaveState(error)) {
      startupError = error;
      code = 1;
    }
  }
  if (port) {
    ShutdownPort(*port);
    port.reset();
    demo = nullptr;
  }
  return code;
}

std::string CVorelApp::AboutFirmwareText() {
  std::uint8_t version[4] = {0, 0, 0, 0};
  return port && port->GetFirmwareVersion(version) ? FirmwareVersionText(version) : std::string();
}

void CVorelApp::OnAppAbout() {
  CAboutBoxDlg about(frame.get());
  about.SetFirmwareText(QString::fromStdString(AboutFirmwareText()));
  about.exec();
}

}  // namespace vorel
