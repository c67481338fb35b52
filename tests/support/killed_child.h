#pragma once

#include <functional>

// Crash tests: the program killed at one chosen moment. `body` runs in a forked
// child on its own connection to the test database; when it reaches the moment
// it calls `killHere`, which never returns: the parent kills the child there with
// SIGKILL and opens the database again. True when the child reached the moment;
// else false with `exitCode` set to how the child ended (6: `body` returned,
// 4: it raised).
bool KillChildAt(const std::function<void(const std::function<void()>& killHere)>& body, int& exitCode);
