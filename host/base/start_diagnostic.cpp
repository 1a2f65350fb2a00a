// Writing the diagnostic of a failed start.
#include "host/base/start_diagnostic.h"

#include <cstdio>

namespace host {

std::string startDiagnosticLine(Error const& failure) {
    return "thread 'main' failed at " + failure.site + ": " + failure.text;
}

void writeStartDiagnostic(Error const& failure) {
    std::string const line = startDiagnosticLine(failure) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace host
