#include "ui/VorelView.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <QActionGroup>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QResizeEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QStandardItemModel>

#include "devel/DevelDlg.h"
#include "device/DeviceCatalogue.h"
#include "link/ProgrammerPort.h"
#include "link/Startup.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"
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

constexpr const char* kSaveQuestion = TrNoop("変更を保存しますか？");
constexpr const char* kStoppedText = TrNoop("処理を中止しました。");

constexpr const char* kStopQuestion = TrNoop(
    "処理を実行中です。\n処理を中止して終了しますか？\n（実行中のコマンドを終えてから、ターゲットの電源を切ります）");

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

namespace {

// The form in dialog units at its smallest (x, y, width, height); the program group holds the
// checksum line under its list, the groups below it moved down for it.
constexpr int kFormWidth = 344;
constexpr int kFormHeight = 296;
constexpr int kGroupRects[3][4] = {{7, 7, 330, 129}, {7, 138, 330, 56}, {7, 197, 330, 94}};
constexpr int kListRects[3][4] = {{15, 29, 315, 93}, {15, 161, 315, 29}, {15, 220, 315, 67}};
constexpr int kChecksumRect[4] = {15, 124, 315, 10};
constexpr int kBoxRows[3] = {17, 147, 206};
constexpr int kBoxColumns[3] = {64, 114, 165};

// The most configuration rows any catalogue device has: the configuration list shows them all.
int MostConfigRows() {
  int most = 1;
  for (const DeviceEntry& entry : kDeviceCatalogue) {
    const HexListFormat format = CatalogueLayout(entry).configList;
    const int perRow = std::max(format.valuesPerRow, 1);
    most = std::max(most, static_cast<int>((entry.configWords + perRow - 1) / perRow));
  }
  return most;
}

}  // namespace

void CVorelView::BuildForm() {
  setFont(FormFont());
  const char* const groupTitles[3] = {Tr("プログラムメモリー"), Tr("コンフィグレーションメモリー"),
                                      Tr("データメモリー")};
  const char* const boxTexts[3] = {Tr("書き込み"), Tr("読み出し"), Tr("コンペア")};
  for (int area = 0; area < 3; ++area) groups[area] = new QGroupBox(QString::fromUtf8(groupTitles[area]), this);
  for (int area = 0; area < 3; ++area) {
    for (int action = 0; action < 3; ++action) boxes[area][action] = new QCheckBox(QString::fromUtf8(boxTexts[action]), this);
    auto* list = new CHexListCtrl(this);
    list->setFont(font());
    connect(&list->Model(), &CHexListModel::modifiedChanged, this,
            [this] { emit unsavedEditsChanged(HasUnsavedEdits()); });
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
  const DialogUnits units(font());

  // Present but hidden, as the form has always had them; a shortcut reaches the console.
  develButton = new QPushButton(Tr("DevelDlg"), this);
  units.Place(develButton, 288, 7, 42, 14);
  develButton->hide();
  connect(develButton, &QPushButton::clicked, this, &CVorelView::OnDevelDlg);
  writeFirmButton = new QPushButton(Tr("WriteFirm"), this);
  units.Place(writeFirmButton, 203, 7, 79, 27);
  writeFirmButton->hide();
  connect(writeFirmButton, &QPushButton::clicked, this, &CVorelView::OnWriteFirm);
  auto* unusedEdit = new QLineEdit(this);
  units.Place(unusedEdit, 200, 26, 40, 14);
  unusedEdit->hide();
  auto* console = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")), this);
  console->setContext(Qt::WindowShortcut);
  connect(console, &QShortcut::activated, develButton, &QPushButton::click);

  // The configuration list is as high as its rows need; the form grows by what it adds.
  const CHexListCtrl& config = List(MemoryArea::Config);
  const int configHeight = config.horizontalHeader()->sizeHint().height() +
                           MostConfigRows() * config.verticalHeader()->defaultSectionSize() + 2 * config.frameWidth();
  configGrowth = std::max(0, configHeight - units.Y(kListRects[1][3]));
  setMinimumSize(units.X(kFormWidth), units.Y(kFormHeight) + configGrowth);
  LayOutForm();
}

QSize CVorelView::sizeHint() const { return minimumSize(); }

void CVorelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutForm();
}

// At the smallest size, the form as its dialog units give it. Extra width widens the groups and
// the lists; extra height goes to the program and data lists, the configuration list keeps its rows.
void CVorelView::LayOutForm() {
  const DialogUnits units(font());
  const int wider = std::max(0, width() - minimumWidth());
  const int higher = std::max(0, height() - minimumHeight());
  const int programMore = higher * 3 / 5;
  const int down[3] = {0, programMore, programMore + configGrowth};
  const int grow[3] = {programMore, configGrowth, higher - programMore};
  for (int area = 0; area < 3; ++area) {
    const int* g = kGroupRects[area];
    const int* l = kListRects[area];
    groups[area]->setGeometry(units.Rect(g[0], g[1], g[2], g[3]).adjusted(0, down[area], wider, down[area] + grow[area]));
    lists[area]->setGeometry(units.Rect(l[0], l[1], l[2], l[3]).adjusted(0, down[area], wider, down[area] + grow[area]));
    for (int action = 0; action < 3; ++action)
      boxes[area][action]->setGeometry(units.Rect(kBoxColumns[action], kBoxRows[area] - 1, 48, 11).translated(0, down[area]));
  }
  const int* c = kChecksumRect;
  checksum->setGeometry(units.Rect(c[0], c[1], c[2], c[3]).adjusted(0, programMore, wider, programMore));
}

void CVorelView::OnInitialUpdate(CProgrammerPort* programmerPort, IMessageSink* sink) {
  port = programmerPort;
  messages = sink;
  for (CHexListCtrl* list : lists) list->SetMessageSink(messages);
  files->SetMessageSink(messages);
  if (port) port->SetOwnerWindow(messages);
  progress = std::make_unique<CProgressDlg>(mainWindow);
  connect(progress.get(), &CProgressDlg::stopRequested, this, &CVorelView::StopCommand);
  BuildDeviceMenu();
  const int current = deviceSelector->findData(kDefaultDeviceIndex);
  deviceSelector->setCurrentIndex(current);
  SelectDevice(deviceSelector->itemData(current).toInt());
}

void CVorelView::SetSleeper(ISleeper* hostSleeper) {
  sleeper = hostSleeper;
  if (device) device->SetSleeper(sleeper);
}

void CVorelView::SetPortChooser(IPortChooser* chooser, int number) {
  portChooser = chooser;
  portNumber = number;
}

void CVorelView::SetPlacementPrompt(std::function<bool(const PlacementContent&)> prompt) {
  placementPrompt = std::move(prompt);
}

void CVorelView::BuildDeviceMenu() {
  selectMenu = new QMenu(QString::fromUtf8(Tr("選択(&S)")), deviceMenu);
  auto* group = new QActionGroup(selectMenu);
  group->setExclusive(true);
  deviceSelector->clear();
  auto* comboModel = qobject_cast<QStandardItemModel*>(deviceSelector->model());
  for (int index = 0; index < kDeviceCount; ++index) {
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
  deviceMenu->addAction(QString::fromUtf8("コンフィギュレーション設定(&F)..."), this, &CVorelView::OnConfigSettings);
}

void CVorelView::OnDeviceCommand(int commandId) {
  const int index = commandId - kDeviceMenuBase;
  SelectDevice(index);
  deviceSelector->setCurrentIndex(deviceSelector->findData(selectedIndex));
}

bool CVorelView::SelectDevice(int index) {
  // Menu and combo box go back to the device that stays selected.
  if (device && !MayDropEdits()) {
    ShowSelectedDevice();
    return false;
  }
  std::unique_ptr<CTargetDevice> created =
      SetUpDevice(index, port, &options, progress.get(),
                  {.mainWindow = &windowSwitch, .waiter = &waiter, .messages = messages, .sleeper = sleeper});
  if (!created) {
    ShowSelectedDevice();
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

void CVorelView::ShowSelectedDevice() {
  for (QAction* action : selectMenu->actions())
    action->setChecked(action->data().toInt() == kDeviceMenuBase + selectedIndex);
  deviceSelector->setCurrentIndex(deviceSelector->findData(selectedIndex));
}

bool CVorelView::HasUnsavedEdits(HexFileKind kind) const {
  if (kind == HexFileKind::Data) return lists[static_cast<int>(MemoryArea::Data)]->Model().Modified();
  return lists[static_cast<int>(MemoryArea::Program)]->Model().Modified() ||
         lists[static_cast<int>(MemoryArea::Config)]->Model().Modified();
}

bool CVorelView::HasUnsavedEdits() const {
  return HasUnsavedEdits(HexFileKind::Program) || HasUnsavedEdits(HexFileKind::Data);
}

void CVorelView::MarkSaved(HexFileKind kind) {
  if (kind == HexFileKind::Data) {
    List(MemoryArea::Data).Model().ClearModified();
    return;
  }
  List(MemoryArea::Program).Model().ClearModified();
  List(MemoryArea::Config).Model().ClearModified();
}

bool CVorelView::MayDropEdits() {
  CommitEdits();  // a cell still being edited counts as edited
  if (!HasUnsavedEdits() || !messages) return true;
  switch (messages->ShowMessage(Tr(kSaveQuestion), kApplicationTitle, MessageIcon::Question,
                                MessageButtons::SaveDiscardCancel)) {
    case MessageResult::Yes: return files->SaveEdits();
    case MessageResult::No: return true;
    default: return false;
  }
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
      messages->ShowMessage(Tr(kStopQuestion), kApplicationTitle, MessageIcon::Question, MessageButtons::YesNo) !=
          MessageResult::Yes) {
    return false;
  }
  stopping = true;
  if (device) device->RequestStop();
  return true;
}

void CVorelView::StopCommand() {
  if (!device || !OperationRunning()) return;
  userStopped = true;
  device->RequestStop();
}

void CVorelView::CommandEnded() {
  if (stopping) {
    emit commandsEnded();
    return;
  }
  if (userStopped && device) device->ClearStopRequest();
  userStopped = false;
}

bool CVorelView::LinkLost() const {
  return port && (port->Failure() == LinkFailure::NoAnswer || port->Failure() == LinkFailure::LineFailed);
}

void CVorelView::ExplainFailure(std::string& lastLine) {
  if (userStopped) {
    lastLine += std::string("\n\n") + Tr(kStoppedText);
  } else if (LinkLost()) {
    programmerLost = true;
    lastLine += "\n\n" + LostProgrammerText(portNumber);
  }
}

bool CVorelView::EnsureProgrammer() {
  if (!port || !programmerLost) return true;
  // The same port first, off the GUI thread: a programmer that stays silent takes the presence
  // check's time-outs.
  bool answered = false;
  std::atomic<bool> done{false};
  std::thread retry([&] {
    answered = RetryPort(*port, portNumber);
    done = true;
    waiter.Wake();
  });
  waiter.WaitUntil([&] { return done.load(); });
  retry.join();
  if (!answered && portChooser && messages && !stopping) {
    int chosen = portNumber;
    answered = RunStartup(*port, *portChooser, *messages, chosen);
    if (answered && chosen != portNumber) {
      portNumber = chosen;
      emit portChosen(portNumber);
    }
  }
  if (!answered) {
    // Without a port dialog (the demo) the box says why nothing runs.
    if (!portChooser) Show(LostProgrammerText(portNumber), MessageIcon::Warning);
    return false;
  }
  programmerLost = false;
  return true;
}

void CVorelView::OnChoosePort() {
  if (!port || !portChooser || !messages || OperationRunning()) return;
  int chosen = portNumber;
  if (RunStartup(*port, *portChooser, *messages, chosen)) {
    programmerLost = false;
    if (chosen != portNumber) emit portChosen(chosen);
    portNumber = chosen;
    return;
  }
  // Cancel: a port tried in the dialog has closed the one there was; it is opened again.
  if (!port->IsConnected() && !RetryPort(*port, portNumber)) programmerLost = true;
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
  return ShowLoad(path, LoadProgramFile(path.toStdString(), *messages, *image));
}

bool CVorelView::OpenDataFile(const QString& path) {
  return ShowLoad(path, LoadDataFile(path.toStdString(), *messages, *image));
}

bool CVorelView::ShowLoad(const QString& path, const HexLoadResult& loaded) {
  switch (loaded.status) {
    case HexLoadStatus::CannotOpen:
      // Which file, and why: a file opened again (F5, the recent files) may have gone meanwhile.
      Show(std::string(kOpenFailedText) + "\n" + QDir::toNativeSeparators(path).toStdString() +
               (loaded.openError.empty() ? "" : "\n" + loaded.openError),
           MessageIcon::Error);
      return false;
    case HexLoadStatus::Failed: Show(kHexLoadFailedText, MessageIcon::Error); return false;
    case HexLoadStatus::Loaded: break;
  }
  RefreshLists();
  return true;
}

AreaSet CVorelView::CheckedAreas(AreaAction action) {
  return {Checked(MemoryArea::Program, action), Checked(MemoryArea::Config, action), Checked(MemoryArea::Data, action)};
}

void CVorelView::ShowReport(OperationResult result) {
  if (result.status == OperationStatus::Failed && !result.report.empty()) ExplainFailure(result.report.back().text);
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
  if (!EnsureProgrammer() || !ConfirmPlacement()) return;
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
  if (!EnsureProgrammer() || !ConfirmPlacement()) return;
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
  MemoryImage shown(layout);
  shown.CopyFrom(working);
  CConfigSettingsDlg dialog(*chip, working, this);
  if (!configSettingsPrompt(dialog)) return;
  CHexListModel& list = List(MemoryArea::Config).Model();
  bool edited = list.Modified();
  for (std::uint32_t i = 0; i < layout->configWords; ++i) edited = edited || working.ConfigAt(i) != shown.ConfigAt(i);
  image->CopyConfigFrom(working);
  List(MemoryArea::Config).SetData(image->Config(), static_cast<int>(layout->configWords));
  if (edited) list.MarkModified();  // the words chosen are in no file yet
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
  if (!EnsureProgrammer() || !ConfirmPlacement()) return;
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
  if (!EnsureProgrammer() || !ConfirmPlacement()) return;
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
  if (!EnsureProgrammer()) return;
  CThreadSleeper realTime;
  DeviceIdentity identity;
  if (!IdentifyOnWorker(*port, sleeper ? *sleeper : realTime, waiter, identity)) {
    std::string text = kReadFailedText;
    ExplainFailure(text);
    Show(text, MessageIcon::Warning);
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
  if (!EnsureProgrammer()) return;
  const OperationResult erased = CMemoryOperation(*device, options).Erase();
  if (erased.Ok())
    OnWrite();
  else
    ShowReport(erased);
}

}  // namespace vorel
