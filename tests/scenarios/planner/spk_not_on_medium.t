# A service pack the medium lacks: -1 with the prerequisite message for it.
[medium]
1:8:0:code:PRD:A::::500:20120101120000:OSA:GA3:0:Product A:
[inventory]
code:PRD:Z::::1:20120101120000:OSA:GA3:0:Product Z:
[request]
planner spk
names SP.9
message "earlier text\n"
[expect]
result -1
count untouched
planned untouched
why none
[message]
"earlier text\n"
"Prerequisite SP.9 code is not found\n"
