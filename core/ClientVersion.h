#pragma once

#include <QString>

// The client's version: "3.1.0" for people, 310 for the update server. Kept in a file of its own so
// that a build can stamp another version on the same code (the tests' newer client does).
QString ClientVersionText();
int ClientVersionNumber();
