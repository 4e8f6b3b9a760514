// The program's start-up: builds the context on its own thread and runs the window shell.
#pragma once

namespace quellmark {

// Returns only if the shell's run ends without error; every fatal stop exits with code 101.
void run();

}  // namespace quellmark
