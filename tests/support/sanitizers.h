#pragma once

// Memory figures mean nothing under AddressSanitizer (its quarantine keeps freed memory), so
// tests that measure memory skip themselves in sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
#define VELDO_SKIP_UNDER_SANITIZERS() QSKIP("memory is not measured under AddressSanitizer")
#else
#define VELDO_SKIP_UNDER_SANITIZERS() (void)0
#endif
