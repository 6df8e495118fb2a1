# The domestic cup part of a national season (compiled once for every league
# with -D TYPE=): the season's draw puts 16 clubs into ties 0-7; single
# matches on weekday 4 decided on the day, the winners meeting in the next
# round (round of 16 in October, quarter-finals in December, semi-finals in
# February, the final in April).
NAME "DOMESTIC CUP"
VERSION 1 1 ${TYPE} 0
STAGE_AMNT 1
CREATE stage 0
STAGE_TYPE 2
GROUP_AMNT 8
PLAYOFF_TREE_SIZE tree16
MATCH_PLAY_TYPE play
SCHEDULE_TYPE blocks
REPEAT g 0 13
SET R = g / 8 + g / 12 + g / 14
CREATE group ${g}
GROUP_TEAM_AMNT 2
PLAYOFF_ROUND $[55 + R]
TEAM_MATCHNUM 1
POINTS_WIN 3
POINTS_DRAW 1
POINTS_LOSE 0
INGAME_TIEBREAKER_RULE1 35
TIEBREAKER_RULE1 28
ADVANCE_RULE1 place 1 to group $[8 + g / 2]
SCHEDULE tie legs 1 from $[R / 2]-$[(9 + 2 * R) % 12 + 1]-01@4 gap 7 slot 38
END_REPEAT
CREATE group 14
GROUP_TEAM_AMNT 2
PLAYOFF_ROUND final
TEAM_MATCHNUM 1
POINTS_WIN 3
POINTS_DRAW 1
POINTS_LOSE 0
INGAME_TIEBREAKER_RULE1 35
TIEBREAKER_RULE1 28
SCHEDULE tie legs 1 from 1-04-22@4 gap 7 slot 38
RETURN_FRONTEND
STAGE_END
END
