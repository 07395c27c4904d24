#pragma once

#include <QString>
#include <QStringList>

// The tool's two switches. Everything else on the command line is ignored.
class CCustomCommandLineInfo {
public:
    virtual ~CCustomCommandLineInfo();

    // param: the argument without its one stripped "-" or "/". Compared whole and case-sensitively.
    virtual void ParseParam(const QString& param, bool isFlag, bool isLast);

    bool m_bSwitchE = false; // started by the predecessor after a self-update
    bool m_bSwitchB = false; // unattended (batch) update run
};

// Strips one leading "-" or "/" from each argument (program name excluded) and hands it to ParseParam.
void ParseCommandLine(CCustomCommandLineInfo& info, const QStringList& arguments);
