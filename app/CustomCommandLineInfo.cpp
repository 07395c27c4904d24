/*
 * Turns the tool's arguments into its two switch flags.
 */
#include "app/CustomCommandLineInfo.h"

CCustomCommandLineInfo::~CCustomCommandLineInfo() = default;

void CCustomCommandLineInfo::ParseParam(const QString& param, bool, bool) {
    if (param == u"b")
        m_bSwitchB = true;
    else if (param == u"e")
        m_bSwitchE = true;
}

void ParseCommandLine(CCustomCommandLineInfo& info, const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isFlag = argument.startsWith(u'-') || argument.startsWith(u'/');
        // isLast is true only for the final argument. A bare "b" counts the same as "-b" or "/b".
        info.ParseParam(isFlag ? argument.mid(1) : argument, isFlag, i + 1 == arguments.size());
    }
}
