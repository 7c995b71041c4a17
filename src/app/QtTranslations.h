#pragma once
// Qt's own texts (the file dialogs, the message boxes' standard buttons, the context menus of
// edit fields) in Japanese, as every text of the program is: Qt's translation of its base
// module, from the folder Qt installs its translations in, and the Japanese locale for the
// numbers and dates those dialogs show.

namespace vorel {

// Once per application; later calls do nothing. False when the translation is not installed
// (the texts stay English).
bool InstallQtTranslations();

}  // namespace vorel
