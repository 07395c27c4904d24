/*
 * Assembles the update login form into one string, posted as a single field; flags appear only
 * when asked, the version always last.
 */
#include "update/LoginForm.h"

#include "core/ClientVersion.h"
#include "net/FormEncoding.h"

QString LoginFormText(const QString& serial, const QString& password, bool notify, bool batch) {
    QString form = QStringLiteral("serial=") + FormValue(serial) + QStringLiteral("&pwd=") + FormValue(password);
    if (notify)
        form += QStringLiteral("&notify=1");
    if (batch)
        form += QStringLiteral("&batch=1");
    return form + QStringLiteral("&clientversion=") + QString::number(ClientVersionNumber());
}
