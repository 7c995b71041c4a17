#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "messages/Messages.h"

namespace vorel {

bool InstallQtTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  auto* installed = app->findChild<QTranslator*>(QStringLiteral("qtbaseJapanese"));
  if (CurrentLanguage() == Language::English) {
    if (installed) {
      QCoreApplication::removeTranslator(installed);
      delete installed;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return true;
  }
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  if (installed) return true;
  auto* translator = new QTranslator(app);
  translator->setObjectName(QStringLiteral("qtbaseJapanese"));
  if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace vorel
