/*
 * Implements IJobHost for tests. Calls are recorded under one mutex, each progress message takes
 * its pending record from ProgressRecords at once, and boxes and dialogs return the values set in
 * the public script fields.
 */
#include "tests/support/ScriptedJobHost.h"

#include "core/JobMessages.h"
#include "core/ProgressRecords.h"

bool ScriptedJobHost::PostMessage(unsigned message, quintptr, qintptr) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
    if (message == WM_APP_FILE_STEP) {
        // One record is taken per step message. replaceStatus restarts the log with the new text;
        // otherwise the text is appended, so "A" then an appended "B" gives "AB". StatusTexts
        // keeps the log after every step.
        const FileStepRecord step = ProgressRecords().TakeFileStep();
        m_log = step.replaceStatus ? step.statusText : m_log + step.statusText;
        m_statusTexts.push_back(m_log);
        filesDone = step.filesDone;
        filesTotal = step.filesTotal;
    } else if (message == WM_APP_BYTE_PROGRESS) {
        // The byte record is taken and dropped; only the message id is kept.
        ProgressRecords().TakeByteProgress();
    }
    return true;
}

int ScriptedJobHost::MessageBox(const QString& text, unsigned type) {
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({text, type});
    // Every box other than Yes/No returns IDOK at once, so queued answers are spent only on Yes/No
    // boxes.
    if ((type & MB_TYPEMASK) != MB_YESNO)
        return IDOK;
    if (boxAnswers.empty())
        return IDNO;
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

void ScriptedJobHost::ShowControl(int id, bool show) {
    std::lock_guard lock(m_mutex);
    m_controls.emplace_back(id, show);
}

int ScriptedJobHost::RunAgreementDialog() {
    return agreementAnswer;
}

int ScriptedJobHost::RunRegistrationDialog(CHttpRequest& request, int& result) {
    // Delegates to the scripted function, whose default cancels.
    return registration(request, result);
}

bool ScriptedJobHost::RunSaveDialog(const QString& defaultName, QString& chosenPath) {
    std::lock_guard lock(m_mutex);
    offeredName = defaultName;
    chosenPath = savePath;
    // An empty savePath reports a cancel, yet chosenPath is still set to the empty path.
    return !savePath.isEmpty();
}

bool ScriptedJobHost::OpenDocument(const QString& path) {
    std::lock_guard lock(m_mutex);
    opened.push_back(path);
    return viewerFound;
}

std::vector<ScriptedJobHost::Box> ScriptedJobHost::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<QString> ScriptedJobHost::BoxTexts() const {
    std::vector<QString> texts;
    for (const Box& box : Boxes())
        texts.push_back(box.text);
    return texts;
}

std::vector<QString> ScriptedJobHost::StatusTexts() const {
    std::lock_guard lock(m_mutex);
    return m_statusTexts;
}

std::vector<std::pair<int, bool>> ScriptedJobHost::Controls() const {
    std::lock_guard lock(m_mutex);
    return m_controls;
}

std::vector<unsigned> ScriptedJobHost::Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}
