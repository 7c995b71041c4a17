#include "ui/VorelView.h"

#include <functional>

#include <QActionGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QShortcut>
#include <QStandardItemModel>

#include "devel/DevelDlg.h"
#include "device/DeviceCatalogue.h"
#include "hexfile/HexImageReader.h"
#include "link/ProgrammerPort.h"
#include "link/Startup.h"
#include "link/TextFormat.h"
#include "ui/ChecksumLabel.h"
#include "ui/DeviceIdentifier.h"
#include "ui/DialogUnits.h"
#include "ui/FileCommands.h"
#include "ui/ProgOptionDlg.h"
#include "ui/ProgressDlg.h"

namespace vorel {

namespace {

struct AreaTexts {
  const char* notPossible;
  const char* mismatchHeading;
  const char* readLine;
  const char* compareLine;
};

// Program, configuration, data.
constexpr AreaTexts kCompareTexts[3] = {
    {"プログラムメモリーをコンペアできませんでした。", "コンペア結果：不一致\nプログラムメモリー\n",
     "読み出しデータ\t%04XH\n", "コンペアデータ\t%04XH\n"},
    {"コンフィグメモリーをコンペアできませんでした。", "コンペア結果：不一致\nコンフィグレーションメモリー\n",
     "読み出しデータ\t%04XH\n", "コンペアデータ\t%04XH\n"},
    {"データメモリーをコンペアできませんでした。", "コンペア結果：不一致\nデータメモリー\n",
     "読み出しデータ\t%02XH\n", "コンペアデータ\t%02XH\n"},
};

// Marks a device command as running for as long as it is in scope; `ended` runs when the
// last one ends.
class RunningCommand {
 public:
  RunningCommand(int& count, std::function<void()> ended) : count(count), ended(std::move(ended)) { ++count; }
  ~RunningCommand() {
    if (--count == 0) ended();
  }
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

 private:
  int& count;
  std::function<void()> ended;
};

constexpr const char* kStopQuestion =
    "処理を実行中です。\n処理を中止して終了しますか？\n（実行中のコマンドを終えてから、ターゲットの電源を切ります）";

}  // namespace

CVorelView::CVorelView(QMenu* deviceMenu, QComboBox* deviceSelector, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent), deviceMenu(deviceMenu), deviceSelector(deviceSelector), mainWindow(mainWindow) {
  placementPrompt = [this](const PlacementContent& content) {
    CDevSetDlg dialog(this);
    dialog.SetContent(content.pictureId, content.deviceName, content.instruction);
    return dialog.exec() == QDialog::Accepted;
  };
  windowSwitch.Add(mainWindow);
  waiter.Guard(mainWindow);
  BuildForm();
  files = new CFileCommands(*this);
}

CVorelView::~CVorelView() {
  // The device first: it joins a worker that might still use the image or the dialog.
  checksum->SetLayout(nullptr);
  device.reset();
  image.reset();
  develDlg.reset();
  progress.reset();
}

void CVorelView::BuildForm() {
  setFont(FormFont());
  const DialogUnits units(font());
  setFixedSize(units.X(344), units.Y(296));

  const char* const groupTitles[3] = {"プログラムメモリー", "コンフィグレーションメモリー", "データメモリー"};
  // The program group holds the checksum line under its list; the groups below it move down.
  const int groupRects[3][4] = {{7, 7, 330, 129}, {7, 138, 330, 56}, {7, 197, 330, 94}};
  const int listRects[3][4] = {{15, 29, 315, 93}, {15, 161, 315, 29}, {15, 220, 315, 67}};
  const int boxRows[3] = {17, 147, 206};
  const int boxColumns[3] = {64, 114, 165};
  const char* const boxTexts[3] = {"書き込み", "読み出し", "コンペア"};
  for (int area = 0; area < 3; ++area) {
    auto* group = new QGroupBox(QString::fromUtf8(groupTitles[area]), this);
    units.Place(group, groupRects[area][0], groupRects[area][1], groupRects[area][2], groupRects[area][3]);
  }
  for (int area = 0; area < 3; ++area) {
    for (int action = 0; action < 3; ++action) {
      auto* box = new QCheckBox(QString::fromUtf8(boxTexts[action]), this);
      units.Place(box, boxColumns[action], boxRows[area] - 1, 48, 11);
      boxes[area][action] = box;
    }
    auto* list = new CHexListCtrl(this);
    list->setFont(font());
    units.Place(list, listRects[area][0], listRects[area][1], listRects[area][2], listRects[area][3]);
    lists[area] = list;
  }

  checksum = new CChecksumLabel(List(MemoryArea::Program), List(MemoryArea::Config), this);
  units.Place(checksum, 15, 124, 315, 10);

  // Present but hidden, as the form has always had them; a shortcut reaches the console.
  develButton = new QPushButton(QStringLiteral("DevelDlg"), this);
  units.Place(develButton, 288, 7, 42, 14);
  develButton->hide();
  connect(develButton, &QPushButton::clicked, this, &CVorelView::OnDevelDlg);
  writeFirmButton = new QPushButton(QStringLiteral("WriteFirm"), this);
  units.Place(writeFirmButton, 203, 7, 79, 27);
  writeFirmButton->hide();
  connect(writeFirmButton, &QPushButton::clicked, this, &CVorelView::OnWriteFirm);
  auto* unusedEdit = new QLineEdit(this);
  units.Place(unusedEdit, 200, 26, 40, 14);
  unusedEdit->hide();
  auto* console = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")), this);
  console->setContext(Qt::WindowShortcut);
  connect(console, &QShortcut::activated, develButton, &QPushButton::click);
}

void CVorelView::OnInitialUpdate(CProgrammerPort* programmerPort, IMessageSink* sink) {
  port = programmerPort;
  messages = sink;
  for (CHexListCtrl* list : lists) list->SetMessageSink(messages);
  files->SetMessageSink(messages);
  if (port) port->SetOwnerWindow(messages);
  progress = std::make_unique<CProgressDlg>(mainWindow);
  BuildDeviceMenu();
  const int current = deviceSelector->findData(kDefaultDeviceIndex);
  deviceSelector->setCurrentIndex(current);
  SelectDevice(deviceSelector->itemData(current).toInt());
}

void CVorelView::SetSleeper(ISleeper* hostSleeper) {
  sleeper = hostSleeper;
  if (device) device->SetSleeper(sleeper);
}

void CVorelView::SetPlacementPrompt(std::function<bool(const PlacementContent&)> prompt) {
  placementPrompt = std::move(prompt);
}

void CVorelView::BuildDeviceMenu() {
  selectMenu = new QMenu(QString::fromUtf8("選択"), deviceMenu);
  auto* group = new QActionGroup(selectMenu);
  group->setExclusive(true);
  deviceSelector->clear();
  auto* comboModel = qobject_cast<QStandardItemModel*>(deviceSelector->model());
  for (int index = 0; index < kDeviceCount; ++index) {
    if (!IsOfferedInMenu(index)) continue;
    const QString name = QString::fromUtf8(kDeviceCatalogue[index].name.data(),
                                           static_cast<int>(kDeviceCatalogue[index].name.size()));
    // A device whose class is not built yet is listed but cannot be chosen.
    const bool available = CreateDevice(index, port, &options, nullptr) != nullptr;
    QAction* action = selectMenu->addAction(name);
    action->setCheckable(true);
    action->setData(kDeviceMenuBase + index);
    action->setEnabled(available);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, index] { OnDeviceCommand(kDeviceMenuBase + index); });
    deviceSelector->addItem(name, index);
    if (!available && comboModel) comboModel->item(deviceSelector->count() - 1)->setEnabled(false);
  }
  connect(deviceSelector, &QComboBox::activated, this,
          [this](int item) { SelectDevice(deviceSelector->itemData(item).toInt()); });
  QList<QAction*> items = deviceMenu->actions();
  if (!items.isEmpty()) deviceMenu->removeAction(items.front());
  deviceMenu->insertMenu(deviceMenu->actions().value(0), selectMenu);
}

void CVorelView::OnDeviceCommand(int commandId) {
  const int index = commandId - kDeviceMenuBase;
  SelectDevice(index);
  deviceSelector->setCurrentIndex(deviceSelector->findData(selectedIndex));
}

bool CVorelView::SelectDevice(int index) {
  std::unique_ptr<CTargetDevice> created = CreateDevice(index, port, &options, progress.get());
  if (!created) {
    // Menu and combo box go back to the device that stays selected.
    for (QAction* action : selectMenu->actions())
      action->setChecked(action->data().toInt() == kDeviceMenuBase + selectedIndex);
    deviceSelector->setCurrentIndex(deviceSelector->findData(selectedIndex));
    return false;
  }
  for (QAction* action : selectMenu->actions()) action->setChecked(action->data().toInt() == kDeviceMenuBase + index);
  options.keepCalibration = 1;
  checksum->SetLayout(nullptr);  // it points into the device's layout
  device.reset();
  image.reset();
  device = std::move(created);
  selectedIndex = index;
  device->SetMainWindow(&windowSwitch);
  device->SetWaiter(&waiter);
  device->SetMessageSink(messages);
  device->SetSleeper(sleeper);
  emit deviceSelected(index);
  device->Prepare();
  layout = &device->Layout();
  image = std::make_unique<MemoryImage>(layout);
  UpdateAreaBoxes();
  List(MemoryArea::Program).SetFormat(layout->programList);
  List(MemoryArea::Config).SetFormat(layout->configList);
  List(MemoryArea::Data).SetFormat(layout->dataList);
  RefreshLists();
  checksum->SetLayout(layout);
  placementPending = true;
  return true;
}

void CVorelView::UpdateAreaBoxes() {
  const std::uint32_t sizes[3] = {layout->programWords, layout->configWords, layout->dataSize};
  for (int area = 0; area < 3; ++area)
    for (QCheckBox* box : boxes[area]) {
      box->setEnabled(sizes[area] != 0);
      box->setChecked(sizes[area] != 0);
    }
}

void CVorelView::RefreshLists() {
  List(MemoryArea::Program).SetData(image->Program(), static_cast<int>(layout->programWords));
  List(MemoryArea::Config).SetData(image->Config(), static_cast<int>(layout->configWords));
  List(MemoryArea::Data).SetData(image->Data(), static_cast<int>(layout->dataSize));
}

void CVorelView::Show(const std::string& text, MessageIcon icon) {
  // A command stopped for closing leaves out its boxes: the window is about to go.
  if (messages && !stopping) messages->ShowMessage(text, kApplicationTitle, icon, MessageButtons::Ok);
}

bool CVorelView::StopForClose() {
  if (stopping) return true;
  if (!messages ||
      messages->ShowMessage(kStopQuestion, kApplicationTitle, MessageIcon::Question, MessageButtons::YesNo) !=
          MessageResult::Yes) {
    return false;
  }
  stopping = true;
  if (device) device->RequestStop();
  return true;
}

void CVorelView::CommandEnded() {
  if (stopping) emit commandsEnded();
}

bool CVorelView::ConfirmPlacement() {
  if (!placementPending) return true;
  if (!placementPrompt(PlacementFor(*layout))) return false;
  placementPending = false;
  return true;
}

void CVorelView::OnOpenProgram() { files->OpenProgram(); }

void CVorelView::OnOpenData() { files->OpenData(); }

bool CVorelView::OpenProgramFile(const QString& path) {
  CHexImageReader reader(*messages);
  if (!reader.Open(path.toStdString())) {
    Show("ファイルを開けませんでした。", MessageIcon::Error);
    return false;
  }
  MemoryImage loaded(layout);
  if (!reader.ReadIntoImage(loaded, *layout)) {
    Show("Hexファイルの読み込みに失敗しました。", MessageIcon::Error);
    return false;
  }
  image->CopyProgramFrom(loaded);
  image->CopyConfigFrom(loaded);
  RefreshLists();
  return true;
}

bool CVorelView::OpenDataFile(const QString& path) {
  CHexFileReader reader(*messages);
  if (!reader.Open(path.toStdString())) {
    Show("ファイルを開けませんでした。", MessageIcon::Error);
    return false;
  }
  MemoryImage loaded(layout);
  if (!reader.ReadIntoBuffer(loaded.Data(), layout->dataSize)) {
    Show("Hexファイルの読み込みに失敗しました。", MessageIcon::Error);
    return false;
  }
  image->CopyDataFrom(loaded);
  RefreshLists();
  return true;
}

void CVorelView::OnRead() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (!ConfirmPlacement()) return;
  MemoryImage working(layout);
  working.CopyFrom(*image);
  const bool program = Checked(MemoryArea::Program, AreaAction::Read);
  const bool config = Checked(MemoryArea::Config, AreaAction::Read);
  const bool data = Checked(MemoryArea::Data, AreaAction::Read);
  const bool ok = (!program || device->ReadProgram(working.Program())) &&
                  (!config || device->ReadConfig(working.Config())) &&
                  (!data || device->ReadData(working.Data()));
  if (!ok) {
    Show("読み出し失敗", MessageIcon::Warning);
    return;
  }
  image->CopyFrom(working);
  if (program) List(MemoryArea::Program).SetData(image->Program(), static_cast<int>(layout->programWords));
  if (config) List(MemoryArea::Config).SetData(image->Config(), static_cast<int>(layout->configWords));
  if (data) List(MemoryArea::Data).SetData(image->Data(), static_cast<int>(layout->dataSize));
}

void CVorelView::OnErase() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (!ConfirmPlacement()) return;
  if (device->Erase())
    Show("イレース完了", MessageIcon::Information);
  else
    Show("イレース失敗", MessageIcon::Warning);
}

void CVorelView::PullLists(MemoryImage& target) {
  CommitEdits();
  List(MemoryArea::Program).GetData(target.Program(), static_cast<int>(layout->programWords));
  List(MemoryArea::Config).GetData(target.Config(), static_cast<int>(layout->configWords));
  List(MemoryArea::Data).GetData(target.Data(), static_cast<int>(layout->dataSize));
}

void CVorelView::CommitEdits() {
  for (CHexListCtrl* list : lists) list->CommitEdit();
}

void CVorelView::OnWrite() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (!ConfirmPlacement()) return;
  // A cell still being edited (a toolbar click leaves it open) is written as it is shown.
  CommitEdits();
  const bool program = Checked(MemoryArea::Program, AreaAction::Write);
  const bool config = Checked(MemoryArea::Config, AreaAction::Write);
  const bool data = Checked(MemoryArea::Data, AreaAction::Write);
  if (!program && !config && !data) {
    Show("書き込み対象のメモリーを選択してください。", MessageIcon::Warning);
    return;
  }
  std::string report = "書き込み結果\n";
  if (program) {
    report += "プログラムメモリー : ";
    List(MemoryArea::Program).GetData(image->Program(), static_cast<int>(layout->programWords));
    if (!device->WriteProgram(image->Program())) {
      Show(report + "失敗", MessageIcon::Warning);
      return;
    }
    report += "完了";
  }
  bool dataFailed = false;
  if (data) {
    report += "\nデータメモリー : ";
    List(MemoryArea::Data).GetData(image->Data(), static_cast<int>(layout->dataSize));
    dataFailed = !device->WriteData(image->Data());
    report += dataFailed ? "失敗" : "完了";
  }
  if (config) {
    report += "\nコンフィグレーションメモリー : ";
    List(MemoryArea::Config).GetData(image->Config(), static_cast<int>(layout->configWords));
    if (!device->WriteConfig(image->Config())) {
      Show(report + "失敗", MessageIcon::Warning);
      return;
    }
    report += "完了";
  }
  Show(report, dataFailed ? MessageIcon::Warning : MessageIcon::Information);
}

void CVorelView::OnCompare() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (!ConfirmPlacement()) return;
  CommitEdits();
  const MemoryArea order[3] = {MemoryArea::Program, MemoryArea::Config, MemoryArea::Data};
  bool any = false;
  for (MemoryArea area : order) any = any || Checked(area, AreaAction::Compare);
  if (!any) {
    Show("コンペア対象のメモリーを選択してください。", MessageIcon::Warning);
    return;
  }
  for (MemoryArea area : order) {
    if (!Checked(area, AreaAction::Compare)) continue;
    CompareResult result;
    bool ok = false;
    switch (area) {
      case MemoryArea::Program:
        List(area).GetData(image->Program(), static_cast<int>(layout->programWords));
        ok = device->CompareProgram(image->Program(), &result);
        break;
      case MemoryArea::Config:
        List(area).GetData(image->Config(), static_cast<int>(layout->configWords));
        ok = device->CompareConfig(image->Config(), &result);
        break;
      case MemoryArea::Data:
        List(area).GetData(image->Data(), static_cast<int>(layout->dataSize));
        ok = device->CompareData(image->Data(), &result);
        break;
    }
    const AreaTexts& texts = kCompareTexts[static_cast<int>(area)];
    if (!ok || !result.done) {
      Show(texts.notPossible, MessageIcon::Error);
      return;
    }
    if (!result.match) {
      Show(std::string(texts.mismatchHeading) + FormatText("アドレス　　　\t%04XH\n", result.address) +
               FormatText(texts.readLine, result.actual) + FormatText(texts.compareLine, result.expected),
           MessageIcon::Warning);
      return;
    }
  }
  Show("コンペア結果：一致", MessageIcon::Information);
}

void CVorelView::OnProgrammerOptions() {
  CProgOptionDlg dialog(&options, this);
  dialog.exec();
}

void CVorelView::OnDevelDlg() {
  if (!develDlg) {
    develDlg = std::make_unique<CDevelDlg>(this);
    windowSwitch.Add(develDlg.get());
    waiter.Guard(develDlg.get());
  }
  develDlg->SetMessageSink(messages);
  develDlg->show();
  develDlg->raise();
  develDlg->AttachPort(port);
}

void CVorelView::OnIdentify() {
  if (!port) return;
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  CThreadSleeper realTime;
  DeviceIdentity identity;
  if (!IdentifyOnWorker(*port, sleeper ? *sleeper : realTime, waiter, identity)) {
    Show("読み出し失敗", MessageIcon::Warning);
    return;
  }
  if (stopping) return;
  // The device already selected stays as it is, with its lists.
  const int found = DeviceToSelect(identity, selectedIndex);
  if (found >= 0 && found != selectedIndex) OnDeviceCommand(kDeviceMenuBase + found);
  MessageIcon icon = MessageIcon::Information;
  const std::string report = IdentifyReport(identity, found, icon);
  Show(report, icon);
}

void CVorelView::OnWriteFirm() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (device->Erase())
    OnWrite();
  else
    Show("イレース失敗", MessageIcon::Warning);
}

}  // namespace vorel
