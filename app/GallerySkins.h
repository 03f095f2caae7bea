#pragma once
// The skin table's rows as the model viewer and the portrait maker take them.
#include "window/Gallery.h"

namespace tb::app {

/// Loads the configuration tables (logged when they cannot be read) and answers every role's
/// skins; empty without tables.
GallerySkins SkinsForGallery();

}  // namespace tb::app
