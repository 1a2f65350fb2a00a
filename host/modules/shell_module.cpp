// Shell "open".
#include "host/modules/shell_module.h"

#include "host/modules/message_fields.h"

#include "host/base/system_error_text.h"

#include <cerrno>

namespace host::modules {

std::string openValidationRefusal() {
    return std::string(kOpenFailedPrefix) +
           "Scoped command argument at position 0 was found, but failed regex validation " +
           std::string(security::ShellOpenPattern::kPatternText);
}

// "open" and "xdg-open" both run xdg-open. "start", "safari" and any other name give nullopt,
// which shellOpen turns into the missing-program answer.
std::optional<OpenProgram> openProgramFor(std::string_view name) {
    if (name == "open" || name == "xdg-open")
        return OpenProgram{"xdg-open", {}};
    if (name == "gio")
        return OpenProgram{"gio", "open"};
    if (name == "gnome-open" || name == "kde-open" || name == "wslview" || name == "firefox" ||
        name == "google-chrome" || name == "chromium")
        return OpenProgram{name, {}};
    return std::nullopt;
}

Result<ShellOpenRequest> decodeShellOpen(nlohmann::json const& message) {
    MessageFields const fields(message);
    auto address = fields.string("path");
    if (!address)
        return address.error();
    // An absent `with` leaves the optional empty, which sends the address to the system opener
    // instead of a named program.
    auto with = fields.optionalString("with");
    if (!with)
        return with.error();
    return ShellOpenRequest{std::move(*address), std::move(*with)};
}

Result<void> shellOpen(ShellOpenRequest const& request, security::ShellOpenPattern const& pattern,
                       platform_api::SystemOpener& opener, ProgramStarter const& starter) {
    // The name is checked before the pattern, so an unknown `with` is refused with
    // kUnknownProgramPrefix even when the address would also fail the pattern.
    if (request.with) {
        bool known = false;
        for (std::string_view const name : kOpenProgramNames)
            known = known || *request.with == name;
        if (!known)
            return makeError(ErrorKind::Refused, std::string(kUnknownProgramPrefix) + *request.with);
    }
    if (!pattern.admits(request.address))
        return makeError(ErrorKind::Refused, openValidationRefusal());

    Result<void> opened;
    if (!request.with) {
        opened = opener.open(request.address);
    } else if (auto program = openProgramFor(*request.with)) {
        std::vector<std::string> arguments;
        if (!program->leadingArgument.empty())
            arguments.emplace_back(program->leadingArgument);
        arguments.push_back(request.address);
        opened = starter(std::string(program->program), arguments);
    } else {
        // "start" and "safari" name no program of this system: the same answer as a missing program,
        // without looking for something of that name on PATH.
        opened = makeError(ErrorKind::System, systemErrorText(ENOENT));
    }
    // Keeps the failure's kind and prefixes its text, so a missing program reads "failed to open:
    // " followed by the system's ENOENT message.
    if (!opened)
        return makeError(opened.error().kind, std::string(kOpenFailedPrefix) + opened.error().text);
    return {};
}

} // namespace host::modules
