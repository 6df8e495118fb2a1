// The goalkeeper with the ball and at dead balls: holding, distributing,
// facing free kicks.
#pragma once

// 1 when an opposing free kick is taken in his defensive third, so that he
// organises himself for it (ACTION_KEEPER_FREEKICK).
int KEEPER_facesFreeKick(int keeper);
// The goalkeeper passes the ball on from his hands (flag 0).
int KEEPER_distribute(int keeper, int flag);
