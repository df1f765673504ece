#pragma once

class QObject;

// Deletes `object` while the application object still exists: at the start of its
// destruction, before Qt forgets the application. An object that owns threads, such as a
// network access manager, must end then: its threads may still deliver events while it
// waits for them, and an event delivered after the application is gone crashes. Objects
// are deleted in the reverse order of their registration; one deleted earlier is skipped.
void deleteBeforeAppEnds(QObject *object);
