#pragma once

#include <QString>

// File-name rules: a work's title and a media address into a safe Windows file name.

// `name` without the characters Windows refuses (each replaced by "_"), trimmed, cut to at
// most 60 UTF-16 code units between two characters (never inside an emoji),
// "veldo_<milliseconds>" when nothing is left; `ext` (with its dot, its refused characters
// replaced the same way) appended unless the name already ends with it. A name Windows keeps
// for a device ("CON", "nul.txt") gets a leading "_", and dots or spaces at the end, which
// Windows would drop, become "_".
QString sanitizeFileName(const QString &name, const QString &ext = {});

// Splits a complete file name into base and extension (lower-cased, at most 5 characters
// with the dot) and sanitises it.
QString safeFileName(const QString &name);

// The lower-case extension of the last dot-part of the address's path when it is a dot and 1
// to 4 ASCII letters or digits; otherwise the empty text.
QString extensionOf(const QString &url);

// The address's own extension when it is a known video extension, otherwise ".mp4".
QString videoExtOf(const QString &url);

// The `n`-th name for a file that `name` (already safe) would collide with: " (n)" before its
// extension ("clip.mp4" -> "clip (2).mp4", "README" -> "README (2)"); `name` itself for n < 2.
QString numberedFileName(const QString &name, int n);
