#pragma once
// Expected failures from input come back as values: a Result<T> holds either a value or an Error.
// An Error carries a machine-readable code, the user-facing message (already in the program's own
// words) and where it happened (file and line, candle and date, setting name...).

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kestrelon::core {

struct Error {
    std::string code;    // short stable identifier, e.g. "history.bad-field"
    std::string message; // the text a user sees
    std::string where;   // file:line, key name, candle number; may be empty
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) { }
    Result(Error error) : m_state(std::move(error)) { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

inline Error makeError(std::string code, std::string message, std::string where = {})
{
    return Error { std::move(code), std::move(message), std::move(where) };
}

} // namespace kestrelon::core
