#include "app/CardFiles.h"
#include "app/InformationSwitches.h"
#include "app/QuelmarUpApp.h"
#include "platform/ProgramPath.h"
#include "platform/RuntimeFolder.h"
#include "platform/ui/Headless.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

// The one application object, constructed before main runs, like the message catalog's language.
static CQuelmarUpApp theApp;

int main(int argc, char** argv) {
    if (AnswerInformationSwitches(std::vector<std::string>(argv + 1, argv + argc), stdout))
        return 0;
    platform::PrepareRuntimeFolder();
    platform::PrepareHeadlessIfNoDisplay();
    const QString programPath = platform::ProgramFilePath();
    UseCardPlugins(programPath);
    // Qt sees only the program's name: its own options ("-platform", "-style"...) would take the tool's
    // switches as their values. The platform comes from the environment as usual.
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    LoadFontsAndQtTranslations(programPath);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return theApp.Run(arguments);
}
