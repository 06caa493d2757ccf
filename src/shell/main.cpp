/*
 * Hands the process straight to RunProgram, which exits by itself.
 */
#include "shell/program_entry.h"

int main(int argc, char** argv) {
    quorvane::shell::RunProgram(argc, argv);
}
