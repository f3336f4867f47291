// Sets or clears environment variables for a test and puts the old values back.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "tests/support/portable.h"

namespace test_support {

class EnvGuard {
public:
    void set(const char *name, const char *value)
    {
        // Only the first set of a name saves its value. A second set would otherwise record the
        // test's own value as the old one, and the destructor would put that back.
        if (!saved_.count(name)) {
            const char *old = std::getenv(name);
            // nullopt stands for a variable that did not exist, as distinct from one set to an
            // empty text, so the destructor knows to remove it.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        for (auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace test_support
