#pragma once

#include <QString>

// The update.php login form: "serial=", "&pwd=" (values percent-encoded), "&notify=1" when asked,
// "&batch=1" when asked, then "&clientversion=" and the client's version number.
QString LoginFormText(const QString& serial, const QString& password, bool notify, bool batch);
