#pragma once
// CVorelSettings: the per-user settings under "Vorel": the port, the device and the folder used
// last, the four files opened or saved most recently, and the language. Tests give a file of their own.

#include <QList>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

#include "messages/Messages.h"

namespace vorel {

enum class HexFileKind { Program, Data };

struct RecentFile {
  QString path;
  HexFileKind kind = HexFileKind::Program;
  bool operator==(const RecentFile&) const = default;
};

inline constexpr int kRecentFileCount = 4;

class CVorelSettings {
 public:
  // The user's settings (organisation and application "Vorel").
  CVorelSettings();
  // The settings in an INI file.
  explicit CVorelSettings(const QString& file);

  // COM1 ... COM99; COM5 until a programmer has answered on a port.
  int PortNumber() const;
  void SetPortNumber(int portNumber);
  QString DeviceName() const;
  void SetDeviceName(const QString& name);
  QString Folder() const;
  void SetFolder(const QString& folder);
  // The language chosen in the window's menu; nullopt: the locale's.
  std::optional<Language> LanguageChoice() const;
  void SetLanguageChoice(std::optional<Language> language);

  // Newest first.
  QList<RecentFile> RecentFiles() const;
  // Puts the file first; an older entry of it goes, and the list keeps four.
  void AddRecentFile(const RecentFile& file);
  void RemoveRecentFile(const RecentFile& file);

 private:
  void StoreRecentFiles(const QList<RecentFile>& files);

  std::unique_ptr<QSettings> settings;
};

}  // namespace vorel
