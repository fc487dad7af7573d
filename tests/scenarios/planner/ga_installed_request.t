# GetSizeGA plans a fresh installation: one requested unit already installed refuses
# the whole request, with one message, and leaves the outputs alone.
[medium]
1:3:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
1:4:0:code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
[inventory]
code:PRD:B::::2:20120101120000:OSA:GA3:0:Product B:
[request]
planner ga
names A B
[expect]
result -1
count untouched
planned untouched
why none
[message]
"B code : already installed software\n"
