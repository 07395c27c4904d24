#include "update/ManualDownload.h"

#include "app/core/JobMessages.h"

int DownloadManual(UpdateJob&) {
    // Not built yet: the manual download arrives with its own issue.
    return 0;
}

unsigned ManualThreadEntry(UpdateJob* job) {
    const int result = DownloadManual(*job);
    job->window->PostMessage(WM_APP_JOB_DONE);
    delete job;
    return static_cast<unsigned>(result);
}
