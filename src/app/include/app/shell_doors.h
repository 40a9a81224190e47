#pragma once
// The shell's services to the modules below it: the save prompt and the in-place save of closing
// documents, the application and system events, the dispatcher, keys, preferences, the command
// line's script run, window lookups, zoom and the overlay's stock colours. Called at start-up.
void install_shell_doors();
