#include "app/MainFrame.h"

#include <QActionGroup>
#include <QApplication>
#include <QTimer>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>

#include "app/DeviceComboBox.h"
#include "app/ToolbarIcons.h"
#include "messages/Messages.h"
#include "ui/FileCommands.h"
#include "ui/VorelView.h"

namespace vorel {

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8(Tr("無題 - Vorel")));
  setWindowIcon(ApplicationIcon());

  QMenu* file = menuBar()->addMenu(QString::fromUtf8(Tr("ファイル(&F)")));
  AddCommand(file, kCmdOpenProgram, Tr("プログラムを開く(&O)..."), Tr("プログラムを開く"));
  AddCommand(file, kCmdSaveProgram, Tr("プログラムを保存(&S)..."), Tr("プログラムを保存"));
  file->addSeparator();
  AddCommand(file, kCmdOpenData, Tr("データを開く(&D)..."), Tr("データを開く"));
  AddCommand(file, kCmdSaveData, Tr("データを保存(&F)..."), Tr("データを保存"));
  file->addSeparator();
  connect(AddCommand(file, kCmdExit, Tr("終了(&X)")), &QAction::triggered, this, &QWidget::close);

  deviceMenu = menuBar()->addMenu(QString::fromUtf8(Tr("デバイス(&D)")));
  AddCommand(deviceMenu, kCmdSelect, Tr("選択(&S)"));
  AddCommand(deviceMenu, kCmdIdentify, Tr("デバイス自動認識"));
  deviceMenu->addSeparator();
  AddCommand(deviceMenu, kCmdRead, Tr("読み出し(&R)"), Tr("読み出し"));
  AddCommand(deviceMenu, kCmdErase, Tr("イレース(&E)"), Tr("イレース"));
  AddCommand(deviceMenu, kCmdWrite, Tr("書き込み(&W)"), Tr("書き込み"));
  AddCommand(deviceMenu, kCmdCompare, Tr("コンペア(&C)"), Tr("コンペア"));
  deviceMenu->addSeparator();
  AddCommand(deviceMenu, kCmdOptions, Tr("プログラマー・オプション..."));

  BuildToolBar();
  QMenu* show = menuBar()->addMenu(QString::fromUtf8(Tr("表示(&V)")));
  QAction* toolBarItem = toolBar->toggleViewAction();
  toolBarItem->setText(QString::fromUtf8(Tr("ツール バー(&T)")));
  show->addAction(toolBarItem);
  commands.insert(kCmdToolBar, toolBarItem);
  BuildLanguageMenu(show);

  QMenu* help = menuBar()->addMenu(QString::fromUtf8(Tr("ヘルプ(&H)")));
  connect(AddCommand(help, kCmdAbout, Tr("バージョン情報 Vorel(&A)...")), &QAction::triggered, this,
          &CMainFrame::aboutRequested);

  view = new CVorelView(deviceMenu, deviceSelector, this, this);
  setCentralWidget(view);
  const std::pair<int, void (CVorelView::*)()> handlers[] = {
      {kCmdOpenProgram, &CVorelView::OnOpenProgram}, {kCmdOpenData, &CVorelView::OnOpenData},
      {kCmdRead, &CVorelView::OnRead},               {kCmdErase, &CVorelView::OnErase},
      {kCmdWrite, &CVorelView::OnWrite},             {kCmdCompare, &CVorelView::OnCompare},
      {kCmdOptions, &CVorelView::OnProgrammerOptions}, {kCmdIdentify, &CVorelView::OnIdentify}};
  for (const auto& [id, handler] : handlers) connect(commands.value(id), &QAction::triggered, view, handler);
  view->Files().AttachMenu(file, Command(kCmdSaveProgram), Command(kCmdSaveData), Command(kCmdExit));

  // The window always has the size of its contents: it fits the form, with or without the toolbar.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// While a command runs the window stays; the user may stop the command, and the window then
// closes once it has ended cleanly (never leaving a box without its window).
void CMainFrame::closeEvent(QCloseEvent* event) {
  if (view->OperationRunning()) {
    event->ignore();
    if (view->StoppingForClose()) return;
    if (!view->StopForClose()) return;
    if (view->OperationRunning())
      connect(view, &CVorelView::commandsEnded, this, &QWidget::close, Qt::QueuedConnection);
    else
      QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  QMainWindow::closeEvent(event);
}

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const char* text, const char* toolTip) {
  QAction* action = menu->addAction(QString::fromUtf8(text));
  if (toolTip) {
    action->setToolTip(QString::fromUtf8(toolTip));
    action->setIcon(CommandIcon(id));
    action->setIconVisibleInMenu(false);
  }
  action->setData(id);
  commands.insert(id, action);
  return action;
}

void CMainFrame::BuildLanguageMenu(QMenu* parent) {
  QMenu* menu = parent->addMenu(QString::fromUtf8(Tr("言語(&L)")));
  auto* group = new QActionGroup(this);
  // Each language by its own name, whatever the window's language is.
  const std::pair<const char*, const char*> items[] = {{"", Tr("自動")}, {"ja", "日本語"}, {"en", "English"}};
  for (const auto& [code, name] : items) {
    QAction* item = menu->addAction(QString::fromUtf8(name));
    item->setCheckable(true);
    group->addAction(item);
    const QString key = QString::fromLatin1(code);
    languageItems.insert(key, item);
    connect(item, &QAction::triggered, this, [this, key] { emit languageChosen(key); });
  }
  ShowLanguageChoice(QString());
}

void CMainFrame::ShowLanguageChoice(const QString& code) {
  if (QAction* item = languageItems.value(code)) item->setChecked(true);
}

void CMainFrame::BuildToolBar() {
  toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("toolBar"));
  toolBar->setIconSize(QSize(16, 16));
  toolBar->setAllowedAreas(Qt::AllToolBarAreas);
  for (int id : {kCmdOpenProgram, kCmdSaveProgram}) toolBar->addAction(commands.value(id));
  toolBar->addSeparator();
  for (int id : {kCmdOpenData, kCmdSaveData}) toolBar->addAction(commands.value(id));
  toolBar->addSeparator();
  for (int id : {kCmdRead, kCmdErase, kCmdWrite, kCmdCompare}) toolBar->addAction(commands.value(id));
  deviceSelector = new CDeviceComboBox(toolBar);
  deviceSelector->setObjectName(QStringLiteral("deviceSelector"));
  deviceSelector->setFixedWidth(130);
  deviceSelector->setFont(QApplication::font());
  toolBar->addWidget(deviceSelector);
  addToolBar(Qt::TopToolBarArea, toolBar);
}

}  // namespace vorel
