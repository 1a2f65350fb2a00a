// The one diagnostic line of a start that failed, made from the error that ended it:
//
//     thread 'main' failed at src\main:31:49: called a required value that was absent
//
// The error names its own place (Error::site); the entry writes the line once, wherever the failure
// was raised.
#pragma once

#include "host/base/result.h"

#include <string>

namespace host {

// "thread 'main' failed at " + failure.site + ": " + failure.text, without a line feed.
std::string startDiagnosticLine(Error const& failure);

// Writes startDiagnosticLine(failure) and a line feed to standard error and flushes it. Any thread.
void writeStartDiagnostic(Error const& failure);

} // namespace host
