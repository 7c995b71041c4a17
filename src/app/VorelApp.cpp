#include "app/VorelApp.h"

#include <QApplication>

#include "app/AboutBoxDlg.h"
#include "app/DemoProgrammer.h"
#include "app/MainFrame.h"
#include "app/PortSelDlg.h"
#include "device/DeviceCatalogue.h"
#include "messages/Messages.h"
#include "ui/FileCommands.h"
#include "ui/VorelView.h"

namespace vorel {

bool ParseLaunchOptions(const QStringList& arguments, LaunchOptions& options, std::string& error) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString argument = arguments[i];
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      options.help = true;
    } else if (argument == QLatin1String("--sim")) {
      options.sim = true;
    } else if (argument.startsWith(QLatin1String("--sim="))) {
      options.sim = true;
      options.stateFile = argument.mid(6).toStdString();
      if (options.stateFile.empty()) {
        error = Tr("--sim= には状態ファイルの名前が必要です");
        return false;
      }
    } else if (argument == QLatin1String("--device") || argument.startsWith(QLatin1String("--device="))) {
      QString name = argument.mid(9);
      if (argument == QLatin1String("--device")) {
        if (++i >= arguments.size()) {
          error = Tr("--device にはデバイス名が必要です");
          return false;
        }
        name = arguments[i];
      }
      options.device = name.toStdString();
      const int index = FindDevice(options.device);
      if (index < 0) {
        error =
            TrFormat("デバイス '%s' はありません。デバイスのメニューに名前の一覧があります", options.device.c_str());
        return false;
      }
      if (!CreateDevice(index, nullptr, nullptr, nullptr)) {
        error = TrFormat("%s はこのバージョンではまだ書き込めません", options.device.c_str());
        return false;
      }
    } else {
      error = TrFormat("引数 %s は使えません", argument.toStdString().c_str());
      return false;
    }
  }
  return true;
}

std::string UsageText() {
  return Tr(R"(使用法: vorel [--sim[=STATE.json]] [--device NAME]
  オプションがなければ、Vorel は Zentrix プログラマーのシリアルポートを尋ねます (COM1 から
  COM99。COMn は ~/.config/Vorel/ports のリンク COMn、なければ /dev/ttyS<n-1>)。
  --sim             デモモード: ポートのダイアログは出ません。シミュレートしたプログラマーが
                    Vorel の中で動き、そのソケットのチップは選んだデバイスになります。
  --sim=STATE.json  同じく、シミュレートしたチップを STATE.json があればそこから読み込み、
                    終了時にそこへ保存します (zentrix-sim --state の形式)。
  --device NAME     起動時に選ぶデバイス (既定 PIC16F84A。状態ファイルがあればそのデバイス)。
  メインウィンドウで Ctrl+Shift+D を押すと開発者コンソールが開きます。
  言語: ロケールが ja*、C、POSIX なら日本語、それ以外は英語。VOREL_LANG=ja|en か、
  メニューの 表示 > 言語 で選べます。
)");
}

CVorelApp::CVorelApp(LaunchOptions launch)
    : options(std::move(launch)),
      settings(options.settingsFile.empty()
                   ? std::make_unique<CVorelSettings>()
                   : std::make_unique<CVorelSettings>(QString::fromStdString(options.settingsFile))) {}

CVorelApp::~CVorelApp() { ExitInstance(); }

bool CVorelApp::InitInstance() { return InitInstance(portDialog, boxes, nullptr); }

bool CVorelApp::InitInstance(IPortChooser& chooser, IMessageSink& messages, std::unique_ptr<ISerialDevice> device) {
  std::string startDevice = options.device;
  int portNumber = settings->PortNumber();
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
    if (!RunStartup(*port, chooser, messages, portNumber)) return false;
    settings->SetPortNumber(portNumber);
    if (startDevice.empty()) startDevice = RememberedDevice();
  }
  if (!CreateFrame(messages, options.sim ? nullptr : &chooser, options.sim ? kDefaultPortNumber : portNumber))
    return false;
  if (!startDevice.empty()) frame->View()->OnDeviceCommand(kDeviceMenuBase + FindDevice(startDevice));
  return true;
}

bool CVorelApp::StartDemo(IMessageSink& messages, std::string& startDevice) {
  std::string stateDevice;
  if (!options.stateFile.empty() && !demo->LoadState(options.stateFile, stateDevice, startupError)) return false;
  if (!stateDevice.empty() && !startDevice.empty() && FindDevice(startDevice) != FindDevice(stateDevice)) {
    startupError = TrFormat("%s の中身は %s で、%s ではありません", options.stateFile.c_str(), stateDevice.c_str(),
                            startDevice.c_str());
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
  return index >= 0 && CreateDevice(index, nullptr, nullptr, nullptr) ? name : std::string();
}

bool CVorelApp::CreateFrame(IMessageSink& messages, IPortChooser* chooser, int portNumber) {
  frame = std::make_unique<CMainFrame>();
  boxes.SetOwner(frame.get());
  portDialog.SetParent(frame.get());
  connect(frame.get(), &CMainFrame::aboutRequested, this, &CVorelApp::OnAppAbout);
  const std::optional<Language> choice = settings->LanguageChoice();
  frame->ShowLanguageChoice(choice ? QString::fromLatin1(LanguageCode(*choice)) : QString());
  connect(frame.get(), &CMainFrame::languageChosen, this,
          [this, &messages](const QString& code) { OnLanguageChosen(code, messages); });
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
  frame->View()->SetPortChooser(chooser, portNumber);
  frame->Command(kCmdChoosePort)->setEnabled(chooser != nullptr);
  connect(frame->View(), &CVorelView::portChosen, this, [this](int number) { settings->SetPortNumber(number); });
  frame->show();
  return true;
}

void CVorelApp::OnLanguageChosen(const QString& code, IMessageSink& messages) {
  const std::optional<Language> choice = LanguageFromCode(code.toStdString());
  settings->SetLanguageChoice(choice);
  if (const std::optional<Language> forced = LanguageOverride()) {
    if (choice && *choice != *forced)
      messages.ShowMessage(TrFormat("言語は環境変数 VOREL_LANG=%s で決まっています。この設定は VOREL_LANG がないときに"
                                    "使われます。",
                                    LanguageCode(*forced)),
                           kApplicationTitle, MessageIcon::Information, MessageButtons::Ok);
    return;
  }
  if (ChooseLanguage(choice) != CurrentLanguage())
    messages.ShowMessage(Tr("表示の言語は次回の起動から切り替わります。"), kApplicationTitle, MessageIcon::Information,
                         MessageButtons::Ok);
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
