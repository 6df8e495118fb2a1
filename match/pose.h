// Poses from playing chains: sampling and blending key pairs into the
// 26-bone pose, renormalising, turning the head, the world bone matrices,
// the auxiliary drawing bones and the 28-byte compact pose record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cmn/vec.h"
#include "match/motion.h"

// A bone's world rotation (rows, 16.16) and position.
struct MotionBoneMatrix {
    FixMat3 rot;
    FixVec3 pos;
};

// Compact pose record: 7 little-endian words, 28 bytes in files.
enum { MOTION_COMPACT_BYTES = 28, MOTION_COMPACT_LAYERS = 3 };
struct MotionCompactPose {
    uint32_t w[7]; // layer i: w[2i] word A, w[2i + 1] word B; w[6] the tail
};
void MOTION_readCompactPose(const uint8_t *bytes, MotionCompactPose *out);
void MOTION_writeCompactPose(const MotionCompactPose *record, uint8_t *bytes);

void MOTION_sampleKeys(MotionPose *pose, const MotionAnim *clip, const MotionKey *keyA, const MotionKey *keyB,
                       int mirrored, int32_t heading, int32_t fraction);
void MOTION_sampleKey(MotionPose *pose, const MotionAnim *clip, const MotionKey *key, int mirrored,
                      int32_t heading);
void MOTION_blendKeys(MotionPose *pose, const MotionAnim *clip, const MotionKey *keyA, const MotionKey *keyB,
                      int mirrored, int32_t heading, int32_t fraction, Fixed weight);
void MOTION_normalizePose(MotionPose *pose);
void MOTION_applyHeadYaw(MotionPose *pose, int32_t yaw);
void MOTION_applyHeadPitch(MotionPose *pose, int32_t pitch);
uint32_t MOTION_samplePose(MotionState *head, MotionPose *pose);
// What MOTION_samplePose leaves in the chain, without the pose: every state
// it would read has its keys brought up to its time, and the head's key
// flags are returned. For a step whose figures nobody draws.
uint32_t MOTION_refreshPoseKeys(MotionState *head);
// Blends one older state into the pose; moves headValues (yaw, pitch)
// toward the state's by the same weight.
void MOTION_blendState(MotionState *state, MotionPose *pose, int32_t headValues[2], Fixed weight);
uint32_t MOTION_sampleCompact(MotionState *head, MotionPose *pose);
void MOTION_getBoneMatrices(MotionState *head, MotionBoneMatrix matrices[MOTION_BONES], MotionPose *pose);
void MOTION_poseToMatrices(MotionBoneMatrix matrices[MOTION_BONES], const MotionPose *pose, const Fixed root[3]);
void MOTION_blendPoses(MotionPose *out, const MotionPose *a, const MotionPose *b, Fixed t);
// Negates b when a is not closer to b than to −b.
void MOTION_alignQuat(const Fixed a[4], Fixed b[4]);
void MOTION_adjustPose(const MotionPose *source, MotionPose *out);

void MOTION_makeCompactPose(MotionCompactPose *record, MotionState *head);
uint32_t MOTION_applyCompactPose(const MotionCompactPose *record, MotionPose *pose, int figure);
uint32_t MOTION_blendCompactPoses(const MotionCompactPose *a, const MotionCompactPose *b, Fixed t,
                                  MotionPose *pose, int figure);
MotionDecoder *MOTION_getScratchDecoder(int figure, int layer);
void MOTION_sampleClipAt(MotionAnim *clip, int32_t time, int mirrored, int32_t heading, MotionPose *pose,
                         MotionDecoder *decoder);
void MOTION_blendClipAt(MotionAnim *clip, int32_t time, int mirrored, int32_t heading, MotionPose *pose,
                        Fixed weight, MotionDecoder *decoder);
