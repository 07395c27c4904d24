#pragma once

#include <QString>

#include <deque>
#include <mutex>
#include <vector>

// Answers every message box while it exists, from any thread, and remembers what was shown.
class MessageBoxRecorder {
public:
    struct Box {
        QString caption;
        QString text;
        unsigned type;
    };

    MessageBoxRecorder();
    ~MessageBoxRecorder();

    // The answer to the next box (IDOK for OK boxes and IDNO for Yes/No boxes when none is queued).
    void QueueAnswer(int answer);
    std::vector<Box> Boxes() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    std::deque<int> m_answers;
};
