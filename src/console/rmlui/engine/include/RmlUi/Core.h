// Familiar include path for the interface engine.
#pragma once
#include "console/rmlui/engine/core.h"
#include "console/rmlui/engine/form_controls.h"
