#pragma once
// The fast display's one-shot timers over the toolkit's timers, so the high-quality redraw comes
// a quarter of a second after the last activity whether or not the user keeps moving the mouse.
void InstallDisplayTimer();
