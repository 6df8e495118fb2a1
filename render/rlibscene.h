// Driver scenes drawn through the scene library: a lit, textured ball,
// instanced cubes with levels of detail, a transparent group through the
// queue, split drawing and an animated part. They join the driver scenes
// (render/drvscene.h), so every driver must draw them alike.
#pragma once

void RLIBSCENE_ball();
void RLIBSCENE_cubes();
void RLIBSCENE_queue();
void RLIBSCENE_split();
void RLIBSCENE_anim();

// Draws a model file's object (its parts of the prefix) lit, with a
// checker on every texture, seen from the eye toward the centre of its box,
// into window 2 of the open mode. 0 with the reason when the file is
// refused or holds no such object.
int RLIBSCENE_model(const void *image, int size, const char *object, const char *parts, const float *eye,
                    char *why, int whySize);
