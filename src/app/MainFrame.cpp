#include "app/MainFrame.h"

#include <QActionGroup>
#include <QApplication>
#include <QTimer>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include "app/DeviceComboBox.h"
#include "app/ToolbarIcons.h"
#include "messages/Messages.h"
#include "ui/FileCommands.h"
#include "ui/VorelView.h"

namespace vorel {

namespace {

// Asks for the room of the whole form (a plain scroll area asks for a fraction of it).
class CFormScrollArea : public QScrollArea {
 public:
  explicit CFormScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
};

}  // namespace

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent) {
  setWindowIcon(ApplicationIcon());

  QMenu* file = menuBar()->addMenu(QString::fromUtf8(Tr("ファイル(&F)")));
  AddCommand(file, kCmdOpenProgram, Tr("プログラムを開く(&O)..."), Tr("プログラムを開く"))->setShortcut(QKeySequence::Open);
  AddCommand(file, kCmdSaveProgram, Tr("プログラムを保存(&S)..."), Tr("プログラムを保存"));
  file->addSeparator();
  AddCommand(file, kCmdOpenData, Tr("データを開く(&D)..."), Tr("データを開く"));
  AddCommand(file, kCmdSaveData, Tr("データを保存(&F)..."), Tr("データを保存"));
  file->addSeparator();
  connect(AddCommand(file, kCmdExit, Tr("終了(&X)")), &QAction::triggered, this, &QWidget::close);

  deviceMenu = menuBar()->addMenu(QString::fromUtf8(Tr("デバイス(&D)")));
  AddCommand(deviceMenu, kCmdSelect, Tr("選択(&S)"));
  AddCommand(deviceMenu, kCmdIdentify, Tr("デバイス自動認識(&I)"));
  deviceMenu->addSeparator();
  AddCommand(deviceMenu, kCmdRead, Tr("読み出し(&R)"), Tr("読み出し"));
  AddCommand(deviceMenu, kCmdErase, Tr("イレース(&E)"), Tr("イレース"));
  AddCommand(deviceMenu, kCmdWrite, Tr("書き込み(&W)"), Tr("書き込み"));
  AddCommand(deviceMenu, kCmdCompare, Tr("コンペア(&C)"), Tr("コンペア"));
  deviceMenu->addSeparator();
  AddCommand(deviceMenu, kCmdOptions, Tr("プログラマー・オプション(&O)..."));
  AddCommand(deviceMenu, kCmdChoosePort, Tr("ポートの選択(&P)..."));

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

  // The form scrolls where the screen is smaller than the form's smallest size.
  auto* scroller = new CFormScrollArea(this);
  view = new CVorelView(deviceMenu, deviceSelector, this, scroller);
  scroller->setWidget(view);
  setCentralWidget(scroller);
  // The keys start in the program list, not in the toolbar's device box (which the wheel would turn).
  view->List(MemoryArea::Program).setFocus();
  const std::pair<int, void (CVorelView::*)()> handlers[] = {
      {kCmdOpenProgram, &CVorelView::OnOpenProgram}, {kCmdOpenData, &CVorelView::OnOpenData},
      {kCmdRead, &CVorelView::OnRead},               {kCmdErase, &CVorelView::OnErase},
      {kCmdWrite, &CVorelView::OnWrite},             {kCmdCompare, &CVorelView::OnCompare},
      {kCmdOptions, &CVorelView::OnProgrammerOptions}, {kCmdIdentify, &CVorelView::OnIdentify},
      {kCmdChoosePort, &CVorelView::OnChoosePort}};
  for (const auto& [id, handler] : handlers) connect(commands.value(id), &QAction::triggered, view, handler);
  view->Files().AttachMenu(file, Command(kCmdSaveProgram), Command(kCmdSaveData), Command(kCmdExit));
  connect(&view->Files(), &CFileCommands::documentChanged, this, &CMainFrame::UpdateTitle);
  connect(view, &CVorelView::unsavedEditsChanged, this, &QWidget::setWindowModified);
  UpdateTitle();

  // The whole form where the screen has room for it, in the fonts the style gives the bars.
  ensurePolished();
  const QSize room = screen()->availableGeometry().size() -
                     QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
  QSize wanted = sizeHint();
  if (wanted.height() > room.height()) wanted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);  // scrolls down only
  resize(wanted.boundedTo(room));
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
  if (!view->MayDropEdits()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// "p.hex - Vorel", "p.hex, d.hex - Vorel", "無題 - Vorel"; "*" in front while an edit is unsaved.
void CMainFrame::UpdateTitle() {
  QStringList names;
  for (HexFileKind kind : {HexFileKind::Program, HexFileKind::Data}) {
    const QString path = view->Files().DocumentName(kind);
    if (!path.isEmpty()) names << QFileInfo(path).fileName().replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  }
  const QString document = names.isEmpty() ? QString::fromUtf8(Tr("無題")) : names.join(QStringLiteral(", "));
  setWindowTitle(QStringLiteral("[*]") + document + QStringLiteral(" - Vorel"));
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
