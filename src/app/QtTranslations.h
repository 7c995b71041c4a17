#pragma once
// Qt's own texts (the file dialogs, the message boxes' standard buttons, the context menus of
// edit fields) in the language of every other text (CurrentLanguage): Japanese from Qt's
// translation of its base module, in the folder Qt installs its translations in, with the
// Japanese locale for the numbers and dates those dialogs show; English as Qt has them.

namespace vorel {

// After a change of language, call it again. False when the Japanese translation is not
// installed (Qt's texts stay English).
bool InstallQtTranslations();

}  // namespace vorel
