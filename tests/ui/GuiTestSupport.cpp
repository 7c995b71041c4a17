#include "ui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

namespace vorel::test {

namespace {

QApplication* application = nullptr;

}  // namespace

QString Cell(CVorelView& view, MemoryArea area, int row, int column) {
  return view.List(area).Model().index(row, column).data().toString();
}

void Edit(CVorelView& view, MemoryArea area, int row, int column, const char* text) {
  CHexListModel& model = view.List(area).Model();
  model.setData(model.index(row, column), QString::fromUtf8(text), Qt::EditRole);
}

void EnsureQtApplication() {
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static TempFolder userSettings;
  const QString folder = QString::fromStdString(userSettings.Path().string());
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) QSettings::setPath(format, scope, folder);
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  application = new QApplication(argc, argv);
}

namespace {

// Fixtures construct widgets before their SetUp runs: the application must come first.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { EnsureQtApplication(); }
  // Before the program's exit handlers, which Qt's devices do not survive.
  void TearDown() override {
    delete application;
    application = nullptr;
  }
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

std::string SettingsFileIn(const TempFolder& folder) { return (folder.Path() / "Vorel.conf").string(); }

GuiBench::GuiBench(const std::string& device, const std::string& stateFile, const std::string& settingsFile) {
  EnsureQtApplication();
  LaunchOptions options;
  options.sim = true;
  options.device = device;
  options.stateFile = stateFile;
  options.settingsFile = settingsFile.empty() ? SettingsFileIn(settingsFolder) : settingsFile;
  app = std::make_unique<CVorelApp>(options);
  started = app->InitInstance(chooser, messages, nullptr);
  if (!started) return;
  View().SetSleeper(&sleeper);
  View().SetPlacementPrompt([this](const PlacementContent& content) {
    ++placementPrompts;
    lastPlacement = content;
    return placementAnswer;
  });
}

GuiBench::~GuiBench() { app->ExitInstance(); }

void GuiBench::SilenceProgrammer(int answered) {
  zentrix::Programmer& programmer = *app->Demo()->Seated();
  zentrix::Faults faults = programmer.ActiveFaults();
  faults.silenceAfterHostByte = programmer.Stats().hostBytes + 1 + static_cast<std::uint64_t>(answered);
  programmer.SetFaults(faults);
}

void GuiBench::WakeProgrammer() {
  zentrix::Programmer& programmer = *app->Demo()->Seated();
  zentrix::Faults faults = programmer.ActiveFaults();
  faults.silenceAfterHostByte = 0;
  programmer.SetFaults(faults);
}

}  // namespace vorel::test
