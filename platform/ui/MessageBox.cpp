/*
 * Shows application-wide message boxes: a test hook takes them first, headless runs print them to
 * standard error, and otherwise the box runs on the GUI thread while the caller waits. The title
 * and the hook are process-wide and shared under one mutex.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/GuiThread.h"
#include "platform/ui/Headless.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex;
QString g_title;
MessageBoxHook g_hook;

// The headless and shut-down answer is IDNO for a yes/no box and IDOK for every other type.
int DefaultAnswer(unsigned type) {
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ShowOnGuiThread(const QString& caption, const QString& text, unsigned type) {
    QMessageBox box(IconOf(type), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        // Closing the box or pressing Escape gives No, so anything but Yes maps to IDNO.
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

} // namespace

void SetApplicationTitle(const QString& title) {
    std::lock_guard lock(g_mutex);
    g_title = title;
}

QString ApplicationTitle() {
    std::lock_guard lock(g_mutex);
    return g_title;
}

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard lock(g_mutex);
    g_hook = std::move(hook);
}

int AfxMessageBox(const QString& text, unsigned type) {
    MessageBoxHook hook;
    QString caption;
    {
        std::lock_guard lock(g_mutex);
        hook = g_hook;
        caption = g_title;
    }
    if (hook)
        return hook(caption, text, type);
    if (IsHeadless()) {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stderr);
        return DefaultAnswer(type);
    }
    return RunOnGuiThread([&] { return ShowOnGuiThread(caption, text, type); }, DefaultAnswer(type));
}

} // namespace platform
