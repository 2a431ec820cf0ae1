// Sets or removes an environment variable of the test process, on either system (the C
// runtime's copy, which getenv reads).
#pragma once

#include <cstdlib>

namespace orvel::test {

inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value ? value : "");  // an empty value removes it
#else
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
#endif
}

}  // namespace orvel::test
