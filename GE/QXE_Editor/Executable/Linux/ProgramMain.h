#pragma once
// The program's run from its arguments to its exit status: one running copy, the preferences
// file for the whole run, and the application from its first event to its quit. The editor
// core in force (EditorCore()) is the one installed before.

int RunProgram(int argc, char** argv);
