#pragma once

#include "platform/platform_adapter.h"

#include <memory>

// A new adapter for the platform this build runs on.
std::unique_ptr<PlatformAdapter> createPlatformAdapter();

// The one adapter of the run, created on first use.
PlatformAdapter &platform();
