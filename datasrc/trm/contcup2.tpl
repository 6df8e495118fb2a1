# The second continental cup (the competition of its own and the part of a
# national season whose club plays in it): a knock-out of 32 clubs dealt in
# order into 16 ties, every round home and away on weekday 5 from September
# to April, the final a single match in May.
NAME "SECOND CUP"
STAGE_AMNT 1
CREATE stage 0
STAGE_TYPE 2
GROUP_AMNT 16
PLAYOFF_TREE_SIZE tree32
MATCH_PLAY_TYPE play
SCHEDULE_TYPE blocks
REPEAT g 0 29
SET R = g / 16 + g / 24 + g / 28
CREATE group ${g}
GROUP_TEAM_AMNT 2
PLAYOFF_ROUND $[54 + R]
TEAM_MATCHNUM 2
POINTS_WIN 0
POINTS_DRAW 0
POINTS_LOSE 0
INGAME_TIEBREAKER_RULE1 36
TIEBREAKER_RULE1 22
TIEBREAKER_RULE2 25
TIEBREAKER_RULE3 32
ADVANCE_RULE1 place 1 to group $[16 + g / 2]
SCHEDULE tie legs 2 from $[(R + 1) / 3]-$[(8 + 2 * R) % 12 + 1]-01@5 gap 14 slot 38
END_REPEAT
CREATE group 30
GROUP_TEAM_AMNT 2
PLAYOFF_ROUND final
TEAM_MATCHNUM 1
POINTS_WIN 3
POINTS_DRAW 1
POINTS_LOSE 0
INGAME_TIEBREAKER_RULE1 35
TIEBREAKER_RULE1 28
SCHEDULE tie legs 1 from 1-05-08@5 gap 7 slot 38
RETURN_FRONTEND
STAGE_END
END
