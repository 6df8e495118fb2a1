// Front-end objects: the object types and the front-end sound requests.
#pragma once

// Requests front-end sound effect 0..7 for an object (or none) at a
// priority; returns the sound object.
void *FEOBJ_soundPlay(void *object, int effect, int priority);
