// SPDX-License-Identifier: GPL-3.0-or-later
// Programming errors: the only failures that throw. Everything else is logged and skipped.
#pragma once
#include <stdexcept>
#include <string>

namespace engine {

class ProgrammingError : public std::logic_error {
public:
    explicit ProgrammingError(const std::string& what) : std::logic_error(what) {}
};

} // namespace engine
