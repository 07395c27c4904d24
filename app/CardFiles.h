#pragma once

#include <QString>

// What a card made by scripts/make-card carries beside the tool in "quelmar-files": Qt's platform
// plugins, Qt's translations and a Japanese font, so that the tool runs and draws Japanese on a PC
// that has none of them. On a PC that has them, the system's serve as well.

// Before the application object exists: Qt looks for its plugins on the card first, and a PC without
// a font configuration uses the card's.
void UseCardPlugins(const QString& programPath);

// After: the card's fonts join the system's, and Qt's own texts (standard buttons, file dialogs) load
// in the user's language, from the card or the system.
void LoadFontsAndQtTranslations(const QString& programPath);
