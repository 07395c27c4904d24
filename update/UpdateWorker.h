#pragma once

#include "core/UpdateJob.h"

// One update job on the worker thread: log in, then act on the server's answer. Returns 1 when the
// entry table cannot be allocated, 0 otherwise.
int RunUpdate(UpdateJob& job);
