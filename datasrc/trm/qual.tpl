# The qualifier series of a host nation (compiled for types 44-46 with
# -D TYPE= -D OPP=): one league stage of the host (place 0) and its OPP
# opponents, which it meets once each, two matches a month on weekday 3 from
# September, at home and away in turn. The other ranked nations play their
# matches in the ranking table.
NAME "QUALIFIER SERIES"
VERSION 1 1 ${TYPE} 0
STAGE_AMNT 1
CREATE stage 0
STAGE_TYPE 4
GROUP_AMNT 1
MATCH_PLAY_TYPE play
SCHEDULE_TYPE blocks
CREATE group 0
GROUP_TEAM_AMNT $[OPP + 1]
TEAM_MATCHNUM 1
POINTS_WIN 3
POINTS_DRAW 1
POINTS_LOSE 0
TIEBREAKER_RULE1 27
TIEBREAKER_RULE2 22
TIEBREAKER_RULE3 32
SCHEDULE
REPEAT i 1 ${OPP}
SET M = 8 + (i - 1) / 2
SET H = (i - 1) % 2
match $[H * i] $[(1 - H) * i] $[M / 12]-$[M % 12 + 1]-$[5 + 14 * H]@3 slot 38
END_REPEAT
end
RETURN_FRONTEND
STAGE_END
END
