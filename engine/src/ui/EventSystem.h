#pragma once
// The event system is public (engine/UI.h); the World includes it from here.
#include "engine/UI.h"
