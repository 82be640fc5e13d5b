#pragma once

namespace vedra {
// The program: sets up the application, creates the main window, runs the loop.
int RunVedra(int argc, char** argv);
}  // namespace vedra
