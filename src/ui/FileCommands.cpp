#include "ui/FileCommands.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include "hexfile/HexFileWriter.h"
#include "link/Startup.h"
#include "messages/Messages.h"
#include "ui/VorelView.h"

namespace vorel {

namespace {

const char* const kHexFilter = TrNoop("HEXファイル (*.hex);;すべてのファイル (*)");

}  // namespace

CFileCommands::CFileCommands(CVorelView& view) : QObject(&view), view(view) {
  fileDialog = [this](QFileDialog::AcceptMode mode, HexFileKind kind, const QString& start) {
    const std::unique_ptr<QFileDialog> dialog = BuildDialog(&this->view, mode, kind, start);
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
  };
  saveAction = new QAction(QString::fromUtf8(Tr("上書き保存(&W)")), this);
  saveAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  connect(saveAction, &QAction::triggered, this, &CFileCommands::Save);
  reloadAction = new QAction(QString::fromUtf8(Tr("再読み込み(&R)")), this);
  reloadAction->setShortcut(QKeySequence(Qt::Key_F5));
  connect(reloadAction, &QAction::triggered, this, &CFileCommands::Reload);
  view.setAcceptDrops(true);
  view.installEventFilter(this);
  connect(&view, &CVorelView::deviceSelected, this, &CFileCommands::UpdateActions);
  connect(&view, &CVorelView::deviceSelected, this, &CFileCommands::NewDocument);
  UpdateActions();
}

std::unique_ptr<QFileDialog> CFileCommands::BuildDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                                        HexFileKind kind, const QString& start) {
  const bool open = mode == QFileDialog::AcceptOpen;
  const char* caption = !open                       ? Tr("名前を付けて保存")
                        : kind == HexFileKind::Data ? Tr("データを開く")
                                                    : Tr("プログラムを開く");
  auto dialog =
      std::make_unique<QFileDialog>(parent, QString::fromUtf8(caption), start, QString::fromUtf8(Tr(kHexFilter)));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setDefaultSuffix(QStringLiteral("hex"));
  // Room for the name, size, type and date columns: the name takes what the others leave.
  dialog->resize(dialog->sizeHint().expandedTo(QSize(dialog->fontMetrics().averageCharWidth() * 100,
                                                     dialog->fontMetrics().height() * 28)));
  if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  return dialog;
}

void CFileCommands::SetSettings(CVorelSettings* vorelSettings) {
  settings = vorelSettings;
  RebuildRecentItems();
}

void CFileCommands::AttachMenu(QMenu* menu, QAction* saveProgram, QAction* saveData, QAction* exit) {
  fileMenu = menu;
  saveProgramAction = saveProgram;
  saveDataAction = saveData;
  exitAction = exit;
  connect(saveProgram, &QAction::triggered, this, &CFileCommands::SaveProgramAs);
  connect(saveData, &QAction::triggered, this, &CFileCommands::SaveDataAs);
  const QList<QAction*> items = menu->actions();
  const int exitAt = static_cast<int>(items.indexOf(exit));
  QAction* above = exitAt > 0 && items[exitAt - 1]->isSeparator() ? items[exitAt - 1] : exit;
  menu->insertSeparator(above);
  menu->insertAction(above, saveAction);
  menu->insertAction(above, reloadAction);
  recentSeparator = menu->insertSeparator(exit);
  RebuildRecentItems();
  UpdateActions();
}

void CFileCommands::UpdateActions() {
  const CTargetDevice* device = view.Device();
  if (saveDataAction) saveDataAction->setEnabled(device && device->Layout().dataSize > 0);
  if (saveProgramAction) saveProgramAction->setEnabled(device != nullptr);
  saveAction->setEnabled(device != nullptr);
  reloadAction->setEnabled(device && !(names[0].isEmpty() && names[1].isEmpty()));
}

QString CFileCommands::StartPath(HexFileKind kind) const {
  if (!names[Index(kind)].isEmpty()) return names[Index(kind)];
  return settings ? settings->Folder() : QString();
}

void CFileCommands::Ask(QFileDialog::AcceptMode mode, HexFileKind kind) {
  if (!view.Device()) return;
  const QString path = fileDialog(mode, kind, StartPath(kind));
  if (path.isEmpty()) return;
  if (mode == QFileDialog::AcceptOpen)
    Open(path, kind);
  else
    SaveFile(path, kind);
}

void CFileCommands::OpenProgram() { Ask(QFileDialog::AcceptOpen, HexFileKind::Program); }
void CFileCommands::OpenData() { Ask(QFileDialog::AcceptOpen, HexFileKind::Data); }
void CFileCommands::SaveProgramAs() { Ask(QFileDialog::AcceptSave, HexFileKind::Program); }

void CFileCommands::SaveDataAs() {
  if (view.Device() && view.Device()->Layout().dataSize > 0) Ask(QFileDialog::AcceptSave, HexFileKind::Data);
}

bool CFileCommands::Open(const QString& path, HexFileKind kind) {
  if (!view.Device()) return false;
  const bool opened = kind == HexFileKind::Data ? view.OpenDataFile(path) : view.OpenProgramFile(path);
  if (opened) Remember(path, kind);
  return opened;
}

void CFileCommands::Save() {
  if (!view.Device()) return;
  SaveDocument(HexFileKind::Program);
  if (!documentNames[1].isEmpty() && view.Device()->Layout().dataSize > 0)
    SaveFile(documentNames[1], HexFileKind::Data);
}

bool CFileCommands::SaveEdits() {
  if (!view.Device()) return false;
  return (!view.HasUnsavedEdits(HexFileKind::Program) || SaveDocument(HexFileKind::Program)) &&
         (!view.HasUnsavedEdits(HexFileKind::Data) || SaveDocument(HexFileKind::Data));
}

bool CFileCommands::SaveDocument(HexFileKind kind) {
  if (!documentNames[Index(kind)].isEmpty()) return SaveFile(documentNames[Index(kind)], kind);
  const QString path = fileDialog(QFileDialog::AcceptSave, kind, StartPath(kind));
  return !path.isEmpty() && SaveFile(path, kind);
}

// A new device starts with blank lists: no file holds them, and 上書き保存 must not write them
// over the file shown before.
void CFileCommands::NewDocument() {
  documentNames[0].clear();
  documentNames[1].clear();
  emit documentChanged();
}

bool CFileCommands::SaveFile(const QString& path, HexFileKind kind) {
  if (!view.Device()) return false;
  const MemoryLayout& layout = view.Device()->Layout();
  MemoryImage listed(&layout);
  view.PullLists(listed);
  CHexFileWriter writer;
  const std::string file = path.toStdString();
  const bool written = kind == HexFileKind::Data ? writer.WriteBuffer(file, listed.Data(), layout.dataSize)
                                                 : writer.WriteImage(file, listed);
  if (!written) {
    Show(Tr("ファイルを保存できませんでした。\n") + writer.Error());
    return false;
  }
  Remember(path, kind);
  view.MarkSaved(kind);
  return true;
}

void CFileCommands::Reload() {
  // Both names are taken first: opening one can change the other's entry.
  const QString program = names[0];
  const QString data = names[1];
  if (!program.isEmpty()) Open(program, HexFileKind::Program);
  if (!data.isEmpty()) Open(data, HexFileKind::Data);
}

void CFileCommands::OpenRecent(int index) {
  if (!settings) return;
  const QList<RecentFile> files = settings->RecentFiles();
  if (index < 0 || index >= files.size()) return;
  // A file that cannot be opened leaves the list, as it would not open next time either.
  if (!Open(files[index].path, files[index].kind)) {
    settings->RemoveRecentFile(files[index]);
    RebuildRecentItems();
  }
}

void CFileCommands::Remember(const QString& path, HexFileKind kind) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  names[Index(kind)] = absolute;
  documentNames[Index(kind)] = absolute;
  emit documentChanged();
  if (settings) {
    settings->SetFolder(QFileInfo(absolute).absolutePath());
    settings->AddRecentFile({absolute, kind});
  }
  RebuildRecentItems();
  UpdateActions();
}

void CFileCommands::RebuildRecentItems() {
  for (QAction* action : recentActions) {
    if (fileMenu) fileMenu->removeAction(action);
    action->deleteLater();
  }
  recentActions.clear();
  const QList<RecentFile> files = settings ? settings->RecentFiles() : QList<RecentFile>();
  for (int i = 0; i < files.size(); ++i) {
    QString shown = QDir::toNativeSeparators(files[i].path);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // an ampersand of the name is no mnemonic
    QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(shown);
    if (files[i].kind == HexFileKind::Data) text += QString::fromUtf8(Tr(" (データ)"));
    auto* action = new QAction(text, this);
    connect(action, &QAction::triggered, this, [this, i] { OpenRecent(i); });
    if (fileMenu) fileMenu->insertAction(recentSeparator, action);
    recentActions.append(action);
  }
  if (recentSeparator) recentSeparator->setVisible(!files.isEmpty());
}

bool CFileCommands::DropTarget(const QPointF& position, const QList<QUrl>& urls, HexFileKind& kind,
                               QString& path) const {
  if (!view.Device() || urls.size() != 1 || !urls.front().isLocalFile()) return false;
  path = urls.front().toLocalFile();
  const CHexListCtrl& dataList = view.List(MemoryArea::Data);
  kind = dataList.geometry().contains(position.toPoint()) ? HexFileKind::Data : HexFileKind::Program;
  return kind == HexFileKind::Program || dataList.isEnabled();
}

bool CFileCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &view) return QObject::eventFilter(watched, event);
  HexFileKind kind = HexFileKind::Program;
  QString path;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DropTarget(drag->position(), drag->mimeData()->urls(), kind, path))
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!DropTarget(drop->position(), drop->mimeData()->urls(), kind, path)) return false;
      drop->acceptProposedAction();
      // After the drop has been answered: the file's boxes must not hold up the drag's source.
      QMetaObject::invokeMethod(this, [this, path, kind] { Open(path, kind); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

void CFileCommands::Show(const std::string& text) {
  if (messages) messages->ShowMessage(text, kApplicationTitle, MessageIcon::Error, MessageButtons::Ok);
}

}  // namespace vorel
