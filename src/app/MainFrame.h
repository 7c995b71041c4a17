#pragma once
// CMainFrame: the main window. Menu bar, the toolbar with the device combo box and the form
// view; no status bar. It can be resized: the lists take the room, and the form scrolls where
// the screen is smaller than the form. Its title names the files the lists show, marked while they hold edits
// that no file has.

#include <QComboBox>
#include <QMainWindow>
#include <QMap>
#include <QToolBar>

namespace vorel {

class CVorelView;

// Command numbers of the menu and the toolbar.
inline constexpr int kCmdOpenProgram = 32771;
inline constexpr int kCmdSaveProgram = 32772;
inline constexpr int kCmdOpenData = 32773;
inline constexpr int kCmdSaveData = 32774;
inline constexpr int kCmdRead = 32775;
inline constexpr int kCmdErase = 32776;
inline constexpr int kCmdWrite = 32777;
inline constexpr int kCmdCompare = 32782;
inline constexpr int kCmdDeviceSelector = 32783;
inline constexpr int kCmdSelect = 32785;
inline constexpr int kCmdIdentify = 32790;
inline constexpr int kCmdOptions = 32788;
inline constexpr int kCmdChoosePort = 32791;
inline constexpr int kCmdAbout = 57664;
inline constexpr int kCmdExit = 57665;
inline constexpr int kCmdToolBar = 59392;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(QWidget* parent = nullptr);

  CVorelView* View() { return view; }
  QComboBox* DeviceSelector() { return deviceSelector; }
  QToolBar* ToolBar() { return toolBar; }
  QMenu* DeviceMenu() { return deviceMenu; }
  // The menu item (and toolbar button) of a command number; null if none.
  QAction* Command(int id) const { return commands.value(id); }
  // The items of View > Language: "" (the locale's), "ja" or "en"; one of them is checked.
  QAction* LanguageItem(const QString& code) const { return languageItems.value(code); }
  void ShowLanguageChoice(const QString& code);

 signals:
  void aboutRequested();
  void languageChosen(const QString& code);

 protected:
  // While a device command runs the window stays: the operation ends as it would have, and
  // its result box keeps its window.
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, int id, const char* text, const char* toolTip = nullptr);
  void UpdateTitle();
  void BuildToolBar();
  void BuildLanguageMenu(QMenu* parent);

  QMap<int, QAction*> commands;
  QMap<QString, QAction*> languageItems;
  QMenu* deviceMenu = nullptr;
  QToolBar* toolBar = nullptr;
  QComboBox* deviceSelector = nullptr;
  CVorelView* view = nullptr;
};

}  // namespace vorel
