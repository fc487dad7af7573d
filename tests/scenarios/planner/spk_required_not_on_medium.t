# A required unit the medium lacks: -1 with the prerequisite message for it.
[medium]
1:8:0:code:SPK:SP.3:::P/Q:500:20120101120000:OSA:GA3:3:Service Pack 3:
[inventory]
code:PRD:P::::1:20120101120000:OSA:GA3:0:Product P:
[request]
planner spk
names SP.3
[expect]
result -1
count untouched
planned untouched
why none
[message]
"Prerequisite Q code is not found\n"
