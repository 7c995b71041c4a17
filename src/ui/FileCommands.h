#pragma once
// CFileCommands: the window's HEX files. Opening them: the file menu, a file dropped on the
// window (on the data list: a data file, anywhere else: a program file), the four recent files
// and "再読み込み" (F5), which opens the program and data files used last again. Saving the
// lists: "プログラムを保存" writes the program and configuration lists as a program file and
// "データを保存" the data list as a data file, each asking for the name ("名前を付けて保存");
// "上書き保存" (Ctrl+S) writes them to the names used last, the program file always (asking
// for a name it does not have yet), the data file when it has one. Files are written with
// the writer and the mapping vorel-cli read uses. The document is what the lists show: the
// files opened or saved since the device was selected; the window's title names them.

#include <QAction>
#include <QFileDialog>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "link/MessageSink.h"
#include "ui/VorelSettings.h"

namespace vorel {

class CVorelView;

class CFileCommands : public QObject {
  Q_OBJECT

 public:
  // Takes the drops on `view`.
  explicit CFileCommands(CVorelView& view);

  // Where the folder and the recent files are kept; null: nowhere.
  void SetSettings(CVorelSettings* settings);
  void SetMessageSink(IMessageSink* sink) { messages = sink; }
  // Takes over the two save items and adds "上書き保存", "再読み込み" and the recent files to the
  // file menu, above the separator before `exit`.
  void AttachMenu(QMenu* fileMenu, QAction* saveProgram, QAction* saveData, QAction* exit);

  void OpenProgram();
  void OpenData();
  bool Open(const QString& path, HexFileKind kind);
  void SaveProgramAs();
  void SaveDataAs();
  void Save();
  bool SaveFile(const QString& path, HexFileKind kind);
  // The files of the lists with unsaved edits, under their document names (asking for a name
  // they do not have yet). False when a save was cancelled or failed.
  bool SaveEdits();
  void Reload();
  void OpenRecent(int index);
  // The save items follow the selected device (a data file only where there is data memory).
  void UpdateActions();

  // The file opened or saved last of each kind; empty before the first.
  QString FileName(HexFileKind kind) const { return names[Index(kind)]; }
  // The file of each kind the lists show; empty before one is opened or saved for the selected device.
  QString DocumentName(HexFileKind kind) const { return documentNames[Index(kind)]; }
  QAction* SaveAction() const { return saveAction; }
  QAction* ReloadAction() const { return reloadAction; }
  const QList<QAction*>& RecentActions() const { return recentActions; }

  // The file dialog: Qt's own (never the desktop's, so that it reads Japanese), starting at
  // `start`; an empty result is Cancel.
  using FileDialog = std::function<QString(QFileDialog::AcceptMode mode, HexFileKind kind, const QString& start)>;
  void SetFileDialog(FileDialog dialog) { fileDialog = std::move(dialog); }
  static std::unique_ptr<QFileDialog> BuildDialog(QWidget* parent, QFileDialog::AcceptMode mode, HexFileKind kind,
                                                  const QString& start);

 signals:
  // DocumentName changed.
  void documentChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static int Index(HexFileKind kind) { return kind == HexFileKind::Data ? 1 : 0; }
  QString StartPath(HexFileKind kind) const;
  void Ask(QFileDialog::AcceptMode mode, HexFileKind kind);
  // Under its document name, else under a name the user gives.
  bool SaveDocument(HexFileKind kind);
  void NewDocument();
  void Remember(const QString& path, HexFileKind kind);
  void RebuildRecentItems();
  bool DropTarget(const QPointF& position, const QList<QUrl>& urls, HexFileKind& kind, QString& path) const;
  void Show(const std::string& text);

  CVorelView& view;
  CVorelSettings* settings = nullptr;
  IMessageSink* messages = nullptr;
  FileDialog fileDialog;
  QString names[2];
  QString documentNames[2];

  QMenu* fileMenu = nullptr;
  QAction* saveProgramAction = nullptr;
  QAction* saveDataAction = nullptr;
  QAction* saveAction = nullptr;
  QAction* reloadAction = nullptr;
  QAction* exitAction = nullptr;
  QAction* recentSeparator = nullptr;
  QList<QAction*> recentActions;
};

}  // namespace vorel
