# A second series (compiled for types 49-55 with -D TYPE= -D G= -D N=): G
# groups of N nations, each group from its own database group, meeting at
# home and away from September; then a knock-out of single matches decided
# on the day in June. Two groups: each winner meets the other group's
# runner-up in the semi-finals. Four groups: the winners of groups 0 and 1
# and of groups 2 and 3 meet. Three groups: a tree of eight in which the
# winners of groups 0 and 1 have byes, the winner of group 2 meets the best
# runner-up and the second-best runner-up has a bye (the runners-up are
# ranked at the stage's end).
NAME "SECOND SERIES"
VERSION 1 1 ${TYPE} 0
SET F = 2 + 2 * (G % 2)
STAGE_AMNT 2
CREATE stage 0
STAGE_TYPE 1
GROUP_AMNT ${G}
MATCH_PLAY_TYPE play
SCHEDULE_TYPE blocks
REPEAT g 0 $[G - 1]
CREATE group ${g}
GROUP_TEAM_AMNT ${N}
TEAM_MATCHNUM 2
POINTS_WIN 3
POINTS_DRAW 1
POINTS_LOSE 0
TIEBREAKER_RULE1 27
TIEBREAKER_RULE2 22
TIEBREAKER_RULE3 30
TIEBREAKER_RULE4 32
ADVANCE_RULE1 place 1 to group $[g / (G / 2)]
REPEAT r 1 $[(4 - G) / 2 * (G - 1)]
ADVANCE_RULE2 place 2 to group $[1 - g]
END_REPEAT
SCHEDULE roundrobin ${N} legs 2 from 0-09-$[1 + g % 3]@3 gaps 28,35 slots $[30 + 2 * g]
END_REPEAT
RETURN_FRONTEND
STAGE_END
CREATE stage 1
STAGE_TYPE 2
GROUP_AMNT ${F}
PLAYOFF_TREE_SIZE $[61 + G % 2]
MATCH_PLAY_TYPE play
SCHEDULE_TYPE blocks
REPEAT t 0 $[2 * F - 3]
SET R = 57 - F / 4 * (1 - t / 4)
CREATE group ${t}
GROUP_TEAM_AMNT 2
PLAYOFF_ROUND ${R}
TEAM_MATCHNUM 1
POINTS_WIN 3
POINTS_DRAW 1
POINTS_LOSE 0
INGAME_TIEBREAKER_RULE1 35
TIEBREAKER_RULE1 28
ADVANCE_RULE1 place 1 to group $[F + t / 2]
SCHEDULE tie legs 1 from 1-06-$[1 + 7 * (R - 57 + F / 4) + t % 4]@3 gap 7 slot 36
END_REPEAT
CREATE group $[2 * F - 2]
GROUP_TEAM_AMNT 2
PLAYOFF_ROUND final
TEAM_MATCHNUM 1
POINTS_WIN 3
POINTS_DRAW 1
POINTS_LOSE 0
INGAME_TIEBREAKER_RULE1 35
TIEBREAKER_RULE1 28
SCHEDULE tie legs 1 from 1-06-22@3 gap 7 slot 40
RETURN_FRONTEND
STAGE_END
END
