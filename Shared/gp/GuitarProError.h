// The error shared by every Guitar Pro reader and the ZIP reader, and the result type they return.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace fv {

struct GuitarProError {
    enum class Case {
        unsupported,  // a binary Guitar Pro file of a version we can't read; `version` holds its text
        notGuitarPro, // not a Guitar Pro file at all
        damaged,      // looks like one, but is cut short, out of its limits or inconsistent
    };

    Case kind = Case::damaged;
    std::string version; // only for `unsupported`

    static GuitarProError unsupported(std::string versionText) {
        return {Case::unsupported, std::move(versionText)};
    }
    static GuitarProError notGuitarPro() { return {Case::notGuitarPro, {}}; }
    static GuitarProError damaged() { return {Case::damaged, {}}; }

    bool operator==(const GuitarProError&) const = default;
};

// A whole value or one error, never a partial result.
template <class T> class GPResult {
public:
    GPResult(T value) : v_(std::move(value)) {}
    GPResult(GuitarProError error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(v_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(v_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const GuitarProError& error() const {
        assert(!ok());
        return std::get<1>(v_);
    }

private:
    std::variant<T, GuitarProError> v_;
};

} // namespace fv
