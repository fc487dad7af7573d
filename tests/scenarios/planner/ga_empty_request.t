# An empty plan is a failure for GetSizeGA, though the count is set to 0.
[medium]
1:3:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[request]
planner ga
names
[expect]
result -1
count 0
planned untouched
why none
[message]
" ZELInsMediaToc =  Nothing to install\n"
