#pragma once

#include "core/UpdateJob.h"

// Fetches the user manual named by the server, saves it where the user chooses and opens it.
int DownloadManual(UpdateJob& job);

// Thread function: runs DownloadManual, tells the window the job is done, frees the job.
unsigned ManualThreadEntry(UpdateJob* job);
