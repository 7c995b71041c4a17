// vorel-screenshots: runs the demo (the simulated programmer) through a fixed session and saves
// what a user sees at each step as PNG files: the main window before and after loading a HEX
// file, the placement prompt, the progress dialog, the result boxes, the developer console,
// the small dialogs, the save dialog, the device list and the main window with a PIC18F and a
// dsPIC30F.
//
//   vorel-screenshots OUTPUT_FOLDER [PROGRAM.hex]

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>

#include "app/AboutBoxDlg.h"
#include "app/MainFrame.h"
#include "app/PortSelDlg.h"
#include "app/QtTranslations.h"
#include "app/VorelApp.h"
#include "devel/DevelDlg.h"
#include "device/DeviceCatalogue.h"
#include "hexfile/HexFileWriter.h"
#include "messages/Messages.h"
#include "ui/DevSetDlg.h"
#include "ui/FileCommands.h"
#include "ui/MessageBoxSink.h"
#include "ui/ProgOptionDlg.h"
#include "ui/ProgressDlg.h"
#include "ui/VorelView.h"

namespace {

using namespace vorel;

QString outputFolder;
int saved = 0;

void Save(QWidget& widget, const QString& name) {
  widget.show();
  QApplication::processEvents();
  const QString path = QDir(outputFolder).filePath(name + QStringLiteral(".png"));
  if (widget.grab().save(path)) {
    std::cout << path.toStdString() << "\n";
    ++saved;
  } else {
    std::cerr << "vorel-screenshots: " << TrFormat("%s に書き込めません\n", path.toStdString().c_str());
  }
}

// Shows every box long enough to photograph it, then answers OK (or Yes).
class PhotographingSink : public IMessageSink {
 public:
  QString next = QStringLiteral("message");

  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override {
    std::unique_ptr<QMessageBox> box = CMessageBoxSink::BuildBox(text, caption, icon, buttons, nullptr);
    Save(*box, next);
    box->hide();
    std::cout << "  " << CMessageBoxSink::DisplayText(text).toStdString() << "\n";
    return buttons == MessageButtons::YesNoCancel ? MessageResult::Yes : MessageResult::Ok;
  }
};

class NoPortDialog : public IPortChooser {
 public:
  bool ChoosePort(int&) override { return false; }
};

// A short program: a jump over an ASCII greeting stored in RETLW words.
std::string DemoHexFile(const QTemporaryDir& folder, const MemoryLayout& layout) {
  MemoryImage image(&layout);
  const char greeting[] = "Vorel demo - Zentrix programmer";
  image.SetProgramAt(0, 0x2800 | 0x20);  // GOTO 0x20
  for (std::size_t i = 0; i + 1 < sizeof greeting; ++i) image.SetProgramAt(1 + i, 0x3400 | std::uint8_t(greeting[i]));
  for (std::uint32_t i = 0x20; i < 0x60; ++i) image.SetProgramAt(i, 0x0000 | (i & 0x7F));
  image.SetConfigAt(0, 0x0001);
  image.SetConfigAt(7, 0x3FF1);
  const std::string path = QDir(folder.path()).filePath(QStringLiteral("demo.hex")).toStdString();
  CHexFileWriter writer;
  return writer.WriteImage(path, image) ? path : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  InstallQtTranslations();
  if (argc < 2) {
    std::cerr << Tr("使用法: vorel-screenshots OUTPUT_FOLDER [PROGRAM.hex]\n");
    return 2;
  }
  outputFolder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(outputFolder);

  // A session of its own: the user's settings (port, device, recent files) stay as they are.
  QTemporaryDir scratch;
  LaunchOptions options;
  options.sim = true;
  options.settingsFile = QDir(scratch.path()).filePath(QStringLiteral("Vorel.conf")).toStdString();
  CVorelApp app(options);
  PhotographingSink sink;
  NoPortDialog noDialog;
  if (!app.InitInstance(noDialog, sink, nullptr)) {
    std::cerr << "vorel-screenshots: " << Tr("デモが始まりませんでした\n");
    return 1;
  }
  CMainFrame& frame = *app.MainFrame();
  CVorelView& view = *frame.View();
  Save(frame, QStringLiteral("main"));

  const std::string hex = argc > 2 ? argv[2] : DemoHexFile(scratch, view.Device()->Layout());
  sink.next = QStringLiteral("load-error");
  view.OpenProgramFile(QString::fromStdString(hex));
  Save(frame, QStringLiteral("main-loaded"));

  view.SetPlacementPrompt([](const PlacementContent& content) {
    CDevSetDlg prompt;
    prompt.SetContent(content.pictureId, content.deviceName, content.instruction);
    Save(prompt, QStringLiteral("placement"));
    return true;
  });
  CProgressDlg* progress = view.ProgressDlg();
  bool photographed = false;
  QObject::connect(progress, &CProgressDlg::positionShown, progress, [&](int position) {
    if (photographed || position < 40) return;
    photographed = true;
    Save(*progress, QStringLiteral("progress"));
  });
  sink.next = QStringLiteral("write-result");
  view.OnWrite();
  sink.next = QStringLiteral("compare-result");
  view.OnCompare();
  // An edit in the list that the chip does not have.
  CHexListCtrl& list = view.List(MemoryArea::Program);
  list.Model().setData(list.Model().index(2, 3), QStringLiteral("1234"), Qt::EditRole);
  sink.next = QStringLiteral("mismatch");
  view.OnCompare();

  view.OnDevelDlg();
  CDevelDlg& console = *view.DevelDlg();
  console.Control<QPushButton>(1007)->click();
  console.Control<QPushButton>(1019)->click();
  console.Control<QLineEdit>(1032)->setText(QStringLiteral("8"));
  console.Control<QPushButton>(1030)->click();
  sink.next = QStringLiteral("read-result");
  view.OnRead();
  console.DrainLog();
  Save(console, QStringLiteral("console"));

  CAboutBoxDlg about;
  about.SetFirmwareText(QString::fromStdString(app.AboutFirmwareText()));
  Save(about, QStringLiteral("about"));
  CPortSelDlg port;
  port.SetPortNumber(5);
  Save(port, QStringLiteral("port"));
  CProgOptionDlg optionsDialog(&view.Options());
  Save(optionsDialog, QStringLiteral("options"));
  const std::unique_ptr<QFileDialog> saveDialog =
      CFileCommands::BuildDialog(nullptr, QFileDialog::AcceptSave, HexFileKind::Program, scratch.path());
  Save(*saveDialog, QStringLiteral("save-dialog"));

  // The device list of the device menu, in its columns.
  QMenu& devices = *view.SelectMenu();
  devices.popup(frame.mapToGlobal(QPoint(0, 0)));
  Save(devices, QStringLiteral("device-menu"));
  devices.hide();

  // The six-digit addresses of the other two families.
  for (const char* device : {"PIC18F452", "dsPIC30F4013"}) {
    view.OnDeviceCommand(kDeviceMenuBase + FindDevice(device));
    Save(frame, QStringLiteral("main-") + QString::fromLatin1(device));
  }

  app.ExitInstance();
  return saved > 0 ? 0 : 1;
}
