#pragma once

#include <QStringList>

class CCustomCommandLineInfo;
class CQuelmarUpDlg;

// The program's entry into the dialog framework: reads the command line, runs the main window as a
// modal dialog, and ends when it ends.
class CQuelmarUpApp {
public:
    // Runs the whole program; returns the process exit status.
    int Run(const QStringList& arguments);

    // Hands the switches to the window: "e" asks for the clean-up and the automatic start, "b" for the
    // automatic start in batch form.
    static void ApplySwitches(const CCustomCommandLineInfo& info, CQuelmarUpDlg& window);

private:
    bool InitInstance(const QStringList& arguments);

    int m_exitStatus = 0;
};
