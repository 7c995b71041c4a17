#pragma once
// CVorelView: the main form. It owns the selected device, the host image, the progress dialog
// and the developer console, shows the image in three hex lists and runs the user's read,
// erase, write and compare commands through the memory operations of src/operations.

#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "device/MemoryImage.h"
#include "device/TargetDevice.h"
#include "link/MessageSink.h"
#include "link/Startup.h"
#include "operations/HexLoading.h"
#include "operations/MemoryOperation.h"
#include "ui/DevSetDlg.h"
#include "ui/GuiSeams.h"
#include "ui/HexListCtrl.h"
#include "ui/VorelSettings.h"

namespace vorel {

class CChecksumLabel;
class CConfigSettingsDlg;
class CDevelDlg;
class CFileCommands;
class CProgrammerPort;
class CProgressDlg;

enum class AreaAction { Write = 0, Read = 1, Compare = 2 };

class CVorelView : public QWidget, private IWriteQuestions {
  Q_OBJECT

 public:
  // `deviceMenu` is the frame's "デバイス(&D)" popup whose first item the device list replaces;
  // `deviceSelector` the toolbar's combo box; `mainWindow` the frame.
  CVorelView(QMenu* deviceMenu, QComboBox* deviceSelector, QWidget* mainWindow, QWidget* parent = nullptr);
  ~CVorelView() override;

  // The first update: takes the port, owns its error boxes, builds the device menu and selects
  // PIC16F84A. `messages` shows every box of the view; it must outlive the view.
  void OnInitialUpdate(CProgrammerPort* port, IMessageSink* messages);

  // The devices' host-side pauses; null: real time.
  void SetSleeper(ISleeper* hostSleeper);
  // The port dialog for choosing the port again (null: the port cannot be changed, as in the
  // demo) and the COMn the programmer answered on.
  void SetPortChooser(IPortChooser* chooser, int portNumber);
  // The placement prompt; by default the modal CDevSetDlg. True for OK.
  void SetPlacementPrompt(std::function<bool(const PlacementContent&)> prompt);

  // Commands.
  void OnOpenProgram();
  void OnOpenData();
  bool OpenProgramFile(const QString& path);
  bool OpenDataFile(const QString& path);
  void OnRead();
  void OnErase();
  void OnWrite();
  void OnCompare();
  void OnProgrammerOptions();
  // "ポートの選択...": the port dialog until a programmer answers or Cancel, which keeps the
  // port there was.
  void OnChoosePort();
  void OnDevelDlg();
  void OnWriteFirm();
  // "デバイス自動認識": selects the device whose ID the chip in the socket reports.
  void OnIdentify();
  // "コンフィギュレーション設定": the settings of the configuration list by name; OK puts the
  // chosen words into the image and the configuration list (the checksum follows the list).
  void OnConfigSettings();
  // The settings dialog; by default modal. True for OK.
  void SetConfigSettingsPrompt(std::function<bool(CConfigSettingsDlg&)> prompt);
  // Menu command 50000 + index: selects the device and moves the combo box to it.
  void OnDeviceCommand(int commandId);
  // False (nothing changes) when the device class cannot be created or the user keeps the
  // unsaved edits (MayDropEdits).
  bool SelectDevice(int index);

  // A list holds an edit that no file has: in the lists a file of `kind` holds (a program file:
  // the program and configuration lists), or in any list.
  bool HasUnsavedEdits(HexFileKind kind) const;
  bool HasUnsavedEdits() const;
  // A file of `kind` now holds what its lists show.
  void MarkSaved(HexFileKind kind);
  // Before a device change or the end of the program drops unsaved edits: "変更を保存しますか？".
  // 保存 saves them and goes on only if that worked, 破棄 goes on, キャンセル does not. True to go on.
  bool MayDropEdits();

  bool ConfirmPlacement();
  void RefreshLists();
  // The three lists as they are shown, a cell still being edited included, into `target`
  // (an image of the selected device's layout); the view's own image is left alone.
  void PullLists(MemoryImage& target);

  // For the frame and the tests.
  CHexListCtrl& List(MemoryArea area) { return *lists[static_cast<int>(area)]; }
  QCheckBox& AreaBox(MemoryArea area, AreaAction action) {
    return *boxes[static_cast<int>(area)][static_cast<int>(action)];
  }
  QMenu* SelectMenu() { return selectMenu; }
  CTargetDevice* Device() { return device.get(); }
  MemoryImage* Image() { return image.get(); }
  ProgrammerOptions& Options() { return options; }
  bool PlacementPending() const { return placementPending; }
  // A read, erase, write or compare command is under way (its operations, its boxes).
  bool OperationRunning() const { return runningCommands > 0; }
  // Closing while a command runs: asks, and on Yes stops the running operation at a safe
  // point (the command in flight finished, the target switched off) and leaves out the
  // command's remaining steps and boxes; commandsEnded follows once nothing runs. False
  // when the user keeps the command going.
  bool StopForClose();
  bool StoppingForClose() const { return stopping; }
  // "中止" in the progress box: the command stops at the same safe point, its report says so,
  // and the next command runs as usual.
  void StopCommand();
  // The programmer stopped answering during the last command; the next one opens the port
  // again first (the same port, else the port dialog).
  bool ProgrammerLost() const { return programmerLost; }
  int PortNumber() const { return portNumber; }
  int SelectedIndex() const { return selectedIndex; }
  CDevelDlg* DevelDlg() { return develDlg.get(); }
  CProgressDlg* ProgressDlg() { return progress.get(); }
  CFileCommands& Files() { return *files; }
  CChecksumLabel& Checksum() { return *checksum; }
  // The form at its smallest: the window scrolls it where the screen has less room.
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 signals:
  // The chip of this catalogue device is about to be used (the demo seats it in the simulator).
  void deviceSelected(int index);
  // After StopForClose: no command runs any more.
  void commandsEnded();
  // HasUnsavedEdits() changed.
  void unsavedEditsChanged(bool unsaved);
  // A programmer answered on another port than before.
  void portChosen(int portNumber);

 private:
  void BuildForm();
  void LayOutForm();
  void BuildDeviceMenu();
  void UpdateAreaBoxes();
  // Menu and combo box show the selected device.
  void ShowSelectedDevice();
  // Ends a running cell edit in every list with its text, as leaving the cell does.
  void CommitEdits();
  void CommandEnded();
  // Before a device command: a programmer lost earlier is looked for again. False: the command
  // does not run.
  bool EnsureProgrammer();
  // The link failed as it does when nothing answers any more (no answer, the line gone).
  bool LinkLost() const;
  // A failed command's last line says why when the user stopped it or the programmer is gone.
  void ExplainFailure(std::string& lastLine);
  bool Checked(MemoryArea area, AreaAction action) { return AreaBox(area, action).isChecked(); }
  void Show(const std::string& text, MessageIcon icon);
  void ShowReport(OperationResult result);
  bool ShowLoad(const QString& path, const HexLoadResult& loaded);
  AreaSet CheckedAreas(AreaAction action);
  // The lists of `areas`, a cell still being edited included, into `target`.
  void PullAreas(const AreaSet& areas, MemoryImage& target);
  // Asks before writing into a chip that reports another device ID.
  bool WriteDespite(const DeviceIdCheck& check) override;

  CProgrammerPort* port = nullptr;
  IMessageSink* messages = nullptr;
  std::unique_ptr<CTargetDevice> device;
  const MemoryLayout* layout = nullptr;
  std::unique_ptr<MemoryImage> image;
  std::unique_ptr<CProgressDlg> progress;
  std::unique_ptr<CDevelDlg> develDlg;
  ProgrammerOptions options;
  bool placementPending = false;
  int selectedIndex = -1;
  int runningCommands = 0;
  bool stopping = false;  // StopForClose was answered Yes
  bool userStopped = false;  // "中止" during the command that runs
  IPortChooser* portChooser = nullptr;
  int portNumber = kDefaultPortNumber;
  bool programmerLost = false;

  QMenu* deviceMenu;
  QMenu* selectMenu = nullptr;
  QComboBox* deviceSelector;
  QWidget* mainWindow;
  CEventLoopWaiter waiter;
  CMainWindowSwitch windowSwitch;
  std::function<bool(const PlacementContent&)> placementPrompt;
  std::function<bool(CConfigSettingsDlg&)> configSettingsPrompt;
  ISleeper* sleeper = nullptr;

  std::array<QGroupBox*, 3> groups{};
  std::array<CHexListCtrl*, 3> lists{};
  int configGrowth = 0;  // pixels the configuration list needs beyond its dialog units
  std::array<std::array<QCheckBox*, 3>, 3> boxes{};
  CFileCommands* files = nullptr;      // a child object
  CChecksumLabel* checksum = nullptr;  // under the program list
  QPushButton* develButton = nullptr;
  QPushButton* writeFirmButton = nullptr;
};

}  // namespace vorel
