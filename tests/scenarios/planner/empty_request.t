# An empty request plans nothing and says so.
[medium]
1:3:0:code:PRD:A::::1:20120101120000:OSA:GA3:0:Product A:
[inventory]
code:PRD:Z::::50:20120101120000:OSA:GA3:0:Product Z:
[request]
names
[expect]
result 0
count 0
planned untouched
why none
[message]
" ZELInsMediaToc =  Nothing to install\n"
