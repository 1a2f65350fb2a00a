// Reading "notification" calls.
#include "host/modules/notification_request.h"

#include "host/modules/message_fields.h"

namespace host::modules {

namespace {

// Percent-encodes what a file address may not hold as it is, byte by byte, so that any file name (one
// with a space, "#" or "%", or one that is not UTF-8) makes an address that reads back to the same path.
std::string fileAddressFor(std::string const& path) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (unsigned char const byte : path) {
        bool const plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' || byte == '_' || byte == '.' ||
                           byte == '~';
        if (plain) {
            address.push_back(static_cast<char>(byte));
        } else {
            address.push_back('%');
            address.push_back(kHex[byte >> 4]);
            address.push_back(kHex[byte & 0x0F]);
        }
    }
    return address;
}

} // namespace

Result<NotificationRequest> decodeNotification(nlohmann::json const& message) {
    MessageFields const fields(message);
    auto options = fields.value("options");
    if (!options)
        return options.error();
    if (!(*options)->is_object())
        return makeError(ErrorKind::InvalidInput, invalidType("options", "an object", **options));
    MessageFields const optionFields(**options);
    auto title = optionFields.string("title");
    if (!title)
        return title.error();
    auto body = optionFields.optionalString("body");
    if (!body)
        return body.error();
    auto icon = optionFields.optionalString("icon");
    if (!icon)
        return icon.error();
    NotificationRequest request{std::move(*title), body->value_or(""), ""};
    if (*icon && !(*icon)->empty())
        request.icon = (**icon)[0] == '/' ? fileAddressFor(**icon) : **icon;
    return request;
}

} // namespace host::modules
