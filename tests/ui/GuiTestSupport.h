#pragma once
// The GUI under test: the application object in demo mode, so every operation runs the real
// device code against the simulated programmer, with recorded message boxes and a scripted
// placement prompt. The QApplication (offscreen) is made once for the whole executable.

#include <deque>
#include <memory>
#include <string>

#include "app/DemoProgrammer.h"
#include "app/MainFrame.h"
#include "app/VorelApp.h"
#include "sim/Chip.h"
#include "support/DeviceRecorders.h"
#include "support/Recorders.h"
#include "support/TempFolder.h"
#include "ui/VorelView.h"

namespace vorel::test {

// A list cell's text, and an edit of it as the user types one.
QString Cell(CVorelView& view, MemoryArea area, int row, int column);
void Edit(CVorelView& view, MemoryArea area, int row, int column, const char* text);

// Makes sure the QApplication exists (QT_QPA_PLATFORM=offscreen unless set). The user's
// settings are never touched: QSettings' own folders point into a temporary folder.
void EnsureQtApplication();

// The settings file "Vorel.conf" in `folder`, for an application object of its own.
std::string SettingsFileIn(const TempFolder& folder);

class GuiBench {
 public:
  // `settingsFile` empty: a fresh file of the bench's own.
  explicit GuiBench(const std::string& device = "PIC16F84A", const std::string& stateFile = "",
                    const std::string& settingsFile = "");
  ~GuiBench();

  bool Started() const { return started; }
  CVorelApp& App() { return *app; }
  CMainFrame& Frame() { return *app->MainFrame(); }
  CVorelView& View() { return *Frame().View(); }
  zentrix::Chip& Chip() { return app->Demo()->Seated()->Target(); }
  // The text of the last box, and all of them.
  std::string LastText() const { return messages.shown.empty() ? std::string() : messages.shown.back().text; }
  MessageIcon LastIcon() const { return messages.shown.back().icon; }
  // After `answered` more host bytes, the programmer stays silent.
  void SilenceProgrammer(int answered = 0);
  // It answers again.
  void WakeProgrammer();

  RecordingMessageSink messages;
  ScriptedPortChooser chooser;
  int placementPrompts = 0;
  bool placementAnswer = true;
  PlacementContent lastPlacement;
  InstantSleeper sleeper;

 private:
  TempFolder settingsFolder;
  std::unique_ptr<CVorelApp> app;
  bool started = false;
};

}  // namespace vorel::test
