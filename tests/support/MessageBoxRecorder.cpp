/*
 * Installs a message-box hook for the recorder's lifetime and removes it in the destructor. Each
 * box is recorded under the lock, and queued answers are used first-in first-out. Without one, a
 * Yes/No box gets IDNO and every other type gets IDOK.
 */
#include "tests/support/MessageBoxRecorder.h"

#include "platform/ui/MessageBox.h"

MessageBoxRecorder::MessageBoxRecorder() {
    platform::SetMessageBoxHook([this](const QString& caption, const QString& text, unsigned type) {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({caption, text, type});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    platform::SetMessageBoxHook(nullptr);
}

void MessageBoxRecorder::QueueAnswer(int answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<MessageBoxRecorder::Box> MessageBoxRecorder::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}
