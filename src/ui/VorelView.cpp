#include "ui/VorelView.h"

#include <functional>

#include <QActionGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QShortcut>
#include <QStandardItemModel>

#include "devel/DevelDlg.h"
#include "device/DeviceCatalogue.h"
#include "link/ProgrammerPort.h"
#include "link/Startup.h"
#include "link/TextFormat.h"
#include "operations/DeviceSetup.h"
#include "operations/HexLoading.h"
#include "ui/ChecksumLabel.h"
#include "ui/ConfigSettingsDlg.h"
#include "ui/DeviceIdentifier.h"
#include "ui/DialogUnits.h"
#include "ui/FileCommands.h"
#include "ui/ProgOptionDlg.h"
#include "ui/ProgressDlg.h"

namespace vorel {

namespace {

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
  configSettingsPrompt = [](CConfigSettingsDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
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

  CHexListCtrl& configList = List(MemoryArea::Config);
  configList.Model().SetToolTips([this](int element, std::uint32_t value) {
    return layout ? ConfigElementToolTip(*layout, element, value) : QString();
  });
  configList.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&configList, &QWidget::customContextMenuRequested, this, [this, &configList](const QPoint& at) {
    QMenu menu;
    menu.addAction(QString::fromUtf8("コンフィギュレーション設定..."), this, &CVorelView::OnConfigSettings);
    menu.exec(configList.viewport()->mapToGlobal(at));
  });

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
    // A device the catalogue has but no class serves is listed but cannot be chosen.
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
  deviceMenu->addAction(QString::fromUtf8("コンフィギュレーション設定..."), this, &CVorelView::OnConfigSettings);
}

void CVorelView::OnDeviceCommand(int commandId) {
  const int index = commandId - kDeviceMenuBase;
  SelectDevice(index);
  deviceSelector->setCurrentIndex(deviceSelector->findData(selectedIndex));
}

bool CVorelView::SelectDevice(int index) {
  std::unique_ptr<CTargetDevice> created =
      SetUpDevice(index, port, &options, progress.get(),
                  {.mainWindow = &windowSwitch, .waiter = &waiter, .messages = messages, .sleeper = sleeper});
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
  return ShowLoad(LoadProgramFile(path.toStdString(), *messages, *image));
}

bool CVorelView::OpenDataFile(const QString& path) {
  return ShowLoad(LoadDataFile(path.toStdString(), *messages, *image));
}

bool CVorelView::ShowLoad(const HexLoadResult& loaded) {
  switch (loaded.status) {
    case HexLoadStatus::CannotOpen: Show(kOpenFailedText, MessageIcon::Error); return false;
    case HexLoadStatus::Failed: Show(kHexLoadFailedText, MessageIcon::Error); return false;
    case HexLoadStatus::Loaded: break;
  }
  RefreshLists();
  return true;
}

AreaSet CVorelView::CheckedAreas(AreaAction action) {
  return {Checked(MemoryArea::Program, action), Checked(MemoryArea::Config, action), Checked(MemoryArea::Data, action)};
}

void CVorelView::ShowReport(const OperationResult& result) {
  for (const ReportLine& line : result.report) Show(line.text, line.icon);
}

bool CVorelView::WriteDespite(const DeviceIdCheck& check) {
  // An ID that cannot be read means a link that cannot reach the chip: the write goes on and
  // reports its own failure, as it did before there was a check.
  if (check.verdict == DeviceIdVerdict::Unreadable) return true;
  return messages && !stopping &&
         messages->ShowMessage(DeviceIdQuestion(check), kApplicationTitle, MessageIcon::Question,
                               MessageButtons::YesNo) == MessageResult::Yes;
}

void CVorelView::OnRead() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (!ConfirmPlacement()) return;
  const AreaSet areas = CheckedAreas(AreaAction::Read);
  const OperationResult result = CMemoryOperation(*device, options).Read(areas, *image);
  ShowReport(result);
  if (!result.Ok()) return;
  // Lists of areas not read keep their text, unsaved edits included.
  if (areas.program) List(MemoryArea::Program).SetData(image->Program(), static_cast<int>(layout->programWords));
  if (areas.config) List(MemoryArea::Config).SetData(image->Config(), static_cast<int>(layout->configWords));
  if (areas.data) List(MemoryArea::Data).SetData(image->Data(), static_cast<int>(layout->dataSize));
}

void CVorelView::OnErase() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (!ConfirmPlacement()) return;
  ShowReport(CMemoryOperation(*device, options).Erase());
}

void CVorelView::SetConfigSettingsPrompt(std::function<bool(CConfigSettingsDlg&)> prompt) {
  configSettingsPrompt = std::move(prompt);
}

void CVorelView::OnConfigSettings() {
  if (!layout || !image || OperationRunning()) return;
  const ChipSettings* chip = FindChipSettings(layout->name);
  if (!chip) return;
  // The list is the editing surface: the dialog starts from what it shows, edits included.
  MemoryImage working(layout);
  working.CopyFrom(*image);
  PullAreas({.config = true}, working);
  CConfigSettingsDlg dialog(*chip, working, this);
  if (!configSettingsPrompt(dialog)) return;
  image->CopyConfigFrom(working);
  List(MemoryArea::Config).SetData(image->Config(), static_cast<int>(layout->configWords));
}

void CVorelView::PullLists(MemoryImage& target) { PullAreas({true, true, true}, target); }

void CVorelView::PullAreas(const AreaSet& areas, MemoryImage& target) {
  CommitEdits();
  if (areas.program) List(MemoryArea::Program).GetData(target.Program(), static_cast<int>(layout->programWords));
  if (areas.config) List(MemoryArea::Config).GetData(target.Config(), static_cast<int>(layout->configWords));
  if (areas.data) List(MemoryArea::Data).GetData(target.Data(), static_cast<int>(layout->dataSize));
}

void CVorelView::CommitEdits() {
  for (CHexListCtrl* list : lists) list->CommitEdit();
}

void CVorelView::OnWrite() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (!ConfirmPlacement()) return;
  // The lists are what is written, a cell still being edited (a toolbar click leaves it
  // open) as it is shown; the image keeps the values pulled from them.
  const AreaSet areas = CheckedAreas(AreaAction::Write);
  PullAreas(areas, *image);
  WriteRequest request;
  request.areas = areas;
  request.questions = this;
  ShowReport(CMemoryOperation(*device, options).Write(*image, request));
}

void CVorelView::OnCompare() {
  const RunningCommand running(runningCommands, [this] { CommandEnded(); });
  if (!ConfirmPlacement()) return;
  const AreaSet areas = CheckedAreas(AreaAction::Compare);
  PullAreas(areas, *image);
  ShowReport(CMemoryOperation(*device, options).Compare(*image, areas));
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
    Show(kReadFailedText, MessageIcon::Warning);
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
  const OperationResult erased = CMemoryOperation(*device, options).Erase();
  if (erased.Ok())
    OnWrite();
  else
    ShowReport(erased);
}

}  // namespace vorel
