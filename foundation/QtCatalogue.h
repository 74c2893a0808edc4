#pragma once
// Qt's own texts (standard buttons, the file, colour and font dialogs, the
// edit fields' context menu) in Japanese, like every other text of the
// program. Qt's Japanese catalogue comes with the system's Qt translations;
// the process locale is never touched for it.
#include <QString>

// Installs Qt's Japanese catalogue from folder (Qt's translations folder when
// empty) into the running application, which owns it; call once, after the
// application object is made. Returns false and installs nothing when the
// catalogue cannot be loaded: Qt's texts then stay as Qt has them built in,
// and the program runs on.
bool InstallQtCatalogue(const QString& folder = QString());
