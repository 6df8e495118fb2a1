# The league part of a national season (compiled once for every league with
# -D TYPE= -D GROUP= -D TEAMS= -D GAPA= -D GAPB=): one stage, one group filled
# from the league's database group in its starting order, every pair meeting
# home and away on weekday 0 from August to the spring.
NAME "LEAGUE"
VERSION 1 1 ${TYPE} 0
STAGE_AMNT 1
CREATE stage 0
STAGE_TYPE 4
GROUP_AMNT 1
MATCH_PLAY_TYPE play
SCHEDULE_TYPE blocks
CREATE group 0
GROUP_TEAM_AMNT ${TEAMS}
TEAMID_DB_REQUEST ${GROUP}
TEAM_MATCHNUM 2
POINTS_WIN 3
POINTS_DRAW 1
POINTS_LOSE 0
TIEBREAKER_RULE1 27
TIEBREAKER_RULE2 22
TIEBREAKER_RULE3 30
TIEBREAKER_RULE4 32
ADVANCE_RULE1 place 1 to pool
SCHEDULE roundrobin ${TEAMS} legs 2 from 0-08-01@0 gaps ${GAPA},${GAPB} slots 20,24,28
RETURN_FRONTEND
STAGE_END
END
