#pragma once
// Installs the document model's pictures, scrap pictures and samplers into the mip-map
// pyramid of core (which cannot call up into the document model by itself). The application
// calls this once at start-up, before any pattern or nozzle is made ready.
void install_mip_picture_host();
