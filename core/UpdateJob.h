#pragma once

#include "core/JobHost.h"

#include <QString>

#include <memory>

// What a worker thread is given. The thread's entry function owns it and frees it.
struct UpdateJob {
    std::shared_ptr<IJobHost> window; // target of every private message
    QString serial;
    QString password;
    QString programPath;
    bool notify = false;
    bool batch = false;
    // Set by the update worker: the card is up to date (files downloaded or nothing to do), or the
    // job handed over to a new client. Batch runs report it as the exit status.
    bool succeeded = false;
};
