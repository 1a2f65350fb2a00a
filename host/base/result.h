// The host's one error model: a value that is either a result or an Error with a kind and the exact
// text that the page, the log or the diagnostic shows. Usage:
//
//     Result<int> parsePort(std::string_view text);
//     auto port = parsePort("80");
//     if (!port) return port.error();
//     use(*port);
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace host {

// How an error is answered: a refusal settles a page call, a not-found may fall back, an Io or System
// error carries the operating system's message.
enum class ErrorKind {
    Refused,
    InvalidInput,
    NotFound,
    Io,
    System,
};

struct Error {
    ErrorKind kind;
    std::string text;
    // The place inside the host that the diagnostic of a failed start names, as "path:line:column"
    // ("src\\main:31:49"); set where that place is known, empty everywhere else.
    std::string site;

    friend bool operator==(Error const&, Error const&) = default;
};

[[nodiscard]] inline Error makeError(ErrorKind kind, std::string text) {
    return Error{kind, std::move(text), std::string()};
}

// `error` with the place that its diagnostic names.
[[nodiscard]] inline Error atSite(Error error, std::string site) {
    error.site = std::move(site);
    return error;
}

namespace detail {
[[noreturn]] inline void abortOnBadAccess(char const* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}
} // namespace detail

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    explicit operator bool() const { return m_state.index() == 0; }
    bool hasValue() const { return m_state.index() == 0; }

    // Reading the value of a failed result is a programming error and aborts.
    T& value() & {
        if (!hasValue())
            detail::abortOnBadAccess("Result::value() called on an error");
        return std::get<0>(m_state);
    }
    T const& value() const& {
        if (!hasValue())
            detail::abortOnBadAccess("Result::value() called on an error");
        return std::get<0>(m_state);
    }
    T&& value() && {
        if (!hasValue())
            detail::abortOnBadAccess("Result::value() called on an error");
        return std::get<0>(std::move(m_state));
    }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }

    Error const& error() const {
        if (hasValue())
            detail::abortOnBadAccess("Result::error() called on a value");
        return std::get<1>(m_state);
    }

private:
    std::variant<T, Error> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    explicit operator bool() const { return !m_failed; }
    bool hasValue() const { return !m_failed; }

    Error const& error() const {
        if (!m_failed)
            detail::abortOnBadAccess("Result::error() called on a value");
        return m_error;
    }

private:
    Error m_error{};
    bool m_failed = false;
};

} // namespace host
