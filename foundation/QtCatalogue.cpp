/*
 * Loads Qt's own Japanese "qtbase" catalogue and installs it on the running application, returning
 * false when no application exists or loading or installing fails.
 */
#include "foundation/QtCatalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

bool InstallQtCatalogue(const QString& folder)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // An empty folder means Qt's installed translations folder.
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // The program speaks Japanese whatever the user's locale says.
    auto catalogue = std::make_unique<QTranslator>();
    if (!catalogue->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                         from))
        return false;
    // On failure the unique_ptr still owns the translator and deletes it.
    if (!QCoreApplication::installTranslator(catalogue.get()))
        return false;
    // Ownership passes to the application, so the translator lives as long as it does.
    catalogue.release()->setParent(app);
    return true;
}
