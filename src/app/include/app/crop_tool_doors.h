#pragma once
// The crop tool and the crop rectangle's model meet here: the tool's doors to the model, and the
// model's doors to the document window's view (conversions, invalidation, cursors).

// Registers the crop tool and installs both sets of doors (called once at start-up).
void install_crop_tool();
