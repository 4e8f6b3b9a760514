// A value or an error, with the member names of std::expected (GCC 12 has none).
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quellmark {

// The error half of a result. Built by fail or by braces, it converts into any result whose E can
// be constructed from its E.
template <class E>
struct unexpected {
    E error;
};

// Lets unexpected{text} deduce E from its argument without naming it.
template <class E>
unexpected(E) -> unexpected<E>;

// Shorthand for the common case: an error that is one text.
inline unexpected<std::string> fail(std::string text) { return {std::move(text)}; }

// Index 0 of the variant holds the value and index 1 the error. Every accessor goes through
// std::get, so reading the side that is not held throws std::bad_variant_access.
template <class T, class E = std::string>
class result {
  public:
    using value_type = T;
    using error_type = E;

    // Holds a default-built T, so a default result counts as success.
    result()
        requires std::is_default_constructible_v<T>
        : state_(std::in_place_index<0>) {}
    // Implicit, so a function returning result<T> can simply return a T.
    template <class U = T>
        requires std::is_constructible_v<T, U&&>
    result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
        requires std::is_constructible_v<E, G&&>
    result(unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(state_); }
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

  private:
    std::variant<T, E> state_;
};

// result<void>: success carries nothing.
template <class E>
class result<void, E> {
  public:
    result() = default;
    template <class G>
        requires std::is_constructible_v<E, G&&>
    result(unexpected<G> failure) : error_(std::move(failure.error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    const E& error() const& { return error_; }
    E&& error() && { return std::move(error_); }

  private:
    // error_ is built even on success, so error() of a successful result<void> returns a
    // default-built E; only failed_ tells the two cases apart.
    E error_{};
    bool failed_ = false;
};

}  // namespace quellmark
