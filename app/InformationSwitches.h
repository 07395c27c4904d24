#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The switches a Linux user expects, answered in the terminal before any window exists: "--help" and
// "--version". Returns whether one was given (the program then ends with status 0); the text goes to
// out in the user's language.
bool AnswerInformationSwitches(const std::vector<std::string>& arguments, std::FILE* out);
