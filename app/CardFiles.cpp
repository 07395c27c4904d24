/*
 * Lets the tool use the Qt plugins, fonts and Qt translations kept in "quelmar-files" beside the
 * executable. UseCardPlugins only sets environment variables, so it has to run before the
 * application object exists. LoadFontsAndQtTranslations registers fonts and installs a translator,
 * so it has to run after. Both skip the card when the program path is empty.
 */
#include "app/CardFiles.h"

#include "core/MessageCatalog.h"
#include "platform/UiLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Example: "/media/sd/quelmar" with "fonts" gives "/media/sd/quelmar-files/fonts".
QString CardFolder(const QString& programPath, const char* part) {
    return QFileInfo(programPath).absolutePath() + QStringLiteral("/quelmar-files/") + QLatin1String(part);
}

} // namespace

void UseCardPlugins(const QString& programPath) {
    if (programPath.isEmpty())
        return;
    const QString plugins = CardFolder(programPath, "plugins");
    if (QFileInfo(plugins).isDir())
        qputenv("QT_PLUGIN_PATH", QFile::encodeName(plugins));
    // A PC without any font configuration (a minimal system) uses the card's.
    const QString fonts = CardFolder(programPath, "fonts/fonts.conf");
    // A FONTCONFIG_FILE the user already set is kept.
    if (!QFileInfo::exists(QStringLiteral("/etc/fonts/fonts.conf")) && QFileInfo::exists(fonts) &&
        qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        qputenv("FONTCONFIG_FILE", QFile::encodeName(fonts));
}

void LoadFontsAndQtTranslations(const QString& programPath) {
    if (!programPath.isEmpty()) {
        const QDir fonts(CardFolder(programPath, "fonts"));
        for (const QString& font : fonts.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(fonts.filePath(font));
    }
    if (MessageLanguage() != platform::kLangJapanese)
        return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString card = programPath.isEmpty() ? QString() : CardFolder(programPath, "translations");
    // The card's copy is tried before Qt's installed one. If neither loads, the translator is
    // never installed but stays owned by the application.
    if (translator->load(QStringLiteral("qt_ja"), card) ||
        translator->load(QStringLiteral("qt_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}
