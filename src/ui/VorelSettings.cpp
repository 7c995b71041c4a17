#include "ui/VorelSettings.h"

#include "link/Startup.h"

namespace vorel {

namespace {

const QString kPortKey = QStringLiteral("Settings/Port");
const QString kDeviceKey = QStringLiteral("Settings/Device");
const QString kFolderKey = QStringLiteral("Settings/Folder");
const QString kLanguageKey = QStringLiteral("Settings/Language");  // "ja", "en", or none
const QString kRecentGroup = QStringLiteral("Recent File List");

QString KindName(HexFileKind kind) { return kind == HexFileKind::Data ? QStringLiteral("data") : QStringLiteral("program"); }

}  // namespace

CVorelSettings::CVorelSettings()
    : settings(std::make_unique<QSettings>(QStringLiteral("Vorel"), QStringLiteral("Vorel"))) {}

CVorelSettings::CVorelSettings(const QString& file)
    : settings(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

int CVorelSettings::PortNumber() const {
  bool ok = false;
  const int n = settings->value(kPortKey).toInt(&ok);
  return ok && n >= 1 && n <= 99 ? n : kDefaultPortNumber;
}

void CVorelSettings::SetPortNumber(int portNumber) {
  if (portNumber >= 1 && portNumber <= 99) settings->setValue(kPortKey, portNumber);
}

QString CVorelSettings::DeviceName() const { return settings->value(kDeviceKey).toString(); }

void CVorelSettings::SetDeviceName(const QString& name) { settings->setValue(kDeviceKey, name); }

QString CVorelSettings::Folder() const { return settings->value(kFolderKey).toString(); }

void CVorelSettings::SetFolder(const QString& folder) { settings->setValue(kFolderKey, folder); }

std::optional<Language> CVorelSettings::LanguageChoice() const {
  return LanguageFromCode(settings->value(kLanguageKey).toString().toStdString());
}

void CVorelSettings::SetLanguageChoice(std::optional<Language> language) {
  if (language)
    settings->setValue(kLanguageKey, QString::fromLatin1(LanguageCode(*language)));
  else
    settings->remove(kLanguageKey);
}

QList<RecentFile> CVorelSettings::RecentFiles() const {
  QList<RecentFile> files;
  for (int i = 1; i <= kRecentFileCount; ++i) {
    const QString path = settings->value(QStringLiteral("%1/File%2").arg(kRecentGroup).arg(i)).toString();
    if (path.isEmpty()) continue;
    const QString kind = settings->value(QStringLiteral("%1/Kind%2").arg(kRecentGroup).arg(i)).toString();
    files.append({path, kind == KindName(HexFileKind::Data) ? HexFileKind::Data : HexFileKind::Program});
  }
  return files;
}

void CVorelSettings::AddRecentFile(const RecentFile& file) {
  QList<RecentFile> files = RecentFiles();
  files.removeAll(file);
  files.prepend(file);
  StoreRecentFiles(files.mid(0, kRecentFileCount));
}

void CVorelSettings::RemoveRecentFile(const RecentFile& file) {
  QList<RecentFile> files = RecentFiles();
  files.removeAll(file);
  StoreRecentFiles(files);
}

void CVorelSettings::StoreRecentFiles(const QList<RecentFile>& files) {
  settings->remove(kRecentGroup);
  for (int i = 0; i < files.size(); ++i) {
    settings->setValue(QStringLiteral("%1/File%2").arg(kRecentGroup).arg(i + 1), files[i].path);
    settings->setValue(QStringLiteral("%1/Kind%2").arg(kRecentGroup).arg(i + 1), KindName(files[i].kind));
  }
}

}  // namespace vorel
